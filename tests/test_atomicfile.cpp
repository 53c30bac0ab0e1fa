/*
 * Replaces real files in a temporary folder and judges the result from outside: by content, by the
 * names left in the folder and by owner, mode and inode. The path under test is Open, which makes
 * a temporary file beside the target, then Write, then Commit, which renames it into place;
 * Abandon or destruction drops it instead. Flush order is observed through the global
 * AtomicFileFlush hook, which a derived fixture swaps for a recorder and must put back. Cases
 * about owners need root, and step down to an ordinary user in a child process.
 */
#include "rtl/AtomicFile.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Used as both user and group numbers. They must differ from root and from each other; chown takes
// plain numbers, so no account has to exist for them.
constexpr uid_t Nobody = 65534;
constexpr uid_t Stranger = 65533;

// Each test gets its own fixture object and so its own folder, which lets the tests compare the
// complete list of names in it.
class AtomicFileTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return Dir / name; }

    // Lists hidden files too, but does not go into subfolders. The set is sorted, so a temporary
    // file's leading '.' puts it ahead of names that start with a letter.
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Uses lstat, so a link is described itself and not its target. On failure the test is marked
    // failed and a zeroed struct comes back.
    static struct stat Info(const std::string& name)
    {
        struct stat info {};
        EXPECT_EQ(lstat(name.c_str(), &info), 0) << name;
        return info;
    }

    // Runs check as an ordinary user: in a child that drops to nobody when the suite
    // runs as root, directly otherwise. True when check returned true.
    static bool AsOrdinaryUser(const std::function<bool()>& check)
    {
        if (geteuid() != 0)
            return check();
        const pid_t child = fork();
        if (child == 0) {
            // The order matters: once the user is changed, the process may no longer change its
            // groups. The child leaves by _exit so that it runs no destructor and the parent's
            // folder stays. Its exit code is the only result that gets back, which is why check
            // returns a bool and makes no assertions.
            const bool dropped = setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0;
            _exit(dropped && check() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    TTempDir Dir;
};

TEST_F(AtomicFileTest, StreamedTextReplacesTheFileOnCommitKeepingItsModeAndOwner)
{
    const std::string name = Path("list.txt");
    Put(name, "old");
    ASSERT_EQ(chmod(name.c_str(), 0640), 0);
    // Only root may give a file away. For other users the owner checks below compare the user's
    // own ids.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(name.c_str(), Nobody, Nobody), 0);
    }
    const struct stat before = Info(name);

    TAtomicFile file;
    ASSERT_EQ(file.Open(name, TReplaceKeeps::Everything), TAtomicOpen::Opened);
    ASSERT_TRUE(file.Write("new "));
    ASSERT_TRUE(file.Write("text"));
    EXPECT_EQ(Slurp(name), "old") << "nothing shows before the commit";
    // The target and one temporary file, whose name carries the target's name and the writer's
    // process number.
    ASSERT_EQ(Names().size(), 2u);
    EXPECT_EQ(Names().begin()->rfind(".list.txt.pendrel.tmp" + std::to_string(getpid()) + ".", 0), 0u);
    ASSERT_TRUE(file.Commit());

    EXPECT_EQ(Slurp(name), "new text");
    EXPECT_EQ(Names(), std::set<std::string>{"list.txt"});
    const struct stat after = Info(name);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // A new inode shows that the file was replaced by a rename and not rewritten in place.
    EXPECT_NE(after.st_ino, before.st_ino);
}

// A flush is left out only where no crash could tell the old file from the new one.
TEST(AtomicFileFlushes, OnlyFlushesThatGuardNothingAreSkipped)
{
    // Fills in only the type and the size, the two properties that vary between the rows; no file
    // is made on disk.
    const auto old = [](mode_t type, off_t size) {
        struct stat info {};
        info.st_mode = type | 0644;
        info.st_size = size;
        return info;
    };
    const struct stat emptyFile = old(S_IFREG, 0);
    const struct stat fullFile = old(S_IFREG, 10);
    const struct stat link = old(S_IFLNK, 0);
    // Old is null where no file had the name before, and a NewSize of -1 stands for a size that is
    // not known.
    const struct {
        long long NewSize;
        const struct stat* Old;
        bool Text;
        bool Folder;
    } cases[] = {
        {5, &fullFile, true, true},    // text over text
        {5, &emptyFile, true, true},   // text over nothing
        {5, nullptr, true, true},      // text under a new name
        {-1, &emptyFile, true, true},  // size unknown: as if there were text
        {0, &fullFile, true, true},    // emptied: the old text goes, the new file must be there
        {0, &link, true, true},        // not a plain empty file: as if it held text
        {0, nullptr, false, true},     // an empty file under a new name: the name must last
        {0, &emptyFile, false, false}, // empty over empty: the same either way
    };
    for (const auto& c : cases) {
        const TCommitFlushes flushes = CommitFlushes(c.NewSize, c.Old);
        EXPECT_EQ(flushes.Text, c.Text) << c.NewSize << (c.Old ? " over a file" : " new");
        EXPECT_EQ(flushes.Folder, c.Folder) << c.NewSize << (c.Old ? " over a file" : " new");
    }
}

// The flushes a replace made, in order: 'a' a file's from another thread (the name's
// flush ahead), 't' a file's from the writer's, 'f' a folder's.
std::mutex FlushesLock;
std::string Flushes;
// The kind of flush that is to fail with EIO, or 0 for none.
char FailFlush = 0;
std::thread::id Writer;

// Stands in for fsync. A folder counts as 'f' whichever thread flushes it; for files the calling
// thread decides between 't' and 'a'. The lock is needed because both threads may append at once.
// The letter is added before the failure, so a failed flush shows in the record too.
int RecordedFlush(int fd)
{
    struct stat info {};
    fstat(fd, &info);
    const char kind = S_ISDIR(info.st_mode) ? 'f' : std::this_thread::get_id() == Writer ? 't' : 'a';
    const std::lock_guard lock(FlushesLock);
    Flushes += kind;
    if (kind == FailFlush) {
        errno = EIO;
        return -1;
    }
    return fsync(fd);
}

// Installs the recorder for one test. The constructor runs on the test's own thread, the one that
// later commits, so Writer identifies it. The hook and the record are globals: without the reset
// in the destructor, later tests would go on recording or failing flushes.
class AtomicFileFlushTest : public AtomicFileTest {
protected:
    AtomicFileFlushTest()
    {
        Writer = std::this_thread::get_id();
        AtomicFileFlush = RecordedFlush;
    }
    ~AtomicFileFlushTest() override
    {
        AtomicFileFlush = ::fsync;
        Flushes.clear();
        FailFlush = 0;
    }
};

// The name's flush made ahead and the text's both come before the rename (in either
// order: the text's need not wait for the name's), and either failing fails the
// commit; a name's that fails may have taken the text's write error with it.
TEST_F(AtomicFileFlushTest, TheNamesFlushAheadIsWaitedForAndItsFailureFailsTheCommit)
{
    const std::string name = Path("list.txt");
    // A failed flush stops the commit before the rename, so those rows have no 'f' and keep the
    // old text. The last row asks for a flush ahead but gets none, as the old file is empty.
    const struct {
        const char* Old;
        const char* New;
        bool Ahead;
        char Fail;
        bool Committed;
        const char* Made;
    } cases[] = {
        {"old", "new", true, 0, true, "atf"},
        {"old", "new", false, 0, true, "tf"},
        {"old", "new", true, 'a', false, "at"},
        {"old", "new", true, 't', false, "at"},
        {"", "", true, 0, true, ""}, // empty over empty: no flush, not even ahead
        {"", "new", true, 0, true, "tf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Old << " > " << c.New << ": " << c.Made);
        Put(name, c.Old);
        Flushes.clear();
        FailFlush = c.Fail;
        TAtomicFile file;
        ASSERT_EQ(file.Open(name, TReplaceKeeps::Everything, c.Ahead ? TNameFlush::Ahead : TNameFlush::WithText),
                  TAtomicOpen::Opened);
        // With no new text Write is not called at all, so the commit is of a file that was never
        // written to.
        ASSERT_TRUE(*c.New == '\0' || file.Write(c.New));
        EXPECT_EQ(file.Commit(), c.Committed);
        EXPECT_EQ(file.Error(), c.Committed ? 0 : EIO);
        EXPECT_EQ(Slurp(name), c.Committed ? c.New : c.Old);
        EXPECT_EQ(Names(), std::set<std::string>{"list.txt"});
        // The folder's flush, after the rename, stays last.
        std::string made = Flushes;
        // Only the part before the first 'f' is sorted, or all of it when there is none. "taf" and
        // "atf" both become "atf", while a file flushed after the folder, as in "tfa", stays as it
        // is and fails.
        std::sort(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(std::min(made.find('f'), made.size())));
        EXPECT_EQ(made, c.Made);
    }
    Put(name, "old");
    // Dropping a replace that asked for the flush ahead must also leave the folder as it was.
    TAtomicFile abandoned;
    ASSERT_EQ(abandoned.Open(name, TReplaceKeeps::WhatItCan, TNameFlush::Ahead), TAtomicOpen::Opened);
    ASSERT_TRUE(abandoned.Write("half"));
    abandoned.Abandon();
    EXPECT_EQ(Slurp(name), "old");
    EXPECT_EQ(Names(), std::set<std::string>{"list.txt"});
}

// A writer ended from outside in the middle of a replace: the file as it was and, where
// the signal was the program's to handle, no temporary file beside it.
TEST_F(AtomicFileTest, AWriterKilledBySignalLeavesNoTemporaryUnlessTheSignalWasIgnored)
{
    const std::string name = Path("list.txt");
    Put(name, "old");
    // NamesLeft is 1 when only the target remains and 2 when the temporary file stays beside it.
    // The row that leaves one must be last, since the check for two names during the next round
    // would then count three.
    const struct {
        int Signal;
        bool IgnoredFromTheStart;
        std::size_t NamesLeft;
        TNameFlush Flush = TNameFlush::WithText;
    } cases[] = {{SIGTERM, false, 1},
                 {SIGINT, false, 1},
                 {SIGHUP, false, 1},
                 {SIGTERM, false, 1, TNameFlush::Ahead},
                 {SIGHUP, true, 2}}; // last: it leaves a temporary file
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Signal);
        // The pipe tells the parent when the temporary file exists and has text in it. A signal
        // sent before that could end the child too early to prove anything.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            // Must come before the handlers are set up, so that the signal is already ignored when
            // they are, as in a program started with it ignored.
            if (c.IgnoredFromTheStart)
                signal(c.Signal, SIG_IGN);
            RemoveTemporariesOnSignals();
            TAtomicFile file;
            if (file.Open(name, TReplaceKeeps::WhatItCan, c.Flush) != TAtomicOpen::Opened || !file.Write("half a list"))
                _exit(1);
            const char byte = 1;
            if (write(ready[1], &byte, 1) != 1)
                _exit(1);
            for (;;)
                pause();
        }
        // With the parent's copy of the write end closed, a child that fails early makes the read
        // return 0 and the assertion fail; otherwise the read would wait forever.
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        EXPECT_EQ(Names().size(), 2u) << "the temporary file is there while the writer runs";
        kill(child, c.Signal);
        // The ignored signal does not end the child, so it has to be killed. SIGKILL cannot be
        // handled, and so the temporary file stays.
        if (c.IgnoredFromTheStart)
            kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // The child must die of the signal itself and not exit with a code, so its parent sees the
        // true cause.
        EXPECT_EQ(WTERMSIG(status), c.IgnoredFromTheStart ? SIGKILL : c.Signal);
        EXPECT_EQ(Names().size(), c.NamesLeft);
        EXPECT_EQ(Slurp(name), "old");
    }
}

TEST_F(AtomicFileTest, AnAbandonedOrForgottenReplaceLeavesTheFileAndNoTemporary)
{
    const std::string name = Path("a.INI");
    Put(name, "old");
    {
        TAtomicFile file;
        ASSERT_EQ(file.Open(name), TAtomicOpen::Opened);
        ASSERT_TRUE(file.Write("new"));
        // Abandon closes the replace for good: a later Commit fails with EBADF and changes
        // nothing.
        file.Abandon();
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.Error(), EBADF);
    }
    {
        // Neither committed nor abandoned: leaving the scope has to clean up in the same way.
        TAtomicFile file;
        ASSERT_EQ(file.Open(name), TAtomicOpen::Opened);
        ASSERT_TRUE(file.Write("new"));
    }
    EXPECT_EQ(Slurp(name), "old");
    EXPECT_EQ(Names(), std::set<std::string>{"a.INI"});
}

TEST_F(AtomicFileTest, LinksAreKeptAndADanglingLinksTargetIsCreated)
{
    // The chain is a.INI to middle to real/b.INI, with nothing at its end. The first replace
    // creates b.INI and the second replaces it. The link texts are relative, so they count from
    // the folder of the link and not from the current one.
    fs::create_directory(Path("real"));
    ASSERT_EQ(symlink("real/b.INI", Path("middle").c_str()), 0);
    ASSERT_EQ(symlink("middle", Path("a.INI").c_str()), 0);
    ASSERT_TRUE(ReplaceFileAtomically(Path("a.INI"), "first"));
    ASSERT_TRUE(ReplaceFileAtomically(Path("a.INI"), "second"));
    EXPECT_TRUE(fs::is_symlink(Path("a.INI")));
    EXPECT_TRUE(fs::is_symlink(Path("middle")));
    EXPECT_EQ(Slurp(Path("real/b.INI")), "second");
    EXPECT_EQ(fs::directory_iterator(Path("real"))->path().filename(), "b.INI");
}

TEST_F(AtomicFileTest, WhatCannotBeWrittenIsRefusedAndNothingIsLeft)
{
    // Each name fails in its own way: a folder, a pipe, two links that point at each other, a
    // trailing slash and an empty name.
    fs::create_directory(Path("folder"));
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("loop2", Path("loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", Path("loop2").c_str()), 0);
    const std::set<std::string> before = Names();
    for (const std::string& name : {Path("folder"), Path("fifo"), Path("loop1"), Path("folder/"), std::string()}) {
        SCOPED_TRACE(name);
        TAtomicFile file;
        EXPECT_EQ(file.Open(name), TAtomicOpen::Refused);
        EXPECT_NE(file.Error(), 0);
        EXPECT_FALSE(ReplaceFileAtomically(name, "x"));
    }
    EXPECT_EQ(Names(), before);
    // A missing folder is told apart from a refused name: the target is acceptable, but no
    // temporary file can be made beside it.
    TAtomicFile missingFolder;
    EXPECT_EQ(missingFolder.Open(Path("none/a.INI")), TAtomicOpen::NoTemporary);
    EXPECT_EQ(missingFolder.Error(), ENOENT);
}

TEST_F(AtomicFileTest, OtherHardLinksAreKeptOnlyWhenEverythingMustBe)
{
    const std::string name = Path("list.txt");
    Put(name, "old");
    ASSERT_EQ(link(name.c_str(), Path("other").c_str()), 0);
    TAtomicFile file;
    // A rename gives the name a new inode and leaves the other link on the old one. With
    // Everything that is reported before any change; the plain replace below accepts it, and
    // "other" keeps the old text.
    EXPECT_EQ(file.Open(name, TReplaceKeeps::Everything), TAtomicOpen::HardLinked);
    EXPECT_EQ(Names(), (std::set<std::string>{"list.txt", "other"}));
    ASSERT_TRUE(ReplaceFileAtomically(name, "new"));
    EXPECT_EQ(Slurp(name), "new");
    EXPECT_EQ(Slurp(Path("other")), "old");
}

TEST_F(AtomicFileTest, AnOrdinaryUserReportsAnOwnerItCannotKeepAndAFolderItCannotWrite)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to other users";
    // Anyone may create files in this folder and write to theirs.txt, so the owner is the only
    // thing that can stand in the way of the first check.
    ASSERT_EQ(chmod(Dir.Path().c_str(), 0777), 0);
    const std::string theirs = Path("theirs.txt");
    Put(theirs, "old");
    ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
    ASSERT_EQ(chown(theirs.c_str(), Stranger, Stranger), 0);
    // The reverse case: the user owns the file, but without write permission on the folder cannot
    // create a temporary file there.
    fs::create_directory(Path("closed"));
    Put(Path("closed/mine.txt"), "old");
    ASSERT_EQ(chown(Path("closed/mine.txt").c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(chmod(Path("closed").c_str(), 0555), 0);

    EXPECT_TRUE(AsOrdinaryUser([&] {
        TAtomicFile file;
        return file.Open(theirs, TReplaceKeeps::Everything) == TAtomicOpen::OwnerNotKept;
    }));
    EXPECT_EQ(Names(), (std::set<std::string>{"closed", "theirs.txt"}));
    EXPECT_TRUE(AsOrdinaryUser([&] {
        TAtomicFile file;
        return file.Open(Path("closed/mine.txt")) == TAtomicOpen::NoTemporary && file.Error() == EACCES;
    }));
    EXPECT_TRUE(AsOrdinaryUser([&] {
        return ReplaceFileAtomically(theirs, "new");
    })) << "a settings file is replaced even when its owner cannot be kept";
    EXPECT_EQ(Slurp(theirs), "new");
    // The new file belongs to the user who wrote it, no longer to the former owner.
    EXPECT_EQ(Info(theirs).st_uid, Nobody);
}

TEST_F(AtomicFileTest, RootFollowsOnlyLinksOfRootOrOfTheFoldersOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the rule is root's";
    fs::create_directory(Path("home"));
    ASSERT_EQ(chown(Path("home").c_str(), Nobody, Nobody), 0);
    struct Case {
        const char* link;
        uid_t owner;
        bool followed;
    };
    // The folder belongs to Nobody, so a link of Nobody or of root is followed and one of a third
    // user is refused with EACCES.
    for (const Case& c :
         {Case{"home/own", Nobody, true}, Case{"home/roots", 0, true}, Case{"home/planted", Stranger, false}}) {
        SCOPED_TRACE(c.link);
        const std::string target = Path(std::string(c.link) + ".target");
        ASSERT_EQ(symlink(target.c_str(), Path(c.link).c_str()), 0);
        // lchown changes the link itself; chown would follow it to a target that does not exist
        // yet.
        ASSERT_EQ(lchown(Path(c.link).c_str(), c.owner, c.owner), 0);
        TAtomicFile file;
        const TAtomicOpen opened = file.Open(Path(c.link));
        EXPECT_EQ(opened, c.followed ? TAtomicOpen::Opened : TAtomicOpen::Refused);
        if (!c.followed) {
            EXPECT_EQ(file.Error(), EACCES);
        }
        // Stops at the first false, so nothing is written or committed through a refused link.
        EXPECT_EQ(opened == TAtomicOpen::Opened && file.Write("x") && file.Commit(), c.followed);
        EXPECT_EQ(fs::exists(target), c.followed);
    }
}

TEST_F(AtomicFileTest, AnOpenRemovesTheFoldersTemporaryFilesThatNoWriterHolds)
{
    // Both names carry the same process number, so only the lock on the second can make the
    // difference: the first must go and the second must stay.
    const std::string orphan = Path(".b.BIN.pendrel.tmp999999.7");
    const std::string held = Path(".c.INI.pendrel.tmp999999.8");
    // Near misses that must survive: one lacks "pendrel", one has no leading dot and one ends in a
    // letter where a number belongs.
    const std::set<std::string> strangers{".a.INI.tmp12.3", "b.BIN.pendrel.tmp1.2", ".d.pendrel.tmp1.x"};
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "swept by the helper" : "swept by the open");
        Put(orphan, "half");
        Put(held, "half");
        for (const std::string& name : strangers)
            Put(Path(name), "theirs");
        // A flock belongs to the open file, not to the process, so this lock also holds against
        // another open made by the test itself.
        const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

        TAtomicFile first, second;
        const TNameFlush flush = ahead ? TNameFlush::Ahead : TNameFlush::WithText;
        ASSERT_EQ(first.Open(Path("a.INI"), TReplaceKeeps::WhatItCan, flush), TAtomicOpen::Opened);
        // This open sweeps the folder while the first writer's temporary file is in use; had it
        // been removed, the commit below would fail.
        ASSERT_EQ(second.Open(Path("a.INI"), TReplaceKeeps::WhatItCan, flush), TAtomicOpen::Opened);
        ASSERT_TRUE(first.Write("1") && first.Commit());
        std::set<std::string> expected = strangers;
        expected.insert({"a.INI", ".c.INI.pendrel.tmp999999.8"});
        std::set<std::string> names = Names();
        // The process number and counter in the name are not spelled out here, so the second
        // writer's file is found as the first name not sorted before the prefix. It is then taken
        // out, leaving names that can be compared exactly.
        const auto living = names.lower_bound(".a.INI.pendrel.tmp");
        ASSERT_NE(living, names.end());
        EXPECT_EQ(living->rfind(".a.INI.pendrel.tmp", 0), 0u) << "a living writer of this process is held too";
        names.erase(living);
        EXPECT_EQ(names, expected);
        second.Abandon();
        close(holder);
        // Closing the holder frees its lock, but that file stays: leftovers are removed by an
        // open, and none has followed.
        EXPECT_EQ(Names(), expected);
        EXPECT_EQ(Slurp(Path("a.INI")), "1");
    }
}

} // namespace
