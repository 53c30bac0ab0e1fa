#include "rtl/FileRoutines.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

EInOutError InOutErrorFromCode(int code)
{
    switch (code) {
    case 2:
        return EInOutError(code, "File not found");
    case 3:
        return EInOutError(code, "Invalid filename");
    case 4:
        return EInOutError(code, "Too many open files");
    case 5:
        return EInOutError(code, "File access denied");
    case ReadBeyondEndOfFile:
        return EInOutError(code, "Read beyond end of file");
    case DiskFull:
        return EInOutError(code, "Disk full");
    default:
        return EInOutError(code, "I/O error " + std::to_string(code));
    }
}

EInOutError InOutErrorFromErrno(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return InOutErrorFromCode(2);
    case ENAMETOOLONG:
        return InOutErrorFromCode(3);
    case EMFILE:
    case ENFILE:
        return InOutErrorFromCode(4);
    case EACCES:
    case EPERM:
    case EROFS:
        return InOutErrorFromCode(5);
    case ENOSPC:
    case EDQUOT:
        return InOutErrorFromCode(DiskFull);
    default:
        return EInOutError(errnoValue, "I/O error " + std::to_string(errnoValue));
    }
}

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept
{
    if (this != &other) {
        if (FFd >= 0)
            ::close(FFd);
        FFd = other.Release();
    }
    return *this;
}

TFileHandle::~TFileHandle()
{
    if (FFd >= 0)
        ::close(FFd);
}

int TFileHandle::Release() noexcept
{
    const int fd = FFd;
    FFd = -1;
    return fd;
}

void TFileHandle::Close()
{
    const int fd = Release();
    // On Linux the descriptor is gone even when close reports EINTR.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        throw InOutErrorFromErrno(errno);
}

bool IsUsableFileName(std::string_view name)
{
    return !name.empty() && name.size() < PATH_MAX && name.find('\0') == std::string_view::npos;
}

bool FileExists(const std::string& name)
{
    if (!IsUsableFileName(name))
        return false;
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

namespace {

int OpenName(int dirFd, const std::string& name, int flags, mode_t mode = 0)
{
    if (!IsUsableFileName(name)) {
        errno = name.size() >= PATH_MAX ? ENAMETOOLONG : ENOENT;
        return -1;
    }
    int fd;
    do
        fd = ::openat(dirFd, name.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// A sharing conflict fails the open; a file system that keeps no locks does not.
bool TakeLock(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 || errno != EWOULDBLOCK;
}

} // namespace

TFileHandle OpenRegularFile(int dirFd, const std::string& name, struct stat& info)
{
    TFileHandle file(OpenName(dirFd, name, O_RDONLY | O_NONBLOCK));
    if (!file.Valid())
        return file;
    if (::fstat(file.Fd(), &info) != 0)
        throw InOutErrorFromErrno(errno);
    if (!S_ISREG(info.st_mode)) {
        file = TFileHandle();
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    }
    return file;
}

TFileHandle OpenSharedForReading(const std::string& name, struct stat& info)
{
    TFileHandle file = OpenRegularFile(AT_FDCWD, name, info);
    if (file.Valid() && !TakeLock(file.Fd(), LOCK_SH)) {
        const int error = errno;
        file = TFileHandle();
        errno = error;
    }
    return file;
}

TFileHandle OpenExclusiveForWriting(const std::string& name, const struct stat* notThisFile, TOutputOpen how)
{
    const bool inPlace = how == TOutputOpen::CreateAndEmpty;
    TFileHandle file(OpenName(AT_FDCWD, name, O_WRONLY | O_NONBLOCK | (inPlace ? O_CREAT : 0), 0666));
    if (!file.Valid())
        return file;
    const auto fail = [&file](int error) {
        file = TFileHandle();
        errno = error;
        return TFileHandle();
    };
    struct stat info {};
    if (::fstat(file.Fd(), &info) != 0)
        return fail(errno);
    const bool regular = S_ISREG(info.st_mode);
    // A block device is somebody's disk, not a place for a track list.
    if (!regular && !S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode))
        return fail(EINVAL);
    // Before the lock, which the reader's own shared lock would refuse with a reason
    // that tells the user less.
    if (notThisFile && info.st_dev == notThisFile->st_dev && info.st_ino == notThisFile->st_ino)
        return fail(EBUSY);
    // A device is shared by the whole machine: a lock on it would only fail a second
    // run writing to /dev/null beside this one.
    if (!S_ISCHR(info.st_mode) && !TakeLock(file.Fd(), LOCK_EX))
        return fail(errno);
    if (regular && inPlace && ::ftruncate(file.Fd(), 0) != 0)
        return fail(errno);
    const int flags = ::fcntl(file.Fd(), F_GETFL);
    if (flags < 0 || ::fcntl(file.Fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(errno);
    return file;
}

TFileHandle OpenFolder(const std::string& name)
{
    TFileHandle folder(OpenName(AT_FDCWD, name, O_PATH | O_DIRECTORY));
    // chdir would also want search permission; "." is looked up through it.
    if (folder.Valid() && ::faccessat(folder.Fd(), ".", X_OK, 0) != 0)
        folder = TFileHandle();
    return folder;
}

void ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset)
{
    ssize_t got;
    do
        got = ::pread(fd, buffer, count, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    if (got < 0)
        throw InOutErrorFromErrno(errno);
    if (static_cast<std::size_t>(got) != count)
        throw InOutErrorFromCode(ReadBeyondEndOfFile);
}

int TryWriteAll(int fd, std::string_view bytes) noexcept
{
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return put < 0 ? errno : ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
}

void WriteAll(int fd, std::string_view bytes)
{
    // ENOSPC is "Disk full", as a write that takes nothing is.
    if (const int error = TryWriteAll(fd, bytes))
        throw InOutErrorFromErrno(error);
}

std::string PhysicalFolderName(const std::string& name)
{
    char* resolved = ::realpath(name.c_str(), nullptr);
    if (resolved == nullptr)
        return ExpandFileName(name);
    std::string folder(resolved);
    std::free(resolved);
    return folder;
}

std::string GetCurrentDir()
{
    std::string folder(256, '\0');
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE)
            throw InOutErrorFromErrno(errno);
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder;
}

namespace {

// True when no part between separators is empty, "." or "..": joining such names
// needs no resolving. A leading "/" is allowed.
bool IsPlainPath(std::string_view path)
{
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    while (true) {
        const std::size_t next = path.find('/');
        const std::string_view part = path.substr(0, next);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (next == std::string_view::npos)
            return true;
        path.remove_prefix(next + 1);
    }
}

} // namespace

std::string ExpandFileName(std::string_view name, std::string_view baseDir)
{
    // The common case, once per tagged file: a plain name below a plain folder.
    if (!name.empty() && name.front() != '/' && IsPlainPath(name) &&
        (baseDir == "/" || (IsPlainPath(baseDir) && baseDir.front() == '/'))) {
        std::string full;
        full.reserve(baseDir.size() + 1 + name.size());
        full.append(baseDir);
        if (baseDir != "/")
            full += '/';
        full.append(name);
        return full;
    }
    std::string joined;
    if (name.empty() || name.front() != '/') {
        joined.assign(baseDir);
        joined += '/';
    }
    joined += name;

    std::string result;
    std::size_t pos = 0;
    while (pos < joined.size()) {
        std::size_t next = joined.find('/', pos);
        if (next == std::string::npos)
            next = joined.size();
        const std::string_view part(joined.data() + pos, next - pos);
        if (part == "..") {
            const std::size_t cut = result.rfind('/');
            result.resize(cut == std::string::npos ? 0 : cut);
        } else if (!part.empty() && part != ".") {
            result += '/';
            result += part;
        }
        pos = next + 1;
    }
    // A name that ends in a separator keeps it; the root is "/".
    if (result.empty() || (!joined.empty() && joined.back() == '/'))
        result += '/';
    return result;
}

std::string ExpandFileName(std::string_view name)
{
    if (!name.empty() && name.front() == '/')
        return ExpandFileName(name, "/");
    return ExpandFileName(name, GetCurrentDir());
}

TTextReader::TTextReader(int fd, std::size_t bufferSize)
    : FFd(fd), FBuffer(new char[std::max<std::size_t>(bufferSize, 1)]), FSize(std::max<std::size_t>(bufferSize, 1))
{
}

bool TTextReader::ReadLine(std::string& line)
{
    line.clear();
    return NextLine(&line);
}

bool TTextReader::SkipLine()
{
    return NextLine(nullptr);
}

void TTextReader::Rewind()
{
    if (::lseek(FFd, 0, SEEK_SET) < 0)
        throw InOutErrorFromErrno(errno);
    FPos = FEnd = 0;
    FSkipLineFeed = false;
    FEnded = false;
}

bool TTextReader::Fill()
{
    ssize_t got;
    do
        got = ::read(FFd, FBuffer.get(), FSize);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        throw InOutErrorFromErrno(errno);
    FPos = 0;
    FEnd = static_cast<std::size_t>(got);
    // The end of the file is not remembered: a reader asked again reads what was
    // appended meanwhile, as a serial run that had not yet looked would.
    return got > 0;
}

namespace {

constexpr char CtrlZ = 26;

// The first CR, LF or Ctrl-Z in [begin, end), or end. All three are below 27, and a
// name rarely holds any byte that is: the text is tested eight bytes at a time for
// one, and only such a byte is looked at on its own.
const char* FindLineStop(const char* begin, const char* end) noexcept
{
    constexpr std::uint64_t Ones = 0x0101010101010101u;
    constexpr std::uint64_t HighBits = 0x8080808080808080u;
    const char* p = begin;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        // A high bit for each byte below 27 (exact from the first such byte on,
        // which is all that is needed: the bytes are then looked at one by one).
        if (((word - Ones * 27) & ~word & HighBits) != 0)
            break;
        p += 8;
    }
    for (; p != end; ++p) {
        if (*p == '\r' || *p == '\n' || *p == CtrlZ)
            return p;
    }
    return end;
}

} // namespace

bool TTextReader::NextLine(std::string* line)
{
    bool any = false;
    while (!FEnded) {
        if (FPos == FEnd && !Fill())
            break;
        if (FSkipLineFeed) {
            FSkipLineFeed = false;
            if (FBuffer[FPos] == '\n') {
                ++FPos;
                continue;
            }
        }
        const char* begin = FBuffer.get() + FPos;
        const char* end = FBuffer.get() + FEnd;
        const char* stop = FindLineStop(begin, end);
        if (stop != begin) {
            any = true;
            if (line)
                line->append(begin, stop);
        }
        FPos = static_cast<std::size_t>(stop - FBuffer.get());
        if (stop == end)
            continue;
        ++FPos;
        if (*stop == CtrlZ) {
            FEnded = true;
            break;
        }
        FSkipLineFeed = *stop == '\r';
        return true;
    }
    return any;
}

TFileWriter::TFileWriter(int fd, std::size_t bufferSize) : FFd(fd), FCapacity(std::max<std::size_t>(bufferSize, 1))
{
    FBuffer.reserve(FCapacity);
}

void TFileWriter::Write(std::string_view bytes)
{
    if (FBuffer.size() + bytes.size() > FCapacity) {
        Flush();
        if (bytes.size() >= FCapacity) {
            WriteAll(FFd, bytes);
            return;
        }
    }
    FBuffer.append(bytes);
}

void TFileWriter::Flush()
{
    // Emptied on failure too, so that a failed piece is not written again later.
    try {
        WriteAll(FFd, FBuffer);
    } catch (...) {
        FBuffer.clear();
        throw;
    }
    FBuffer.clear();
}
