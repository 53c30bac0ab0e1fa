/*
 * Compiles a locale with the localedef tool, splitting its name at the dot: ru_RU.UTF-8 gives
 * source ru_RU and charmap UTF-8.
 */
#include "support/Locales.h"

#include <cstdlib>

#include <sys/stat.h>

bool MakeLocale(const std::string& folder, const std::string& name)
{
    const std::size_t dot = name.find('.');
    ::mkdir(folder.c_str(), 0700);
    const std::string make = "localedef -i " + name.substr(0, dot) + " -f " + name.substr(dot + 1) + " '" + folder +
                             "/" + name + "' >/dev/null 2>&1";
    return std::system(make.c_str()) == 0;
}
