/*
 * Prepares names for display in two independent ways: one bounds the length, the other rewrites
 * control bytes. Both rely on Utf8CharLength, whose 0 for bytes that form no valid character lets
 * malformed input through without an error.
 */
#include "rtl/ShownNames.h"

#include "rtl/AsciiText.h"
#include "rtl/Utf8.h"

#include <climits>

namespace {

constexpr std::string_view Ellipsis = "…";

void AppendEscaped(std::string& out, unsigned char byte)
{
    out += "\\x";
    AppendHexByte(out, byte, THexCase::Lower);
}

} // namespace

std::string CutLongName(std::string_view name)
{
    constexpr std::size_t Limit = PATH_MAX - 1;
    if (name.size() <= Limit)
        return std::string(name);
    std::size_t cut = Limit;
    // Back to the start of the character that the limit would split.
    std::size_t start = cut;
    // Three steps back are enough, since a character has at most four bytes. With a limit of 4095
    // and a three-byte character at 4093, start stops at 4093; its length 3 exceeds the 2 bytes
    // that fit, so the cut moves there.
    while (start > 0 && start > cut - 3 && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80)
        --start;
    if (start < cut && Utf8CharLength(name, start) > cut - start)
        cut = start;
    std::string shown(name.substr(0, cut));
    shown += Ellipsis;
    return shown;
}

std::string EscapeControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
                AppendEscaped(out, byte);
            else
                out += static_cast<char>(byte);
            ++i;
            continue;
        }
        const std::size_t length = Utf8CharLength(text, i);
        if (length == 0) {
            if (byte <= 0x9F)
                AppendEscaped(out, byte);
            else
                out += static_cast<char>(byte);
            // A stray byte advances by one only, so a valid character right after it is still
            // recognised.
            ++i;
            continue;
        }
        // U+0080 to U+009F are C2 80 to C2 9F.
        if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            AppendEscaped(out, byte);
            AppendEscaped(out, static_cast<unsigned char>(text[i + 1]));
        } else
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}
