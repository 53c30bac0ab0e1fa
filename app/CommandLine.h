#pragma once
// The command-line front end: the list run of the window, driven from arguments, with
// its messages on the standard error. It creates no GUI application object and no
// widget, so it runs where there is no display and starts in a few milliseconds.
//
//   pendrel [OPTIONS] PLAYLIST
//     -o, --output FILE     "-" is the standard output, written as a stream
//     -f, --format FMT
//         --trim, --keep-spaces
//     -y, --yes             overwrite without asking
//         --view            open the list with the desktop's default program
//     -q, --quiet           no progress bar
//     -h, --help, -V, --version
//
// Defaults for the output, the format and the trimming are the window's remembered
// fields, read from the settings file through the window's own property store; the
// command line never writes that file.

#include <optional>
#include <string>
#include <vector>

// Exit statuses.
inline constexpr int ExitAllRead = 0;     // the list was written, every listed file read
inline constexpr int ExitFailed = 1;      // the run did not start, or ended on an error
inline constexpr int ExitUsage = 2;       // the arguments could not be understood
inline constexpr int ExitSomeUnread = 3;  // the list was written, some files could not be opened

// The main window's five remembered fields, with the window's design values.
struct TRememberedFields {
    std::string InputFile;
    std::string OutputFile;
    std::string FmtTitle = "%4d. %1:s - %2:s";
    bool DelSpaces = true;
    bool ThenView = true;
};

// The remembered fields as the window would come up with them: its description is
// loaded with no widget, its property store restores, the fields are read, and the
// window goes again without saving. Raises the store's error when the settings file
// holds something the window cannot take.
TRememberedFields ReadRememberedFields();

struct TCommandLineOptions {
    std::string Playlist;
    std::optional<std::string> Output;
    std::optional<std::string> Format;
    std::optional<bool> Trim;
    bool Yes = false;
    bool View = false;
    bool Quiet = false;
    bool Help = false;
    bool Version = false;
};

// Reads the arguments (without the program name). Short options may be clustered
// ("-qy") and take their value attached or as the next argument ("-oout", "-o out");
// long ones take "--output=out" or "--output out"; "--" ends the options. Returns
// false with a one-line reason on a usage error; a playlist is required unless help
// or the version is asked for.
bool ParseCommandLine(const std::vector<std::string>& args, TCommandLineOptions& options, std::string& error);

// What the entry should start. No arguments: the window. "--window" with at most one
// playlist: the window, the playlist put into InputFile after the store's restore.
// Anything else: the command line.
struct TWindowRequest {
    std::optional<std::string> Playlist;
};
std::optional<TWindowRequest> WindowRequest(int argc, char** argv);

class TApplication;
class TMainForm;

// The windows the entry makes for a window request: the main window, whose store
// restores the remembered fields while it loads, and the hidden About box. Then a
// playlist of the request replaces the remembered InputFile, so the file manager's
// choice wins. Raises what the descriptions' loading raises.
TMainForm* CreateMainWindows(TApplication& application, const TWindowRequest& request);

// The whole command line; returns the exit status.
int RunCommandLine(int argc, char** argv);

// The text of --help.
std::string CommandLineHelp();
