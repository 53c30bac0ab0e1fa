#include "WindowProgram.h"

#include "forms/Application.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

std::string WindowProgramPath(const std::string& exePath)
{
    const std::size_t slash = exePath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : exePath.substr(0, slash);
    return folder + "/../libexec/pendrel/pendrel";
}

int HandOverToWindow(char** argv)
{
    const std::string program = WindowProgramPath(RunningExeName());
    ::execv(program.c_str(), argv);
    const int error = errno;
    std::fprintf(stderr, "pendrel: cannot open the window (%s: %s)\n", program.c_str(), std::strerror(error));
    return 1;
}
