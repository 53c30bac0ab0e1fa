// The window program: the main window and the About box on Qt widgets. pendrel
// hands every window request over to it (WindowProgram.h); arguments that ask for
// no window run the command line here too.
#include "About.h"
#include "CommandLine.h"
#include "TagRead.h"

#include "forms/Application.h"
#include "qt/Display.h"

#include <exception>

namespace {

constexpr const char* NoDisplayAdvice =
    "to make a list without a window, give pendrel a playlist on the command line (pendrel --help)";

int RunWindow(int& argc, char** argv, const TWindowRequest& request)
{
    if (!StartWidgets(argc, argv, NoDisplayAdvice))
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
    const std::optional<TWindowRequest> window = WindowRequest(argc, argv);
    if (!window)
        return RunCommandLine(argc, argv);
    return RunWindow(argc, argv, *window);
}
