#include "qt/Display.h"

#include "forms/Peers.h"
#include "qt/QtPeers.h"
#include "qt/Translation.h"
#include "rtl/ShownNames.h"

#include <QApplication>
#include <QByteArray>
#include <QMessageLogContext>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

std::unique_ptr<QApplication> TheApplication;

// While the platform plugin starts, its complaints are held back: a missing display
// gets one line of ours, not the toolkit's paragraph and an abort.
struct TStartup {
    QtMessageHandler Previous = nullptr;
    std::vector<std::pair<QtMsgType, QString>> Held;
    std::string FailureLine;
};
TStartup* Startup = nullptr;

void StartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (Startup == nullptr)
        return;
    if (type == QtFatalMsg) {
        // The toolkit aborts once this returns; leave first, with the reason.
        std::fprintf(stderr, "%s\n", Startup->FailureLine.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    (void)context;
    Startup->Held.emplace_back(type, message);
}

bool EnvironmentSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The platforms that draw on a desktop's display; others (offscreen, vnc, ...)
// need none.
bool NeedsDisplay(const QByteArray& platform)
{
    return platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland");
}

// As the terminal shows it: whoever started the program chose argv[0], and its
// control bytes must not drive the user's terminal.
std::string ProgramName(int argc, char** argv)
{
    if (argc < 1 || argv[0] == nullptr || *argv[0] == '\0')
        return "pendrel";
    const std::string path = argv[0];
    return EscapeControls(path.substr(path.find_last_of('/') + 1));
}

} // namespace

bool StartWidgets(int& argc, char** argv, const TNoDisplayTexts& texts)
{
    if (TheApplication)
        return true;
    const std::string program = ProgramName(argc, argv);
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (NeedsDisplay(platform) && !EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), texts.NotSet.c_str());
        return false;
    }
    TStartup startup;
    startup.FailureLine = program + ": " + texts.Unreachable;
    Startup = &startup;
    startup.Previous = qInstallMessageHandler(StartupMessage);
    TheApplication = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(startup.Previous);
    UseQtWidgets();
    Startup = nullptr;
    // The display works: what the toolkit said meanwhile goes where it would have.
    for (const auto& [type, message] : startup.Held) {
        const QByteArray text = message.toLocal8Bit();
        if (startup.Previous != nullptr)
            startup.Previous(type, QMessageLogContext(), message);
        else
            std::fprintf(stderr, "%s\n", text.constData());
    }
    InstallToolkitTranslation();
    return true;
}

void StopWidgets()
{
    RemoveToolkitTranslation();
    SetWidgetSet(nullptr);
    TheApplication.reset();
}
