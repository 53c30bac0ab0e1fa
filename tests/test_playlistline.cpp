// Which file a playlist line names: comments, file URLs, names written on Windows
// (separators, code page, letter case), and the same rules through the list run.
#include "ListRun.h"
#include "PlaylistLine.h"
#include "RunOptions.h"
#include "forms/MessageBox.h"
#include "support/Mp3Fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// "Кино" and "Группа крови.mp3" as Windows-1251 bytes, in other letter cases.
const std::string Cp1251KinoUpper = "\xCA\xC8\xCD\xCE";                                  // КИНО
// A hex escape takes in as many hex digits as follow it, so the space and the dot also serve to
// end the escapes before them.
const std::string Cp1251SongMixed = "\xE3\xF0\xF3\xEF\xEF\xE0 \xCA\xD0\xCE\xC2\xC8.MP3"; // группа КРОВИ.MP3

// Makes one level only, so a parent must be made before its child. The ASSERT leaves just this
// function: after a failure the caller goes on, with the failure recorded.
void MakeFolder(const std::string& path)
{
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}

// Builds a fresh tree for each test, in which names differ by letter case alone or look like
// Windows paths. It needs a file system that tells letter cases apart, or "a.mp3" and "A.mp3"
// would be one file.
class PlaylistLineTest : public testing::Test {
protected:
    // Together longer than one part may be here, as a Windows name's folder and file.
    const std::string LongFolder = std::string(200, 'f');
    // 100 + 4 = 104 bytes, and with the folder's 200 and a backslash 305 bytes. Taken as a single
    // name that is past the usual limit of 255, so opening the line as written fails with
    // ENAMETOOLONG rather than ENOENT, and the backslash must still be tried as a separator.
    const std::string LongFile = std::string(100, 'n') + ".mp3";
    TTempDir Dir;
    // The resolvers get only the bare descriptor, so this handle has to stay open as long as they
    // are used.
    TFileHandle Folder;

    void SetUp() override
    {
        MakeFolder(Dir / "Rock");
        WriteMp3(Dir / "Rock/01 - Song.mp3", {"song", "", "", "", ""});
        MakeFolder(Dir / "Кино");
        WriteMp3(Dir / "Кино/Группа крови.mp3", {"kino", "", "", "", ""});
        // Two files for one name when case is ignored: an exact spelling picks one of them, any
        // other spelling is ambiguous.
        MakeFolder(Dir / "Dup");
        WriteMp3(Dir / "Dup/a.mp3", {"lower", "", "", "", ""});
        WriteMp3(Dir / "Dup/A.mp3", {"upper", "", "", "", ""});
        // The exact name is a folder and the other spelling is a file, which shows that a name
        // that exists is not exchanged for a case match.
        MakeFolder(Dir / "song.mp3");
        WriteMp3(Dir / "SONG.mp3", {"", "", "", "", ""});
        // A folder really named "E:" lies in wait: were a drive path merely turned into a relative
        // one, "E:\Rock\01 - Song.mp3" would open here instead of failing.
        MakeFolder(Dir / "E:");
        MakeFolder(Dir / "E:/Rock");
        WriteMp3(Dir / "E:/Rock/01 - Song.mp3", {"", "", "", "", ""});
        MakeFolder(Dir / LongFolder);
        WriteMp3(Dir / (LongFolder + "/" + LongFile), {"", "", "", "", ""});
        Folder = OpenFolder(Dir.Path());
        // A fatal failure in SetUp keeps the test body from running, so no test works with a bad
        // descriptor.
        ASSERT_TRUE(Folder.Valid());
    }
};

TEST_F(PlaylistLineTest, LineRules)
{
    const std::string root = Dir.Path();
    struct Case {
        std::string line;
        TLineKind kind;
        std::string name; // Opened: the name that opened (empty: the line itself); Failed: unused
        // Left out for the lines that open or name no file; it is compared only for Failed.
        int error = 0;
    };
    // Parts are matched one after another. "DUP/A.mp3" finds Dup by case and then A.mp3 exactly,
    // so a.mp3 beside it does no harm; "dup/a.MP3" finds Dup, then two candidates, and fails. In
    // "ROCK/../rock/01 - song.mp3" the ".." stays in the name and the parts around it are
    // corrected. In a file URL a backslash is no separator, and an escape that is cut short, is
    // not hex, or yields a slash or a zero byte gives EINVAL.
    const Case cases[] = {
        {"#EXTM3U", TLineKind::NoFile, ""},
        {"#EXTINF:215,Artist - Title", TLineKind::NoFile, ""},
        {"", TLineKind::NoFile, ""},
        {"Rock/01 - Song.mp3", TLineKind::Opened, ""},
        {"Rock\\01 - Song.mp3", TLineKind::Opened, "Rock/01 - Song.mp3"},
        {"rock/01 - SONG.MP3", TLineKind::Opened, "Rock/01 - Song.mp3"},
        {"ROCK\\01 - song.mp3", TLineKind::Opened, "Rock/01 - Song.mp3"},
        {"ROCK/../rock/01 - song.mp3", TLineKind::Opened, "Rock/../Rock/01 - Song.mp3"},
        {"кино/группа КРОВИ.mp3", TLineKind::Opened, "Кино/Группа крови.mp3"},
        {Cp1251KinoUpper + "\\" + Cp1251SongMixed, TLineKind::Opened, "Кино/Группа крови.mp3"},
        // Not Windows-1251: 0x98 maps to nothing there, so the name stays undecoded.
        {"\x98\\x.mp3", TLineKind::Failed, "", ENOENT},
        {"Rock" + std::string(1000, '\\') + "01 - Song.mp3", TLineKind::Opened,
         "Rock" + std::string(1000, '/') + "01 - Song.mp3"},
        {std::string(1000, '\\'), TLineKind::Failed, "", ENAMETOOLONG},
        {LongFolder + "\\" + LongFile, TLineKind::Opened, LongFolder + "/" + LongFile},
        {"Dup/a.mp3", TLineKind::Opened, ""},
        {"DUP/A.mp3", TLineKind::Opened, "Dup/A.mp3"},
        {"dup/a.MP3", TLineKind::Failed, "", ENOENT}, // a.mp3 and A.mp3: no unique match
        {"song.mp3", TLineKind::Failed, "", EISDIR},  // exists: never matched elsewhere
        {"E:\\Rock\\01 - Song.mp3", TLineKind::Failed, "", ENOENT},
        {"\\\\server\\Rock\\01 - Song.mp3", TLineKind::Failed, "", ENOENT},
        {"missing.mp3", TLineKind::Failed, "", ENOENT},
        {"file://" + root + "/Rock/01%20-%20Song.mp3", TLineKind::Opened, root + "/Rock/01 - Song.mp3"},
        {"FILE://LocalHost" + root + "/Rock/01 - Song.mp3", TLineKind::Opened, root + "/Rock/01 - Song.mp3"},
        {"file://" + root + "/%d0%9a%D0%B8%D0%BD%D0%BE/%D0%93руппа крови.mp3", TLineKind::Opened,
         root + "/Кино/Группа крови.mp3"},
        {"file://" + root + "/rock/01 - song.mp3", TLineKind::Opened, root + "/Rock/01 - Song.mp3"},
        {"file://" + root + "/Rock/%2e%2e/Rock/01 - Song.mp3", TLineKind::Opened, root + "/Rock/../Rock/01 - Song.mp3"},
        {"file://" + root + "/Rock\\01 - Song.mp3", TLineKind::Failed, "", ENOENT},
        {"file://" + root + "/Rock%2F01 - Song.mp3", TLineKind::Failed, "", EINVAL},
        {"file://" + root + "/Rock/01 - Song.mp3%00", TLineKind::Failed, "", EINVAL},
        {"file://" + root + "/Rock/01%2", TLineKind::Failed, "", EINVAL},
        {"file://" + root + "/Rock/01%zz", TLineKind::Failed, "", EINVAL},
        {"file://", TLineKind::Failed, "", EINVAL},
        // Short of "://" after the scheme: a name like any other.
        {"file:/Rock/01 - Song.mp3", TLineKind::Failed, "", ENOENT},
        {"file:", TLineKind::Failed, "", ENOENT},
        {"file://elsewhere" + root + "/Rock/01 - Song.mp3", TLineKind::Failed, "", EPROTONOSUPPORT},
        {"http://example.org/01 - Song.mp3", TLineKind::Failed, "", EPROTONOSUPPORT},
    };
    const TPlaylistLineResolver resolver(Folder.Fd(), root, std::string(DefaultLegacyCharset));
    for (const Case& c : cases) {
        // Some lines run past 1000 characters, so the trace shows only their beginning.
        SCOPED_TRACE(c.line.substr(0, 80));
        const TOpenedLine opened = resolver.Open(c.line);
        EXPECT_EQ(opened.Kind, c.kind);
        if (c.kind == TLineKind::Opened) {
            EXPECT_TRUE(opened.File.Valid());
            EXPECT_TRUE(S_ISREG(opened.Info.st_mode));
            // An empty Name says that the line opened exactly as written, so a needless correction
            // fails here too.
            EXPECT_EQ(opened.Name, c.name);
        } else {
            // Covers NoFile as well as Failed: neither may hand back an open file.
            EXPECT_FALSE(opened.File.Valid());
        }
        if (c.kind == TLineKind::Failed) {
            EXPECT_EQ(opened.Error, c.error);
        }
    }
}

TEST_F(PlaylistLineTest, FullPathIsThatOfTheFileOpened)
{
    const TPlaylistLineResolver resolver(Folder.Fd(), Dir.Path(), std::string(DefaultLegacyCharset));
    // The first line needs new separators, a case match and the folding of "..": its name opens as
    // "Rock/../Rock/01 - Song.mp3", yet the full path has no "..". The second opens as written,
    // with an empty Name, so FullPath has to take the line itself.
    for (const std::string line : {"ROCK\\..\\rock\\01 - song.mp3", "Rock/01 - Song.mp3"}) {
        const TOpenedLine opened = resolver.Open(line);
        EXPECT_EQ(resolver.FullPath(opened, line), Dir / "Rock/01 - Song.mp3");
    }
}

TEST_F(PlaylistLineTest, CaseMatchFromTheCurrentFolder)
{
    // A playlist in the current folder, or read from standard input, starts its
    // relative names from AT_FDCWD rather than from a descriptor of its folder.
    const std::string previous = GetCurrentDir();
    // The current folder belongs to the whole process, so it must be put back before the test
    // ends.
    ASSERT_EQ(::chdir(Dir.Path().c_str()), 0);
    const TPlaylistLineResolver resolver(AT_FDCWD, Dir.Path(), std::string(DefaultLegacyCharset));
    // The names are only kept here and compared after the return to the previous folder, so a
    // mismatch cannot leave later tests in this one.
    const std::string first = resolver.Open("ROCK\\01 - song.mp3").Name;
    const std::string second = resolver.Open("кино/группа КРОВИ.mp3").Name;
    ASSERT_EQ(::chdir(previous.c_str()), 0);
    EXPECT_EQ(first, "Rock/01 - Song.mp3");
    EXPECT_EQ(second, "Кино/Группа крови.mp3");
}

TEST_F(PlaylistLineTest, LegacyCodePageIsTheOneGivenAndNoneForAUtf8Playlist)
{
    const TPlaylistLineResolver resolver(Folder.Fd(), Dir.Path(), "");
    // The same bytes open in LineRules under DefaultLegacyCharset, so the charset argument alone
    // makes the difference.
    const TOpenedLine opened = resolver.Open(Cp1251KinoUpper + "\\" + Cp1251SongMixed);
    EXPECT_EQ(opened.Kind, TLineKind::Failed);
    EXPECT_EQ(opened.Error, ENOENT);
    const TPlaylistLineResolver koi8(Folder.Fd(), Dir.Path(), "KOI8-R");
    // These bytes spell the name in its exact letter case, so decoding alone is enough. Read as
    // Windows-1251 the folder would be "лЙОП", which matches nothing.
    EXPECT_EQ(koi8.Open("\xEB\xC9\xCE\xCF\\\xE7\xD2\xD5\xD0\xD0\xC1 \xCB\xD2\xCF\xD7\xC9.mp3").Name,
              "Кино/Группа крови.mp3");
    // The ending counts in any letter case, but only at the end of the path: a folder called
    // "music.m3u8" does not make its playlists UTF-8.
    EXPECT_TRUE(IsUtf8PlaylistName("/music/Best.M3U8"));
    EXPECT_FALSE(IsUtf8PlaylistName("/music.m3u8/best.m3u"));
}

TEST_F(PlaylistLineTest, CaseMatchInAHugeFolderFindsTheOneFile)
{
    MakeFolder(Dir / "big");
    const TFileHandle big = OpenFolder(Dir / "big");
    for (int i = 0; i < 100000; ++i) {
        const std::string name = "entry " + std::to_string(i) + ".mp3";
        // Links to a missing "x" fill the folder without writing 100000 files, and none of them
        // can be opened.
        ASSERT_EQ(::symlinkat("x", big.Fd(), name.c_str()), 0);
    }
    WriteMp3(Dir / "big/Target.mp3", {"target", "", "", "", ""});
    // Twin.mp3 and TWIN.mp3 both match "twin.mp3", so the search may not stop at the first match
    // it meets, however large the folder.
    WriteMp3(Dir / "big/Twin.mp3", {"", "", "", "", ""});
    WriteMp3(Dir / "big/TWIN.mp3", {"", "", "", "", ""});

    const TPlaylistLineResolver resolver(Folder.Fd(), Dir.Path(), std::string(DefaultLegacyCharset));
    // The same resolver is asked again, so anything it may keep from one line to the next must not
    // change the answers.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(resolver.Open("BIG/target.MP3").Name, "big/Target.mp3");
        EXPECT_EQ(resolver.Open("big/twin.mp3").Kind, TLineKind::Failed);
        // A dangling link matches as itself and opens nothing else.
        EXPECT_EQ(resolver.Open("big/ENTRY 7.MP3").Error, ENOENT);
    }
}

TEST_F(PlaylistLineTest, OpenFromSeveralThreadsAtOnce)
{
    // One resolver is shared with no lock around it: Open has to bear calls from several threads
    // at once.
    const TPlaylistLineResolver resolver(Folder.Fd(), Dir.Path(), std::string(DefaultLegacyCharset));
    std::vector<std::thread> threads;
    // One slot per thread, sized before the threads start, so they write to separate ints and the
    // vector never moves. The slots are read only after the joins.
    std::vector<int> found(4);
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while the thread runs; the resolver and the
        // counts outlive the threads and go by reference.
        threads.emplace_back([&resolver, &found, t] {
            for (int i = 0; i < 50; ++i) {
                const char* line = i % 2 ? "ROCK\\01 - SONG.mp3" : "КИНО/группа крови.MP3";
                // The comparison comes first and adds 1 for a line that opened, so 50 rounds
                // without a failure give 50.
                found[t] += resolver.Open(line).Kind == TLineKind::Opened;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(found, (std::vector<int>{50, 50, 50, 50}));
}

// The run with lines built as "number|full path" and every box recorded.
class TLineHost : public TListRunHost {
public:
    std::string Input;
    std::string Output;
    std::vector<std::string> Boxes;
    std::vector<int> Progress;

    std::string InputFileText() override { return Input; }
    std::string OutputFileText() override { return Output; }
    void SetOutputFileText(const std::string& name) override { Output = name; }
    bool ThenViewChecked() override { return false; }
    int MessageBox(const std::string&, const std::string& text, int) override
    {
        // Only the text is kept, and the answer is yes to whatever is asked.
        Boxes.push_back(text);
        return IDYES;
    }
    void SetGaugeProgress(int percent) override { Progress.push_back(percent); }
    void BuildTagLine(const TTagText&, std::int32_t number, std::string_view fullPath, std::string& line) override
    {
        // The tag is left out, so the output shows just the numbering and the path. The line end
        // is not added here, though the output has one.
        line = std::to_string(number) + "|" + std::string(fullPath);
    }
    bool ShellOpen(const std::string&) override { return true; }
};

TEST_F(PlaylistLineTest, ExtendedPlaylistWrittenOnWindowsRunsWithoutAMessage)
{
    TLineHost host;
    host.Input = Dir / "list.m3u";
    host.Output = Dir / "out.txt";
    // Seven lines: three comments, an empty one, two songs and a missing file. If the byte order
    // mark stayed on the first line, "#EXTM3U" would no longer begin with "#" and would be counted
    // as a second failure.
    WriteFileBytes(host.Input,
                   "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:215,Song\r\nROCK\\01 - song.mp3\r\n\r\n#EXTINF:1,Kino\r\n" +
                       Cp1251KinoUpper + "\\" + Cp1251SongMixed + "\r\nRock\\missing.mp3\r\n");
    const TListRunResult result = RunList(host);
    EXPECT_TRUE(result.Completed);
    EXPECT_EQ(result.LineCount, 7);
    EXPECT_EQ(result.OpenFailures, 1);
    EXPECT_EQ(host.Boxes, std::vector<std::string>{"Ошибка открытия файла \"Rock\\missing.mp3\""});
    // One step for each line, comments and the empty line included: the lines before it in
    // percent, rounded to the nearest. The third line gives 2 * 100 / 7 = 28.6, so 29; the last
    // gives 600 / 7 = 85.7, so 86.
    EXPECT_EQ(host.Progress, (std::vector<int>{0, 14, 29, 43, 57, 71, 86}));
    EXPECT_EQ(ReadFileBytes(host.Output),
              "1|" + Dir / "Rock/01 - Song.mp3" + "\r\n2|" + Dir / "Кино/Группа крови.mp3" + "\r\n");

    // As .m3u8 the same lines are UTF-8, so the Windows-1251 name names nothing.
    TLineHost utf8;
    utf8.Input = Dir / "list.m3u8";
    // A new output name, so that no question about overwriting can come before the message checked
    // at the front of Boxes.
    utf8.Output = Dir / "out8.txt";
    ASSERT_EQ(::rename(host.Input.c_str(), utf8.Input.c_str()), 0);
    // The Windows-1251 name and the missing file; the "ROCK" line still opens, as its case match
    // needs no code page.
    EXPECT_EQ(RunList(utf8).OpenFailures, 2);
    EXPECT_EQ(utf8.Boxes.front(), "Ошибка открытия файла \"" + Cp1251KinoUpper + "\\" + Cp1251SongMixed + "\"");
}

TEST_F(PlaylistLineTest, ByteOrderMarkIsNoPartOfTheFirstLine)
{
    // A mark with nothing after it leaves an empty line, and two of its three bytes are not a mark
    // and stay.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
             {"\xEF\xBB\xBFRock/01", "Rock/01"}, {"\xEF\xBB\xBF", ""}, {"\xEF\xBBRock", "\xEF\xBBRock"}, {"", ""}}) {
        std::string line = text;
        StripByteOrderMark(line);
        EXPECT_EQ(line, expected);
    }
}

} // namespace
