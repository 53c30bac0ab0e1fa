#pragma once
// Run-time file routines: the opens the program tests itself (they give an invalid
// handle and keep errno), and the reads and writes after them, which raise
// EInOutError with the run-time's code and text. Only regular files are read, every
// open is non-blocking, so no call ever waits on a FIFO or reads a device.

#include "rtl/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

// Run-time codes without an errno of their own.
inline constexpr int ReadBeyondEndOfFile = 100;
inline constexpr int DiskFull = 101;

// The error of a run-time code: 2 "File not found", 3 "Invalid filename", 4 "Too
// many open files", 5 "File access denied", 100 "Read beyond end of file", 101
// "Disk full"; every other code N "I/O error N".
EInOutError InOutErrorFromCode(int code);

// The error of an errno value: ENOENT 2, ENAMETOOLONG 3, EMFILE/ENFILE 4,
// EACCES/EPERM/EROFS 5, ENOSPC/EDQUOT 101, each with the code's text; any other
// errno N is code N with "I/O error N" (EIO is "I/O error 5", never "File access
// denied").
EInOutError InOutErrorFromErrno(int errnoValue);

// A descriptor that is closed when the handle ends. Close() reports a failed close
// (which on a written file can be the first sign of a full disk); the destructor,
// which runs when something else has failed already, cannot and does not.
class TFileHandle {
public:
    TFileHandle() = default;
    explicit TFileHandle(int fd) noexcept : FFd(fd) {}
    TFileHandle(TFileHandle&& other) noexcept : FFd(other.Release()) {}
    TFileHandle& operator=(TFileHandle&& other) noexcept;
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    ~TFileHandle();

    int Fd() const noexcept { return FFd; }
    bool Valid() const noexcept { return FFd >= 0; }
    int Release() noexcept;
    // Closes the descriptor; raises EInOutError when the close fails.
    void Close();

private:
    int FFd = -1;
};

// True when the name is one the kernel takes as written: not empty, no NUL byte
// (which would end it early) and shorter than PATH_MAX (never cut: a cut name could
// open another file).
bool IsUsableFileName(std::string_view name);

// True when the name exists and is no folder (symlinks followed). A FIFO or a device
// exists: its open then fails on its own terms, which tells the user more than
// "not found" would.
bool FileExists(const std::string& name);

// Opens a regular file for reading, relative to the folder dirFd (AT_FDCWD for the
// current one), and fills info. Invalid handle when the name is unusable, the open
// fails or the file is no regular file; errno then tells why. A failing fstat after
// a successful open raises EInOutError.
TFileHandle OpenRegularFile(int dirFd, const std::string& name, struct stat& info);

// OpenRegularFile, then a shared non-blocking flock: others may read the file
// meanwhile, and a writer holding an exclusive lock makes the open fail. Where the
// file system has no locks, the file opens unlocked.
TFileHandle OpenSharedForReading(const std::string& name, struct stat& info);

// What OpenExclusiveForWriting does with a regular file.
enum class TOutputOpen {
    CreateAndEmpty, // made when missing, emptied once it is locked: written in place
    ExistingAsItIs, // only an existing file, left as it is: held while it is replaced
};

// Opens an output for writing without truncating, non-blocking (a FIFO without a
// reader fails at once), refuses the file described by notThisFile (same device and
// inode: the file being read, whatever name reaches it), takes an exclusive
// non-blocking flock, and only then empties it when asked. Regular files, character
// devices and FIFOs with a reader are accepted; writes to the result block as usual.
// Invalid handle on failure, and the file is then left as it was.
TFileHandle OpenExclusiveForWriting(const std::string& name, const struct stat* notThisFile,
                                    TOutputOpen how = TOutputOpen::CreateAndEmpty);

// A folder to open names relative to, as a working folder would be: invalid handle
// when the folder cannot be entered (missing, no folder, no search permission).
TFileHandle OpenFolder(const std::string& name);

// Reads exactly count bytes at offset with one pread; a short read raises
// "Read beyond end of file", a failed one the errno's error.
void ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset);

// Writes all bytes; a write that takes nothing raises "Disk full".
void WriteAll(int fd, std::string_view bytes);
// The same for callers that keep the error as a value: 0 once every byte is written,
// else the failed write's errno (ENOSPC for a write that takes nothing).
int TryWriteAll(int fd, std::string_view bytes) noexcept;

// The current working folder; raises EInOutError when it cannot be told (it was
// removed, for one).
std::string GetCurrentDir();

// The full name of name taken relative to baseDir (an absolute folder): "." and
// ".." parts and doubled slashes resolved by the name's text alone, as a full path
// name is made, without asking the file system. An absolute name ignores baseDir.
std::string ExpandFileName(std::string_view name, std::string_view baseDir);

// ExpandFileName relative to the current working folder.
std::string ExpandFileName(std::string_view name);

// The folder's full name with every symbolic link resolved, as the current folder
// reads after changing into it; ExpandFileName of the name when it cannot be
// resolved.
std::string PhysicalFolderName(const std::string& name);

// Reads a text file line by line through a buffer, so that memory does not grow
// with the number of lines. A line ends at CR LF, at CR alone or at LF alone; a
// Ctrl-Z (26) ends the text; a last line without a line end counts, an empty file
// has no lines. Read failures raise EInOutError. After the end of the file (not a
// Ctrl-Z) another call reads again, so lines appended meanwhile come next.
class TTextReader {
public:
    explicit TTextReader(int fd, std::size_t bufferSize = 64 * 1024);

    // The next line without its line end; false at the end of the text.
    bool ReadLine(std::string& line);
    // As ReadLine, keeping nothing of the line.
    bool SkipLine();
    // Back to the start of the same descriptor.
    void Rewind();

private:
    bool NextLine(std::string* line);
    bool Fill();

    int FFd;
    // Left uninitialised: a short playlist touches a page of it, not 64 KiB.
    std::unique_ptr<char[]> FBuffer;
    std::size_t FSize;
    std::size_t FPos = 0;
    std::size_t FEnd = 0;
    bool FSkipLineFeed = false;
    bool FEnded = false;
};

// Collects writes in a buffer and hands them to the descriptor in large pieces.
// Write failures raise EInOutError; Flush() must run before the descriptor is
// closed, and what is still buffered when the writer ends unflushed is dropped.
class TFileWriter {
public:
    explicit TFileWriter(int fd, std::size_t bufferSize = 64 * 1024);

    void Write(std::string_view bytes);
    void Flush();

private:
    int FFd;
    std::string FBuffer;
    std::size_t FCapacity;
};
