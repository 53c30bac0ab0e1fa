/*
 * Reads regular files whole and replaces files so that the target name switches from the old
 * content to the new in one step. Replacement resolves a link, writes a temporary file beside the
 * target, flushes and closes it, and only then renames it over the target. The order matters: the
 * rename must not happen before the data is on disk. Descriptors are held by a small owner class,
 * so early returns close them.
 */
#include "ini/AtomicFile.h"

#include "rtl/FileNames.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns one descriptor and closes it on scope exit. A negative value, as a failed open gives, is
// allowed and closes nothing; copying is barred because two owners would close the same number
// twice.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) : FFd(fd) {}
    ~TFileDescriptor()
    {
        if (FFd >= 0)
            close(FFd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int Get() const { return FFd; }
    bool Close()
    {
        const int fd = FFd;
        // Cleared before closing, so the destructor does not close the number again, even when
        // close reports an error.
        FFd = -1;
        return close(fd) == 0;
    }

private:
    int FFd;
};

bool WriteAll(int fd, std::string_view text)
{
    // A write may take only part of the text: if 4 of 10 bytes go out, the next round offers the
    // other 6. An interrupted call is repeated, and a result of 0 counts as failure so the loop
    // cannot spin.
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The file a name stands for once symbolic links are followed, so that replacing a
// linked settings file replaces the file and not the link.
std::string LinkTarget(const std::string& fileName)
{
    struct stat info {};
    if (lstat(fileName.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return fileName;
    char resolved[PATH_MAX];
    if (!realpath(fileName.c_str(), resolved))
        return fileName;
    return resolved;
}

std::string FolderOf(const std::string& fileName)
{
    const std::string folder = ExtractFileDir(fileName);
    return folder.empty() ? "." : folder;
}

} // namespace

TFileReadResult ReadWholeFile(const std::string& fileName, std::string& text)
{
    text.clear();
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before its type could be checked.
    const TFileDescriptor file(open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? TFileReadResult::Missing : TFileReadResult::Failed;
    struct stat info {};
    if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return TFileReadResult::Failed;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // On this path the text keeps what was read so far, so callers must look at the result
        // before using it.
        if (got < 0)
            return TFileReadResult::Failed;
        if (got == 0)
            return TFileReadResult::Read;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

bool ReplaceFileAtomically(const std::string& fileName, std::string_view text)
{
    if (ExtractFileName(fileName).empty())
        return false;
    const std::string target = LinkTarget(fileName);
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    // Rename needs write permission on the folder, not on the file, so a read-only target has to
    // be refused explicitly.
    if (exists && (!S_ISREG(old.st_mode) || access(target.c_str(), W_OK) != 0))
        return false;

    // The temporary file must sit in the target's folder: rename is atomic only
    // within one file system.
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(target);
    std::string temporary;
    int fd = -1;
    // O_EXCL makes open fail on a name already taken, and the next counter value is tried. For
    // b.ini in process 42 the first name is ".b.ini.tmp42.0".
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + "/." + ExtractFileName(target) + ".tmp" + std::to_string(getpid()) + "."
            + std::to_string(counter++);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    TFileDescriptor file(fd);
    if (file.Get() < 0)
        return false;
    const bool written = WriteAll(file.Get(), text)
        && (!exists || fchmod(file.Get(), old.st_mode & 07777) == 0)
        && fsync(file.Get()) == 0;
    // Close comes first in the condition so that it runs in every case, and an error it reports
    // stops the rename.
    if (!file.Close() || !written || rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself must reach the disk too, or a crash could bring back the old name.
    const TFileDescriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        fsync(dir.Get());
    return true;
}
