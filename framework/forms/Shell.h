#pragma once
// The shell's open operation: hands a file or a link to the desktop's default
// handler. Nothing here builds a command line from a name; the handler gets the
// target as one argument.

#include <string>

// Show commands; they only reach the test seam here, since the desktop's handler
// decides how its window appears.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_RESTORE = 9;

// One request to the shell, as the test seam receives it.
struct TShellRequest {
    std::string Verb;   // "open" or empty (the handler's default action)
    std::string Target; // a file name (relative to the current folder) or a link
    int ShowCommand = SW_SHOWNORMAL;
};

// True when the target has the form of a link ("mailto:..." or "scheme://...")
// rather than a file name; "AC:DC" is a file name.
bool IsShellLink(const std::string& target);

// The URL the handler is given: the link itself, or "file://" with the absolute,
// percent-encoded path of a file.
std::string ShellTargetUrl(const std::string& target);

// Opens the target through the application's test seam when one is set, else
// through the desktop's handler. A file that does not exist fails without starting
// anything. The handler is waited for a short bounded time: one that exits with a
// failure is a failure, one still running is taken as success. Returns false on
// failure; never throws.
bool ShellOpen(const TShellRequest& request);
