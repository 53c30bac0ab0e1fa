/*
 * Turns a dialog's filter text into entries by splitting twice: on "|" into alternating
 * descriptions and pattern lists, then each list on ";". Blank patterns are dropped, and an entry
 * left with none gets "*", so a returned entry has at least one pattern.
 */
#include "forms/FileFilter.h"

#include "rtl/AsciiText.h"

#include <cstddef>

namespace {

// Keeps empty parts, so n separators give n + 1 parts and the even/odd pairing in ParseFileFilter
// doesn't shift.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

std::string Trimmed(const std::string& text)
{
    return std::string(Trim(text, " "));
}

} // namespace

std::vector<TFileFilter> ParseFileFilter(const std::string& filter)
{
    std::vector<TFileFilter> result;
    if (filter.empty())
        return result;
    const std::vector<std::string> parts = Split(filter, '|');
    // "A|*.txt|B" gives three parts: i = 0 pairs A with *.txt, i = 2 finds B without a partner.
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        // A filter text ending in "|" leaves an empty last part: no entry.
        if (i + 1 >= parts.size() && parts[i].empty())
            break;
        TFileFilter entry;
        entry.Description = parts[i];
        if (i + 1 < parts.size()) {
            for (const std::string& raw : Split(parts[i + 1], ';')) {
                std::string pattern = Trimmed(raw);
                if (pattern.empty())
                    continue;
                entry.Patterns.push_back(pattern == "*.*" ? std::string("*") : pattern);
            }
        }
        if (entry.Patterns.empty())
            entry.Patterns.push_back("*");
        result.push_back(std::move(entry));
    }
    return result;
}
