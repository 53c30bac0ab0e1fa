// The program's entry: no arguments open the window, arguments run the command line.
#include <cstdio>

int main(int, char**)
{
    std::fputs("pendrel: the window is not built yet\n", stderr);
    return 1;
}
