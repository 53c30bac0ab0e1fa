/*
 * Works out the per-user folder for settings files, creates it on demand and places bare file
 * names inside it. The environment is read again on each call, so nothing is cached here.
 * Resolving a name touches nothing on disk, so code about to write needs ForceSettingsFolder
 * first.
 */
#include "ini/SettingsFolder.h"

#include "rtl/FileNames.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    // A service account may run without HOME; the password database still knows it.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string SettingsFolder()
{
    // The base-directory convention says a relative value is to be ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string folder = configHome && configHome[0] == '/' ? configHome : HomeFolder() + "/.config";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool ForceSettingsFolder()
{
    const std::string folder = SettingsFolder();
    if (IsFolder(folder))
        return true;
    // Each pass makes one longer prefix: "/home/u/.config" gives "/home", "/home/u" and then the
    // whole path, when find returns npos. Starting at 1 skips the root slash.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    // EEXIST is also reported for a plain file of that name, so only this check decides.
    return IsFolder(folder);
}

bool IsBareFileName(const std::string& name)
{
    return LastPathDelimiter(name) == std::string::npos;
}

std::string ResolveSettingsFileName(const std::string& name)
{
    if (!IsBareFileName(name))
        return name;
    const std::string folder = SettingsFolder();
    return folder == "/" ? "/" + name : folder + "/" + name;
}
