/*
 * Opens a file or link with the desktop's handler and reports whether that seemed to work.
 * ShellOpen lets the application's seam answer first; otherwise it checks the verb and target, has
 * ShellTargetUrl turn a plain file name into a file URL, and passes the URL to xdg-open through
 * two forks. Failures, exceptions included, come back as false.
 */
#include "forms/Shell.h"

#include "forms/Application.h"
#include "rtl/AsciiText.h"

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How long the handler may take to report a failure before it is taken as working.
constexpr int HandlerWaitMilliseconds = 2000;
// Must stay below 1000: SleepMilliseconds puts the whole pause into the nanoseconds field, which
// has to be under one second.
constexpr int PollMilliseconds = 10;

// Works byte by byte, so a space becomes %20 and a two-byte UTF-8 letter becomes two escapes. The
// slash stays plain to keep the path's folders apart.
std::string PercentEncodedPath(std::string_view path)
{
    std::string encoded;
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain =
            IsAsciiLetter(ch) || IsAsciiDigit(ch) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            encoded += ch;
        } else {
            encoded += '%';
            AppendHexByte(encoded, c, THexCase::Upper);
        }
    }
    return encoded;
}

std::string AbsolutePath(const std::string& name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    std::string folder(4096, '\0');
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        // ERANGE means the buffer was too small, so it is doubled and tried again; on other errors
        // the name goes back still relative.
        if (errno != ERANGE)
            return name;
        folder.resize(folder.size() * 2);
    }
    folder.resize(folder.find('\0'));
    // The root folder already ends in a slash, so "/" and "a" give "/a", not "//a".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + name;
}

void SleepMilliseconds(int ms)
{
    timespec pause{0, static_cast<long>(ms) * 1000000L};
    // An interrupted nanosleep writes the time left into pause, so the loop sleeps only the
    // remainder.
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {}
}

// Starts the desktop's handler with the URL as its one argument. An intermediate
// child starts the handler and waits for it a bounded time, then exits with the
// verdict; the handler, if it is still running, is left to init, so nothing of
// ours has to reap it later. Between fork and exec only async-signal-safe calls run.
bool RunDesktopHandler(const std::string& url)
{
    char program[] = "xdg-open";
    // The arguments are built before the fork because allocating memory in the child is not
    // async-signal-safe.
    std::string argument = url;
    char* argv[] = {program, argument.data(), nullptr};

    const pid_t middle = ::fork();
    if (middle < 0)
        return false;
    if (middle == 0) {
        const pid_t handler = ::fork();
        if (handler < 0)
            ::_exit(1);
        if (handler == 0) {
            ::execvp(program, argv);
            ::_exit(127);
        }
        for (int waited = 0; waited < HandlerWaitMilliseconds; waited += PollMilliseconds) {
            int status = 0;
            const pid_t done = ::waitpid(handler, &status, WNOHANG);
            // Only a normal exit with code 0 is a success; a failed exec arrives here as 127 and
            // becomes 1.
            if (done == handler)
                ::_exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
            if (done < 0 && errno != EINTR)
                ::_exit(1);
            // With 10 ms steps this makes 200 polls; a handler still running after them counts as
            // started, hence the exit with 0 below.
            SleepMilliseconds(PollMilliseconds);
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool IsShellLink(const std::string& target)
{
    const std::size_t colon = target.find(':');
    // A scheme needs two characters or more, so "C:/x", with its colon at 1, is taken as a file
    // name.
    if (colon == std::string::npos || colon < 2)
        return false;
    if (!IsAsciiLetter(target[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        if (!IsUrlSchemeChar(target[i]))
            return false;
    }
    return SameText(std::string_view(target).substr(0, colon), "mailto") || target.compare(colon, 3, "://") == 0;
}

std::string ShellTargetUrl(const std::string& target)
{
    if (IsShellLink(target))
        return target;
    return "file://" + PercentEncodedPath(AbsolutePath(target));
}

bool ShellOpen(const TShellRequest& request)
{
    try {
        if (Application != nullptr && Application->Seams().Shell)
            return Application->Seams().Shell(request);
        if (!request.Verb.empty() && request.Verb != "open")
            return false;
        if (request.Target.empty())
            return false;
        // Only files are checked for existence; a relative name is looked up from the current
        // folder, the same one AbsolutePath uses.
        if (!IsShellLink(request.Target)) {
            struct stat info {};
            if (::stat(request.Target.c_str(), &info) != 0)
                return false;
        }
        return RunDesktopHandler(ShellTargetUrl(request.Target));
    } catch (...) {
        return false;
    }
}
