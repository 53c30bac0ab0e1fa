/*
 * Holds INI text as a list of lines that keep their exact characters and line ends, so that
 * editing one key leaves the other lines as they were. The constructor splits and classifies the
 * text, and Text joins the lines again. Lookups walk the lines and track whether the last header
 * seen names the wanted section, which merges sections that occur more than once. Names are stored
 * trimmed, so lookups trim their arguments before comparing. An erased section leaves a hidden
 * header behind, which marks its place for a later write.
 */
#include "ini/IniText.h"

#include "rtl/AsciiText.h"

#include <algorithm>

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Removes one pair of matching quotes. The length check keeps a value that is a single quote
// character from being taken as both ends of a pair.
std::string_view Unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::string ValueOf(const std::string& keyLine)
{
    // Splits at the first equals sign, so "a = b=c" gives "b=c". Trimming comes before unquoting,
    // which keeps spaces inside the quotes.
    return std::string(Unquote(Trim(std::string_view(keyLine).substr(keyLine.find('=') + 1))));
}

bool HoldsLineEnd(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

TIniText::TLine TIniText::ParseLine(std::string text, std::string end)
{
    TLine line{std::move(text), std::move(end), TLineKind::Other, {}};
    // Views line.Text and not the parameter, which has been moved from.
    const std::string_view content = Trim(line.Text);
    if (content.empty())
        return line;
    if (content.front() == '[') {
        const std::string_view inner = content.substr(1);
        line.Kind = TLineKind::Header;
        // The name runs to the last closing bracket, so "[a]b]" names "a]b" and text after that
        // bracket is ignored. With no closing bracket the rest of the line is the name.
        line.Name = std::string(Trim(inner.substr(0, inner.rfind(']'))));
    } else if (content.front() == ';') {
        line.Kind = TLineKind::Comment;
    } else if (const std::size_t equals = line.Text.find('='); equals != std::string::npos) {
        // Reached only for lines that start with neither "[" nor ";", so "[a=b]" stays a header
        // and ";a=b" a comment.
        line.Kind = TLineKind::Key;
        line.Name = std::string(Trim(std::string_view(line.Text).substr(0, equals)));
    }
    return line;
}

TIniText::TIniText(std::string_view text)
{
    if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) {
        FByteOrderMark = true;
        text.remove_prefix(ByteOrderMark.size());
    }
    bool endSeen = false;
    while (!text.empty()) {
        const std::size_t lineFeed = text.find('\n');
        if (lineFeed == std::string_view::npos) {
            // Only a last line without a line feed gets an empty end. "a=1\r\nb=2" becomes "a=1"
            // ending in CRLF and "b=2" ending in nothing.
            FLines.push_back(ParseLine(std::string(text), {}));
            break;
        }
        const bool crlf = lineFeed > 0 && text[lineFeed - 1] == '\r';
        std::string end = crlf ? "\r\n" : "\n";
        if (!endSeen) {
            // New lines follow the file's own convention, taken from its first line.
            FDefaultEnd = end;
            endSeen = true;
        }
        FLines.push_back(ParseLine(std::string(text.substr(0, lineFeed - (crlf ? 1 : 0))), std::move(end)));
        text.remove_prefix(lineFeed + 1);
    }
}

std::string TIniText::Text() const
{
    std::string text = FByteOrderMark ? std::string(ByteOrderMark) : std::string();
    for (const TLine& line : FLines)
        if (line.Kind != TLineKind::ErasedHeader)
            text.append(line.Text).append(line.End);
    return text;
}

bool TIniText::InSection(std::size_t header, std::string_view section) const
{
    return FLines[header].Kind == TLineKind::Header && SameText(FLines[header].Name, section);
}

// Returns the index just past the section's last non-blank key or other line. Blank lines and
// comments after that are left out, so a comment above the next header stays with that header.
// With the header at 0, a key at 1, a blank at 2, a comment at 3 and a header at 4, the result is
// 2.
std::size_t TIniText::BodyEnd(std::size_t header) const
{
    std::size_t end = header + 1;
    for (std::size_t i = header + 1; i < FLines.size(); ++i) {
        const TLineKind kind = FLines[i].Kind;
        if (kind == TLineKind::Header || kind == TLineKind::ErasedHeader)
            break;
        if (kind == TLineKind::Key || kind == TLineKind::Other) {
            if (!Trim(FLines[i].Text).empty())
                end = i + 1;
        }
    }
    return end;
}

std::size_t TIniText::NewLine(std::size_t at, std::string text)
{
    // Appending after an unterminated last line would join the two, so that line gets its end
    // first.
    if (at == FLines.size() && !FLines.empty() && FLines.back().End.empty()) {
        // A last line ending in a lone CR would lose it to a following LF.
        FLines.back().End = !FLines.back().Text.empty() && FLines.back().Text.back() == '\r' ? "\r\n" : FDefaultEnd;
    }
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(at), ParseLine(std::move(text), FDefaultEnd));
    return at;
}

std::vector<std::string> TIniText::ReadSections() const
{
    std::vector<std::string> names;
    for (const TLine& line : FLines) {
        if (line.Kind != TLineKind::Header)
            continue;
        // Repeated sections are listed once, in file order and with the spelling of the first.
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) {
                return SameText(n, line.Name);
            }))
            names.push_back(line.Name);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> TIniText::ReadSectionValues(std::string_view section) const
{
    section = Trim(section);
    std::vector<std::pair<std::string, std::string>> values;
    bool inside = false;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        const TLine& line = FLines[i];
        // An erased header also ends the section before it, since InSection is false for it. Lines
        // ahead of the first header belong to no section.
        if (line.Kind == TLineKind::Header || line.Kind == TLineKind::ErasedHeader)
            inside = InSection(i, section);
        else if (inside && line.Kind == TLineKind::Key)
            values.emplace_back(line.Name, ValueOf(line.Text));
    }
    return values;
}

int TIniText::KeyLine(std::string_view section, std::string_view key) const
{
    section = Trim(section);
    key = Trim(key);
    int found = 0;
    bool inside = false;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        const TLine& line = FLines[i];
        if (line.Kind == TLineKind::Header || line.Kind == TLineKind::ErasedHeader)
            inside = InSection(i, section);
        else if (inside && line.Kind == TLineKind::Key && SameText(line.Name, key))
            found = static_cast<int>(i) + 1;
    }
    return found;
}

std::vector<std::string> TIniText::ReadSection(std::string_view section) const
{
    std::vector<std::string> keys;
    for (auto& pair : ReadSectionValues(section))
        if (std::none_of(keys.begin(), keys.end(), [&](const std::string& k) {
                return SameText(k, pair.first);
            }))
            keys.push_back(std::move(pair.first));
    return keys;
}

bool TIniText::SectionExists(std::string_view section) const
{
    section = Trim(section);
    for (std::size_t i = 0; i < FLines.size(); ++i)
        if (InSection(i, section))
            return true;
    return false;
}

bool TIniText::ValueExists(std::string_view section, std::string_view key) const
{
    key = Trim(key);
    const auto values = ReadSectionValues(section);
    return std::any_of(values.begin(), values.end(), [&](const auto& pair) {
        return SameText(pair.first, key);
    });
}

std::string TIniText::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    key = Trim(key);
    const auto values = ReadSectionValues(section);
    // Searched from the back because the last duplicate wins: with "a=1" and then "a=2", the
    // answer is "2".
    for (auto pair = values.rbegin(); pair != values.rend(); ++pair)
        if (SameText(pair->first, key))
            return pair->second;
    return std::string(fallback);
}

bool TIniText::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    section = Trim(section);
    key = Trim(key);
    // Refuses text that would parse as something else. A line end would split the line, key "a=b"
    // would read back as key "a", and a key starting with "[" or ";" would become a header or a
    // comment. Nothing has been changed at this point.
    if (HoldsLineEnd(section) || HoldsLineEnd(key) || HoldsLineEnd(value) || key.find('=') != std::string_view::npos ||
        (!key.empty() && (key.front() == '[' || key.front() == ';')))
        return false;
    const std::string text = std::string(key) + "=" + std::string(value);

    // Rewrite the key's first line in place; its later duplicates would shadow it.
    bool inside = false;
    // The list's size stands for "not found yet". Once set, found stays below the size, because
    // only lines after it are erased.
    std::size_t found = FLines.size();
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        TLine& line = FLines[i];
        if (line.Kind == TLineKind::Header || line.Kind == TLineKind::ErasedHeader) {
            inside = InSection(i, section);
        } else if (inside && line.Kind == TLineKind::Key && SameText(line.Name, key)) {
            if (found == FLines.size()) {
                found = i;
                // Keeps the line's own end, so a last line without one stays that way.
                line = ParseLine(text, line.End);
            } else {
                // Stepping back after the erase lets the loop's increment land on the line that
                // moved into this place.
                FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(i--));
            }
        }
    }
    if (found != FLines.size())
        return true;

    for (std::size_t i = 0; i < FLines.size(); ++i) {
        if (InSection(i, section)) {
            // A new key goes after the last key of the section's first occurrence, ahead of
            // trailing blanks and comments.
            NewLine(BodyEnd(i), text);
            return true;
        }
    }
    // Reached only when no live header has this name. Reviving the erased one puts the section
    // back where it was, with its header as first written.
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        if (FLines[i].Kind == TLineKind::ErasedHeader && SameText(FLines[i].Name, section)) {
            FLines[i].Kind = TLineKind::Header;
            NewLine(i + 1, text);
            return true;
        }
    }
    // A blank line sets the new section apart, unless the text is empty or already ends in a blank
    // line.
    if (!FLines.empty() && !Trim(FLines.back().Text).empty())
        NewLine(FLines.size(), {});
    NewLine(FLines.size(), "[" + std::string(section) + "]");
    NewLine(FLines.size(), text);
    return true;
}

void TIniText::EraseSection(std::string_view section)
{
    section = Trim(section);
    constexpr std::size_t None = static_cast<std::size_t>(-1);
    std::size_t later = None;
    for (std::size_t i = FLines.size(); i-- > 0;) {
        if (!InSection(i, section))
            continue;
        // Only the first occurrence keeps its place; the body of a later one is gone
        // already, so dropping its header shifts nothing before it.
        if (later != None)
            FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(later));
        const std::size_t end = BodyEnd(i);
        FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(i + 1),
                     FLines.begin() + static_cast<std::ptrdiff_t>(end));
        later = i;
    }
    if (later != None)
        FLines[later].Kind = TLineKind::ErasedHeader;
}

void TIniText::DeleteKey(std::string_view section, std::string_view key)
{
    section = Trim(section);
    key = Trim(key);
    // Removes the key from every occurrence of the section, since a duplicate left behind would
    // become the value read. Headers and comments stay, even when no keys remain.
    bool inside = false;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        const TLine& line = FLines[i];
        if (line.Kind == TLineKind::Header || line.Kind == TLineKind::ErasedHeader)
            inside = InSection(i, section);
        else if (inside && line.Kind == TLineKind::Key && SameText(line.Name, key))
            FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(i--));
    }
}
