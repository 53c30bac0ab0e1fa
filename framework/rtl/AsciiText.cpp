#include "rtl/AsciiText.h"

#include <algorithm>

namespace {

bool IsControlOrSpace(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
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

std::string_view TrimControlsLeft(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && IsControlOrSpace(text[start]))
        ++start;
    return text.substr(start);
}

std::string_view TrimControls(std::string_view text)
{
    text = TrimControlsLeft(text);
    std::size_t end = text.size();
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
