/*
 * Builds ID3v2 tags as plain strings from the inside out: a body goes into a frame and frames go
 * into a tag, each of these two layers recording the size of what it holds. Both sizes come from
 * one helper that spreads a number over bytes carrying seven or eight bits each.
 */
#include "support/Id3v2Fixture.h"

#include <stdexcept>

namespace {

// Fills from the last byte backwards; high bits that do not fit are dropped. With 4 bytes of 7
// bits, 300 = 2 * 128 + 44 becomes 00 00 02 2C.
std::string BigEndian(std::uint32_t value, int bytes, int bitsPerByte)
{
    std::string out(static_cast<std::size_t>(bytes), '\0');
    const std::uint32_t mask = (1u << bitsPerByte) - 1;
    for (int i = bytes - 1; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = static_cast<char>(value & mask);
        value >>= bitsPerByte;
    }
    return out;
}

// Code points of UTF-8 text that the tests write (valid input only).
std::vector<char32_t> CodePoints(std::string_view utf8)
{
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F and 0x07 for lengths 2, 3
        // and 4.
        char32_t point = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        points.push_back(point);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

void PutUnit(std::string& out, std::uint32_t unit)
{
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

} // namespace

std::string Utf16WithBom(std::string_view utf8)
{
    std::string out = "\xFF\xFE";
    for (char32_t point : CodePoints(utf8)) {
        if (point < 0x10000) {
            PutUnit(out, point);
        } else {
            // A surrogate pair carries 20 bits, ten in each half: U+1F600 leaves 0xF600 here and
            // becomes D83D DE00.
            point -= 0x10000;
            PutUnit(out, 0xD800 + (point >> 10));
            PutUnit(out, 0xDC00 + (point & 0x3FF));
        }
    }
    return out;
}

std::string Id3v2Frame(int version, std::string_view id, std::string_view body, std::uint16_t flags)
{
    const auto size = static_cast<std::uint32_t>(body.size());
    std::string frame(id);
    if (version == 2) {
        frame += BigEndian(size, 3, 8);
    } else {
        frame += BigEndian(size, 4, version == 4 ? 7 : 8);
        frame += static_cast<char>(flags >> 8);
        frame += static_cast<char>(flags & 0xFF);
    }
    frame += body;
    return frame;
}

std::string TextBody(char encoding, std::string_view text)
{
    return std::string(1, encoding) + std::string(text);
}

std::string CommentBody(char encoding, std::string_view text)
{
    // The explicit length keeps the NUL bytes of the literal, which would otherwise end the string
    // early.
    const std::string terminator = encoding == Id3Utf16 ? std::string("\xFF\xFE\0\0", 4) : std::string(1, '\0');
    return std::string(1, encoding) + "eng" + terminator + std::string(text);
}

std::string Id3v2Tag(int version, const std::vector<std::string>& frames, std::size_t padding, bool unsynchronise,
                     unsigned char flags)
{
    std::string data;
    for (const std::string& frame : frames)
        data += frame;
    if (unsynchronise) {
        std::string escaped;
        for (const char c : data) {
            escaped += c;
            if (c == '\xFF')
                escaped += '\0';
        }
        // The frames recorded their sizes before this step, so those leave out the inserted zeros,
        // while the tag's size below counts them.
        data = escaped;
        flags |= 0x80;
    }
    data.append(padding, '\0');
    // Four bytes of seven bits hold at most 2^28 - 1.
    if (data.size() >= (1u << 28))
        throw std::length_error("tag too large for its header");
    std::string tag = "ID3";
    tag += static_cast<char>(version);
    tag += '\0';
    tag += static_cast<char>(flags);
    tag += BigEndian(static_cast<std::uint32_t>(data.size()), 4, 7);
    return tag + data;
}
