// The whole list run over a generated corpus of 20 000 small tagged files, against
// the least any program must do for the same tags: open, seek to the tag, read it,
// close. Both run in this process on the same warm files; the fastest of several
// rounds of each is compared, and the ratio printed (goal: 1.2 or below).
//
// Peak memory is taken from child processes, each running one list of 1 000 or
// 100 000 lines (the longer list names the same 20 000 files five times over), so
// that neither list's peak hides inside the other's; a child that runs no list gives
// the program's own footprint.
//
//   bench_listrun [--rounds N]
#include "ListRun.h"
#include "TagFormat.h"
#include "forms/MessageBox.h"
#include "support/BenchHost.h"
#include "support/BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int CorpusFiles = 20000;

// What the window does per call, minus the painting: the real formatter, no boxes.
// Counts the gauge's steps, so that a benchmark can say what the run drew.
class TGaugeBenchHost : public TBenchHost {
public:
    using TBenchHost::TBenchHost;
    void SetGaugeProgress(int) override { ++GaugeCalls; }

    int GaugeCalls = 0;
};

std::string FileName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "m/%05d.mp3", i);
    return name;
}

// 300 bytes of audio-like filler and a tag, the size of the test fixtures.
void MakeCorpus(const std::string& root)
{
    WriteTaggedFiles(root, CorpusFiles, 300, FileName, [](int i) {
        return TBenchTag{"Title " + std::to_string(i), "Artist", "Album", "1999", "", '\x0c'};
    });
}

void MakePlaylist(const std::string& path, int lines)
{
    WriteBenchPlaylist(path, lines, [](int i) {
        return FileName(i % CorpusFiles);
    });
}

double TimeEngine(const std::string& playlist, const std::string& output)
{
    TGaugeBenchHost host(playlist, output);
    const auto start = std::chrono::steady_clock::now();
    const TListRunResult result = RunList(host);
    const auto stop = std::chrono::steady_clock::now();
    if (!result.Completed || result.TaggedCount != CorpusFiles) {
        std::fprintf(stderr, "engine run failed\n");
        std::exit(1);
    }
    return Seconds(stop - start);
}

double TimeMinimalLoop(const std::vector<std::string>& paths)
{
    int tagged = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        char tag[128];
        if (fd >= 0 && ::lseek(fd, -128, SEEK_END) >= 0 && ::read(fd, tag, sizeof tag) == 128 &&
            std::memcmp(tag, "TAG", 3) == 0)
            ++tagged;
        if (fd >= 0)
            ::close(fd);
    }
    const auto stop = std::chrono::steady_clock::now();
    if (tagged != CorpusFiles) {
        std::fprintf(stderr, "minimal loop failed\n");
        std::exit(1);
    }
    return Seconds(stop - start);
}

// The same loop with the checks the run must make besides: fstat for a regular
// file and its size, then one pread. Shows how much of the ratio those cost.
double TimeCheckedLoop(const std::vector<std::string>& paths)
{
    int tagged = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        char tag[127];
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 128 &&
            ::pread(fd, tag, sizeof tag, info.st_size - 128) == 127 && std::memcmp(tag, "TAG", 3) == 0)
            ++tagged;
        if (fd >= 0)
            ::close(fd);
    }
    const auto stop = std::chrono::steady_clock::now();
    if (tagged != CorpusFiles) {
        std::fprintf(stderr, "checked loop failed\n");
        std::exit(1);
    }
    return Seconds(stop - start);
}

// Peak resident set of a child that runs one list (or none), in KiB.
long ChildPeak(const std::string& playlist, const std::string& output)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const char* args[] = {"bench_listrun", "--peak", playlist.c_str(), output.c_str(), nullptr};
        ::execv("/proc/self/exe", const_cast<char**>(args));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "child run failed\n");
        std::exit(1);
    }
    return usage.ru_maxrss;
}

int PeakChild(const std::string& playlist, const std::string& output)
{
    if (playlist.empty())
        return 0;
    TGaugeBenchHost host(playlist, output);
    return RunList(host).Completed ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0)
        return PeakChild(argv[2], argv[3]);
    int rounds = 11;
    if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0)
        rounds = std::max(1, std::atoi(argv[2]));

    const TTempDir folder;
    const std::string& root = folder.Path();
    MakeCorpus(root);
    MakePlaylist(root + "/20k.m3u", CorpusFiles);
    MakePlaylist(root + "/1k.m3u", 1000);
    MakePlaylist(root + "/100k.m3u", 100000);
    std::vector<std::string> paths;
    for (int i = 0; i < CorpusFiles; ++i)
        paths.push_back(root + "/" + FileName(i));

    // One untimed round of each warms the page cache and the allocator.
    TimeEngine(root + "/20k.m3u", root + "/out.txt");
    TimeMinimalLoop(paths);
    double engine = 1e9;
    double loop = 1e9;
    double checked = 1e9;
    for (int i = 0; i < rounds; ++i) {
        engine = std::min(engine, TimeEngine(root + "/20k.m3u", root + "/out.txt"));
        loop = std::min(loop, TimeMinimalLoop(paths));
        checked = std::min(checked, TimeCheckedLoop(paths));
    }
    std::printf("%d files, fastest of %d rounds\n", CorpusFiles, rounds);
    std::printf("  list run          %8.2f ms  (%.2f us a file)\n", engine * 1e3, engine * 1e6 / CorpusFiles);
    std::printf("  open/seek/read    %8.2f ms  (%.2f us a file)\n", loop * 1e3, loop * 1e6 / CorpusFiles);
    std::printf("  open/fstat/pread  %8.2f ms  (%.2f us a file)\n", checked * 1e3, checked * 1e6 / CorpusFiles);
    std::printf("  list run / minimal loop = %.2f (goal 1.2 or below); checked loop / minimal loop = %.2f\n",
                engine / loop, checked / loop);

    const long base = ChildPeak("", "");
    const long small = ChildPeak(root + "/1k.m3u", root + "/out1k.txt");
    const long large = ChildPeak(root + "/100k.m3u", root + "/out100k.txt");
    std::printf("peak resident memory (KiB): no list %ld, 1 000 lines %ld (%+ld), 100 000 lines %ld (%+ld)\n", base,
                small, small - base, large, large - base);
    return 0;
}
