#include "WindowProgram.h"

#include "Messages.h"
#include "forms/Application.h"
#include "rtl/FileRoutines.h"
#include "rtl/ShownNames.h"

#include <cerrno>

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
    int error = 0;
    if (!program.empty()) {
        ::execv(program.c_str(), argv);
        error = errno;
    }
    // Only now that no window will say anything: the command line's own messages.
    StartMessages();
    std::string text;
    if (program.empty()) {
        text = Substitute(Tr("cannot open the window: %s"), Tr(UnknownProgramFileReason));
    } else {
        // Translators: the window program's file, and the system's reason.
        text = Substitute(Tr("cannot open the window (%s: %s)"), {EscapeControls(program), SystemReason(error)});
    }
    // A message that cannot be written has nowhere else to go; the status tells.
    (void)TryWriteAll(STDERR_FILENO, "pendrel: " + text + "\n");
    return 1;
}
