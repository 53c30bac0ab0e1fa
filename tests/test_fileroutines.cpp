/*
 * Checks the file layer against real files, pipes, folders and devices: turning errno into
 * run-time errors, reading lines, opening with refusals, resolving names and buffered writing.
 * Most tests make their own temporary folder, put bytes in it, run one routine and compare the
 * result or the error. Descriptors are handed to TFileHandle, while readers and writers work on
 * the bare number, so the handle must outlive them. Written bytes count as stored only after
 * Flush.
 */
#include "rtl/FileRoutines.h"
#include "support/ErrorMessages.h"
#include "support/Mp3Fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ErrnoCase {
    int errnoValue;
    int code;
    const char* text;
};

const ErrnoCase ErrnoCases[] = {
    {ENOENT, 2, "File not found"},
    {ENAMETOOLONG, 3, "Invalid filename"},
    {EMFILE, 4, "Too many open files"},
    {ENFILE, 4, "Too many open files"},
    {EACCES, 5, "File access denied"},
    {EPERM, 5, "File access denied"},
    {EROFS, 5, "File access denied"},
    {ENOSPC, 101, "Disk full"},
    {EDQUOT, 101, "Disk full"},
    // Unmapped values keep their own number and are never looked up in the table.
    {EIO, EIO, "I/O error 5"},
    {EINVAL, EINVAL, "I/O error 22"},
};

// One string is reused for every line and copied into the list. Reading starts at the descriptor's
// current position.
std::vector<std::string> ReadAllLines(int fd, std::size_t bufferSize)
{
    TTextReader reader(fd, bufferSize);
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line))
        lines.push_back(line);
    return lines;
}

// Gives the bare descriptor, or -1 on failure; the caller wraps it in a handle that closes it.
int OpenRead(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

} // namespace

TEST(InOutErrors, ErrnoMapsToRunTimeCodeAndText)
{
    for (const ErrnoCase& c : ErrnoCases) {
        SCOPED_TRACE(c.errnoValue);
        // EIO shows why unmapped numbers skip the text table: its value is 5, which is also the
        // code for "File access denied".
        const EInOutError error = InOutErrorFromErrno(c.errnoValue);
        EXPECT_EQ(error.ErrorCode(), c.code);
        EXPECT_EQ(error.Message(), c.text);
    }
    EXPECT_EQ(InOutErrorFromCode(ReadBeyondEndOfFile).Message(), "Read beyond end of file");
    EXPECT_EQ(InOutErrorFromCode(112).Message(), "I/O error 112");
}

TEST(TextReader, LineEndsCtrlZAndLastLines)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // CR, LF and CR LF each end one line, while LF CR is two ends and so gives an empty line
    // between. A last line without an end counts, but an end at the very finish starts no further
    // line. Byte 0x1a ends the text wherever it stands. Some literals are split after it because a
    // following "b" or "a" would be read as another hex digit.
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\n\n", {"a", ""}},
        {"a\r\r", {"a", ""}},
        {"a\n\r", {"a", ""}},
        {"\r\n", {""}},
        {"a\x1a"
         "b\r\nc",
         {"a"}},
        {"a\r\n\x1a"
         "b",
         {"a"}},
        {"\x1a"
         "a",
         {}},
        {"#EXTM3U\r\n x \r\n", {"#EXTM3U", " x "}},
        {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
        // Line ends at every place of an eight-byte run, and bytes below 27 (tab,
        // 1, 25) or at 27 and above 127 that end nothing.
        {"0123456\n89abcdef01234\r\n", {"0123456", "89abcdef01234"}},
        {"tab\there and\x01 \x19\x1b past \xC3\x84\xFF!\r\nnext",
         {"tab\there and\x01 \x19\x1b past \xC3\x84\xFF!", "next"}},
        {std::string(17, 'x') + "\x1a" + "y\n", {std::string(17, 'x')}},
    };
    TTempDir dir;
    for (const Case& c : cases) {
        WriteFileBytes(dir / "list", c.text);
        // Small buffers put line ends, and a CR LF pair, across refills.
        for (std::size_t bufferSize : {1, 2, 3, 9, 65536}) {
            SCOPED_TRACE(testing::Message() << testing::PrintToString(c.text) << " buffer " << bufferSize);
            // Opened afresh for each buffer size, as the previous reader left its descriptor's
            // position further on.
            TFileHandle file(OpenRead(dir / "list"));
            EXPECT_EQ(ReadAllLines(file.Fd(), bufferSize), c.lines);
        }
    }
}

TEST(TextReader, CountsThenRewindsToTheSameLines)
{
    TTempDir dir;
    // Three mebibytes against a buffer of 4096 bytes, so this one line spans hundreds of refills.
    const std::string huge(3 << 20, 'x');
    WriteFileBytes(dir / "list", "one\r\n" + huge +
                                     "\r\nthree\x1a"
                                     "four\r\n");
    TFileHandle file(OpenRead(dir / "list"));
    TTextReader reader(file.Fd(), 4096);
    int count = 0;
    while (reader.SkipLine())
        ++count;
    // "three" counts although Ctrl-Z ends it, and "four" behind it does not.
    EXPECT_EQ(count, 3);
    // Has to undo the end reached at Ctrl-Z as well as move back to the start, or the next read
    // would give nothing.
    reader.Rewind();
    std::string line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "one");
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, huge);
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "three");
    EXPECT_FALSE(reader.ReadLine(line));
}

TEST(TextReader, ReadFailureRaises)
{
    TTempDir dir;
    // A folder can be opened for reading, but read then fails. The error therefore arises inside
    // ReadLine, which must raise it and not take it for the end of the text.
    TFileHandle folder(::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    TTextReader reader(folder.Fd());
    std::string line;
    try {
        reader.ReadLine(line);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "I/O error 21"); // EISDIR
    }
}

TEST(FileRoutines, FileExistsLooksAtFilesNotFolders)
{
    TTempDir dir;
    WriteFileBytes(dir / "file", "x");
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("file", (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink("nothing", (dir / "dangling").c_str()), 0);
    // Links are followed, so one to a file exists and a dangling one does not. A pipe counts as a
    // file too.
    EXPECT_TRUE(FileExists(dir / "file"));
    EXPECT_TRUE(FileExists(dir / "link"));
    EXPECT_TRUE(FileExists(dir / "fifo"));
    EXPECT_FALSE(FileExists(dir / "folder"));
    EXPECT_FALSE(FileExists(dir / "dangling"));
    EXPECT_FALSE(FileExists(dir / "missing"));
    EXPECT_FALSE(FileExists(""));
    // A system call would see only the part before the zero byte, which does exist, so such a name
    // must be refused beforehand.
    EXPECT_FALSE(FileExists(std::string(dir / "file") + std::string("\0x", 2)));
}

TEST(FileRoutines, OpenRegularFileRefusesWhatIsNoRegularFileOrNotTheNameWritten)
{
    TTempDir dir;
    WriteFileBytes(dir / "a", "x");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    struct stat info {};
    EXPECT_TRUE(OpenRegularFile(AT_FDCWD, dir / "a", info).Valid());
    EXPECT_EQ(info.st_size, 1);
    for (const std::string& name : {dir / "fifo", dir.Path(), std::string("/dev/zero"), std::string(),
                                    std::string(dir / "a") + std::string("\0b", 2)}) {
        SCOPED_TRACE(name);
        // The pipe has no writer, so a plain blocking open for reading would wait here for ever.
        EXPECT_FALSE(OpenRegularFile(AT_FDCWD, name, info).Valid());
    }
    // A name of PATH_MAX bytes or more is refused, not cut to one that exists.
    std::string longName = dir / "a";
    // Pads the name to exactly PATH_MAX characters, leaving no room for the terminating zero. The
    // system's limit includes that zero.
    longName += std::string(PATH_MAX - longName.size(), '/');
    EXPECT_FALSE(OpenRegularFile(AT_FDCWD, longName, info).Valid());
    EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST(FileRoutines, ExclusiveOutputLeavesALockedOrProtectedFileAsItWas)
{
    TTempDir dir;
    WriteFileBytes(dir / "out", "old contents");
    {
        TFileHandle holder(OpenRead(dir / "out"));
        // flock ties a lock to the open file, not to the process, so a second open in this same
        // process still conflicts. The handle's scope ends the lock before the next step.
        ASSERT_EQ(::flock(holder.Fd(), LOCK_SH), 0);
        EXPECT_FALSE(OpenExclusiveForWriting(dir / "out", nullptr).Valid());
    }
    struct stat info {};
    ASSERT_EQ(::stat((dir / "out").c_str(), &info), 0);
    // The second argument identifies a file that must not be overwritten, here the output itself.
    EXPECT_FALSE(OpenExclusiveForWriting(dir / "out", &info).Valid());
    // Neither refused open may have emptied the file, so truncation has to come after the lock and
    // the identity check.
    EXPECT_EQ(ReadFileBytes(dir / "out"), "old contents");

    TFileHandle out = OpenExclusiveForWriting(dir / "out", nullptr);
    ASSERT_TRUE(out.Valid());
    EXPECT_EQ(ReadFileBytes(dir / "out"), "");
    // Whatever way the file was opened, the descriptor handed out must be in blocking mode.
    EXPECT_EQ(::fcntl(out.Fd(), F_GETFL) & O_NONBLOCK, 0);
}

TEST(FileRoutines, OutputFifoWithoutReaderFailsAtOnce)
{
    TTempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    EXPECT_FALSE(OpenExclusiveForWriting(dir / "fifo", nullptr).Valid());
    // ENXIO is what a non-blocking open for writing gives when a pipe has no reader; a blocking
    // one would wait.
    EXPECT_EQ(errno, ENXIO);
}

TEST(FileRoutines, ExpandFileNameResolvesByText)
{
    struct Case {
        const char* name;
        const char* base;
        const char* full;
    };
    // The base is resolved too: "/m/../n" becomes "/n". Going above the root stays at the root, a
    // drive letter and backslashes are ordinary characters, and a final slash is kept.
    const Case cases[] = {
        {"a.mp3", "/music", "/music/a.mp3"},
        {"sub/a.mp3", "/m/../n", "/n/sub/a.mp3"},
        {"./sub//a.mp3", "/music/", "/music/sub/a.mp3"},
        {"../other/a.mp3", "/music/list", "/music/other/a.mp3"},
        {"../../../a.mp3", "/music", "/a.mp3"},
        {"/abs/./a.mp3", "/music", "/abs/a.mp3"},
        {"E:\\SONGS\\a.mp3", "/m", "/m/E:\\SONGS\\a.mp3"},
        {"a.mp3", "/", "/a.mp3"},
        {"..", "/", "/"},
        {"sub/", "/m", "/m/sub/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExpandFileName(c.name, c.base), c.full);
    }
    EXPECT_EQ(ExpandFileName("x"), GetCurrentDir() + "/x");
}

TEST(FileRoutines, ReadAtShortReadIsReadBeyondEnd)
{
    TTempDir dir;
    WriteFileBytes(dir / "a", std::string(100, 'x'));
    TFileHandle file(OpenRead(dir / "a"));
    char buffer[127];
    // Fifty bytes from offset 50 end exactly at the file's 100, which is still a full read; asking
    // for 127 from the start falls 27 short.
    ReadAt(file.Fd(), buffer, 50, 50);
    try {
        ReadAt(file.Fd(), buffer, 127, 0);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), ReadBeyondEndOfFile);
    }
}

TEST(FileWriter, BuffersSmallWritesAndPassesLargeOnes)
{
    TTempDir dir;
    TFileHandle out = OpenExclusiveForWriting(dir / "out", nullptr);
    ASSERT_TRUE(out.Valid());
    // The small pieces come to 70 bytes, so the 16-byte buffer fills several times. The 100-byte
    // piece exceeds it and must still come out after whatever is waiting.
    TFileWriter writer(out.Fd(), 16);
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        const std::string piece = std::to_string(i) + "\r\n";
        writer.Write(piece);
        expected += piece;
    }
    const std::string large(100, 'L');
    writer.Write(large);
    writer.Write("end");
    expected += large + "end";
    // The tail is still in the buffer here, so flushing has to precede the close.
    writer.Flush();
    out.Close();
    EXPECT_EQ(ReadFileBytes(dir / "out"), expected);
}

TEST(FileWriter, FullDeviceIsDiskFull)
{
    // A plain descriptor: an exclusive lock on /dev/full is machine-wide, so a
    // test running beside this one with its own lock on it would make this open fail.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    TFileHandle out(fd);
    TFileWriter writer(out.Fd());
    // The short line only goes into the buffer; the device refuses it when Flush writes it out.
    writer.Write("line\r\n");
    try {
        writer.Flush();
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), DiskFull);
        EXPECT_EQ(e.Message(), "Disk full");
    }
}

TEST(FileRoutines, TryWriteAllGivesTheErrorAsAValue)
{
    TTempDir dir;
    TFileHandle file(::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(TryWriteAll(file.Fd(), "all of it"), 0);
    EXPECT_EQ(ReadFileBytes(dir / "out"), "all of it");
    // The errno value is returned and nothing is thrown, even for a descriptor that was never
    // open.
    EXPECT_EQ(TryWriteAll(-1, "x"), EBADF);
    const TFileHandle full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full.Valid());
    EXPECT_EQ(TryWriteAll(full.Fd(), "x"), ENOSPC);
}

TEST(FileRoutines, FolderThatCannotBeEnteredIsRefused)
{
    TTempDir dir;
    WriteFileBytes(dir / "file", "x");
    EXPECT_TRUE(OpenFolder(dir.Path()).Valid());
    EXPECT_FALSE(OpenFolder(dir / "file").Valid());
    EXPECT_FALSE(OpenFolder(dir / "missing").Valid());
    EXPECT_FALSE(OpenFolder("").Valid());
    // In an unprivileged child, as permissions do not bind root.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    // Mode 0600 lacks the search permission needed to enter a folder, even for its owner.
    ASSERT_EQ(::mkdir((dir / "closed").c_str(), 0600), 0);
    EXPECT_EQ(TextInChild({.Unprivileged = true},
                          [&] {
                              return OpenFolder(dir / "closed").Valid() ? "entered" : "refused";
                          }),
              "refused");
}
