#include "Messages.h"

#include <climits>
#include <clocale>

#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* Domain = "pendrel";

std::string ProgramFolder()
{
    std::string path(PATH_MAX, '\0');
    const ssize_t got = ::readlink("/proc/self/exe", path.data(), path.size());
    if (got <= 0 || static_cast<std::size_t>(got) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(got));
    return path.substr(0, path.rfind('/') + 1);
}

bool IsFolder(const std::string& name)
{
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

void StartMessages()
{
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    std::string folder = ProgramFolder();
    if (!folder.empty())
        folder += PENDREL_LOCALEDIR_FROM_BINDIR;
    if (folder.empty() || !IsFolder(folder))
        folder = PENDREL_LOCALEDIR;
    ::bindtextdomain(Domain, folder.c_str());
}

const char* Tr(const char* text)
{
    return ::dgettext(Domain, text);
}

std::string Substitute(std::string_view text, std::string_view value)
{
    std::string result(text);
    const std::size_t at = result.find("%s");
    if (at != std::string::npos)
        result.replace(at, 2, value);
    return result;
}
