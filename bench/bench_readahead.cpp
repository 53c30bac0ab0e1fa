// The list run reading ahead on several threads, against the serial minimal loop
// (open, fstat, pread, close per file) and against the serial run (jobs 1), over
// corpora of distinct small tagged files. Each round runs the loop and the runs back
// to back; the figures are the medians of the per-round ratios, so a machine busy
// with other work slows both sides of a ratio alike. Each section also times a bare
// parallel loop (the minimal loop on as many threads as the default run's readers,
// each with its own descriptor table): what the machine gives at that moment.
//
// Without options it prints the figures the read-ahead is held to, in one run:
//   - warm cache, all cores: 20 000 and 100 000 files, the default jobs;
//   - warm cache, 4 cores (the first 4 this process may use): 100 000 files;
//   - warm cache, 2 cores: the default jobs and the serial run, 20 000 files;
//   - an extended playlist (a directive before every file) against a plain one;
//   - cold cache, 100 000 files: the page cache dropped before every timed run
//     (needs root: writes /proc/sys/vm/drop_caches), else skipped with a message.
// --no-cold leaves the cold section out.
//
// With --files or --jobs it measures that table instead, on --cores N of the cores
// (default all), cold with --cold:
//   bench_readahead [--files N[,N...]] [--jobs J[,J...]] [--rounds R] [--cores N] [--cold]
#include "ListRun.h"
#include "TagFormat.h"
#include "forms/MessageBox.h"
#include "support/BenchHost.h"
#include "support/BenchSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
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

// The cores this process was started on; sections narrow it to their first few.
cpu_set_t StartCores;

int CoreCount()
{
    cpu_set_t cpus;
    return ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

// Runs on the first count cores of the starting set (0: all of them); false when
// there are fewer.
bool UseCores(int count)
{
    cpu_set_t cpus = StartCores;
    if (count > 0) {
        if (CPU_COUNT(&StartCores) < count)
            return false;
        CPU_ZERO(&cpus);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &StartCores)) {
                CPU_SET(cpu, &cpus);
                ++taken;
            }
        }
    }
    return ::sched_setaffinity(0, sizeof cpus, &cpus) == 0;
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

bool MinimalRead(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    char tag[127];
    const bool tagged = ::fstat(fd, &info) == 0 && info.st_size >= 128 &&
                        ::pread(fd, tag, sizeof tag, info.st_size - 128) == 127 && std::memcmp(tag, "TAG", 3) == 0;
    ::close(fd);
    return tagged;
}

double TimeMinimalLoop(const std::vector<std::string>& paths)
{
    int tagged = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : paths)
        tagged += MinimalRead(path) ? 1 : 0;
    const auto stop = std::chrono::steady_clock::now();
    if (tagged != static_cast<int>(paths.size())) {
        std::fprintf(stderr, "minimal loop failed\n");
        std::exit(1);
    }
    return Seconds(stop - start);
}

// The minimal loop on threads, each with its own descriptor table, taking the next
// file from a shared counter: no order, no hand-over.
double TimeBareParallel(const std::vector<std::string>& paths, int threads)
{
    std::atomic<std::size_t> next{0};
    std::atomic<int> tagged{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&] {
            ::unshare(CLONE_FILES);
            int mine = 0;
            for (std::size_t at = next++; at < paths.size(); at = next++)
                mine += MinimalRead(paths[at]) ? 1 : 0;
            tagged += mine;
        });
    }
    for (std::thread& thread : pool)
        thread.join();
    const auto stop = std::chrono::steady_clock::now();
    if (tagged != static_cast<int>(paths.size())) {
        std::fprintf(stderr, "bare parallel loop failed\n");
        std::exit(1);
    }
    return Seconds(stop - start);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct TCorpus {
    std::string Root;
    std::vector<std::string> Paths; // of every file, in playlist order
    std::string Output;

    std::vector<std::string> First(int files) const { return {Paths.begin(), Paths.begin() + files}; }

    // The playlist of the first files, plain or with a directive before each file.
    std::string Playlist(int files, bool extended = false) const
    {
        const std::string name = Root + "/" + std::to_string(files) + (extended ? "-ext" : "") + ".m3u";
        if (::access(name.c_str(), F_OK) != 0) {
            if (extended)
                WriteBenchPlaylist(name, 2 * files, [](int i) {
                    return i % 2 == 0 ? std::string("#EXTINF:215,Artist - Title") : FileName(i / 2);
                });
            else
                WriteBenchPlaylist(name, files, FileName);
        }
        return name;
    }
};

// The ratios of one corpus size: each job count (0: the default) to the minimal loop
// and to the serial run.
void Measure(const TCorpus& corpus, int files, const std::vector<int>& jobsList, int rounds, bool cold,
             const char* goal = nullptr)
{
    const std::vector<std::string> paths = corpus.First(files);
    const std::string playlist = corpus.Playlist(files);
    const int defaultJobs = DefaultJobs();
    const int bareThreads = std::max(defaultJobs, 2);

    const auto prepare = [cold] {
        if (cold && !DropCaches()) {
            std::fprintf(stderr, "cannot drop the page cache\n");
            std::exit(1);
        }
    };
    // Untimed rounds warm the cache and the allocator.
    TimeMinimalLoop(paths);
    TimeRun(playlist, corpus.Output, 1, files);
    std::vector<std::vector<double>> toLoop(jobsList.size());
    std::vector<std::vector<double>> toSerial(jobsList.size());
    std::vector<double> loops;
    std::vector<double> bare;
    for (int round = 0; round < rounds; ++round) {
        prepare();
        const double loop = TimeMinimalLoop(paths);
        loops.push_back(loop);
        prepare();
        bare.push_back(TimeBareParallel(paths, bareThreads) / loop);
        prepare();
        const double serial = TimeRun(playlist, corpus.Output, 1, files);
        for (std::size_t j = 0; j < jobsList.size(); ++j) {
            const int jobs = jobsList[j] > 0 ? jobsList[j] : defaultJobs;
            prepare();
            const double run = jobs == 1 ? serial : TimeRun(playlist, corpus.Output, jobs, files);
            toLoop[j].push_back(run / loop);
            toSerial[j].push_back(run / serial);
        }
    }
    std::printf("%d files, %s cache, %d cores, %d rounds, load %s: minimal loop median %.1f ms, bare loop on %d "
                "threads %.3f\n",
                files, cold ? "cold" : "warm", CoreCount(), rounds, LoadAverage().c_str(), Median(loops) * 1e3,
                bareThreads, Median(bare));
    for (std::size_t j = 0; j < jobsList.size(); ++j) {
        const int jobs = jobsList[j] > 0 ? jobsList[j] : defaultJobs;
        std::printf("  jobs %3d%s: run / minimal loop %.3f, run / serial run %.3f%s%s\n", jobs,
                    jobsList[j] == 0 ? " (default)" : "          ", Median(toLoop[j]), Median(toSerial[j]),
                    jobsList[j] == 0 && goal ? "  goal: " : "", jobsList[j] == 0 && goal ? goal : "");
    }
    std::fflush(stdout);
}

// An extended playlist (a directive before each file) against the plain one.
void MeasureExtended(const TCorpus& corpus, int files, int rounds)
{
    const std::string plain = corpus.Playlist(files);
    const std::string extended = corpus.Playlist(files, true);
    const int jobsList[] = {1, DefaultJobs()};
    std::printf("%d files, warm cache, %d cores, %d rounds, load %s: extended playlist / plain playlist\n", files,
                CoreCount(), rounds, LoadAverage().c_str());
    for (const int jobs : jobsList) {
        TimeRun(extended, corpus.Output, jobs, files);
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            const double a = TimeRun(plain, corpus.Output, jobs, files);
            ratios.push_back(TimeRun(extended, corpus.Output, jobs, files) / a);
        }
        std::printf("  jobs %3d: %.3f\n", jobs, Median(ratios));
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> filesList;
    std::vector<int> jobsList;
    int rounds = 7;
    int cores = 0;
    bool cold = false;
    bool noCold = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc)
            filesList = Numbers(argv[++i]);
        else if (std::strcmp(argv[i], "--jobs") == 0 && i + 1 < argc)
            jobsList = Numbers(argv[++i]);
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--cores") == 0 && i + 1 < argc)
            cores = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--cold") == 0)
            cold = true;
        else if (std::strcmp(argv[i], "--no-cold") == 0)
            noCold = true;
        else {
            std::fprintf(stderr, "usage: bench_readahead [--no-cold] | [--files N,...] [--jobs J,...] [--rounds R] "
                                 "[--cores N] [--cold]\n");
            return 2;
        }
    }
    const bool table = !filesList.empty() || !jobsList.empty();
    if (filesList.empty())
        filesList = {20000, 100000};
    if (jobsList.empty())
        jobsList = {1, 2, 4, 8, 16, 32};
    ::sched_getaffinity(0, sizeof StartCores, &StartCores);
    if (table && !UseCores(cores)) {
        std::fprintf(stderr, "fewer than %d cores here\n", cores);
        return 2;
    }
    const bool canDrop = DropCaches();
    if ((table ? cold : !noCold) && !canDrop)
        std::printf("the page cache cannot be dropped here (needs root): cold figures skipped\n");
    std::printf("%d cores, default jobs %d\n", CoreCount(), DefaultJobs());

    const TTempDir folder;
    TCorpus corpus{folder.Path(), {}, folder.Path() + "/out.txt"};
    const int most = std::max(*std::max_element(filesList.begin(), filesList.end()), table ? 0 : 100000);
    WriteTaggedFiles(folder.Path(), most, 300, FileName, [](int i) {
        return TBenchTag{"Title " + std::to_string(i), "Artist", "Album", "1999", "", '\x0c'};
    });
    for (int i = 0; i < most; ++i)
        corpus.Paths.push_back(folder.Path() + "/" + FileName(i));

    if (table) {
        for (const int files : filesList)
            Measure(corpus, files, jobsList, rounds, cold && canDrop);
        return 0;
    }
    const bool many = CoreCount() >= 8;
    Measure(corpus, 20000, {1, 0, 8}, rounds, false, many ? "<= 0.35" : nullptr);
    Measure(corpus, 100000, {1, 0, 8}, rounds, false, many ? "<= 0.25" : nullptr);
    if (UseCores(4))
        Measure(corpus, 100000, {1, 0}, rounds, false, "<= 0.4");
    if (UseCores(2)) {
        std::printf("(goal on 2 cores: the default run / serial run <= 1.02)\n");
        Measure(corpus, 20000, {0, 2, 4}, rounds, false);
    }
    UseCores(0);
    MeasureExtended(corpus, 20000, rounds);
    if (!noCold && canDrop)
        Measure(corpus, 100000, {1, 0, 8, 16}, 3, true, "<= 0.25");
    return 0;
}
