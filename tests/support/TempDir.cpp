#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

TTempDir::TTempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pendrel-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    // The resolved name, so that paths a run builds from real folders compare equal
    // even where $TMPDIR goes through a symbolic link.
    char* resolved = ::realpath(pattern.c_str(), nullptr);
    FPath = resolved != nullptr ? resolved : pattern;
    std::free(resolved);
}

TTempDir::~TTempDir()
{
    std::error_code ignored;
    // Tests may leave read-only files and folders behind; make them removable.
    for (auto it = std::filesystem::recursive_directory_iterator(FPath, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
    std::filesystem::remove_all(FPath, ignored);
}

std::string TTempDir::operator/(std::string_view name) const
{
    return FPath + "/" + std::string(name);
}

TScopedConfigHome::TScopedConfigHome(std::string_view sub) : FPath(sub.empty() ? FFolder.Path() : FFolder / sub)
{
    if (const char* old = std::getenv("XDG_CONFIG_HOME"))
        FOldValue = old;
    ::setenv("XDG_CONFIG_HOME", FPath.c_str(), 1);
}

TScopedConfigHome::~TScopedConfigHome()
{
    if (FOldValue)
        ::setenv("XDG_CONFIG_HOME", FOldValue->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

std::string TScopedConfigHome::operator/(std::string_view name) const
{
    return FPath + "/" + std::string(name);
}
