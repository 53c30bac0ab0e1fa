#pragma once
// Small text helpers that look at ASCII only, as names, keys and file patterns are
// compared: bytes from 0x80 on (the parts of UTF-8 sequences) are left as they are.

#include <string>
#include <string_view>

// The blanks of INI files and registry exports: space and tab.
constexpr std::string_view SpacesAndTabs = " \t";

// The text without the leading, trailing or both blanks: each character of blanks
// counts as one.
std::string_view TrimLeft(std::string_view text, std::string_view blanks = SpacesAndTabs);
std::string_view TrimRight(std::string_view text, std::string_view blanks = SpacesAndTabs);
std::string_view Trim(std::string_view text, std::string_view blanks = SpacesAndTabs);
// The same with every byte up to the space (control characters) as a blank, as the
// property text form skips them.
std::string_view TrimControls(std::string_view text);
std::string_view TrimControlsLeft(std::string_view text);

// "A".."Z" become "a".."z"; every other byte stays.
char LowerAscii(char c);
// Equal but for the case of ASCII letters.
bool SameText(std::string_view a, std::string_view b);
