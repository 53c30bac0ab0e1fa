/*
 * Turns the outcome of an action into text that a test can compare. The child variant wraps the
 * plain one, so an exception is caught inside the forked process and only its text crosses a pipe
 * back to the parent.
 */
#include "support/ErrorMessages.h"

#include "rtl/Exceptions.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "no error";
}

std::string ErrorInChild(TChildLimits limits, const std::function<void()>& action)
{
    return TextInChild(limits, [&] {
        return ErrorOf(action);
    });
}

std::string TextInChild(TChildLimits limits, const std::function<std::string()>& action)
{
    int channel[2];
    if (pipe(channel) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // The group goes first: once the user id is dropped, the process may no longer change its
        // group.
        if (limits.Unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(1);
        // A write past the size limit fails with EFBIG instead of ending the child.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limits.MaxFileSize, limits.MaxFileSize};
        setrlimit(RLIMIT_FSIZE, &size);
        const std::string message = action();
        ssize_t ignored = write(channel[1], message.data(), message.size());
        (void)ignored;
        _exit(0);
    }
    // The parent gives up its own write end; otherwise read would never see the end of the pipe.
    close(channel[1]);
    std::string message;
    char buffer[256];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(got));
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return message;
}
