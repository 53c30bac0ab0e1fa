/*
 * Exercises the writing and reading of stored lines and binary lines on real files in a temporary
 * settings folder. Stored lines replace one section, either of an INI file or, with UseRegistry
 * set, of the registry's hive file, while binary lines go to a file of their own in both modes.
 * Many tests compare the file's exact text as well as the lines read back, so the format is fixed
 * along with the round trip. Others make a write fail or kill the writer, and check that the
 * former contents survive.
 */
#include "aprstore/StorageTargets.h"
#include "ini/Registry.h"
#include "rtl/Exceptions.h"
#include "support/ErrorMessages.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using TLines = std::vector<std::string>;

// Gives each test a settings folder of its own and names for the INI mode. The registry tests
// change IniFileName and UseRegistry before their first call.
class StorageTargetsTest : public ::testing::Test {
protected:
    void SetUp() override { FNames = {"pendrel.INI", "TMainForm", "pendrel.BIN", false}; }
    std::string Config(const std::string& name) const { return (FFolder / "config" / name).string(); }
    std::string Ini() const { return Slurp(Config("pendrel.INI")); }
    // Writes the INI file by hand. The folder is made first because a test may call this before
    // any save has created it.
    void PutIni(const std::string& text) const
    {
        fs::create_directories(FFolder / "config");
        Put(Config("pendrel.INI"), text);
    }

    // Must stay declared before FFolder, whose initialiser asks it for the path.
    TScopedConfigHome FConfigHome{"config"};
    fs::path FFolder{FConfigHome.Folder().Path()};
    TStorageNames FNames;
};

} // namespace

TEST_F(StorageTargetsTest, ApostrophesAreDoubledForTheReaderToTakeAway)
{
    // A value that begins with an apostrophe gets one more at each end, and the reader takes that
    // pair off again: 'abc' + is written as ''abc' +'. A value such as #39'x' only ends with one
    // and is written unchanged.
    const struct {
        std::string value, written;
    } cases[] = {
        {"'abc'", "''abc''"}, {"'abc' +", "''abc' +'"},     {"True", "True"}, {"#39'x'", "#39'x'"}, {"'", "'''"},
        {"''", "''''"},       {"'a'#13'b'", "''a'#13'b''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        WriteStoredLines(FNames, {"FmtTitle.Text=" + c.value});
        EXPECT_EQ(Ini(), "[TMainForm]\nFmtTitle.Text=" + c.written + "\n");
        EXPECT_EQ(ReadStoredLines(FNames), TLines{"FmtTitle.Text=" + c.value});
    }
}

TEST_F(StorageTargetsTest, ValuesAreCutTo255Characters)
{
    const std::string plain(300, 'x');
    // The cut counts the value before the extra pair goes round it. Of these 300 characters 255
    // are kept, the apostrophe and 254 y, and 257 stand in the file; the reader must still return
    // all 255.
    const std::string quoted = "'" + std::string(299, 'y');
    WriteStoredLines(FNames, {"A.Text=" + plain, "B.Text=" + quoted});
    EXPECT_EQ(Ini(), "[TMainForm]\nA.Text=" + plain.substr(0, 255) + "\nB.Text='" + quoted.substr(0, 255) + "'\n");
    EXPECT_EQ(ReadStoredLines(FNames), (TLines{"A.Text=" + plain.substr(0, 255), "B.Text=" + quoted.substr(0, 255)}));
}

TEST_F(StorageTargetsTest, EmptyValuesAreWrittenButNotReadAndLinesWithoutEqualsArePassedOver)
{
    // A line is split at its first equals sign, so A.x=y=z is the key A.x with the value y=z.
    WriteStoredLines(FNames, {"InputFile.Text=", "no equals sign", "DelSpaces.Checked=False", "A.x=y=z"});
    EXPECT_EQ(Ini(), "[TMainForm]\nInputFile.Text=\nDelSpaces.Checked=False\nA.x=y=z\n");
    EXPECT_EQ(ReadStoredLines(FNames), (TLines{"DelSpaces.Checked=False", "A.x=y=z"}));
}

TEST_F(StorageTargetsTest, TheSectionIsReplacedWholeAndNothingElse)
{
    // Other.Writer stands in the section being saved, so it goes although the new lines do not
    // mention it. The comment, the blank line and [TAboutBox] stay byte for byte.
    PutIni("; kept\n[TMainForm]\nOther.Writer=1\nFmtTitle.Text=old\n\n[TAboutBox]\nLabel.Caption=x\n");
    WriteStoredLines(FNames, {"FmtTitle.Text=new"});
    EXPECT_EQ(Ini(), "; kept\n[TMainForm]\nFmtTitle.Text=new\n\n[TAboutBox]\nLabel.Caption=x\n");

    WriteBinaryLines(FNames, "MainForm.InButton.Glyph.Data", {"00AA", "BB"});
    WriteBinaryLines(FNames, "MainForm.OutButton.Glyph.Data", {"CC"});
    // One line takes the place of two. If the old I1 stayed behind, the reader would return BB
    // after the new data.
    WriteBinaryLines(FNames, "MainForm.InButton.Glyph.Data", {"11"});
    EXPECT_EQ(Slurp(Config("pendrel.BIN")),
              "[MainForm.InButton.Glyph.Data]\nI0=11\n\n[MainForm.OutButton.Glyph.Data]\nI0=CC\n");
    EXPECT_EQ(ReadBinaryLines(FNames, "MainForm.OutButton.Glyph.Data"), TLines{"CC"});
    EXPECT_EQ(ReadBinaryLines(FNames, "MainForm.Missing.Data"), TLines{});
}

TEST_F(StorageTargetsTest, BinaryLinesComeBackInKeyOrderUnquoted)
{
    const TLines digits = {std::string(64, 'A'), std::string(64, '0'), "FF"};
    WriteBinaryLines(FNames, "MainForm.InButton.Glyph.Data", digits);
    EXPECT_EQ(Slurp(Config("pendrel.BIN")),
              "[MainForm.InButton.Glyph.Data]\nI0=" + digits[0] + "\nI1=" + digits[1] + "\nI2=FF\n");
    EXPECT_EQ(ReadBinaryLines(FNames, "MainForm.InButton.Glyph.Data"), digits);
    // Saving binary lines alone must not create the INI file.
    EXPECT_FALSE(fs::exists(Config("pendrel.INI")));
}

TEST_F(StorageTargetsTest, DamagedFilesReadSanely)
{
    const std::string megabyte(1 << 20, 'm');
    // Of duplicate keys the last value and spelling win but the first position stays, hence a.X=3
    // before B.y=2; a later empty value drops the key altogether. The garbage case passes its
    // length of 32 because the text begins with a nul byte, which would otherwise end it.
    const struct {
        const char* what;
        std::string file;
        TLines lines;
    } cases[] = {
        {"no section header", "InputFile.Text='a'\n", {}},
        {"binary garbage",
         std::string("\0\xff\x01[\x80\n[TMainForm]\n\x7f\x80\x90\nA.x=1\n\xfe=\xfd\n", 32),
         {"A.x=1", "\xfe=\xfd"}},
        {"a line of a megabyte",
         "[TMainForm]\nA.x=" + megabyte + "\n" + megabyte + "\nB.y=2",
         {"A.x=" + megabyte.substr(0, 255), "B.y=2"}},
        {"a key with no =", "[TMainForm]\nA.x\nB.y=2\n", {"B.y=2"}},
        {"duplicate keys", "[TMainForm]\nA.x=1\nB.y=2\na.X=3\n", {"a.X=3", "B.y=2"}},
        {"a later empty value", "[TMainForm]\nA.x=1\nB.y=2\nA.x=\n", {"B.y=2"}},
        {"CR LF", "[TMainForm]\r\nA.x=''1''\r\nB.y=2\r\n", {"A.x='1'", "B.y=2"}},
        {"a byte-order mark", "\xEF\xBB\xBF[TMainForm]\nA.x=1\n", {"A.x=1"}},
        {"blanks and case", "  [ tmainform ]\n  A.x  =  'v'  \n", {"A.x=v"}},
        {"an empty file", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutIni(c.file);
        EXPECT_EQ(ReadStoredLines(FNames), c.lines);
    }
    // A missing file reads like an empty one, with no error.
    fs::remove(Config("pendrel.INI"));
    EXPECT_EQ(ReadStoredLines(FNames), TLines{});
}

TEST_F(StorageTargetsTest, RewritingADamagedFileKeepsWhatIsNotItsSection)
{
    // The length of 36 keeps the nul byte and what follows it. Everything in this text, byte-order
    // mark and junk included, must come through the save.
    const std::string before = std::string("\xEF\xBB\xBFloose=line\r\n\0\xff junk\r\n[Other]\r\nk=v", 36);
    const std::string after = "\r\n\r\n[Tail]\r\nz=1\r\n";
    PutIni(before + "\r\n[TMainForm]\r\nA.x\r\nB.y=2" + after);
    WriteStoredLines(FNames, {"C.z=3"});
    // The new line ends in CR LF like the rest of this file, whereas a file made from nothing gets
    // plain LF. The key without an equals sign belonged to the section and goes with it.
    EXPECT_EQ(Ini(), before + "\r\n[TMainForm]\r\nC.z=3" + after);
}

TEST_F(StorageTargetsTest, RegistryKeepsStoredLinesAndTheBinaryFileTheData)
{
    // In registry mode this field holds a key path below HKEY_CURRENT_USER instead of a file name.
    FNames.IniFileName = "Software\\pendrel";
    FNames.UseRegistry = true;
    EXPECT_EQ(ReadStoredLines(FNames), TLines{});
    EXPECT_FALSE(fs::exists(TRegistry::HiveFileName())) << "reading creates nothing";

    {
        // Other.Writer lies in the section that the save replaces, Kept in a neighbouring one; the
        // hive is searched for both below.
        TRegIniFile other("Software\\pendrel");
        other.WriteString("TMainForm", "Other.Writer", "1");
        other.WriteString("TAboutBox", "Kept", "1");
    }
    WriteStoredLines(FNames, {"InputFile.Text='/music/list.m3u'", "FmtTitle.Text=", "DelSpaces.Checked=False",
                              "ignored", "Long.Text=" + std::string(300, 'l')});
    WriteBinaryLines(FNames, "MainForm.InButton.Glyph.Data", {"00FF"});

    const std::string hive = Slurp(TRegistry::HiveFileName());
    // Apostrophes are stored as they are here, without the extra pair the INI file needs, and an
    // empty value is written as an empty string.
    EXPECT_NE(hive.find("[HKEY_CURRENT_USER\\Software\\pendrel\\TMainForm]\n"
                        "\"InputFile.Text\"=\"'/music/list.m3u'\"\n"
                        "\"FmtTitle.Text\"=\"\"\n"
                        "\"DelSpaces.Checked\"=\"False\"\n"),
              std::string::npos)
        << hive;
    EXPECT_EQ(hive.find("Other.Writer"), std::string::npos);
    EXPECT_NE(hive.find("Kept"), std::string::npos);
    EXPECT_EQ(hive.find("Glyph"), std::string::npos);
    EXPECT_EQ(Slurp(Config("pendrel.BIN")), "[MainForm.InButton.Glyph.Data]\nI0=00FF\n");
    EXPECT_FALSE(fs::exists(Config("pendrel.INI")));

    // Reading keeps the order of writing, passes over the empty FmtTitle.Text and gives at most
    // 255 characters of a value.
    EXPECT_EQ(ReadStoredLines(FNames), (TLines{"InputFile.Text='/music/list.m3u'", "DelSpaces.Checked=False",
                                               "Long.Text=" + std::string(255, 'l')}));
}

TEST_F(StorageTargetsTest, ARegistrySaveReplacesTheHiveOnceAndAFailureNamesTheSubkey)
{
    FNames.IniFileName = "Software\\pendrel";
    FNames.UseRegistry = true;
    // The watch can only be set on a folder that exists, so the test makes it before the save
    // does.
    fs::create_directories(FFolder / "config");
    // Without IN_NONBLOCK the read loop below would wait for ever once the queued events are used
    // up.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (FFolder / "config").c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    WriteStoredLines(FNames, {"A.x=1", "B.y=2"});
    int replaces = 0;
    alignas(inotify_event) char buffer[4096];
    // One read can return several events, each followed by len bytes of name, so the step is the
    // header plus len. Only moves into the folder are counted, which is how a finished temporary
    // file takes the hive's place.
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + got; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
            replaces += (reinterpret_cast<inotify_event*>(p)->mask & IN_MOVED_TO) != 0;
    close(watch);
    // Two values but one replacement: the hive must not be rewritten for each value.
    EXPECT_EQ(replaces, 1);
    EXPECT_EQ(ReadStoredLines(FNames), (TLines{"A.x=1", "B.y=2"}));

    // No hive can be written at all: the settings folder cannot be made.
    Put((FFolder / "plain").string(), "x");
    // plain is an ordinary file, so no folder can be made below it.
    setenv("XDG_CONFIG_HOME", (FFolder / "plain" / "config").c_str(), 1);
    EXPECT_EQ(ErrorOf([&] {
                  WriteStoredLines(FNames, {"A.x=1"});
              }),
              "Failed to create key TMainForm");
}

TEST_F(StorageTargetsTest, RegistryValueOfAnotherTypeIsAnError)
{
    fs::create_directories(FFolder / "config");
    // B.y is a dword, not a string. The read has to raise an error that names it, rather than
    // return A.x alone.
    Put(TRegistry::HiveFileName(),
        "[HKEY_CURRENT_USER\\Software\\pendrel\\TMainForm]\n\"A.x\"=\"1\"\n\"B.y\"=dword:00000001\n");
    FNames.IniFileName = "Software\\pendrel";
    FNames.UseRegistry = true;
    EXPECT_EQ(ErrorOf([&] {
                  ReadStoredLines(FNames);
              }),
              "Invalid data type for 'B.y'");
}

TEST_F(StorageTargetsTest, UnwritablePlacesRaiseTheINIMessage)
{
    FNames.IniFileName = (FFolder / "missing" / "pendrel.INI").string();
    EXPECT_EQ(ErrorOf([&] {
                  WriteStoredLines(FNames, {"A.x=1"});
              }),
              "Unable to write to " + FNames.IniFileName);
    FNames.BinaryFileName = (FFolder / "missing" / "pendrel.BIN").string();
    EXPECT_EQ(ErrorOf([&] {
                  WriteBinaryLines(FNames, "A.Data", {"00"});
              }),
              "Unable to write to " + FNames.BinaryFileName);
    // A failed save must not create the missing folder on its way.
    EXPECT_FALSE(fs::exists(FFolder / "missing"));

    // A read-only file: the folder is open to all, the file to none but its reader.
    fs::permissions(FFolder, fs::perms::all);
    const std::string readOnly = (FFolder / "readonly.INI").string();
    Put(readOnly, "[TMainForm]\nA.x=old\n");
    // In a folder open to all, a rename could replace even a file with mode 0444. The expected
    // error therefore needs the file's own permissions to be respected.
    chmod(readOnly.c_str(), 0444);
    FNames.IniFileName = readOnly;
    // Root is not held back by file modes, so the call runs unprivileged in a child process.
    EXPECT_EQ(ErrorInChild({.Unprivileged = true},
                           [&] {
                               WriteStoredLines(FNames, {"A.x=new"});
                           }),
              "Unable to write to " + readOnly);
    EXPECT_EQ(Slurp(readOnly), "[TMainForm]\nA.x=old\n");

    // A file that cannot be read says so, and is not written over with only our
    // section in it.
    const std::string unreadable = (FFolder / "unreadable.INI").string();
    Put(unreadable, "[Secret]\nk=v\n");
    // Mode 0200 grants no reading. Unlike a missing file this must not count as empty, or a save
    // would lose [Secret].
    chmod(unreadable.c_str(), 0200);
    FNames.IniFileName = unreadable;
    EXPECT_EQ(ErrorInChild({.Unprivileged = true},
                           [&] {
                               ReadStoredLines(FNames);
                           }),
              "Unable to read " + unreadable);
    EXPECT_EQ(ErrorInChild({.Unprivileged = true},
                           [&] {
                               WriteStoredLines(FNames, {"A.x=new"});
                           }),
              "Unable to write to " + unreadable);
    EXPECT_EQ(Slurp(unreadable), "[Secret]\nk=v\n");
}

TEST_F(StorageTargetsTest, AFullDiskLeavesTheOldFileWhole)
{
    PutIni("[Other]\nk=v\n[TMainForm]\nA.x=old\n");
    const std::string before = Ini();
    // Five lines of 254 characters plus their line ends come to 1275 bytes, past the limit of
    // 1024, while the old file is far below it. The write thus breaks off part of the way.
    EXPECT_EQ(ErrorInChild({.MaxFileSize = 1024},
                           [&] {
                               WriteStoredLines(FNames, {"A.x=" + std::string(250, 'n'), "B.x=" + std::string(250, 'n'),
                                                         "C.x=" + std::string(250, 'n'), "D.x=" + std::string(250, 'n'),
                                                         "E.x=" + std::string(250, 'n')});
                           }),
              "Unable to write to " + Config("pendrel.INI"));
    EXPECT_EQ(Ini(), before);
    // The distance between the iterators is the number of entries in the folder: pendrel.INI and
    // nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator(FFolder / "config"), fs::directory_iterator()), 1)
        << "no temporary file is left";
}

TEST_F(StorageTargetsTest, AWriterKilledHalfWayLeavesTheOldOrTheNewSection)
{
    // Each version uses one letter throughout, so a mixture of the two equals neither. With 500
    // lines of some 260 characters a save writes about 130 kB, which gives a kill time to land
    // inside it.
    auto version = [](char mark) {
        TLines lines;
        for (int i = 0; i < 500; ++i)
            lines.push_back("Item" + std::to_string(i) + ".Text=" + std::string(250, mark));
        return lines;
    };
    const TLines a = version('a'), b = version('b');
    PutIni("[Other]\nk=v\n");
    WriteStoredLines(FNames, a);
    // A killed writer cannot remove its temporary file, so leftovers add up over the rounds. That
    // is why the count is compared with the one taken before the fork, not with zero.
    auto temporaryFiles = [&] {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(FFolder / "config"))
            count += entry.path().filename().string().find(".tmp") != std::string::npos;
        return count;
    };
    // Twelve kills at spread moments; on a slow machine the early ones may all land
    // between writes, so further rounds wait for a temporary file before killing,
    // until one kill has landed inside a write.
    std::size_t killedWhileWriting = 0;
    for (int round = 0; round < 12 || (killedWhileWriting == 0 && round < 40); ++round) {
        SCOPED_TRACE(round);
        const std::size_t before = temporaryFiles();
        const pid_t writer = fork();
        if (writer == 0) {
            // The child saves the two versions in turn until it is killed. If a save throws, _exit
            // ends it without running the parent's exit handlers or going on with the test.
            try {
                for (int i = 0;; ++i)
                    WriteStoredLines(FNames, i % 2 ? a : b);
            } catch (...) {
            }
            _exit(1);
        }
        // Kill it the moment a temporary file shows, or after a while, whichever first.
        const auto patience = round < 12 ? std::chrono::milliseconds(5 * round + 1) : std::chrono::milliseconds(3000);
        const auto deadline = std::chrono::steady_clock::now() + patience;
        // Polls without sleeping, since a temporary file may exist only briefly.
        while (temporaryFiles() == before && std::chrono::steady_clock::now() < deadline) {}
        kill(writer, SIGKILL);
        // Waits until the writer is really gone, so that nothing changes the folder during the
        // checks.
        waitpid(writer, nullptr, 0);
        killedWhileWriting += temporaryFiles() > before;
        const TLines read = ReadStoredLines(FNames);
        EXPECT_TRUE(read == a || read == b);
        EXPECT_EQ(ReadStoredLines({FNames.IniFileName, "Other", "", false}), TLines{"k=v"});
    }
    // Without one kill inside a write, the checks above would say nothing about half-written
    // files.
    EXPECT_GT(killedWhileWriting, 0u) << "no kill landed inside a write";
}
