// The run with threads reading ahead against the serial run: over generated
// playlists that mix every kind of line, both must leave the same output, the same
// messages in the same order, the same gauge steps and the same end.
#include "ListRun.h"
#include "TagFormat.h"
#include "forms/MessageBox.h"
#include "rtl/FileRoutines.h"
#include "support/Mp3Fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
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

// A file of /sys whose size (a page) says more than it holds: reading its "tag"
// fails the same way every time.
std::string LyingSysFile()
{
    for (const char* name :
         {"/sys/devices/system/cpu/online", "/sys/kernel/mm/transparent_hugepage/enabled", "/sys/power/state"}) {
        struct stat info {};
        if (::stat(name, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 128 && ::access(name, R_OK) == 0)
            return name;
    }
    return {};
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
