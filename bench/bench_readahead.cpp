// The list run reading ahead on several threads, against the serial minimal loop
// (open, fstat, pread, close per file) and against the serial run (jobs 1), over
// corpora of distinct small tagged files. Each round runs the loop and the run for
// every job count back to back; the figures are the medians of the per-round
// ratios, so a machine busy with other work slows both sides of a ratio alike.
//
// With --cold the page cache is dropped before every timed run (needs root: writes
// /proc/sys/vm/drop_caches); where that is refused, the cold figures are skipped
// with a message.
//
//   bench_readahead [--files N[,N...]] [--jobs J[,J...]] [--rounds R] [--cold]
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
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shows no progress, as the command line under -q: no counting pass.
class TQuietBenchHost : public TBenchHost {
public:
    using TBenchHost::TBenchHost;
    bool ShowsProgress() override { return false; }
};

std::string FileName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "m%03d/%06d.mp3", i / 1000, i);
    return name;
}

std::vector<int> Numbers(const char* text)
{
    std::vector<int> numbers;
    for (const char* p = text; *p;) {
        numbers.push_back(std::atoi(p));
        p = std::strchr(p, ',');
        if (!p)
            break;
        ++p;
    }
    return numbers;
}

bool DropCaches()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool done = ::write(fd, "3\n", 2) == 2;
    ::close(fd);
    return done;
}

double TimeRun(const std::string& playlist, const std::string& output, int jobs, int files)
{
    TQuietBenchHost host(playlist, output);
    TListRunOptions options;
    options.Jobs = jobs;
    const auto start = std::chrono::steady_clock::now();
    const TListRunResult result = RunList(host, options);
    const auto stop = std::chrono::steady_clock::now();
    if (!result.Completed || result.TaggedCount != files) {
        std::fprintf(stderr, "run with %d jobs failed\n", jobs);
        std::exit(1);
    }
    return Seconds(stop - start);
}

double TimeMinimalLoop(const std::vector<std::string>& paths)
{
    int tagged = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        char tag[127];
        if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_size >= 128 &&
            ::pread(fd, tag, sizeof tag, info.st_size - 128) == 127 && std::memcmp(tag, "TAG", 3) == 0)
            ++tagged;
        if (fd >= 0)
            ::close(fd);
    }
    const auto stop = std::chrono::steady_clock::now();
    if (tagged != static_cast<int>(paths.size())) {
        std::fprintf(stderr, "minimal loop failed\n");
        std::exit(1);
    }
    return Seconds(stop - start);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void Measure(const std::string& root, int files, const std::vector<int>& jobsList, int rounds, bool cold)
{
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i)
        paths.push_back(root + "/" + FileName(i));
    const std::string playlist = root + "/" + std::to_string(files) + ".m3u";
    WriteBenchPlaylist(playlist, files, FileName);
    const std::string output = root + "/out.txt";

    const auto prepare = [cold] {
        if (cold && !DropCaches()) {
            std::fprintf(stderr, "cannot drop the page cache\n");
            std::exit(1);
        }
    };
    // Untimed rounds warm the cache and the allocator.
    TimeMinimalLoop(paths);
    TimeRun(playlist, output, 1, files);
    std::vector<std::vector<double>> toLoop(jobsList.size());
    std::vector<std::vector<double>> toSerial(jobsList.size());
    std::vector<double> loops;
    for (int round = 0; round < rounds; ++round) {
        prepare();
        const double loop = TimeMinimalLoop(paths);
        loops.push_back(loop);
        prepare();
        const double serial = TimeRun(playlist, output, 1, files);
        for (std::size_t j = 0; j < jobsList.size(); ++j) {
            prepare();
            const double run = jobsList[j] == 1 ? serial : TimeRun(playlist, output, jobsList[j], files);
            toLoop[j].push_back(run / loop);
            toSerial[j].push_back(run / serial);
        }
    }
    std::printf("%d files, %s cache, %d rounds, minimal loop median %.1f ms\n", files, cold ? "cold" : "warm", rounds,
                Median(loops) * 1e3);
    for (std::size_t j = 0; j < jobsList.size(); ++j)
        std::printf("  jobs %3d%s: run / minimal loop %.3f, run / serial run %.3f\n", jobsList[j],
                    jobsList[j] == DefaultJobs() ? " (default)" : "", Median(toLoop[j]), Median(toSerial[j]));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> filesList{20000, 100000};
    std::vector<int> jobsList{1, 2, 4, 8, 16, 32};
    int rounds = 7;
    bool cold = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc)
            filesList = Numbers(argv[++i]);
        else if (std::strcmp(argv[i], "--jobs") == 0 && i + 1 < argc)
            jobsList = Numbers(argv[++i]);
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--cold") == 0)
            cold = true;
        else {
            std::fprintf(stderr, "usage: bench_readahead [--files N,...] [--jobs J,...] [--rounds R] [--cold]\n");
            return 2;
        }
    }
    if (cold && !DropCaches()) {
        std::printf("the page cache cannot be dropped here (needs root): cold figures skipped\n");
        cold = false;
        return 0;
    }
    std::printf("%u cores, default jobs %d\n", std::thread::hardware_concurrency(), DefaultJobs());
    const TTempDir folder;
    const int most = *std::max_element(filesList.begin(), filesList.end());
    WriteTaggedFiles(folder.Path(), most, 300, FileName, [](int i) {
        return TBenchTag{"Title " + std::to_string(i), "Artist", "Album", "1999", "", '\x0c'};
    });
    for (const int files : filesList)
        Measure(folder.Path(), files, jobsList, rounds, cold);
    return 0;
}
