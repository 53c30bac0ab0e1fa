// The command line's start and its memory, as processes. Start-up: `pendrel -q -y -o
// out.txt empty.m3u` against the least process that does the same (bench/baseline:
// start, read the playlist, make the output, end), the two run one after the other in
// each iteration, in turns first, so that a busy machine slows both alike; the figure
// is the median of the iterations' ratios (the goal: 2.5 or below), of their times
// and of their processor times (cpu_ratio, which waiting leaves out). Memory: the peak
// resident size (ru_maxrss, from wait4) of `pendrel --tags=v1 --jobs 1` over 1 000
// and 100 000 listed files (the goal: 4 MiB or below at both), taken by a small
// launcher (bench/baseline/PeakMemory.cpp): a child of this process would count this
// process's pages as its own.
//
// The program is found beside this benchmark's build folder (../app/pendrel), or
// where PENDREL_BINARY points; the baseline beside this benchmark. Settings come from
// an empty scratch folder, never the user's.
#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TChild {
    int Status = -1;
    double Seconds = 0;
    double CpuSeconds = 0; // user and system time: what waiting for the disk or a core leaves out
};

const fs::path& ThisFolder()
{
    static const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
    return folder;
}

std::string PendrelBinary()
{
    if (const char* named = std::getenv("PENDREL_BINARY"); named && *named)
        return named;
    return (ThisFolder().parent_path() / "app" / "pendrel").string();
}

std::string BaselineBinary()
{
    return (ThisFolder() / "pendrel_bench_empty_run").string();
}

std::string PeakBinary()
{
    return (ThisFolder() / "pendrel_bench_peak").string();
}

// Runs argv in folder with its standard streams on /dev/null (its output into
// outputPath when given) and the settings folder an empty one; how it ended and how
// long it took. Spawned, not forked: copying this process's tables would cost more
// than the start being measured.
TChild RunChild(const std::vector<std::string>& argv, const std::string& folder, const std::string& config,
                const std::string& outputPath = {})
{
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (std::string& arg : copy)
        args.push_back(arg.data());
    args.push_back(nullptr);
    std::string home = "HOME=" + config;
    std::string settings = "XDG_CONFIG_HOME=" + config;
    std::string path = "PATH=/usr/bin:/bin";
    std::vector<char*> env = {home.data(), settings.data(), path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    for (const int fd : {0, 1, 2})
        ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    if (!outputPath.empty())
        ::posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    TChild child;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return child;
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    child.Seconds = Seconds(std::chrono::steady_clock::now() - start);
    child.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    child.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return child;
}

// A scratch folder with a settings folder and playlists of n listed files.
class TCorpus {
public:
    explicit TCorpus(int files)
    {
        fs::create_directories(Config());
        const auto name = [](int i) {
            return "mp3/" + std::to_string(i / 1000) + "/" + std::to_string(i) + ".mp3";
        };
        WriteTaggedFiles(Folder.Path(), files, 64, name, [](int i) {
            return TBenchTag{"Title " + std::to_string(i), "Artist", "Album", "1997", "", '\xFF'};
        });
        WriteBenchPlaylist(Folder / "list.m3u", files, name);
    }

    std::string Config() const { return Folder / "config"; }

    TTempDir Folder;
};

TCorpus& Corpus(int files)
{
    static std::map<int, std::unique_ptr<TCorpus>> corpora;
    std::unique_ptr<TCorpus>& corpus = corpora[files];
    if (!corpus)
        corpus = std::make_unique<TCorpus>(files);
    return *corpus;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void StartUp(benchmark::State& state)
{
    const TCorpus& corpus = Corpus(0);
    const std::vector<std::string> pendrel = {PendrelBinary(), "-q", "-y", "-o", "out.txt", "list.m3u"};
    const std::vector<std::string> baseline = {BaselineBinary(), "list.m3u", "out.txt"};
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    std::vector<double> ours;
    std::vector<double> least;
    bool pendrelFirst = false;
    for (auto _ : state) {
        pendrelFirst = !pendrelFirst;
        TChild a;
        TChild b;
        if (pendrelFirst) {
            a = RunChild(pendrel, corpus.Folder.Path(), corpus.Config());
            b = RunChild(baseline, corpus.Folder.Path(), corpus.Config());
        } else {
            b = RunChild(baseline, corpus.Folder.Path(), corpus.Config());
            a = RunChild(pendrel, corpus.Folder.Path(), corpus.Config());
        }
        if (a.Status != 0 || b.Status != 0) {
            state.SkipWithError("pendrel or the baseline failed");
            return;
        }
        ratios.push_back(a.Seconds / b.Seconds);
        if (b.CpuSeconds > 0)
            cpuRatios.push_back(a.CpuSeconds / b.CpuSeconds);
        ours.push_back(a.Seconds);
        least.push_back(b.Seconds);
        state.SetIterationTime(a.Seconds);
    }
    state.counters["ratio"] = Median(ratios);
    state.counters["cpu_ratio"] = Median(cpuRatios);
    state.counters["pendrel_ms"] = Median(ours) * 1e3;
    state.counters["baseline_ms"] = Median(least) * 1e3;
}
BENCHMARK(StartUp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(201);

// The peak resident size of argv in KiB, run in the corpus's folder; -1 when it failed.
long PeakKiB(const std::vector<std::string>& argv, const TCorpus& corpus)
{
    std::vector<std::string> measured = {PeakBinary()};
    measured.insert(measured.end(), argv.begin(), argv.end());
    const std::string report = corpus.Folder / "peak.txt";
    if (RunChild(measured, corpus.Folder.Path(), corpus.Config(), report).Status != 0)
        return -1;
    long kib = -1;
    int status = -1;
    std::FILE* file = std::fopen(report.c_str(), "r");
    if (file == nullptr)
        return -1;
    const bool read = std::fscanf(file, "%ld %d", &kib, &status) == 2;
    std::fclose(file);
    return read && status == 0 ? kib : -1;
}

void PeakMemory(benchmark::State& state)
{
    const TCorpus& corpus = Corpus(static_cast<int>(state.range(0)));
    const std::vector<std::string> pendrel = {PendrelBinary(), "--tags=v1", "--jobs", "1", "-q", "-y", "-o",
                                              "out.txt",       "list.m3u"};
    long peak = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const long kib = PeakKiB(pendrel, corpus);
        if (kib < 0) {
            state.SkipWithError("pendrel failed");
            return;
        }
        peak = std::max(peak, kib);
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
    }
    state.counters["maxrss_KiB"] = static_cast<double>(peak);
    state.counters["baseline_maxrss_KiB"] =
        static_cast<double>(PeakKiB({BaselineBinary(), "list.m3u", "out.txt"}, corpus));
}
BENCHMARK(PeakMemory)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Each benchmark makes its corpus before it times anything (the times are the
    // children's own, taken by hand).
    TFastestReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
