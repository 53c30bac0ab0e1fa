#include "StandardStreams.h"

#include "Messages.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool IsOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

} // namespace

TStandardStreams TStandardStreams::Hold()
{
    TStandardStreams streams;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (IsOpen(fd))
            continue;
        streams.FClosed |= 1u << fd;
        // Opened in order, the lowest free number is this one. Kept across exec: a
        // viewer started later gets no closed standard descriptor either.
        const int null = ::open("/dev/null", O_RDWR);
        if (null != fd && null >= 0)
            ::close(null);
    }
    return streams;
}

bool TStandardStreams::WasOpen(int fd) const
{
    if (fd >= STDIN_FILENO && fd <= STDERR_FILENO && (FClosed & (1u << fd)) != 0)
        return false;
    return fd >= 0 && IsOpen(fd);
}

std::optional<std::string> ClosedOutputText(const TStandardStreams& streams, int fd, const std::string& name)
{
    if (!streams.WasOpen(fd)) {
        if (name == "-")
            return Tr("Cannot write the list: standard output is closed");
        // Translators: a name such as /dev/fd/9, then its number.
        return Substitute(Tr("Cannot write the list to \"%s\": descriptor %s is not open"), {name, std::to_string(fd)});
    }
    // One opened for reading only (1</dev/null) would fail at the first line with a
    // bare error number.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || (flags & O_ACCMODE) != O_RDONLY)
        return std::nullopt;
    if (name == "-")
        return Tr("Cannot write the list: standard output is open for reading only");
    // Translators: a name such as /dev/fd/9, then its number.
    return Substitute(Tr("Cannot write the list to \"%s\": descriptor %s is open for reading only"),
                      {name, std::to_string(fd)});
}

std::optional<std::string> ClosedInputText(const TStandardStreams& streams, int fd)
{
    if (streams.WasOpen(fd))
        return std::nullopt;
    return Tr("Cannot read the playlist: standard input is closed");
}
