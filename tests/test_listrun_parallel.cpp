// The run with threads reading ahead against the serial run: over generated
// playlists that mix every kind of line, both must leave the same output, the same
// messages in the same order, the same gauge steps and the same end.
#include "ByteBudget.h"
#include "ListRun.h"
#include "TagFormat.h"
#include "forms/MessageBox.h"
#include "rtl/FileRoutines.h"
#include "support/Id3v2Fixture.h"
#include "support/Mp3Fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TRecordingHost : public TListRunHost {
public:
    std::string Input;
    std::string Output;
    std::vector<std::string> Events;

    std::string InputFileText() override { return Input; }
    std::string OutputFileText() override { return Output; }
    void SetOutputFileText(const std::string& name) override { Output = name; }
    bool ThenViewChecked() override { return false; }
    int MessageBox(const std::string& caption, const std::string& text, int flags) override
    {
        Events.push_back(caption + "|" + std::to_string(flags) + "|" + text);
        return IDYES;
    }
    void SetGaugeProgress(int percent) override { Events.push_back("gauge " + std::to_string(percent)); }
    void SetStatusText(const std::string& text) override { Events.push_back("status " + text); }
    void BuildTagLine(const TTagText& tag, std::int32_t number, std::string_view fullPath, std::string& line) override
    {
        line = FormatTagLine("%d|%1:s|%2:s|%3:s|%8:s|%7:s", tag, number, fullPath, true);
    }
    bool ShellOpen(const std::string&) override { return true; }
};

// What a run leaves: its events, its output and how it ended.
struct TRunRecord {
    std::vector<std::string> Events;
    std::string Output;
    std::string End;
    std::int64_t Lines = 0;
    std::int64_t Failures = 0;
    std::int32_t Tagged = 0;
};

TRunRecord RunWithJobs(const std::string& playlist, const std::string& output, int jobs)
{
    // A fresh output each time, so that no run is asked to overwrite.
    ::unlink(output.c_str());
    TRecordingHost host;
    host.Input = playlist;
    host.Output = output;
    TListRunOptions options;
    options.Jobs = jobs;
    TRunRecord record;
    try {
        const TListRunResult result = RunList(host, options);
        record.End = result.Completed ? "completed" : "stopped";
        record.Lines = result.LineCount;
        record.Failures = result.OpenFailures;
        record.Tagged = result.TaggedCount;
    } catch (const EInOutError& e) {
        record.End = "error " + std::to_string(e.ErrorCode()) + " " + e.Message();
    }
    record.Events = std::move(host.Events);
    // A run that ends on an error leaves no list where there was none.
    if (::access(output.c_str(), F_OK) == 0)
        record.Output = ReadFileBytes(output);
    return record;
}

class ParallelRun : public testing::Test {
protected:
    TTempDir Dir;
    std::vector<std::string> Kinds;

    void SetUp() override
    {
        for (int i = 0; i < 40; ++i) {
            const std::string name = "t" + std::to_string(i) + ".mp3";
            WriteMp3(Dir / name, {"Title " + std::to_string(i), "Artist", "Альбом", "1999", "c"}, 200 + i * 37);
            Kinds.push_back(i % 2 ? name : Dir / name);
        }
        WriteUntaggedMp3(Dir / "plain.mp3");
        WriteFileBytes(Dir / "short.mp3", "TAG too short");
        WriteMp3(Dir / "locked.mp3", {"locked", "", "", "", ""});
        ::chmod((Dir / "locked.mp3").c_str(), 0);
        ::mkdir((Dir / "folder").c_str(), 0755);
        ::mkfifo((Dir / "fifo.mp3").c_str(), 0644);
        ASSERT_EQ(::symlink("t1.mp3", (Dir / "link.mp3").c_str()), 0);
        for (const char* name : {"plain.mp3", "short.mp3", "locked.mp3", "folder", "fifo.mp3", "link.mp3",
                                 "missing.mp3", "t1.mp3/below", "", "#EXTM3U", "sub/../t2.mp3", "out.txt", "list.m3u"})
            Kinds.push_back(name);
        Kinds.push_back(Dir / "out.txt");
    }

    // A playlist of count lines drawn from the kinds; the lying file, when given,
    // somewhere past the first tenth.
    void MakePlaylist(unsigned seed, int count, const std::string& lying)
    {
        std::mt19937 random(seed);
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i)
            lines.push_back(Kinds[random() % Kinds.size()]);
        if (!lying.empty())
            lines[count / 10 + random() % (count - count / 10)] = lying;
        WritePlaylist(Dir / "list.m3u", lines);
    }
};

void ExpectSameRun(const TRunRecord& serial, const TRunRecord& parallel)
{
    EXPECT_EQ(parallel.End, serial.End);
    EXPECT_EQ(parallel.Output, serial.Output);
    EXPECT_EQ(parallel.Lines, serial.Lines);
    EXPECT_EQ(parallel.Failures, serial.Failures);
    EXPECT_EQ(parallel.Tagged, serial.Tagged);
    for (std::size_t i = 0; i < std::min(serial.Events.size(), parallel.Events.size()); ++i)
        ASSERT_EQ(parallel.Events[i], serial.Events[i]) << "event " << i;
    EXPECT_EQ(parallel.Events.size(), serial.Events.size());
}

} // namespace

TEST_F(ParallelRun, MixedPlaylistsGiveTheSerialRunByteForByte)
{
    const std::string lying = LyingSysFile();
    if (lying.empty())
        std::printf("no /sys file whose size lies: the run-time error case is left out\n");
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        MakePlaylist(seed, 600, seed % 2 ? lying : "");
        const TRunRecord serial = RunWithJobs(Dir / "list.m3u", Dir / "out.txt", 1);
        if (seed % 2 && !lying.empty()) {
            EXPECT_EQ(serial.End, "error 100 Read beyond end of file");
        } else {
            EXPECT_EQ(serial.End, "completed");
            EXPECT_GT(serial.Tagged, 0);
        }
        for (const int jobs : {2, 8, 16}) {
            SCOPED_TRACE(jobs);
            ExpectSameRun(serial, RunWithJobs(Dir / "list.m3u", Dir / "out.txt", jobs));
        }
    }
}

TEST_F(ParallelRun, FileShrinkingAndGrowingDuringTheRunGivesOneOfItsStatesPerLine)
{
    WriteMp3(Dir / "moving.mp3", {"moving", "", "", "", ""});
    const std::string whole = ReadFileBytes(Dir / "moving.mp3");
    WritePlaylist(Dir / "list.m3u", std::vector<std::string>(400, "moving.mp3"));
    std::atomic<bool> stop{false};
    std::thread mover([&] {
        const int fd = ::open((Dir / "moving.mp3").c_str(), O_WRONLY | O_CLOEXEC);
        for (std::size_t round = 0; !stop.load(); ++round) {
            if (::ftruncate(fd, static_cast<off_t>(round % 3 * 100)) != 0 ||
                ::pwrite(fd, whole.data(), whole.size(), 0) != static_cast<ssize_t>(whole.size()))
                break;
        }
        ::close(fd);
    });
    for (int run = 0; run < 10; ++run) {
        const TRunRecord record = RunWithJobs(Dir / "list.m3u", Dir / "out.txt", 8);
        // A line is the tag, or nothing (caught untagged or short), or the run ends on
        // a read past the end when the file shrank between its size and its read.
        EXPECT_TRUE(record.End == "completed" || record.End == "error 100 Read beyond end of file") << record.End;
        // Lines are numbered by the tags found, so they are those of a run over that
        // many copies.
        std::string expected;
        for (int number = 1; expected.size() < record.Output.size(); ++number)
            expected += std::to_string(number) + "||moving||" + Dir.Path() + "/|moving.mp3\r\n";
        EXPECT_EQ(record.Output.substr(0, expected.size()), expected.substr(0, record.Output.size()));
    }
    stop = true;
    mover.join();
}

namespace {

constexpr std::int64_t HugeTitle = (std::int64_t{3} << 20) / 2;
constexpr std::int64_t SmallBudget = std::int64_t{4} << 20;

// A reader of the list that is slow to take its first line: it waits until the
// readers, ahead of it, wait for the budget (or stops the run there), as a pipe
// nobody drains would hold the run.
class TSlowListHost : public TRecordingHost {
public:
    TByteBudget* Budget = nullptr;
    bool StopAtFirstLine = false;
    bool ReadersWaited = false;
    std::int64_t HeldWhileWaiting = 0;

    void BuildTagLine(const TTagText& tag, std::int32_t number, std::string_view fullPath, std::string& line) override
    {
        if (number == 1 && Budget) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (Budget->Waiting() == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ReadersWaited = Budget->Waiting() > 0;
            HeldWhileWaiting = Budget->InUse();
            if (StopAtFirstLine)
                throw std::runtime_error("the reader of the list went away");
        }
        line = std::to_string(number) + "|" + std::to_string(tag.Title.size()) + "|" + tag.Title.substr(0, 8) + "|" +
               tag.Artist + "|" + std::string(fullPath);
    }
};

class HugeTagRun : public testing::Test {
protected:
    TTempDir Dir;

    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            const std::string title = std::string(1, static_cast<char>('a' + i)) +
                                      std::string(static_cast<std::size_t>(HugeTitle + i * 4096), 'x');
            WriteFileBytes(Dir / ("huge" + std::to_string(i) + ".mp3"),
                           Id3v2Tag(3, {Id3v2Frame(3, "TIT2", TextBody(Id3Latin1, title)),
                                        Id3v2Frame(3, "TPE1", TextBody(Id3Latin1, "Artist " + std::to_string(i)))}) +
                               std::string(300, '\x55'));
        }
        WriteFileBytes(Dir / "small.mp3",
                       Id3v2Tag(3, {Id3v2Frame(3, "TIT2", TextBody(Id3Latin1, "Small"))}) + std::string(300, '\x55'));
        std::vector<std::string> lines{"small.mp3"};
        for (int i = 0; i < 24; ++i)
            lines.push_back(i % 4 == 3 ? "small.mp3" : "huge" + std::to_string(i % 3) + ".mp3");
        WritePlaylist(Dir / "list.m3u", lines);
    }

    std::string Run(TSlowListHost& host, TByteBudget* budget, int jobs)
    {
        ::unlink((Dir / "out.txt").c_str());
        host.Input = Dir / "list.m3u";
        host.Output = Dir / "out.txt";
        host.Budget = budget;
        TListRunOptions options;
        options.Jobs = jobs;
        options.Settings.Tags = TTagSource::V2;
        options.LargeTagBudget = budget;
        const TListRunResult result = RunList(host, options);
        EXPECT_TRUE(result.Completed);
        EXPECT_EQ(result.TaggedCount, 25);
        return ReadFileBytes(Dir / "out.txt");
    }
};

} // namespace

// Huge fields that wait for their line hold the run's budget: however slowly the list
// is taken, the readers hold no more than the budget beside the line being written,
// and the run still gives the serial run's list.
TEST_F(HugeTagRun, ASlowReaderOfTheListKeepsTheReadersWithinTheBudget)
{
    TSlowListHost serialHost;
    const std::string serial = Run(serialHost, nullptr, 1);
    for (const int jobs : {2, 8}) {
        SCOPED_TRACE(jobs);
        TByteBudget budget(SmallBudget);
        TSlowListHost host;
        EXPECT_EQ(Run(host, &budget, jobs), serial);
        EXPECT_TRUE(host.ReadersWaited);
        // The readers went ahead until they had nearly the whole budget...
        EXPECT_GT(host.HeldWhileWaiting, SmallBudget - 2 * HugeTitle);
        // ...and never beyond it but for the line at the turn.
        EXPECT_LE(budget.Peak(), SmallBudget + 2 * HugeTitle);
        EXPECT_EQ(budget.InUse(), 0);
        EXPECT_EQ(budget.Waiting(), 0);
    }
}

// A run that ends while readers wait for the budget lets them through, or it could
// not join them.
TEST_F(HugeTagRun, ARunThatEndsWhileReadersWaitForTheBudgetEnds)
{
    TByteBudget budget(SmallBudget);
    TSlowListHost host;
    host.StopAtFirstLine = true;
    host.Input = Dir / "list.m3u";
    host.Output = Dir / "out.txt";
    host.Budget = &budget;
    TListRunOptions options;
    options.Jobs = 8;
    options.Settings.Tags = TTagSource::V2;
    options.LargeTagBudget = &budget;
    EXPECT_THROW(RunList(host, options), std::runtime_error);
    EXPECT_TRUE(host.ReadersWaited);
    EXPECT_EQ(budget.InUse(), 0);
    EXPECT_EQ(budget.Waiting(), 0);
}

// Bytes held by items ahead of the run (here by an outside claim standing for them)
// never keep the run's next line waiting: the run would wait for its reader, and the
// reader for bytes that only the run's progress gives back.
TEST_F(HugeTagRun, ItemsAheadHoldingTheBudgetNeverKeepTheNextLineWaiting)
{
    TSlowListHost serialHost;
    const std::string serial = Run(serialHost, nullptr, 1);
    for (const int jobs : {2, 8}) {
        SCOPED_TRACE(jobs);
        TByteBudget budget(SmallBudget);
        TByteBudgetClaim ahead(&budget, 1000);
        ahead.Hold(SmallBudget - HugeTitle / 2);
        // Lets go of the bytes only if the run stands still far longer than it takes:
        // a fault then fails the test instead of hanging it.
        std::atomic<bool> ended{false};
        std::atomic<bool> letGo{false};
        std::thread watchdog([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!ended && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!ended) {
                letGo = true;
                ahead.HoldAtMost(0);
            }
        });
        TSlowListHost host;
        const std::string output = Run(host, &budget, jobs);
        ended = true;
        watchdog.join();
        EXPECT_FALSE(letGo) << "the run waited for bytes held ahead of it";
        EXPECT_EQ(output, serial);
        ahead.HoldAtMost(0);
        EXPECT_EQ(budget.InUse(), 0);
    }
}
