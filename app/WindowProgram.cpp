#include "WindowProgram.h"

#include "forms/Application.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

std::string WindowProgramPath(const std::string& exePath)
{
    if (!exePath.starts_with('/'))
        return {};
    return exePath.substr(0, exePath.rfind('/')) + "/../libexec/pendrel/pendrel";
}

int HandOverToWindow(char** argv)
{
    const std::string program = WindowProgramPath(RunningExeName());
    if (program.empty()) {
        std::fprintf(stderr, "pendrel: cannot open the window: %s\n", UnknownProgramFileReason);
        return 1;
    }
    ::execv(program.c_str(), argv);
    const int error = errno;
    std::fprintf(stderr, "pendrel: cannot open the window (%s: %s)\n", program.c_str(), std::strerror(error));
    return 1;
}
