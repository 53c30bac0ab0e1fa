#include "rtl/Utf8.h"

#include "rtl/AsciiText.h"

#include <cstdint>
#include <cstring>
#include <cwctype>

#include <locale.h>

namespace {

unsigned char Byte(std::string_view text, std::size_t pos) noexcept
{
    return static_cast<unsigned char>(text[pos]);
}

bool IsContinuation(unsigned char c) noexcept
{
    return (c & 0xC0) == 0x80;
}

// What a lead byte promises: the sequence length and the range of its second byte,
// which is what rules out overlong forms, surrogates and values past U+10FFFF.
struct TLead {
    std::size_t Length;
    unsigned char SecondLow;
    unsigned char SecondHigh;
};

TLead LeadOf(unsigned char c) noexcept
{
    if (c < 0x80)
        return {1, 0, 0};
    if (c < 0xC2)
        return {0, 0, 0};
    if (c < 0xE0)
        return {2, 0x80, 0xBF};
    if (c == 0xE0)
        return {3, 0xA0, 0xBF};
    if (c == 0xED)
        return {3, 0x80, 0x9F};
    if (c < 0xF0)
        return {3, 0x80, 0xBF};
    if (c == 0xF0)
        return {4, 0x90, 0xBF};
    if (c < 0xF4)
        return {4, 0x80, 0xBF};
    if (c == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// How many bytes from pos agree with the character their lead byte begins (at most
// its length); the character is whole when that equals the lead's length.
std::size_t MatchingBytes(std::string_view text, std::size_t pos, const TLead& lead) noexcept
{
    std::size_t n = 1;
    for (; n < lead.Length && pos + n < text.size(); ++n) {
        const unsigned char c = Byte(text, pos + n);
        if (n == 1 ? (c < lead.SecondLow || c > lead.SecondHigh) : !IsContinuation(c))
            break;
    }
    return n;
}

// The length of the run of ASCII bytes from pos, found eight bytes at a time and
// counted up to the first word that holds a byte of 128 or more: tag fields and
// names are mostly ASCII.
std::size_t AsciiWords(std::string_view text, std::size_t pos) noexcept
{
    constexpr std::uint64_t HighBits = 0x8080808080808080u;
    const std::size_t start = pos;
    std::uint64_t word;
    while (text.size() - pos >= sizeof word) {
        std::memcpy(&word, text.data() + pos, sizeof word);
        if ((word & HighBits) != 0)
            break;
        pos += sizeof word;
    }
    return pos - start;
}

std::size_t CharOrByte(std::string_view text, std::size_t pos) noexcept
{
    const std::size_t length = Utf8CharLength(text, pos);
    return length == 0 ? 1 : length;
}

} // namespace

std::size_t Utf8CharLength(std::string_view text, std::size_t pos) noexcept
{
    const unsigned char c = Byte(text, pos);
    if (c < 0x80)
        return 1;
    const TLead lead = LeadOf(c);
    if (lead.Length == 0)
        return 0;
    return MatchingBytes(text, pos, lead) == lead.Length ? lead.Length : 0;
}

bool IsValidUtf8(std::string_view text) noexcept
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Runs of ASCII are the common case and need no lead-byte table.
        pos += AsciiWords(text, pos);
        if (pos == text.size())
            break;
        if (Byte(text, pos) < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t length = Utf8CharLength(text, pos);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

std::size_t Utf8LengthWithoutCutTail(std::string_view text) noexcept
{
    // A cut character has at most three bytes left, so its lead is among the last three.
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const std::size_t pos = size - back;
        const unsigned char c = Byte(text, pos);
        if (IsContinuation(c))
            continue;
        const TLead lead = LeadOf(c);
        if (lead.Length > back && MatchingBytes(text, pos, lead) == back)
            return pos;
        return size;
    }
    return size;
}

std::size_t Utf8CharCount(std::string_view text) noexcept
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += CharOrByte(text, pos))
        ++count;
    return count;
}

std::size_t Utf8PrefixLength(std::string_view text, std::size_t count) noexcept
{
    std::size_t pos = 0;
    for (; count > 0 && pos < text.size(); --count)
        pos += CharOrByte(text, pos);
    return pos;
}

char32_t DecodeUtf8(std::string_view text, std::size_t pos, std::size_t length) noexcept
{
    const auto byte = [&text, pos](std::size_t i) {
        return static_cast<char32_t>(Byte(text, pos + i));
    };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

void AppendUtf8(std::string& text, char32_t codePoint)
{
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | codePoint >> 6);
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | codePoint >> 12);
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | codePoint >> 18);
        text += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

namespace {

// The C library's Unicode case tables, whatever locale the program runs under. Null
// where the C.UTF-8 locale is missing: then only ASCII letters fold.
locale_t UnicodeCaseLocale()
{
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

char32_t FoldCodePoint(char32_t c, locale_t locale)
{
    // Lower of upper puts each character with its simple case folding class (ς with
    // σ, the Kelvin sign with k), except that the dotted and the dotless i would
    // join I and i, which simple folding keeps apart.
    if (c == 0x130 || c == 0x131)
        return c;
    const wint_t upper = ::towupper_l(static_cast<wint_t>(c), locale);
    return static_cast<char32_t>(::towlower_l(upper, locale));
}

} // namespace

std::string FoldCase(std::string_view text)
{
    const locale_t locale = UnicodeCaseLocale();
    std::string key;
    key.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const unsigned char lead = Byte(text, pos);
        if (lead < 0x80) {
            key += LowerAscii(static_cast<char>(lead));
            ++pos;
            continue;
        }
        const std::size_t length = Utf8CharLength(text, pos);
        if (length == 0 || locale == static_cast<locale_t>(nullptr)) {
            const std::size_t take = length == 0 ? 1 : length;
            key.append(text.substr(pos, take));
            pos += take;
            continue;
        }
        AppendUtf8(key, FoldCodePoint(DecodeUtf8(text, pos, length), locale));
        pos += length;
    }
    return key;
}

void ReplaceInvalidUtf8(std::string& text)
{
    if (IsValidUtf8(text))
        return;
    std::string valid;
    valid.reserve(text.size() + 8);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = Utf8CharLength(text, pos);
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            ++pos;
        } else {
            valid.append(text, pos, length);
            pos += length;
        }
    }
    text.swap(valid);
}
