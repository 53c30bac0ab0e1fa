#include "rtl/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel's own limit on links followed in one name.
constexpr int MaxLinkHops = 40;

constexpr std::string_view TemporaryMark = ".pendrel.tmp";

// The folder part of a name as the kernel splits it: only "/" separates here, since
// these names go to the file system as they are.
std::string FolderOf(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

std::string BaseOf(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// ".<name>.pendrel.tmp<pid>.<n>", as Open names its temporary files.
bool IsTemporaryName(std::string_view name)
{
    if (name.size() < 2 || name.front() != '.')
        return false;
    const std::size_t mark = name.rfind(TemporaryMark);
    if (mark == std::string_view::npos || mark == 0)
        return false;
    const std::string_view tail = name.substr(mark + TemporaryMark.size());
    const std::size_t dot = tail.find('.');
    return dot != std::string_view::npos && AllDigits(tail.substr(0, dot)) && AllDigits(tail.substr(dot + 1));
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary files in the folder whose writer is gone: a living writer
// holds its file locked until the file is renamed or removed.
void RemoveOrphanedTemporaries(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (!IsTemporaryName(entry->d_name))
            continue;
        const TFileHandle file(openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {
        }, named{};
        if (!file.Valid() || fstat(file.Fd(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            flock(file.Fd(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // The lock was taken on what the name held at the open; remove the name only
        // while it still holds that file.
        if (fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named))
            unlinkat(dirFd, entry->d_name, 0);
    }
    closedir(dir);
}

// Follows the symbolic links of a name to the file that is to be written, which need
// not exist yet (a dangling link's target is created). Run as root, a link is
// followed only when root or the owner of the link's folder owns it.
bool ResolveForWriting(const std::string& fileName, std::string& target, int& error)
{
    std::string name = fileName;
    const bool root = geteuid() == 0;
    for (int hop = 0;; ++hop) {
        struct stat info {};
        if (lstat(name.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                error = errno;
                return false;
            }
            target = name;
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            target = name;
            return true;
        }
        if (hop == MaxLinkHops) {
            error = ELOOP;
            return false;
        }
        const std::string folder = FolderOf(name);
        if (root && info.st_uid != 0) {
            struct stat folderInfo {};
            if (stat(folder.c_str(), &folderInfo) != 0 || folderInfo.st_uid != info.st_uid) {
                error = EACCES;
                return false;
            }
        }
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = readlink(name.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) >= link.size()) {
            error = length < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        link.resize(static_cast<std::size_t>(length));
        if (link.empty()) {
            error = ENOENT;
            return false;
        }
        name = link.front() == '/' ? link : (folder == "/" ? "/" : folder + "/") + link;
    }
}

bool CanKeepOwner(const struct stat& old)
{
    return geteuid() == 0 || old.st_uid == geteuid();
}

// The temporary files open in this process, in a fixed table where a signal handler
// can find them without a lock or an allocation. A writer past the table, or with a
// name past a slot, is left to the next write's sweep.
// Zero from the start, with no code to run at start-up: every slot's state sits on a
// page of its own, and a page first touched costs a start some microseconds.
struct TLiveTemporary {
    std::atomic<int> State{0};
    char Name[PATH_MAX] = {};
};
constexpr int SlotFree = 0;
constexpr int SlotNaming = 1; // being filled in: a handler passes it by
constexpr int SlotNamed = 2;
constinit TLiveTemporary LiveTemporaries[8];

int RememberTemporary(const std::string& name) noexcept
{
    if (name.size() >= PATH_MAX)
        return -1;
    for (int slot = 0; slot < static_cast<int>(std::size(LiveTemporaries)); ++slot) {
        TLiveTemporary& live = LiveTemporaries[slot];
        int expected = SlotFree;
        if (live.State.compare_exchange_strong(expected, SlotNaming, std::memory_order_acquire)) {
            std::memcpy(live.Name, name.c_str(), name.size() + 1);
            live.State.store(SlotNamed, std::memory_order_release);
            return slot;
        }
    }
    return -1;
}

void ForgetTemporary(int& slot) noexcept
{
    if (slot >= 0)
        LiveTemporaries[slot].State.store(SlotFree, std::memory_order_release);
    slot = -1;
}

extern "C" void RemoveTemporariesAndEnd(int signal)
{
    for (TLiveTemporary& live : LiveTemporaries) {
        if (live.State.load(std::memory_order_acquire) == SlotNamed)
            unlink(live.Name);
    }
    // The handler was reset on entry: the signal, let through when this returns,
    // ends the process as it would have without it.
    raise(signal);
}

} // namespace

int (*AtomicFileFlush)(int fd) = ::fsync;

void RemoveTemporariesOnSignals() noexcept
{
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        struct sigaction old {};
        // One ignored from the start (nohup, a background job) stays ignored, and a
        // handler of someone else's stays theirs.
        if (sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndEnd;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
}

TCommitFlushes CommitFlushes(long long newSize, const struct stat* old) noexcept
{
    // An empty new file over nothing, or over an empty file: a crash before its flush
    // can lose no text, neither its own (it has none) nor an old one (there is none),
    // so its flush is left out. Over an empty file the name also shows the same thing
    // whichever of the two a crash leaves, so the folder's flush guards nothing
    // either; a new name must last. A file with text, or one that takes the place of
    // a file with text, is always flushed.
    const bool oldEmpty = old != nullptr && S_ISREG(old->st_mode) && old->st_size == 0;
    if (newSize != 0 || (old != nullptr && !oldEmpty))
        return {true, true};
    return {false, !oldEmpty};
}

TFileReadResult ReadWholeFile(const std::string& fileName, std::string& text)
{
    text.clear();
    const TFileHandle file(open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.Valid())
        return errno == ENOENT || errno == ENOTDIR ? TFileReadResult::Missing : TFileReadResult::Failed;
    struct stat info {};
    if (fstat(file.Fd(), &info) != 0 || !S_ISREG(info.st_mode))
        return TFileReadResult::Failed;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(file.Fd(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return TFileReadResult::Failed;
        if (got == 0)
            return TFileReadResult::Read;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

TAtomicFile::~TAtomicFile()
{
    Abandon();
}

TAtomicOpen TAtomicFile::Open(const std::string& fileName, TReplaceKeeps keeps, TNameFlush flush)
{
    Abandon();
    FError = 0;
    FTarget.clear();
    if (BaseOf(fileName).empty() || !IsUsableFileName(fileName)) {
        FError = EINVAL;
        return TAtomicOpen::Refused;
    }
    std::string target;
    if (!ResolveForWriting(fileName, target, FError))
        return TAtomicOpen::Refused;
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        FError = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return TAtomicOpen::Refused;
    }
    if (exists && access(target.c_str(), W_OK) != 0) {
        FError = errno;
        return TAtomicOpen::Refused;
    }
    const bool strict = keeps == TReplaceKeeps::Everything;
    if (exists && strict && old.st_nlink > 1)
        return TAtomicOpen::HardLinked;
    if (exists && strict && !CanKeepOwner(old))
        return TAtomicOpen::OwnerNotKept;

    // Over an empty file an empty text is replaced with no flush at all
    // (CommitFlushes), which a flush made ahead would spend for nothing.
    const bool ahead = flush == TNameFlush::Ahead && !(exists && old.st_size == 0);
    // A replace that flushes its name ahead sweeps the folder on the same helper, off
    // the way of its writer's start; unless no new file fits in the folder, when the
    // orphans may be what fills it.
    const std::string folder = FolderOf(target);
    bool swept = !ahead;
    if (swept)
        RemoveOrphanedTemporaries(folder);

    static std::atomic<unsigned> counter{0};
    const std::string stem =
        folder + "/." + BaseOf(target) + std::string(TemporaryMark) + std::to_string(getpid()) + ".";
    for (int attempt = 0; attempt < 100 && !FFile.Valid(); ++attempt) {
        const std::string temporary = stem + std::to_string(counter++);
        // An old file's text must not be readable by others before its mode is set.
        TFileHandle file(
            open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exists ? 0600 : 0666));
        if (!file.Valid()) {
            if (errno == EEXIST)
                continue;
            if (!swept && (errno == ENOSPC || errno == EDQUOT)) {
                RemoveOrphanedTemporaries(folder);
                swept = true;
                continue;
            }
            FError = errno;
            return TAtomicOpen::NoTemporary;
        }
        // Between the create and the lock, another writer's sweep may have taken the
        // file for an orphan; then it is (or is about to be) removed, and another name
        // is tried. A file system without locks leaves the file unlocked, and no sweep
        // there can lock it either.
        if (flock(file.Fd(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            continue;
        struct stat opened {
        }, named{};
        if (fstat(file.Fd(), &opened) != 0 || lstat(temporary.c_str(), &named) != 0 || !SameFile(opened, named))
            continue;
        FFile = std::move(file);
        FTemporary = temporary;
        FLiveSlot = RememberTemporary(FTemporary);
    }
    if (!FFile.Valid()) {
        FError = EEXIST;
        return TAtomicOpen::NoTemporary;
    }
    if (exists) {
        // The owner first: a change of owner clears set-id bits, which the mode then
        // puts back.
        if (old.st_uid != geteuid() || old.st_gid != getegid()) {
            if (fchown(FFile.Fd(), old.st_uid, old.st_gid) != 0 &&
                fchown(FFile.Fd(), static_cast<uid_t>(-1), old.st_gid) != 0 && strict) {
                FError = errno;
                Abandon();
                return TAtomicOpen::OwnerNotKept;
            }
        }
        if (fchmod(FFile.Fd(), old.st_mode & 07777) != 0) {
            FError = errno;
            Abandon();
            return TAtomicOpen::NoTemporary;
        }
    }
    FTarget = target;
    if (ahead)
        StartNameFlush(swept ? std::string() : folder);
    return TAtomicOpen::Opened;
}

void TAtomicFile::StartNameFlush(const std::string& sweep) noexcept
{
    // A fresh file's first flush also writes the folder entry that names it (ext4 does
    // so for a new name); made while the text is still being made, it leaves the
    // commit's flush the text and the inode. The helper takes no signals: the
    // program's handlers run on its own threads.
    sigset_t all, previous;
    sigfillset(&all);
    bool started = false;
    if (pthread_sigmask(SIG_SETMASK, &all, &previous) == 0) {
        try {
            FNameFlushError = 0;
            FNameFlush = std::thread([this, fd = FFile.Fd(), sweep] {
                if (AtomicFileFlush(fd) != 0)
                    FNameFlushError = errno;
                if (!sweep.empty())
                    RemoveOrphanedTemporaries(sweep);
            });
            started = true;
        } catch (...) {
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    // No thread: the commit's own flush writes the name as it always did.
    if (!started && !sweep.empty())
        RemoveOrphanedTemporaries(sweep);
}

bool TAtomicFile::NameFlushed() noexcept
{
    if (!FNameFlush.joinable())
        return true;
    FNameFlush.join();
    // A failed flush may have taken the file's write error with it; the commit's own
    // flush would then not see it.
    if (FNameFlushError == 0)
        return true;
    FError = FNameFlushError;
    return false;
}

bool TAtomicFile::Write(std::string_view bytes)
{
    if (!FFile.Valid()) {
        FError = EBADF;
        return false;
    }
    if (const int error = TryWriteAll(FFile.Fd(), bytes)) {
        FError = error;
        return false;
    }
    return true;
}

bool TAtomicFile::Commit()
{
    if (!FFile.Valid()) {
        FError = EBADF;
        return false;
    }
    // The text must be on disk before the name points at it, or a crash could leave
    // the name on a file without its text and the old file gone. The lock is held
    // until the rename, so no sweep takes the file for an orphan.
    struct stat written {};
    struct stat old {};
    const bool sized = fstat(FFile.Fd(), &written) == 0;
    const bool oldSeen = lstat(FTarget.c_str(), &old) == 0;
    const TCommitFlushes flushes = CommitFlushes(sized ? written.st_size : -1, oldSeen ? &old : nullptr);
    // The name's flush ahead may still be under way: on a busy machine its helper gets
    // a core late. The text's flush goes to the disk beside it instead of after it, and
    // the rename waits for both.
    const int textError = flushes.Text && AtomicFileFlush(FFile.Fd()) != 0 ? errno : 0;
    if (!NameFlushed()) {
        Abandon();
        return false;
    }
    if (textError != 0 || rename(FTemporary.c_str(), FTarget.c_str()) != 0) {
        FError = textError != 0 ? textError : errno;
        Abandon();
        return false;
    }
    close(FFile.Release());
    FTemporary.clear();
    ForgetTemporary(FLiveSlot);
    // The rename itself must reach the disk too, or a crash could bring back the old name.
    if (flushes.Folder) {
        const TFileHandle dir(open(FolderOf(FTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.Valid())
            AtomicFileFlush(dir.Fd());
    }
    return true;
}

void TAtomicFile::Abandon() noexcept
{
    // The flush's descriptor stays open until it is done.
    if (FNameFlush.joinable())
        FNameFlush.join();
    if (!FTemporary.empty())
        unlink(FTemporary.c_str());
    FTemporary.clear();
    ForgetTemporary(FLiveSlot);
    if (FFile.Valid())
        close(FFile.Release());
}

bool ReplaceFileAtomically(const std::string& fileName, std::string_view text)
{
    TAtomicFile file;
    return file.Open(fileName) == TAtomicOpen::Opened && file.Write(text) && file.Commit();
}
