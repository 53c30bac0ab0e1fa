/*
 * Runs RunList against a scripted host and real files in a temporary folder, then compares the
 * output bytes, message boxes, gauge values and order of host calls with exact expectations. The
 * usual path is to write tagged MP3 files and a playlist, name both ends in the host, queue the
 * answers to its questions, run, and read the output back. TFakeHost is both the source of the
 * settings and the log of what happened, so a second run in one test mostly takes a fresh host. An
 * output left by an earlier run brings the overwrite question, which needs IDYES queued. Several
 * tests act from inside the run through the gauge callback, to change or probe files while they
 * are in use.
 */
#include "ListRun.h"
#include "forms/MessageBox.h"
#include "rtl/AsciiText.h"
#include "rtl/FileRoutines.h"
#include "support/ErrorMessages.h"
#include "support/Mp3Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Records every call as one text, answers message boxes from a list, and builds
// lines as "number|title|full path".
class TFakeHost : public TListRunHost {
public:
    std::string Input;
    std::string Output;
    bool View = false;
    // What ShellOpen reports back; false plays a viewer that fails to start, though the attempt is
    // still logged.
    bool ShellResult = true;
    std::vector<int> Answers; // message-box answers in turn; IDOK once used up
    // Called from within SetGaugeProgress while the run is under way, which lets a test truncate,
    // extend or lock files at a known point.
    std::function<void(int)> OnProgress;

    // Holds the order of host calls. Gauge percentages are left out and go to Progress, so a whole
    // run can be compared with a short exact list.
    std::vector<std::string> Events;
    std::vector<std::string> Boxes; // "caption|flags|text"
    std::vector<int> Progress;

    std::string InputFileText() override { return Input; }
    std::string OutputFileText() override { return Output; }
    // Stores the name as well as logging it, so Host.Output names the completed file afterwards
    // and the fixture's Output() reads the right one.
    void SetOutputFileText(const std::string& name) override
    {
        Output = name;
        Events.push_back("output " + name);
    }
    bool ThenViewChecked() override { return View; }
    // Logs the box twice: in Boxes with caption and flags for exact comparison, and in Events by
    // text alone for its place in the order. Answers are used up from the front, whatever the box
    // asks, so an error box before a question would take the answer meant for the question.
    int MessageBox(const std::string& caption, const std::string& text, int flags) override
    {
        Boxes.push_back(caption + "|" + std::to_string(flags) + "|" + text);
        Events.push_back("box " + text);
        // An unscripted box gets IDOK, which is not IDYES, so a test that wants a file overwritten
        // has to queue IDYES itself.
        if (Answers.empty())
            return IDOK;
        const int answer = Answers.front();
        Answers.erase(Answers.begin());
        return answer;
    }
    void ShowGauge() override { Events.push_back("gauge on"); }
    void SetGaugeProgress(int percent) override
    {
        Progress.push_back(percent);
        // The percentage is recorded before the hook runs, so Progress already holds it when the
        // hook changes a file.
        if (OnProgress)
            OnProgress(percent);
    }
    void HideGauge() override { Events.push_back("gauge off"); }
    void StartWait() override { Events.push_back("wait on"); }
    void StopWait() override { Events.push_back("wait off"); }
    void SetStatusText(const std::string& text) override { Events.push_back("status " + text); }
    // Replaces whatever the line held before and adds no line end; the "\r\n" in the expected
    // outputs comes from the run.
    void BuildTagLine(const TTagText& tag, std::int32_t number, std::string_view fullPath, std::string& line) override
    {
        line = std::to_string(number) + "|" + std::string(TrimControls(tag.Title)) + "|" + std::string(fullPath);
    }
    bool ShellOpen(const std::string& absolutePath) override
    {
        Events.push_back("view " + absolutePath);
        return ShellResult;
    }
};

// The start of the box text for a file that cannot be opened. It stops after the opening quote, so
// tests append the name and a closing quote.
const std::string OpenFailed = "Ошибка|16|Ошибка открытия файла \"";

// The count takes in "." and ".." and the descriptor opendir itself holds. These are the same at
// each call, so only the difference between two counts means anything.
int OpenDescriptorCount()
{
    int count = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    while (::readdir(fds))
        ++count;
    ::closedir(fds);
    return count;
}

// A folder's entries but "." and "..", sorted.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list, as readdir must not be called with a
    // null pointer.
    while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    if (dir)
        ::closedir(dir);
    // readdir returns names in no fixed order, so they are sorted to compare with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

class ListRun : public testing::Test {
protected:
    TTempDir Dir;
    TFakeHost Host;

    // Only the names are set. Each test writes the playlist itself, and the output does not exist
    // until a run or the test makes it.
    void SetUp() override
    {
        Host.Input = Dir / "list.m3u";
        Host.Output = Dir / "out.txt";
    }
    // Writes a tagged file whose title is its own file name, so an output line shows which file it
    // came from. It returns the bare name, ready to be put in a playlist that lies in the same
    // folder.
    std::string Tagged(const std::string& name)
    {
        WriteMp3(Dir / name, {name, "Artist", "Album", "1999", "Comment"});
        return name;
    }
    std::string Output() { return ReadFileBytes(Host.Output); }
};

} // namespace

TEST_F(ListRun, NamesThatStopTheRunBeforeAnyFile)
{
    ASSERT_EQ(::mkdir((Dir / "folder.m3u").c_str(), 0755), 0);
    struct Case {
        std::string input;
        std::string output;
        std::string box;
    };
    // The name of two spaces is not taken for an empty one: it is looked up as it stands and
    // reported with its spaces. A folder exists but is no playlist, so it gets the same message as
    // a missing file.
    const Case cases[] = {
        {"", "out", "Ошибка|16|Не задан входной файл!"},
        {"list.m3u", "", "Ошибка|16|Не задан выходной файл!"},
        {"  ", "out", "Ошибка|16|Файл \"  \" не найден!"},
        {Dir / "missing.m3u", "out", "Ошибка|16|Файл \"" + Dir / "missing.m3u" + "\" не найден!"},
        {Dir / "folder.m3u", "out", "Ошибка|16|Файл \"" + Dir / "folder.m3u" + "\" не найден!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        TFakeHost host;
        host.Input = c.input;
        host.Output = c.output;
        EXPECT_FALSE(RunList(host).Completed);
        EXPECT_EQ(host.Boxes, std::vector<std::string>{c.box});
        // The single event is the box itself, as MessageBox logs to Events too.
        EXPECT_EQ(host.Events.size(), 1u); // no gauge, no cursor, no name written back
    }
}

TEST_F(ListRun, SecondOfThreeUntaggedGivesLinesOneAndTwo)
{
    WriteUntaggedMp3(Dir / "two.mp3");
    // The untagged file stands in the middle, so a number taken from the playlist position would
    // show as 3 on the last line instead of 2.
    WritePlaylist(Host.Input, {Tagged("one.mp3"), "two.mp3", Tagged("three.mp3")});
    Host.View = true;

    const TListRunResult result = RunList(Host);

    EXPECT_TRUE(result.Completed);
    // LineCount counts playlist lines, three, while TaggedCount counts lines written, two.
    EXPECT_EQ(result.LineCount, 3);
    EXPECT_EQ(result.TaggedCount, 2);
    EXPECT_EQ(Output(), "1|one.mp3|" + Dir / "one.mp3" + "\r\n2|three.mp3|" + Dir / "three.mp3" + "\r\n");
    // The gauge is set from the index before the line: 0/3 is 0, 1/3 is 33 and 2/3 rounds to 67.
    // With three lines it does not reach 100.
    EXPECT_EQ(Host.Progress, (std::vector<int>{0, 33, 67}));
    EXPECT_TRUE(Host.Boxes.empty());
    // The viewer is started while the gauge and the wait cursor are still on; both are taken back
    // after it.
    EXPECT_EQ(Host.Events, (std::vector<std::string>{"gauge on", "wait on", "status Готово!", "view " + Host.Output,
                                                     "gauge off", "wait off"}));
}

TEST_F(ListRun, LinesAreGivenOnlyTheFieldsAndPathTheHostShows)
{
    // Lines as "number|title|artist|full path", whatever the host says it shows. The host
    // takes its time to say it, as the command line does when it restores a remembered
    // format: the readers have started by then, and must decode nothing before it.
    class TShowingHost : public TFakeHost {
    public:
        // The set of fields the host claims to show. BuildTagLine still prints title, artist and
        // path, so a field that was not asked for has to arrive empty.
        TTagArgSet Shown = AllTagArgs;
        TTagArgSet LineArgs() override
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return Shown;
        }
        void BuildTagLine(const TTagText& tag, std::int32_t number, std::string_view fullPath,
                          std::string& line) override
        {
            line = std::to_string(number) + "|" + std::string(Trim(tag.Title)) + "|" + std::string(Trim(tag.Artist)) +
                   "|" + std::string(fullPath);
        }
    };
    WritePlaylist(Host.Input, {Tagged("a.mp3"), Tagged("b.mp3")});
    struct Case {
        TTagArgSet shown;
        std::string output;
    };
    // With only the title asked for, both artist and path stay empty. With nothing asked for, the
    // files still count as tagged and still get numbers, so the lines are "1|||" and "2|||".
    const Case cases[] = {
        {TagArgBit(ArgTitle), "1|a.mp3||\r\n2|b.mp3||\r\n"},
        {TagArgBit(ArgArtist) | TagArgBit(ArgFolder),
         "1||Artist|" + Dir / "a.mp3" + "\r\n2||Artist|" + Dir / "b.mp3" + "\r\n"},
        {0, "1|||\r\n2|||\r\n"},
    };
    for (const Case& c : cases) {
        // One job and three jobs must give the same bytes, so the order of lines may not depend on
        // which reader finishes first.
        for (const int jobs : {1, 3}) {
            SCOPED_TRACE(testing::Message() << c.shown << " on " << jobs);
            TShowingHost host;
            host.Shown = c.shown;
            host.Input = Host.Input;
            host.Output = Host.Output;
            // All runs share one output file. The first finds none and leaves the answer unused;
            // the later ones are asked whether to overwrite it.
            host.Answers = {IDYES};
            TListRunOptions options;
            options.Jobs = jobs;
            EXPECT_TRUE(RunList(host, options).Completed);
            EXPECT_EQ(Output(), c.output);
        }
    }
}

TEST_F(ListRun, ExtensionCompletion)
{
    ASSERT_EQ(::mkdir((Dir / "music.old").c_str(), 0755), 0);
    WritePlaylist(Host.Input, {});
    struct Case {
        std::string output;
        std::string completed;
    };
    // ".txt" is added only when the last part of the path has no extension. In "music.old/list"
    // the dot belongs to the folder, so the name becomes "music.old/list.txt", while "list.lst"
    // stays.
    const Case cases[] = {
        {Dir / "list", Dir / "list.txt"},
        {Dir / "list.lst", Dir / "list.lst"},
        {Dir / "music.old/list", Dir / "music.old/list.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        TFakeHost host;
        host.Input = Host.Input;
        host.Output = c.output;
        EXPECT_TRUE(RunList(host).Completed);
        EXPECT_EQ(host.Output, c.completed);
        // Compares two truths: the name is written back as the first event exactly when completion
        // changed it. For "list.lst" both sides are false.
        EXPECT_EQ(host.Events.front() == "output " + c.completed, c.output != c.completed);
        EXPECT_TRUE(FileExists(c.completed));
    }
}

TEST_F(ListRun, OverwriteQuestionNoKeepsTheFileAndTheCompletedName)
{
    WritePlaylist(Host.Input, {Tagged("a.mp3")});
    WriteFileBytes(Dir / "old.txt", "old bytes\r\nkept\r\n");
    // Given without its extension, so the question must be about the completed name, the file that
    // would really be overwritten.
    Host.Output = Dir / "old";
    Host.Answers = {IDNO};

    EXPECT_FALSE(RunList(Host).Completed);

    EXPECT_EQ(Host.Boxes,
              std::vector<std::string>{"Подтверждение|36|Файл \"" + Dir / "old.txt" + "\" существует. Перезаписать?"});
    // Completion is written back before the question, so the full name stays in the host even
    // after the answer No.
    EXPECT_EQ(Host.Output, Dir / "old.txt");
    EXPECT_EQ(ReadFileBytes(Dir / "old.txt"), "old bytes\r\nkept\r\n");

    // The same run answered Yes, starting from the already completed name, replaces the old bytes
    // entirely.
    TFakeHost yes;
    yes.Input = Host.Input;
    yes.Output = Host.Output;
    yes.Answers = {IDYES};
    EXPECT_TRUE(RunList(yes).Completed);
    EXPECT_EQ(ReadFileBytes(Dir / "old.txt"), "1|a.mp3|" + Dir / "a.mp3" + "\r\n");
}

TEST_F(ListRun, OutputThatIsThePlaylistFailsAndLeavesItAsItWas)
{
    WritePlaylist(Host.Input, {Tagged("a.mp3")});
    const std::string before = ReadFileBytes(Host.Input);
    ASSERT_EQ(::symlink("list.m3u", (Dir / "link.m3u").c_str()), 0);
    ASSERT_EQ(::link(Host.Input.c_str(), (Dir / "hard.m3u").c_str()), 0);
    // Four ways to name one file: as it is, through "./", through a symbolic link and through a
    // hard link. Comparing the texts of the names would miss the last three.
    for (const std::string& output : {Host.Input, Dir / "./list.m3u", Dir / "link.m3u", Dir / "hard.m3u"}) {
        SCOPED_TRACE(output);
        TFakeHost host;
        host.Input = Host.Input;
        host.Output = output;
        host.Answers = {IDYES};
        EXPECT_FALSE(RunList(host).Completed);
        // The overwrite question comes first, since the file exists, and the refusal follows even
        // though the answer was Yes.
        ASSERT_EQ(host.Boxes.size(), 2u);
        EXPECT_EQ(host.Boxes[1], OpenFailed + output + "\"");
        EXPECT_EQ(ReadFileBytes(Host.Input), before);
        // Just the two boxes: the run stops before the gauge, and the playlist keeps its bytes.
        EXPECT_EQ(host.Events.size(), 2u);
    }
}

TEST_F(ListRun, ListedNamesThatCannotBeReadAreOneMessageEach)
{
    ASSERT_EQ(::mkfifo((Dir / "fifo.mp3").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir((Dir / "folder.mp3").c_str(), 0755), 0);
    // An ID3v1 tag is 128 bytes, so a 127-byte file is too short to hold one. It opens well, gives
    // no line and no message, and does not count as an open failure.
    WriteFileBytes(Dir / "short.mp3", std::string(127, 'T'));
    // The other side of that limit: a file that is nothing but a tag is a valid tagged file.
    WriteFileBytes(Dir / "tagonly.mp3", Id3v1Tag({"tagonly", "", "", "", ""}));
    WriteMp3(Dir / "readonly.mp3", {"readonly", "", "", "", ""});
    ASSERT_EQ(::chmod((Dir / "readonly.mp3").c_str(), 0444), 0);
    // PATH_MAX includes the terminating zero, so a name of PATH_MAX characters is one too long to
    // open.
    const std::string tooLong = std::string(PATH_MAX, 'n');
    // The length is given because the literal holds a zero byte: five characters, the zero and "x"
    // make 7. Cut at the zero, the name would become "a.mp3", a file that exists, and the wrong
    // file would be read.
    const std::string withNul("a.mp3\0x", 7);
    const std::vector<std::string> lines = {Tagged("a.mp3"), "fifo.mp3",  "/dev/zero",   "folder.mp3",   tooLong,
                                            withNul,         "short.mp3", "tagonly.mp3", "readonly.mp3", "missing.mp3"};
    WritePlaylist(Host.Input, lines);

    const TListRunResult result = RunList(Host);

    EXPECT_TRUE(result.Completed);
    std::vector<std::string> expected;
    // The name too long to open is shown cut, so that no box lays out megabytes.
    for (const std::string& name :
         {lines[1], lines[2], lines[3], std::string(PATH_MAX - 1, 'n') + "…", withNul, std::string("missing.mp3")})
        expected.push_back(OpenFailed + name + "\"");
    EXPECT_EQ(Host.Boxes, expected);
    // Six of the ten lines fail: the fifo, the device, the folder, the overlong name, the name
    // with a zero byte and the missing file. Of the other four, three give output lines and
    // short.mp3 gives nothing.
    EXPECT_EQ(result.OpenFailures, 6);
    EXPECT_EQ(Output(), "1|a.mp3|" + Dir / "a.mp3" + "\r\n2|tagonly|" + Dir / "tagonly.mp3" + "\r\n3|readonly|" +
                            Dir / "readonly.mp3" + "\r\n");
}

TEST_F(ListRun, LinesEndedByLineFeedAloneAndCtrlZ)
{
    // The byte 0x1A ends the playlist where it stands, so the third name is not read although the
    // file exists, and only two lines are counted.
    WriteFileBytes(Host.Input, Tagged("a.mp3") + "\n" + Tagged("b.mp3") + "\n\x1a" + Tagged("c.mp3") + "\n");
    EXPECT_EQ(RunList(Host).LineCount, 2);
    EXPECT_EQ(Output(), "1|a.mp3|" + Dir / "a.mp3" + "\r\n2|b.mp3|" + Dir / "b.mp3" + "\r\n");
}

TEST_F(ListRun, LinesThatNameNoFileCountForTheGaugeAndTheLinesAroundThemAsBefore)
{
    // Directives in runs longer than one hand-over takes, between files, before a
    // missing one and at the very end.
    std::vector<std::string> lines = {"#EXTM3U"};
    for (int i = 0; i < 150; ++i)
        lines.push_back("#EXTINF:215,Artist - Title " + std::to_string(i));
    // These six lines hold the only names. The empty line and the directives between them must
    // neither take a number nor shift the order of lines and boxes.
    lines.insert(lines.end(), {Tagged("a.mp3"), "", "#EXTINF:1,b", "missing.mp3", "#EXTINF:1,c", Tagged("c.mp3")});
    for (int i = 0; i < 70; ++i)
        lines.push_back("# the end");
    WritePlaylist(Host.Input, lines);

    const TListRunResult result = RunList(Host);

    EXPECT_TRUE(result.Completed);
    // Directives and the empty line count here as well: 1 + 150 + 6 + 70 = 227 lines.
    EXPECT_EQ(result.LineCount, static_cast<std::int64_t>(lines.size()));
    EXPECT_EQ(Output(), "1|a.mp3|" + Dir / "a.mp3" + "\r\n2|c.mp3|" + Dir / "c.mp3" + "\r\n");
    EXPECT_EQ(Host.Boxes, std::vector<std::string>{OpenFailed + "missing.mp3\""});
    // Builds the expected gauge from all line indexes, keeping a value only when it differs from
    // the last. With 227 lines, index 1 is 0.44% and stays at 0, while index 2 is 0.88% and gives
    // 1.
    std::vector<int> gauge;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int percent = GaugePercent(static_cast<std::int64_t>(i), static_cast<std::int64_t>(lines.size()));
        if (gauge.empty() || gauge.back() != percent)
            gauge.push_back(percent);
    }
    EXPECT_EQ(Host.Progress, gauge);
}

TEST_F(ListRun, EmptyPlaylistGivesEmptyOutputAndIsViewed)
{
    WriteFileBytes(Host.Input, "");
    Host.View = true;
    EXPECT_TRUE(RunList(Host).Completed);
    EXPECT_EQ(Output(), "");
    // No line, no gauge value, though the gauge is still shown and hidden as usual.
    EXPECT_TRUE(Host.Progress.empty());
    EXPECT_EQ(Host.Events, (std::vector<std::string>{"gauge on", "wait on", "status Готово!", "view " + Host.Output,
                                                     "gauge off", "wait off"}));
}

TEST_F(ListRun, ViewFailureIsReportedAfterTheListIsDone)
{
    WritePlaylist(Host.Input, {Tagged("a.mp3")});
    Host.View = true;
    Host.ShellResult = false;
    // The list was written before the viewer failed, so the run still counts as completed and the
    // output stays.
    EXPECT_TRUE(RunList(Host).Completed);
    EXPECT_EQ(Host.Boxes, std::vector<std::string>{"Ошибка|16|Ошибка открытия выходного файла для его просмотра!"});
    EXPECT_EQ(Output(), "1|a.mp3|" + Dir / "a.mp3" + "\r\n");
}

TEST_F(ListRun, RelativeOutputIsMadeAndViewedInTheStartingFolder)
{
    ASSERT_EQ(::mkdir((Dir / "lists").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((Dir / "lists/sub").c_str(), 0755), 0);
    WriteMp3(Dir / "lists/sub/a.mp3", {"a", "", "", "", ""});
    WritePlaylist(Dir / "lists/p.m3u", {"sub/a.mp3", "./sub/../sub/a.mp3"});
    // The current folder belongs to the whole process, so it is put back right after the run,
    // before the checks, for the tests that follow.
    const std::string start = GetCurrentDir();
    ASSERT_EQ(::chdir(Dir.Path().c_str()), 0);
    Host.Input = "lists/p.m3u";
    Host.Output = "out";
    Host.View = true;
    const TListRunResult result = RunList(Host);
    ASSERT_EQ(::chdir(start.c_str()), 0);

    // The output name is taken from the starting folder, although the names in the playlist are
    // taken from "lists", the folder of the playlist.
    EXPECT_EQ(result.OutputPath, Dir / "out.txt");
    // Index 4 follows the name written back, "gauge on", "wait on" and the status text.
    EXPECT_EQ(Host.Events[4], "view " + Dir / "out.txt");
    EXPECT_FALSE(FileExists(Dir / "lists/out.txt"));
    // Both spellings in the playlist, "sub/a.mp3" and "./sub/../sub/a.mp3", must come out as the
    // same full path, so the two lines differ only in their number.
    const std::string line = "|a|" + Dir / "lists/sub/a.mp3" + "\r\n";
    EXPECT_EQ(ReadFileBytes(Dir / "out.txt"), "1" + line + "2" + line);
}

TEST_F(ListRun, PlaylistFolderThatCannotBeEnteredLeavesNamesToTheCurrentFolder)
{
    // "x\list.m3u" names a file in the current folder whose folder part, "x", does not exist.
    WriteMp3(Dir / "a.mp3", {"a", "", "", "", ""});
    WritePlaylist(Dir / "x\\list.m3u", {"a.mp3"});
    const std::string start = GetCurrentDir();
    ASSERT_EQ(::chdir(Dir.Path().c_str()), 0);
    Host.Input = "x\\list.m3u";
    const TListRunResult result = RunList(Host);
    ASSERT_EQ(::chdir(start.c_str()), 0);
    EXPECT_EQ(result.TaggedCount, 1);
    EXPECT_EQ(Output(), "1|a|" + Dir / "a.mp3" + "\r\n");
}

TEST_F(ListRun, FullPathThroughALinkedPlaylistFolderNamesTheFileThatWasRead)
{
    // lists/p.m3u is reached through the link other/link; its line climbs out with "..".
    ASSERT_EQ(::mkdir((Dir / "lists").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((Dir / "other").c_str(), 0755), 0);
    ASSERT_EQ(::symlink((Dir / "lists").c_str(), (Dir / "other/link").c_str()), 0);
    WriteMp3(Dir / "b.mp3", {"b", "", "", "", ""});
    WritePlaylist(Dir / "lists/p.m3u", {"../b.mp3"});
    Host.Input = Dir / "other/link/p.m3u";
    const TListRunResult result = RunList(Host);
    EXPECT_EQ(result.TaggedCount, 1);
    // Removing ".." from the text alone would turn "other/link/../b.mp3" into "other/b.mp3", which
    // does not exist. The system follows the link first, so the file read is the one beside
    // "lists".
    EXPECT_EQ(Output(), "1|b|" + Dir / "b.mp3" + "\r\n");
}

TEST(GaugePercent, RoundsHalfToEvenAndStopsAtOneHundred)
{
    struct Case {
        std::int64_t index;
        std::int64_t count;
        int percent;
    };
    // Halves go to the even neighbour: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and gives 38, 5/200
    // is 2.5 and gives 2. An index at or past the count gives 100, and so does a count of zero,
    // which must not be divided by.
    const Case cases[] = {{0, 3, 0},   {1, 3, 33},      {2, 3, 67},  {1, 8, 12},  {3, 8, 38},  {1, 200, 0}, {3, 200, 2},
                          {5, 200, 2}, {199, 200, 100}, {3, 3, 100}, {7, 3, 100}, {0, 0, 100}, {5, 0, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << "/" << c.count);
        EXPECT_EQ(GaugePercent(c.index, c.count), c.percent);
    }
}

TEST_F(ListRun, GaugeIsSetOnlyOnChangeAndNeverPastOneHundredWhenThePlaylistGrows)
{
    WritePlaylist(Host.Input, {Tagged("a.mp3")});
    // At the first gauge value three more lines are appended to the playlist being read, 7 bytes
    // each and 21 in all. The ASSERT leaves only this callback, not the test.
    Host.OnProgress = [this](int percent) {
        if (percent == 0) {
            const int fd = ::open(Host.Input.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            ASSERT_EQ(::write(fd, "a.mp3\r\na.mp3\r\na.mp3\r\n", 21), 21);
            ::close(fd);
        }
    };
    const TListRunResult result = RunList(Host);
    // The lines added during the run are read too, one plus three.
    EXPECT_EQ(result.LineCount, 4);
    // The gauge goes on counting against the single line known at the start: index 1 of 1 is 100,
    // later ones are held at 100, and the repeated value is not sent again.
    EXPECT_EQ(Host.Progress, (std::vector<int>{0, 100}));

    TFakeHost many;
    many.Input = Host.Input;
    many.Output = Host.Output;
    many.Answers = {IDYES};
    WritePlaylist(Host.Input, std::vector<std::string>(1000, "a.mp3"));
    RunList(many);
    // A thousand lines pass through each value from 0 to 100 once: index 999 is 99.9%, which
    // rounds to 100. Without the check for change there would be a thousand calls.
    ASSERT_EQ(many.Progress.size(), 101u);
    for (std::size_t i = 0; i < many.Progress.size(); ++i)
        EXPECT_EQ(many.Progress[i], static_cast<int>(i));
}

TEST_F(ListRun, FullDiskEndsTheRunWithEverythingReleased)
{
    WritePlaylist(Host.Input, {Tagged("a.mp3"), Tagged("b.mp3")});
    // A name without an extension would be completed to "/dev/full.txt".
    ASSERT_EQ(::symlink("/dev/full", (Dir / "full.txt").c_str()), 0);
    Host.Output = Dir / "full.txt";
    Host.Answers = {IDYES};
    const int descriptors = OpenDescriptorCount();
    try {
        RunList(Host);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        // Writing to /dev/full fails with "no space left", so the error comes from the write and
        // not from the open.
        EXPECT_EQ(e.ErrorCode(), DiskFull);
        EXPECT_EQ(e.Message(), "Disk full");
    }
    // An equal count means that the playlist, the output and the listed files were closed on the
    // way out of the exception.
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    // A device is written as it is: no ".txt", no question.
    EXPECT_EQ(Host.Events, (std::vector<std::string>{"gauge on", "wait on", "gauge off", "wait off"}));
}

TEST_F(ListRun, ListedFileThatShrinksAfterItsSizeWasTakenIsReadBeyondEnd)
{
    WritePlaylist(Host.Input, {Tagged("a.mp3")});
    // An existing list, to show that a run which fails midway does not touch it.
    WriteFileBytes(Host.Output, "previous list\r\n");
    Host.Answers = {IDYES};
    // Cuts the file once the gauge is set, so less is left of it than the size already taken
    // promises.
    Host.OnProgress = [this](int) {
        ASSERT_EQ(::truncate((Dir / "a.mp3").c_str(), 350), 0);
    };
    const int descriptors = OpenDescriptorCount();
    try {
        // Serial, so that the file shrinks between the open and the read.
        TListRunOptions serial;
        serial.Jobs = 1;
        RunList(Host, serial);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), ReadBeyondEndOfFile);
        EXPECT_EQ(e.Message(), "Read beyond end of file");
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    // The wait cursor is released last even when the run ends by an exception.
    EXPECT_EQ(Host.Events.back(), "wait off");
    // The previous list byte for byte, and no temporary file beside it.
    EXPECT_EQ(Output(), "previous list\r\n");
    EXPECT_EQ(Entries(Dir.Path()), (std::vector<std::string>{"a.mp3", "list.m3u", "out.txt"}));
}

TEST_F(ListRun, PlaylistOrOutputThatCannotBeOpened)
{
    ASSERT_EQ(::mkfifo((Dir / "fifo.m3u").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((Dir / "fifo.txt").c_str(), 0644), 0);
    WritePlaylist(Host.Input, {Tagged("a.mp3")});
    WriteFileBytes(Dir / "locked.txt", "someone else's");
    // flock locks belong to each separate open, so they also conflict within one process. A shared
    // lock on the output is enough to refuse the run, which needs that file for itself.
    const int holder = ::open((Dir / "locked.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_SH), 0);
    WritePlaylist(Dir / "busy.m3u", {"a.mp3"});
    // The exclusive lock stands for a program still writing the playlist; the run may not read it
    // half done.
    const int writer = ::open((Dir / "busy.m3u").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    struct Case {
        std::string input;
        std::string output;
        std::string failed;
    };
    const Case cases[] = {
        {Dir / "fifo.m3u", Dir / "out.txt", Dir / "fifo.m3u"},
        {Dir / "busy.m3u", Dir / "out.txt", Dir / "busy.m3u"},
        {Host.Input, Dir / "fifo.txt", Dir / "fifo.txt"},
        {Host.Input, Dir / "locked.txt", Dir / "locked.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failed);
        TFakeHost host;
        host.Input = c.input;
        host.Output = c.output;
        host.Answers = {IDYES};
        EXPECT_FALSE(RunList(host).Completed);
        // The last box is checked because the question about an existing output, such as
        // locked.txt, may come before the failure.
        EXPECT_EQ(host.Boxes.back(), OpenFailed + c.failed + "\"");
        // All four failures are found before the gauge is shown.
        EXPECT_EQ(std::count(host.Events.begin(), host.Events.end(), "gauge on"), 0);
    }
    EXPECT_EQ(ReadFileBytes(Dir / "locked.txt"), "someone else's");
    // When the playlist cannot be opened, no empty output may be left behind.
    EXPECT_FALSE(FileExists(Dir / "out.txt"));
    ::close(holder);
    ::close(writer);
}

TEST_F(ListRun, FilesWithoutPermission)
{
    // The runs go in an unprivileged child, as permissions do not bind root; the
    // folder is open to all so that the child may write the list into it.
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0777), 0);
    WriteMp3(Dir / "secret.mp3", {"secret", "", "", "", ""});
    ASSERT_EQ(::chmod((Dir / "secret.mp3").c_str(), 0), 0);
    WritePlaylist(Host.Input, {"secret.mp3", Tagged("a.mp3")});
    // The child has its own copy of the host, so its boxes would be lost to the parent. The result
    // and the boxes therefore travel back as one text, while the output file is seen by both.
    const auto run = [](TFakeHost& host) {
        return TextInChild({.Unprivileged = true}, [&] {
            std::string text = RunList(host).Completed ? "completed" : "stopped";
            for (const std::string& box : host.Boxes)
                text += "\n" + box;
            return text;
        });
    };
    // An unreadable listed file costs one message and the run goes on, so a.mp3 still gets number
    // 1.
    EXPECT_EQ(run(Host), "completed\n" + OpenFailed + "secret.mp3\"");
    EXPECT_EQ(Output(), "1|a.mp3|" + Dir / "a.mp3" + "\r\n");

    // The folder stays writable, so a new file could be renamed over the read-only one. The run
    // must respect the mode of the old list and refuse it instead.
    ASSERT_EQ(::chmod(Host.Output.c_str(), 0444), 0);
    TFakeHost host;
    host.Input = Host.Input;
    host.Output = Host.Output;
    host.Answers = {IDYES};
    EXPECT_EQ(run(host), "stopped\nПодтверждение|36|Файл \"" + Host.Output + "\" существует. Перезаписать?\n" +
                             OpenFailed + Host.Output + "\"");
    EXPECT_EQ(Output(), "1|a.mp3|" + Dir / "a.mp3" + "\r\n");
}

TEST_F(ListRun, DescriptorSinkTakesLinesAsAStream)
{
    WritePlaylist(Host.Input, {Tagged("a.mp3")});
    WriteFileBytes(Dir / "stream", "before\r\n");
    const int sink = ::open((Dir / "stream").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    // With a descriptor given, this text serves only as a name in messages: it is not completed to
    // "-.txt" and no such file is asked about.
    Host.Output = "-";
    Host.View = true;
    TListRunOptions toSink;
    toSink.OutputDescriptor = sink;
    const TListRunResult result = RunList(Host, toSink);
    EXPECT_TRUE(result.Completed);
    // fcntl returns -1 for a closed descriptor, so this shows that the run neither closed the
    // caller's descriptor nor dropped its close-on-exec flag.
    EXPECT_EQ(::fcntl(sink, F_GETFD), FD_CLOEXEC); // still open
    EXPECT_EQ(ReadFileBytes(Dir / "stream"), "before\r\n1|a.mp3|" + Dir / "a.mp3" + "\r\n");
    // A stream has no file to show, so the wish to view is passed over even though View is set.
    EXPECT_TRUE(std::none_of(Host.Events.begin(), Host.Events.end(), [](const std::string& event) {
        return event.starts_with("view");
    }));
    EXPECT_TRUE(Host.Boxes.empty());
    ::close(sink);

    // Appending to the playlist being read would feed the run its own lines.
    const int intoPlaylist = ::open(Host.Input.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    TFakeHost host;
    host.Input = Host.Input;
    host.Output = "-";
    TListRunOptions toPlaylist;
    toPlaylist.OutputDescriptor = intoPlaylist;
    EXPECT_FALSE(RunList(host, toPlaylist).Completed);
    // The playlist is recognised behind the descriptor, as the name "-" gives no hint of it. There
    // is one box only, without an overwrite question.
    EXPECT_EQ(host.Boxes, std::vector<std::string>{OpenFailed + "-\""});
    ::close(intoPlaylist);
}

TEST_F(ListRun, PreviousListIsHeldLockedAndReadWhileTheNewOneIsWritten)
{
    // The previous list is itself a tagged file, listed by the playlist: the run
    // reads it as it was, since the new list goes elsewhere until the end.
    WriteMp3(Host.Output, {"previous", "", "", "", ""});
    WritePlaylist(Host.Input, {Tagged("a.mp3"), "out.txt"});
    Host.Answers = {IDYES};
    bool lockRefused = false;
    // Tries from a second open to take the lock while the run is on. LOCK_NB makes it fail at once
    // instead of waiting for the very run that called it; the result of the last gauge call is the
    // one kept.
    Host.OnProgress = [&](int) {
        const int other = ::open(Host.Output.c_str(), O_RDONLY | O_CLOEXEC);
        lockRefused = ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(other);
    };
    EXPECT_TRUE(RunList(Host).Completed);
    EXPECT_TRUE(lockRefused);
    // The second line carries the title from the old out.txt, which could not be read if the file
    // had been emptied at the start.
    EXPECT_EQ(Output(), "1|a.mp3|" + Dir / "a.mp3" + "\r\n2|previous|" + Dir / "out.txt" + "\r\n");
    EXPECT_EQ(Entries(Dir.Path()), (std::vector<std::string>{"a.mp3", "list.m3u", "out.txt"}));
}

TEST_F(ListRun, FullFileSystemLeavesThePreviousListWhole)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system for the test needs root";
    const std::string small = Dir / "small";
    ASSERT_EQ(::mkdir(small.c_str(), 0755), 0);
    if (::mount("pendrel-test", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    // Declared right after the mount, so the file system is detached on each way out of the test,
    // failed assertions included, and before the fixture removes its folder. MNT_DETACH works even
    // if something in it is still open.
    struct TUnmount {
        std::string Path;
        ~TUnmount() { ::umount2(Path.c_str(), MNT_DETACH); }
    } unmount{small};
    Host.Output = small + "/out.txt";
    WriteFileBytes(Host.Output, "previous list\r\n");
    // One file listed often enough for many times what the file system holds.
    WritePlaylist(Host.Input, std::vector<std::string>(3000, Tagged("a.mp3")));
    Host.Answers = {IDYES};
    try {
        RunList(Host);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), DiskFull);
    }
    EXPECT_EQ(ReadFileBytes(Host.Output), "previous list\r\n");
    // The partly written new list must be removed as well, or it would go on filling the small
    // file system.
    EXPECT_EQ(Entries(small), std::vector<std::string>{"out.txt"});
}

TEST_F(ListRun, ReplacedListKeepsModeAndLinkAndAHardLinkedOneIsWrittenInPlace)
{
    WritePlaylist(Host.Input, {Tagged("a.mp3")});
    const std::string lines = "1|a.mp3|" + Dir / "a.mp3" + "\r\n";
    WriteFileBytes(Dir / "real.txt", "previous\r\n");
    ASSERT_EQ(::chmod((Dir / "real.txt").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real.txt", (Dir / "link.txt").c_str()), 0);
    // The output is named through the link, so the new list has to land in real.txt and leave the
    // link as it is.
    Host.Output = Dir / "link.txt";
    Host.Answers = {IDYES};
    EXPECT_TRUE(RunList(Host).Completed);
    struct stat info {};
    // lstat looks at the link itself, while the stat below follows it to the file. A rename onto
    // the link's own name would leave a regular file here.
    ASSERT_EQ(::lstat((Dir / "link.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat((Dir / "real.txt").c_str(), &info), 0);
    // The new file takes over the mode 0640 of the old one instead of the default for new files.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFileBytes(Dir / "real.txt"), lines);

    // A rename would cut the other name off its list.
    WriteFileBytes(Dir / "hard.txt", "previous\r\n");
    ASSERT_EQ(::link((Dir / "hard.txt").c_str(), (Dir / "other.txt").c_str()), 0);
    TFakeHost host;
    host.Input = Host.Input;
    host.Output = Dir / "hard.txt";
    host.Answers = {IDYES};
    EXPECT_TRUE(RunList(host).Completed);
    // Read through the name the run was not given: the new lines show here only if both names
    // still lead to the same file.
    EXPECT_EQ(ReadFileBytes(Dir / "other.txt"), lines);
}

TEST_F(ListRun, FifoAndCharacterDeviceAreWrittenAsTheyAreBlockDeviceAndSocketNever)
{
    WritePlaylist(Host.Input, {Tagged("a.mp3")});
    const std::string lines = "1|a.mp3|" + Dir / "a.mp3" + "\r\n";
    // Names without an extension: a file would be completed to "sink.txt", "pipe.txt".
    ASSERT_EQ(::symlink("/dev/null", (Dir / "sink").c_str()), 0);
    ASSERT_EQ(::mkfifo((Dir / "pipe").c_str(), 0600), 0);
    // O_NONBLOCK lets the reading end open with no writer yet. It has to be open before the run,
    // since opening a fifo for writing waits or fails without a reader, and it stays open so that
    // the written line can be read afterwards.
    const int reader = ::open((Dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    for (const std::string name : {"sink", "pipe"}) {
        SCOPED_TRACE(name);
        TFakeHost host;
        host.Input = Host.Input;
        host.Output = Dir / name;
        host.View = true;
        EXPECT_TRUE(RunList(host).Completed);
        EXPECT_TRUE(host.Boxes.empty()); // no overwrite question
        EXPECT_FALSE(FileExists(Dir / name + ".txt"));
        EXPECT_TRUE(std::none_of(host.Events.begin(), host.Events.end(), [](const std::string& event) {
            return event.starts_with("view");
        }));
    }
    char got[4096];
    // A failed read returns -1, which would become a huge length; max turns it into an empty text
    // and a plain mismatch.
    EXPECT_EQ(std::string(got, static_cast<std::size_t>(std::max<ssize_t>(::read(reader, got, sizeof got), 0))), lines);
    ::close(reader);

    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketName = Dir / "sock";
    // sun_path is a short fixed array, so a temporary folder with a long path fails here instead
    // of the copy running past its end. The strict comparison leaves room for the terminating
    // zero.
    ASSERT_LT(socketName.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketName.c_str(), socketName.size() + 1);
    // Binding creates the socket file that the run is then given as its output.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::vector<std::string> refused = {socketName};
    // Takes the first block device found on the machine. Where none exists, as in many containers,
    // only the socket is tested.
    for (const char* disk : {"/dev/loop0", "/dev/sda", "/dev/vda", "/dev/nvme0n1"}) {
        struct stat info {};
        if (::stat(disk, &info) == 0 && S_ISBLK(info.st_mode)) {
            refused.push_back(disk);
            break;
        }
    }
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        TFakeHost host;
        host.Input = Host.Input;
        host.Output = name;
        EXPECT_FALSE(RunList(host).Completed);
        // The refusal is the only box: there is no question first, so nobody is asked to agree to
        // overwriting a disk.
        EXPECT_EQ(host.Boxes, std::vector<std::string>{OpenFailed + name + "\""});
        // The names have no extension, yet they must not be completed into a new file beside the
        // device or socket.
        EXPECT_FALSE(FileExists(name + ".txt"));
    }
    ::close(listener);
}
