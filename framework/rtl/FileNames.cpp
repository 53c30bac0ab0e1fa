/*
 * Splits names purely as text: parts are cut at the index LastPathDelimiter finds, and the two
 * extension routines share ExtensionStart, which weighs that index against the last dot. An npos
 * result means no separator or no dot and is tested before it is used as a position.
 */
#include "rtl/FileNames.h"

std::size_t LastPathDelimiter(std::string_view name)
{
    // A plain backward scan: find_last_of with a set costs a search per byte, and
    // this runs for every tagged file of a run.
    for (std::size_t i = name.size(); i-- > 0;)
        if (name[i] == '/' || name[i] == '\\')
            return i;
    return std::string_view::npos;
}

std::string ExtractFileName(std::string_view name)
{
    const std::size_t sep = LastPathDelimiter(name);
    // For a name ending in a separator, sep + 1 equals the size, which substr accepts, so
    // "/music/" gives an empty name.
    return std::string(sep == std::string_view::npos ? name : name.substr(sep + 1));
}

std::string ExtractFilePath(std::string_view name)
{
    const std::size_t sep = LastPathDelimiter(name);
    return sep == std::string_view::npos ? std::string() : std::string(name.substr(0, sep + 1));
}

std::string ExtractFileDir(std::string_view name)
{
    const std::size_t sep = LastPathDelimiter(name);
    if (sep == std::string_view::npos)
        return {};
    if (sep == 0)
        return std::string(name.substr(0, 1));
    return std::string(name.substr(0, sep));
}

namespace {

std::size_t ExtensionStart(std::string_view name)
{
    const std::size_t dot = name.find_last_of('.');
    const std::size_t sep = LastPathDelimiter(name);
    // A dot before the last separator belongs to a folder: in "/a.b/c" the dot is at 2 and the
    // separator at 4, so there is no extension.
    if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep))
        return std::string_view::npos;
    return dot;
}

} // namespace

std::string ExtractFileExt(std::string_view name)
{
    const std::size_t dot = ExtensionStart(name);
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string ChangeFileExt(std::string_view name, std::string_view ext)
{
    const std::size_t dot = ExtensionStart(name);
    std::string result(dot == std::string_view::npos ? name : name.substr(0, dot));
    result += ext;
    return result;
}

bool IsAbsolutePath(std::string_view name)
{
    return !name.empty() && name.front() == '/';
}
