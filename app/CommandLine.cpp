#include "CommandLine.h"

#include "About.h"
#include "ListRun.h"
#include "Messages.h"
#include "RunOptions.h"
#include "StandardStreams.h"
#include "TagFormat.h"
#include "TagRead.h"
#include "aprstore/aprstore.h"
#include "forms/Application.h"
#include "forms/ButtonControls.h"
#include "forms/MessageBox.h"
#include "forms/Shell.h"
#include "forms/TextControls.h"
#include "ini/IniFiles.h"
#include "rtl/FileNames.h"
#include "rtl/FileRoutines.h"
#include "rtl/ShownNames.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr std::string_view ProgramName = "pendrel";
constexpr std::string_view StandardOutputName = "-";
constexpr std::string_view StandardStreamName = "-"; // as the playlist: standard input

// The bar is redrawn at most this often; a run of many small files would otherwise
// spend its time on the terminal.
constexpr std::chrono::milliseconds GaugeInterval{250};
constexpr int GaugeWidth = 40;
constexpr int GaugeFrame = 7; // the columns of "[" and "] 100%" around the bar

// The names that reach the program's own open descriptors (-o /dev/stdout): that
// descriptor, written as standard output is, wherever it was redirected. Taken as a
// file name, such a name would be the file behind it -- or, for a redirected
// standard output that has no extension, a new "/dev/stdout.txt". One that is not
// open is refused (TStandardStreams), never taken as a file of that name.
std::optional<int> OwnDescriptor(std::string_view name)
{
    if (name == "/dev/stdout")
        return STDOUT_FILENO;
    if (name == "/dev/stderr")
        return STDERR_FILENO;
    for (const std::string_view folder : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
        if (!name.starts_with(folder))
            continue;
        const std::string_view digits = name.substr(folder.size());
        int fd = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        return fd;
    }
    return std::nullopt;
}

// A message that cannot be written has nowhere else to go: it is dropped.
void WriteAllTo(int fd, std::string_view text)
{
    try {
        WriteAll(fd, text);
    } catch (const std::exception&) {
    }
}

// One whole message in one write, so that it is never cut by other output.
void WriteError(std::string_view text)
{
    std::string line;
    line.reserve(ProgramName.size() + 2 + text.size() + 1);
    line += ProgramName;
    line += ": ";
    line += text;
    line += '\n';
    WriteAllTo(STDERR_FILENO, line);
}

// Asks the question on the terminal: the controlling one, else a terminal on the
// standard input. Empty when there is none to ask on.
std::optional<bool> AskOnTerminal(const std::string& question)
{
    const TFileHandle tty(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
    int in = tty.Fd();
    int out = in;
    if (!tty.Valid()) {
        if (::isatty(STDIN_FILENO) != 1)
            return std::nullopt;
        in = STDIN_FILENO;
        out = STDERR_FILENO;
    }
    WriteAllTo(out, std::string(ProgramName) + ": " + question + " " + Tr("(y/n)") + " ");
    std::string answer;
    bool ended = false;
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(in, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (c == '\n') {
            ended = true;
            break;
        }
        answer += c;
    }
    if (!ended)
        WriteAllTo(out, "\n");
    return ended && IsYesAnswer(answer);
}

// A name as the terminal shows it: cut when past the path limit, control bytes
// escaped, so that a hostile playlist line cannot drive the user's terminal.
std::string Shown(std::string_view name)
{
    return EscapeControls(CutLongName(name));
}

// The run's message in the user's language: the window's own texts under a Russian
// locale, English by default. After a failed open, the system's reason.
std::string CommandLineText(const TRunMessage& message)
{
    switch (message.Kind) {
    case TRunMessageKind::NoInput:
        return Tr("No input file given!");
    case TRunMessageKind::NoOutput:
        return Tr("No output file given!");
    case TRunMessageKind::InputMissing:
        return Substitute(Tr("File \"%s\" not found!"), Shown(message.Name));
    case TRunMessageKind::Overwrite:
        return Substitute(Tr("File \"%s\" exists. Overwrite?"), Shown(message.Name));
    case TRunMessageKind::OpenFailed: {
        std::string text = Substitute(Tr("Cannot open file \"%s\""), Shown(message.Name));
        if (message.Error != 0)
            text += ": " + SystemReason(message.Error);
        return text;
    }
    case TRunMessageKind::ViewFailed:
        return Tr("Cannot open the output file for viewing!");
    }
    return {};
}

class TCommandLineHost final : public TListRunHost {
public:
    TCommandLineHost(const TCommandLineOptions& options, bool showProgress)
        : FOptions(options), FShowProgress(showProgress)
    {
    }

    // The window's remembered fields, restored when first asked for: at once for an
    // output that the options leave to them, else only when the run asks for its
    // lines' arguments, once its readers have started. A run whose options name
    // everything restores nothing. What the restore reports is a warning.
    const TRememberedFields& Remembered()
    {
        if (!FRemembered)
            FRemembered = RestoreRemembered();
        return *FRemembered;
    }

    bool ViewFailed() const { return FViewFailed; }

    std::string InputFileText() override { return FOptions.Playlist; }
    std::string OutputFileText() override { return FOutput; }
    void SetOutputFileText(const std::string& name) override { FOutput = name; }
    bool ThenViewChecked() override { return FOptions.View; }

    int MessageBox(const std::string& /*caption*/, const std::string& text, int flags) override
    {
        if (MessageBoxButtons(flags) == MB_YESNO) {
            if (FOptions.Yes)
                return IDYES;
            const std::optional<bool> answer = AskOnTerminal(text);
            if (!answer) {
                // Nobody to ask: the question itself says why nothing was written,
                // and the next line how to write it all the same.
                Report(text);
                Report(Tr("No terminal to answer on: give --yes to overwrite."));
                return IDNO;
            }
            return *answer ? IDYES : IDNO;
        }
        Report(text);
        return IDOK;
    }
    int Message(const TRunMessage& message) override
    {
        // A question that -y answers is not put, nor its text translated.
        if (FOptions.Yes && MessageBoxButtons(RunMessageFlags(message.Kind)) == MB_YESNO)
            return IDYES;
        return MessageBox(RunMessageCaption(message.Kind), CommandLineText(message), RunMessageFlags(message.Kind));
    }

    // A list that goes to a terminal, by whatever name, gets its lines escaped as
    // names are, and no bar: on the same terminal it would run into the lines.
    void OutputOpened(int fd) override
    {
        FEscapeLines = ::isatty(fd) == 1;
        if (FEscapeLines)
            FShowProgress = false;
    }

    bool ShowsProgress() override { return FShowProgress; }
    TTagArgSet LineArgs() override { return LineFormat().Args(); }
    void ShowGauge() override
    {
        if (!FShowProgress)
            return;
        FGaugeShown = true;
        FPercent = 0;
        DrawGauge();
    }
    void SetGaugeProgress(int percent) override
    {
        FPercent = percent;
        if (FGaugeShown && std::chrono::steady_clock::now() - FLastDrawn >= GaugeInterval)
            DrawGauge();
    }
    void HideGauge() override
    {
        if (FGaugeShown)
            ClearGauge();
        FGaugeShown = false;
    }

    void BuildTagLine(const TTagText& tag, std::int32_t number, std::string_view fullPath, std::string& line) override
    {
        LineFormat().Build(tag, number, fullPath, line);
        if (FEscapeLines)
            line = EscapeControls(line);
    }

    bool ShellOpen(const std::string& absolutePath) override
    {
        const bool opened = ::ShellOpen(TShellRequest{"", absolutePath, SW_SHOWNORMAL});
        FViewFailed = !opened;
        return opened;
    }

    // A message on the standard error, the bar taken away for it and drawn again.
    void Report(std::string_view text)
    {
        if (FGaugeShown)
            ClearGauge();
        WriteError(text);
        if (FGaugeShown)
            DrawGauge();
    }

private:
    TTagLineFormat& LineFormat()
    {
        if (!FLineFormat)
            FLineFormat.emplace(FOptions.Format ? *FOptions.Format : Remembered().FmtTitle,
                                FOptions.Trim ? *FOptions.Trim : Remembered().DelSpaces);
        return *FLineFormat;
    }

    TRememberedFields RestoreRemembered()
    {
        TRememberedFields remembered;
        try {
            remembered = ReadRememberedFields();
            if (!remembered.Warning.empty()) {
                std::string warning = remembered.Warning;
                if (warning.ends_with('.'))
                    warning.pop_back();
                // Translators: the settings file's place and what is wrong there, in
                // the window's own words.
                Report(Substitute(Tr("warning: %s (the built-in default is used instead)"), EscapeControls(warning)));
            }
        } catch (const std::exception& e) {
            Report(Substitute(Tr("warning: the settings file cannot be read (%s); the built-in defaults are used"),
                              EscapeControls(e.what())));
            remembered = TRememberedFields{};
        }
        return remembered;
    }

    void DrawGauge()
    {
        FLastDrawn = std::chrono::steady_clock::now();
        const int width = GaugeWidthOnTerminal();
        if (width <= 0)
            return;
        const int filled = FPercent * width / 100;
        std::string bar = "\r[";
        bar.append(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(width - filled), ' ');
        char percent[8];
        std::snprintf(percent, sizeof percent, "] %3d%%", FPercent);
        bar += percent;
        WriteAllTo(STDERR_FILENO, bar);
        FDrawnWidth = std::max(FDrawnWidth, width);
    }
    void ClearGauge()
    {
        if (FDrawnWidth <= 0)
            return;
        std::string blank = "\r";
        blank.append(static_cast<std::size_t>(FDrawnWidth) + GaugeFrame, ' ');
        blank += '\r';
        WriteAllTo(STDERR_FILENO, blank);
    }
    // A bar wider than the terminal would wrap, and each redraw, going back only to
    // the start of its last part, would leave a new line behind: on a narrow
    // terminal the bar is narrower, and on one too narrow for any there is none.
    static int GaugeWidthOnTerminal()
    {
        winsize size{};
        if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
            return GaugeWidth;
        // The frame, and the last column left free: some terminals wrap on reaching it.
        return std::min(GaugeWidth, static_cast<int>(size.ws_col) - GaugeFrame - 1);
    }

    const TCommandLineOptions& FOptions;
    std::string FOutput;
    std::optional<TRememberedFields> FRemembered;
    std::optional<TTagLineFormat> FLineFormat;
    bool FShowProgress;
    bool FEscapeLines = false;
    bool FGaugeShown = false;
    bool FViewFailed = false;
    int FPercent = 0;
    int FDrawnWidth = 0; // the widest bar drawn on the line, which a clear must cover
    std::chrono::steady_clock::time_point FLastDrawn{};
};

// The window's [Options], from the file its store would name, each bad value one
// warning line.
TRunOptions ReadCommandLineRunOptions()
{
    std::vector<std::string> warnings;
    TRunOptions options = ReadRunOptions(ChangeFileExt(ExtractFileName(RunningExeName()), ".INI"), warnings);
    for (const std::string& warning : warnings)
        WriteError(Substitute(Tr("warning: %s"), EscapeControls(warning)));
    return options;
}

} // namespace

TRememberedFields ReadRememberedFields()
{
    // An application object without a GUI application: whatever the window's
    // loading would show in a message box (the store's report of a restore that
    // failed) is caught here and becomes the error of this call.
    TApplication application;
    std::string reported;
    application.Seams().MessageBox = [&reported](const TMessageBoxRequest& request) {
        if (reported.empty())
            reported = request.Text;
        return UnansweredMessageBoxResult(request.Flags);
    };
    TMainForm* form = application.CreateForm<TMainForm>();
    TRememberedFields fields;
    fields.InputFile = form->InputFile()->Text();
    fields.OutputFile = form->OutputFile()->Text();
    fields.FmtTitle = form->FmtTitle()->Text();
    fields.DelSpaces = form->DelSpaces()->Checked();
    fields.ThenView = form->ThenView()->Checked();
    // The window goes without being closed; a store still active would save at its
    // destruction, and the command line never writes the settings file.
    for (int i = 0; i < form->ComponentCount(); ++i) {
        if (auto* store = ObjectAs<TAutoPropertiesStore>(form->Components(i)))
            store->SetActive(false);
    }
    fields.Warning = reported;
    return fields;
}

std::optional<TWindowRequest> WindowRequest(int argc, char** argv)
{
    if (argc <= 1)
        return TWindowRequest{};
    if (std::string_view(argv[1]) != "--window" || argc > 3)
        return std::nullopt;
    TWindowRequest request;
    if (argc == 3)
        request.Playlist = argv[2];
    return request;
}

TMainForm* CreateMainWindows(TApplication& application, const TWindowRequest& request)
{
    TMainForm* form = application.CreateForm<TMainForm>();
    application.CreateForm<TAboutBox>();
    // Made full here: the field is remembered, and a later start from another
    // folder would take a relative name from there.
    if (request.Playlist)
        form->InputFile()->SetText(request.Playlist->empty() ? std::string() : ExpandFileName(*request.Playlist));
    return form;
}

int RunCommandLine(int argc, char** argv)
{
    const TStandardStreams streams = TStandardStreams::Hold();
    StartMessages();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    TCommandLineOptions options;
    std::string error;
    if (!ParseCommandLine(args, options, error)) {
        WriteError(EscapeControls(error) + "\n" + Tr("Try 'pendrel --help' for more information."));
        return ExitUsage;
    }
    if (options.Help) {
        WriteAllTo(STDOUT_FILENO, CommandLineHelp());
        return ExitAllRead;
    }
    if (options.Version) {
        WriteAllTo(STDOUT_FILENO, std::string(ProgramName) + " " + PENDREL_VERSION + "\n");
        return ExitAllRead;
    }

    // The window's fields, its store and the run's options all come from one settings
    // file: it is read once, and the run sees one state of it.
    const TIniFile::TReadOnce settingsReadOnce;
    const bool showProgress = !options.Quiet && ::isatty(STDERR_FILENO) == 1;
    TCommandLineHost host(options, showProgress);
    std::string output = options.Output ? *options.Output : host.Remembered().OutputFile;
    // Nothing named and nothing remembered: the list goes where a filter's output goes.
    if (!options.Output && output.empty())
        output = StandardOutputName;
    host.SetOutputFileText(output);
    const bool toStandardOutput = output == StandardOutputName;
    TListRunOptions runOptions;
    runOptions.LineEnd = options.LineEnd;
    runOptions.Settings = ReadCommandLineRunOptions();
    if (options.TagEncoding)
        runOptions.Settings.TagEncoding = *options.TagEncoding;
    if (options.Tags)
        runOptions.Settings.Tags = *options.Tags;
    runOptions.LegacyCodePage = runOptions.Settings.TagEncoding.LegacyCharset();
    runOptions.Jobs = options.Jobs.value_or(runOptions.Settings.Jobs);
    if (toStandardOutput)
        runOptions.OutputDescriptor = STDOUT_FILENO;
    else if (const std::optional<int> own = OwnDescriptor(output))
        runOptions.OutputDescriptor = *own;
    if (options.Playlist == StandardStreamName)
        runOptions.PlaylistDescriptor = STDIN_FILENO;
    std::optional<std::string> closed;
    if (runOptions.OutputDescriptor >= 0)
        closed = ClosedOutputText(streams, runOptions.OutputDescriptor, Shown(output));
    if (!closed && runOptions.PlaylistDescriptor >= 0)
        closed = ClosedInputText(streams, runOptions.PlaylistDescriptor);
    if (closed) {
        WriteError(*closed);
        return ExitFailed;
    }

    TListRunResult result;
    try {
        result = RunList(host, runOptions);
    } catch (const std::exception& e) {
        // The window's standard error report: the message and a full stop.
        host.Report(EscapeControls(e.what()) + ".");
        return ExitFailed;
    }
    if (!result.Completed || host.ViewFailed())
        return ExitFailed;
    return result.OpenFailures > 0 ? ExitSomeUnread : ExitAllRead;
}
