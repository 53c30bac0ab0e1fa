// The window program: the main window and the About box on Qt widgets. pendrel
// hands every window request over to it (WindowProgram.h); arguments that ask for
// no window run the command line here too.
#include "About.h"
#include "CommandLine.h"
#include "Messages.h"
#include "StandardStreams.h"
#include "TagRead.h"

#include "forms/Application.h"
#include "qt/Display.h"
#include "rtl/AtomicFile.h"

#include <exception>

namespace {

// Said on the terminal before any window exists, so in the user's language as the
// command line's messages are; the window itself keeps its own texts.
TNoDisplayTexts NoDisplayTexts()
{
    StartMessages();
    const char* advice =
        Tr("to make a list without a window, give pendrel a playlist on the command line (pendrel --help)");
    TNoDisplayTexts texts{Substitute(Tr("no display to open the window on (DISPLAY is not set); %s"), advice),
                          Substitute(Tr("cannot open the display for the window; %s"), advice)};
    StopMessages();
    return texts;
}

int RunWindow(int& argc, char** argv, const TWindowRequest& request)
{
    if (!StartWidgets(argc, argv, NoDisplayTexts()))
        return 1;
    int status = 0;
    {
        TApplication application;
        try {
            // Given on the command line, the playlist wins over the remembered one.
            CreateMainWindows(application, request);
        } catch (const std::exception& error) {
            // A window that cannot be made from its description: the standard
            // report, and nothing to run.
            application.ShowException(error);
            status = 1;
        }
        if (status == 0)
            application.Run();
    }
    StopWidgets();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    RemoveTemporariesOnSignals();
    const std::optional<TWindowRequest> window = WindowRequest(argc, argv);
    if (!window)
        return RunCommandLine(argc, argv);
    // Standard descriptors closed at start would be given to the display's connection
    // and the toolkit's own files, where a warning meant for the standard error
    // would land.
    (void)TStandardStreams::Hold();
    return RunWindow(argc, argv, *window);
}
