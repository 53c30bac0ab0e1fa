// The program's entry: no arguments open the window, arguments run the command line.
#include "CommandLine.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (!WindowRequest(argc, argv))
        return RunCommandLine(argc, argv);
    std::fputs("pendrel: the window is not built yet\n", stderr);
    return 1;
}
