#pragma once
// The command-line front end: the list run of the window, driven from arguments, with
// its messages on the standard error. It creates no GUI application object and no
// widget, so it runs where there is no display and starts in a few milliseconds.
//
//   pendrel [OPTIONS] PLAYLIST     (the options: CommandOptions.h)
//
// Defaults for the output, the format and the trimming are the window's remembered
// fields, read from the settings file through the window's own property store; the
// command line never writes that file. With no output named and none remembered,
// the list goes to standard output.

#include "CommandOptions.h"

#include <optional>
#include <string>

// Exit statuses.
inline constexpr int ExitAllRead = 0;    // the list was written, every listed file read
inline constexpr int ExitFailed = 1;     // the run did not start, or ended on an error
inline constexpr int ExitUsage = 2;      // the arguments could not be understood
inline constexpr int ExitSomeUnread = 3; // the list was written, some files could not be opened

// The main window's five remembered fields, with the window's design values.
struct TRememberedFields {
    std::string InputFile;
    std::string OutputFile;
    std::string FmtTitle = "%4d. %1:s - %2:s";
    bool DelSpaces = true;
    bool ThenView = true;
    // What the store reported while restoring (a value it could not read, a settings
    // file that cannot be read); the fields hold every value that could be read.
    std::string Warning;
};

// The remembered fields as the window would come up with them: its description is
// loaded with no widget, its property store restores, the fields are read, and the
// window goes again without saving.
TRememberedFields ReadRememberedFields();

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
// playlist of the request, as its full name, replaces the remembered InputFile, so
// the file manager's choice wins. Raises what the descriptions' loading raises.
TMainForm* CreateMainWindows(TApplication& application, const TWindowRequest& request);

// The whole command line; returns the exit status.
int RunCommandLine(int argc, char** argv);
