/*
 * Copies a descriptor, which need not be seekable, into a temporary file and rewinds the copy.
 * Once that file exists, failures go through Fail, so the caller gets an invalid handle and the
 * reason in errno.
 */
#include "rtl/SpoolFile.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

TFileHandle CreateUnnamedFile()
{
    const std::string folder = TemporaryFolder();
    // O_EXCL: the file can never be given a name later.
    TFileHandle file(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600));
    // These three errors are taken as missing O_TMPFILE support; another one, such as ENOENT for a
    // missing folder, is returned at once.
    if (file.Valid() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return file;
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = folder + "/pendrel-XXXXXX";
    file = TFileHandle(::mkostemp(name.data(), O_CLOEXEC));
    // mkostemp has replaced the X's in name, so it now holds the name to unlink; the open
    // descriptor keeps the data.
    if (file.Valid())
        ::unlink(name.c_str());
    return file;
}

bool Fail(TFileHandle& file, int error)
{
    // Closing may change errno, so the error is set afterwards.
    file = TFileHandle();
    errno = error;
    return false;
}

} // namespace

TFileHandle SpoolToUnnamedFile(int sourceFd)
{
    TFileHandle file = CreateUnnamedFile();
    if (!file.Valid())
        return file;
    std::vector<char> buffer(64 * 1024);
    while (true) {
        const ssize_t got = ::read(sourceFd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            Fail(file, errno);
            return file;
        }
        if (got == 0)
            break;
        try {
            WriteAll(file.Fd(), std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        } catch (const EInOutError&) {
            Fail(file, errno != 0 ? errno : ENOSPC);
            return file;
        }
    }
    if (::lseek(file.Fd(), 0, SEEK_SET) < 0)
        Fail(file, errno);
    return file;
}
