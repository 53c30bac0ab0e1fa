#pragma once
// The 124 bytes of a version 1 tag after "TAG", as tests of tag text and line
// formatting build them by hand.

#include "TagText.h"

#include <string>
#include <string_view>

// Title, artist, album, year and comment, each cut to its width (30, 30, 30, 4, 30)
// and padded with pad up to it.
std::string TagBlock(std::string_view title, std::string_view artist = {}, std::string_view album = {},
                     std::string_view year = {}, std::string_view comment = {}, char pad = '\0');

// The tag encoding of a setting's text; a text that does not parse fails the test.
TTagEncoding TagEncoding(const char* text);
