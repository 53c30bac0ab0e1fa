#pragma once
// ID3 version 2 tags built byte by byte for tests: frames of any version, encoding
// and flags, put into a tag with a header, padding and, for 2.3, unsynchronisation.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text encodings of version 2 frames.
inline constexpr char Id3Latin1 = 0;
inline constexpr char Id3Utf16 = 1; // with a byte order mark
inline constexpr char Id3Utf8 = 3;  // 2.4 only

// The text in UTF-16 little-endian with its byte order mark, from UTF-8.
std::string Utf16WithBom(std::string_view utf8);

// One frame of the version (2, 3 or 4): id (three letters for 2.2), its body as given,
// the two flag bytes (2.3 and 2.4 only).
std::string Id3v2Frame(int version, std::string_view id, std::string_view body, std::uint16_t flags = 0);
// A text frame's body: the encoding byte and the text, already in that encoding.
std::string TextBody(char encoding, std::string_view text);
// A comment frame's body: encoding, language "eng", an empty description, the text.
std::string CommentBody(char encoding, std::string_view text);

// The whole tag: header (flags as given), the frames, then padding zeros. With
// unsynchronise (2.3), every 0xFF of the frames is followed by a zero and the header
// flag says so.
std::string Id3v2Tag(int version, const std::vector<std::string>& frames, std::size_t padding = 16,
                     bool unsynchronise = false, unsigned char flags = 0);
