#include "rtl/AsciiText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

bool IsControlOrSpace(char c) noexcept
{
    return static_cast<unsigned char>(c) <= ' ';
}

constexpr std::size_t WordSize = sizeof(std::uint64_t);

// True when none of the eight bytes at p is above 32. Adding 95 to a byte of 0..127
// sets its top bit exactly when it was above 32; a byte of 128 or more has the top bit
// already (its carry can spill into the next byte, but the answer is "no" anyway).
bool AllControlsOrSpaces(const char* p) noexcept
{
    constexpr std::uint64_t Ones = 0x0101010101010101u;
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (((word + Ones * (127 - ' ')) | word) & (Ones * 0x80)) == 0;
}

} // namespace

std::string_view TrimLeft(std::string_view text, std::string_view blanks)
{
    const std::size_t first = text.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimRight(std::string_view text, std::string_view blanks)
{
    const std::size_t last = text.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view Trim(std::string_view text, std::string_view blanks)
{
    return TrimRight(TrimLeft(text, blanks), blanks);
}

// Tag fields are mostly padding, so the padding is skipped eight bytes at a time.
std::string_view TrimControlsLeft(std::string_view text) noexcept
{
    std::size_t start = 0;
    while (text.size() - start >= WordSize && AllControlsOrSpaces(text.data() + start))
        start += WordSize;
    while (start < text.size() && IsControlOrSpace(text[start]))
        ++start;
    return text.substr(start);
}

std::string_view TrimControls(std::string_view text) noexcept
{
    text = TrimControlsLeft(text);
    std::size_t end = text.size();
    while (end >= WordSize && AllControlsOrSpaces(text.data() + end - WordSize))
        end -= WordSize;
    while (end > 0 && IsControlOrSpace(text[end - 1]))
        --end;
    return text.substr(0, end);
}

bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

void AppendHexByte(std::string& out, unsigned char byte, THexCase letters)
{
    const char* digits = letters == THexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}
