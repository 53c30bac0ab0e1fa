// The program's entry, Pendrel: arguments run the command line; no arguments, or
// --window, hand over to the window program (CommandLine.h decides which). Nothing
// here loads a toolkit.
#include "CommandLine.h"
#include "ProgramEnd.h"
#include "WindowProgram.h"
#include "rtl/AtomicFile.h"

int main(int argc, char** argv)
{
    RemoveTemporariesOnSignals();
    if (!WindowRequest(argc, argv))
        EndProgram(RunCommandLine(argc, argv));
    return HandOverToWindow(argv);
}
