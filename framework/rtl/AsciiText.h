#pragma once
// Small text helpers that look at ASCII only, as names, keys and file patterns are
// compared: bytes from 0x80 on (the parts of UTF-8 sequences) are left as they are.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

// The blanks of INI files and registry exports: space and tab.
constexpr std::string_view SpacesAndTabs = " \t";

// The text without the leading, trailing or both blanks: each character of blanks
// counts as one.
std::string_view TrimLeft(std::string_view text, std::string_view blanks = SpacesAndTabs);
std::string_view TrimRight(std::string_view text, std::string_view blanks = SpacesAndTabs);
std::string_view Trim(std::string_view text, std::string_view blanks = SpacesAndTabs);
// The same with every byte up to the space (NUL, control characters, space) as a
// blank, as the property text form skips them and as tag fields are padded. Bytes of
// 128 and above are kept; nothing inside is touched.
std::string_view TrimControls(std::string_view text) noexcept;
std::string_view TrimControlsLeft(std::string_view text) noexcept;

// "A".."Z" become "a".."z", and the other way; every other byte stays.
constexpr char LowerAscii(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char UpperAscii(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// A number that texts equal but for the case of ASCII letters share (and texts of
// other lengths seldom do): a list of names searched many times compares these first.
// Eight bytes a step, each with its 0x20 bit set, which makes a capital letter its
// small one (and a few other bytes alike, which then only share a key).
constexpr std::uint32_t CaseBlindKey(std::string_view text) noexcept
{
    constexpr std::uint64_t Fold = 0x2020202020202020u;
    constexpr std::uint64_t Odd = 0x9E3779B97F4A7C15u;
    std::uint64_t key = Odd ^ text.size();
    for (std::size_t at = 0; at < text.size(); at += 8) {
        std::uint64_t word = 0;
        if (!std::is_constant_evaluated() && std::endian::native == std::endian::little)
            std::memcpy(&word, text.data() + at, std::min<std::size_t>(8, text.size() - at));
        else
            for (std::size_t i = 0; i < 8 && at + i < text.size(); ++i)
                word |= std::uint64_t{static_cast<unsigned char>(text[at + i])} << (8 * i);
        key = (key ^ (word | Fold)) * Odd;
        key ^= key >> 29;
    }
    key *= Odd;
    return static_cast<std::uint32_t>(key >> 32);
}
// Equal but for the case of ASCII letters.
bool SameText(std::string_view a, std::string_view b);

constexpr bool IsAsciiLetter(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool IsAsciiDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}
// A character of a URL scheme after its first, which is a letter: "file", "svn+ssh".
constexpr bool IsUrlSchemeChar(char c) noexcept
{
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '+' || c == '-' || c == '.';
}
// The value of a hex digit of either case, or -1 for any other byte.
constexpr int HexDigitValue(char c) noexcept
{
    if (IsAsciiDigit(c))
        return c - '0';
    c = LowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

enum class THexCase { Lower, Upper };
// Appends the byte as two hex digits.
void AppendHexByte(std::string& out, unsigned char byte, THexCase letters);
