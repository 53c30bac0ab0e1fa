/*
 * Checks a reader and writer of INI text, first on strings in memory and then on files in a
 * scratch folder. The in-memory tests build a TIniText, change it and compare its whole Text(), so
 * lines that should have stayed untouched are checked as well. The file tests go through TIniFile,
 * which reports a refused or failed write by an exception where TIniText returns false. They look
 * at the disk with Slurp and change it with Put, which shows when a change really lands there. The
 * fixture supplies the folder, and some tests also change environment variables that decide where
 * bare file names go.
 */
#include "ini/IniFiles.h"
#include "ini/IniText.h"
#include "ini/SettingsFolder.h"
#include "rtl/Exceptions.h"
#include "support/ErrorMessages.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The pairs of a section as "k=v|k=v", so a table row reads at a glance.
std::string Pairs(const TIniText& ini, const std::string& section)
{
    std::string text;
    // The "=" goes in even for an empty key and value, so after the first pair the text is no
    // longer empty and the separator is right from then on.
    for (const auto& [key, value] : ini.ReadSectionValues(section))
        text += (text.empty() ? "" : "|") + key + "=" + value;
    return text;
}

struct ReadCase {
    const char* what;
    // A std::string and not a const char*, as the last row holds a NUL byte: it passes an explicit
    // length (11 bytes here, 6 in the expected pairs), where a plain literal would end at the NUL.
    std::string file;
    const char* section;
    std::string pairs;
};

// A value loses one pair of enclosing quotes at most: 'a' + 'b' starts and ends with an
// apostrophe, so just the outer two go and a' + 'b remains. Blanks are trimmed before the quotes
// are taken off, which is why those inside quotes survive.
const ReadCase ReadCases[] = {
    {"apostrophes enclosing the value", "[S]\nk='abc'\n", "S", "k=abc"},
    {"only one pair is taken", "[S]\nk=''abc''\n", "S", "k='abc'"},
    {"double quotes too", "[S]\nk=\"abc\"\n", "S", "k=abc"},
    {"a lone apostrophe stays", "[S]\nk='\n", "S", "k='"},
    {"quotes that do not match stay", "[S]\nk='abc\"\n", "S", "k='abc\""},
    {"quotes inside stay", "[S]\nk='a' + 'b'\n", "S", "k=a' + 'b"},
    {"blanks around key and value", "[S]\n \t k \t= \t v w \t\n", "S", "k=v w"},
    {"blanks inside quotes stay", "[S]\nk=' v '\n", "S", "k= v "},
    {"backslashes are not escapes", "[S]\nk=a\\nb\\\\\n", "S", "k=a\\nb\\\\"},
    {"empty value", "[S]\nk=\n", "S", "k="},
    {"the key ends at the first =", "[S]\na=b=c\n", "S", "a=b=c"},
    {"empty key", "[S]\n=v\n", "S", "=v"},
    {"a line without = is no key", "[S]\njunk\nk=v\n", "S", "k=v"},
    {"comments are no keys", "[S]\n;k=v\n  ; x=y\nk=v\n", "S", "k=v"},
    {"keys before any header belong to no section", "k=v\n[S]\nm=w\n", "S", "m=w"},
    {"no header at all", "k=v\nm=w\n", "S", ""},
    {"section names ignore case", "[tmainform]\nk=v\n", "TMainForm", "k=v"},
    {"blanks around a section name", "  [ S ]  \nk=v\n", "S", "k=v"},
    {"a section name up to the last ]", "[a]b]\nk=v\n", "a]b", "k=v"},
    {"a header without ]", "[S\nk=v\n", "S", "k=v"},
    {"a section met twice reads as one", "[S]\na=1\n[T]\nx=0\n[s]\nb=2\n", "S", "a=1|b=2"},
    {"duplicates all listed", "[S]\nk=1\nK=2\n", "S", "k=1|K=2"},
    {"CR LF line ends", "[S]\r\nk=v\r\nm='w'\r\n", "S", "k=v|m=w"},
    {"a lone CR is part of the line", "[S]\nk=a\rb\n", "S", "k=a\rb"},
    {"no line end at the end", "[S]\nk=v", "S", "k=v"},
    {"a byte-order mark before the header", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k=v"},
    {"NUL and high bytes pass", std::string("[S]\nk=a\0b\xff\n", 11), "S", std::string("k=a\0b\xff", 6)},
};

} // namespace

TEST(IniText, ReadsSectionsAsAPersonWouldExpect)
{
    for (const ReadCase& c : ReadCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Pairs(TIniText(c.file), c.section), c.pairs);
    }
}

TEST(IniText, LaterDuplicateWinsAndKeysAreListedOnce)
{
    const TIniText ini("[S]\nA.x=1\nB.y=2\na.X=3\n");
    EXPECT_EQ(ini.ReadString("S", "a.x", "none"), "3");
    // ReadSection folds A.x and a.X into one entry with the spelling and place of the first, while
    // ReadString takes the value of the last. ReadSectionValues differs from both and lists
    // duplicates separately.
    EXPECT_EQ(ini.ReadSection("S"), (std::vector<std::string>{"A.x", "B.y"}));
    EXPECT_EQ(ini.ReadString("S", "missing", "none"), "none");
    EXPECT_TRUE(ini.ValueExists("s", "B.Y"));
    EXPECT_FALSE(ini.SectionExists("T"));
}

TEST(IniText, UnchangedTextComesBackByteForByte)
{
    // The fourth text gives its length, 18, because it begins with a NUL. It mixes CR, stray
    // brackets and high bytes, so a parser that normalised any of them would fail here.
    const std::string files[] = {
        "",
        "\xEF\xBB\xBF[S]\r\nk=v\r\n\r\n; note\r\n",
        "no header\n\n[S]\nk=v",
        std::string("\0\x01\xfe[\xff]\n=\n[[\n]]\n\r\r\n", 18),
        "[S]\nk=" + std::string(1 << 20, 'x') + "\n",
    };
    for (const std::string& file : files)
        EXPECT_EQ(TIniText(file).Text(), file);
}

TEST(IniText, RewritingASectionKeepsEverythingElseInPlace)
{
    TIniText ini("; written by hand\n"
                 "\n"
                 "[Other]\n"
                 "a=1\n"
                 "\n"
                 "[TMainForm]\n"
                 "; lost with the section\n"
                 "Old.Text=x\n"
                 "\n"
                 "; about the last section\n"
                 "[Last]\n"
                 "z=9\n");
    // Erasing takes the header, its keys and the comment among them, but leaves the blank line and
    // the comment that lead up to [Last]. The place is remembered, so the section written next
    // returns between [Other] and [Last] and not at the end.
    ini.EraseSection("tmainform");
    EXPECT_FALSE(ini.SectionExists("TMainForm"));
    ASSERT_TRUE(ini.WriteString("TMainForm", "New.Text", "y"));
    ASSERT_TRUE(ini.WriteString("TMainForm", "Box.Checked", "True"));
    EXPECT_EQ(ini.Text(), "; written by hand\n"
                          "\n"
                          "[Other]\n"
                          "a=1\n"
                          "\n"
                          "[TMainForm]\n"
                          "New.Text=y\n"
                          "Box.Checked=True\n"
                          "\n"
                          "; about the last section\n"
                          "[Last]\n"
                          "z=9\n");
}

TEST(IniText, ErasingASectionMetTwiceLeavesOnePlace)
{
    TIniText ini("[S]\na=1\n[T]\nt=0\n[S]\nb=2\n");
    ini.EraseSection("S");
    EXPECT_EQ(ini.Text(), "[T]\nt=0\n");
    // The remembered place is that of the first [S], ahead of [T]. No blank line is added there,
    // unlike for a new section appended at the end.
    ASSERT_TRUE(ini.WriteString("S", "c", "3"));
    EXPECT_EQ(ini.Text(), "[S]\nc=3\n[T]\nt=0\n");
}

TEST(IniText, ErasedSectionWithoutKeysLeavesNoHeader)
{
    TIniText ini("[S]\na=1\n[T]\nt=0\n");
    ini.EraseSection("S");
    ini.EraseSection("missing");
    EXPECT_EQ(ini.Text(), "[T]\nt=0\n");
}

TEST(IniText, NewSectionsAndKeysFollowTheFilesConventions)
{
    // The last line has no line end: it must get one, CR LF like the others, before the blank line
    // and [C] follow. The new key z goes directly after x=1, ahead of the blank line that parts
    // the sections.
    TIniText crlf("[A]\r\nx=1\r\n\r\n[B]\r\ny=2");
    ASSERT_TRUE(crlf.WriteString("A", "z", "3"));
    ASSERT_TRUE(crlf.WriteString("C", "k", "v"));
    EXPECT_EQ(crlf.Text(), "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nk=v\r\n");

    // The CR belongs to the value. Ending this line with a bare LF would make the two a CR LF line
    // end, and x would read back as "1".
    TIniText loneCr("[A]\nx=1\r");
    ASSERT_TRUE(loneCr.WriteString("B", "k", "v"));
    EXPECT_EQ(TIniText(loneCr.Text()).ReadString("A", "x", ""), "1\r");

    TIniText fresh;
    ASSERT_TRUE(fresh.WriteString("S", "k", "v"));
    EXPECT_EQ(fresh.Text(), "[S]\nk=v\n");

    TIniText bom("\xEF\xBB\xBF");
    ASSERT_TRUE(bom.WriteString("S", "k", "v"));
    EXPECT_EQ(bom.Text(), "\xEF\xBB\xBF[S]\nk=v\n");
}

TEST(IniText, WritingAKeyAgainReplacesItsFirstLineAndDropsDuplicates)
{
    TIniText ini("[S]\nk=1\nm=2\nK=3\n[T]\nk=0\n");
    // The key matches K=3 as well, so that line goes and k=4 takes the place of k=1. The k under
    // [T] is another section's and stays.
    ASSERT_TRUE(ini.WriteString("S", "k", "4"));
    EXPECT_EQ(ini.Text(), "[S]\nk=4\nm=2\n[T]\nk=0\n");
    ini.DeleteKey("s", "M");
    EXPECT_EQ(ini.Text(), "[S]\nk=4\n[T]\nk=0\n");
}

TEST(IniText, RefusesWhatWouldNotReadBackAsOneKey)
{
    // Written out, "a=b" would read back as key a with value "b=v", "[T]" as a header and ";k" as
    // a comment. A line feed would start a further line, and a CR at the end of a value would
    // merge with the line end.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {
        {"S", "a=b", "v"}, {"S", "[T]", "v"}, {"S", ";k", "v"},  {"S", "k", "v\n[T]\nx=1"},
        {"S", "k", "v\r"}, {"S\n", "k", "v"}, {"S", "k\n", "v"},
    };
    TIniText ini("[S]\nk=1\n");
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value));
    }
    EXPECT_EQ(ini.Text(), "[S]\nk=1\n");
    // A section name holding "]" does read back.
    ASSERT_TRUE(ini.WriteString("a]b", "k", "v"));
    EXPECT_EQ(TIniText(ini.Text()).ReadString("a]b", "k", ""), "v");
}

// ---------------------------------------------------------------------------
// Files

namespace {

class IniFileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (FFolder / name).string(); }

    TScopedConfigHome FConfigHome{"config"};
    // Must stay declared after FConfigHome: members are initialised in order of declaration, and
    // this one reads the folder from it.
    fs::path FFolder{FConfigHome.Folder().Path()};
};

} // namespace

TEST_F(IniFileTest, BareNamesLiveInTheSettingsFolderWhichIsCreated)
{
    setenv("XDG_CONFIG_HOME", Path("fresh/account/config").c_str(), 1);
    EXPECT_EQ(SettingsFolder(), Path("fresh/account/config"));
    TIniFile ini("pendrel.INI");
    EXPECT_EQ(ini.FileName(), Path("fresh/account/config/pendrel.INI"));
    ini.WriteString("S", "k", "v");
    EXPECT_EQ(Slurp(ini.FileName()), "[S]\nk=v\n");
    // The mask drops the set-id and sticky bits, leaving the nine permission bits, which must be
    // 0700: access for the owner alone.
    EXPECT_EQ(fs::status(Path("fresh/account/config")).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(IniFileTest, SettingsFolderFallsBackToHomeConfig)
{
    const char* oldHome = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string home = oldHome ? oldHome : "";
    setenv("HOME", Path("home").c_str(), 1);
    // An empty and a relative XDG_CONFIG_HOME both count as unset, so the folder comes from HOME.
    for (const char* config : {"", "relative/config"}) {
        setenv("XDG_CONFIG_HOME", config, 1);
        EXPECT_EQ(SettingsFolder(), Path("home/.config"));
    }
    setenv("HOME", home.c_str(), 1);
    // A name with a slash or a backslash is taken as a path and returned unchanged; bare names
    // alone go to the settings folder.
    EXPECT_EQ(ResolveSettingsFileName("sub/x.INI"), "sub/x.INI");
    EXPECT_EQ(ResolveSettingsFileName("E:\\x.INI"), "E:\\x.INI");
}

TEST_F(IniFileTest, AFolderInTheNameIsNeverCreated)
{
    const std::string name = Path("missing/pendrel.INI");
    EXPECT_EQ(ErrorOf([&] {
                  TIniFile(name).WriteString("S", "k", "v");
              }),
              "Unable to write to " + name);
    EXPECT_FALSE(fs::exists(Path("missing")));
    // A folder on the way that is a file fails alike.
    Put(Path("plain"), "x");
    EXPECT_EQ(ErrorOf([&] {
                  TIniFile(Path("plain/a.INI")).EraseSection("S");
              }),
              "Unable to write to " + Path("plain/a.INI"));
}

TEST_F(IniFileTest, ChangesInAnUpdateAreWrittenOnceOrNotAtAll)
{
    const std::string name = Path("a.INI");
    Put(name, "[S]\nk=old\n");
    {
        TIniFile ini(name);
        ini.BeginUpdate();
        ini.EraseSection("S");
        // Inside the update the erased section is gone from the object only; the file keeps its
        // old text until EndUpdate.
        EXPECT_EQ(Slurp(name), "[S]\nk=old\n");
        ini.WriteString("S", "k", "new");
        ini.EndUpdate();
    }
    EXPECT_EQ(Slurp(name), "[S]\nk=new\n");
    {
        TIniFile ini(name);
        ini.BeginUpdate();
        ini.EraseSection("S");
        // The exception leaves the update open, and the object is destroyed without EndUpdate. Its
        // destructor must drop the pending erase, or the file would lose [S].
        EXPECT_THROW(ini.WriteString("S", "bad=key", "v"), Exception);
    }
    EXPECT_EQ(Slurp(name), "[S]\nk=new\n");
    EXPECT_EQ(fs::directory_iterator(FFolder)->path().filename(), "a.INI") << "no temporary file is left";
}

TEST_F(IniFileTest, ReplacingKeepsModeAndSymbolicLinks)
{
    const std::string real = Path("real.INI");
    Put(real, "[S]\nk=1\n");
    chmod(real.c_str(), 0640);
    fs::create_symlink(real, Path("link.INI"));
    // The write has to reach the link's target. A new file renamed onto the link's own name would
    // replace the link and leave real.INI at k=1.
    TIniFile(Path("link.INI")).WriteString("S", "k", "2");
    EXPECT_TRUE(fs::is_symlink(Path("link.INI")));
    EXPECT_EQ(Slurp(real), "[S]\nk=2\n");
    struct stat info {};
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    // The mask 07777 takes in the set-id and sticky bits but leaves out the file type, which
    // st_mode also holds.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(IniFileTest, NoRegularFileIsNeitherReadNorReplaced)
{
    ASSERT_EQ(mkfifo(Path("fifo.INI").c_str(), 0600), 0);
    fs::create_directory(Path("folder.INI"));
    for (const char* name : {"fifo.INI", "folder.INI"}) {
        SCOPED_TRACE(name);
        TIniFile ini(Path(name)); // a FIFO without a writer must not block here
        EXPECT_TRUE(ini.ReadSections().empty());
        EXPECT_EQ(ErrorOf([&] {
                      ini.WriteString("S", "k", "v");
                  }),
                  "Unable to write to " + Path(name));
    }
    // A write that replaced the name by a new file would leave a regular file here.
    EXPECT_EQ(fs::status(Path("fifo.INI")).type(), fs::file_type::fifo);
}

TEST_F(IniFileTest, InAReadOnceScopeEachFileIsReadOnceAndChangesCarryOn)
{
    const std::string name = Path("a.INI");
    Put(name, "[S]\nk=1\n");
    {
        // Needs a name: an unnamed temporary would be destroyed at the end of this statement, and
        // the scope with it.
        const TIniFile::TReadOnce scope;
        EXPECT_EQ(TIniFile(name).ReadString("S", "k", ""), "1");
        // Changed behind the scope's back: the scope's objects keep the state first read.
        Put(name, "[S]\nk=disk\n");
        TIniFile second(name);
        EXPECT_EQ(second.ReadString("S", "k", ""), "1");
        // Writes the state held by the scope plus this change, so the "disk" text put there
        // meanwhile is overwritten. The next object of the same name then starts from 2.
        second.WriteString("S", "k", "2");
        EXPECT_EQ(Slurp(name), "[S]\nk=2\n");
        EXPECT_EQ(TIniFile(name).ReadString("S", "k", ""), "2");
        Put(name, "[S]\nk=3\n");
    }
    EXPECT_EQ(TIniFile(name).ReadString("S", "k", ""), "3") << "out of the scope the disk is read again";
}
