// The whole command line on a corpus of small tagged files (20 000 unless
// --files=N says how many; --jobs=N hands the program its --jobs): the built program
// run as a process, `pendrel -q -y -o out.txt list.m3u`, against the least any
// program must do for the same tags (open, seek to the end, read, close each listed
// file) and against a common tag tool printing the same fields with a format, when
// one is installed. The ratios are printed at the end, the first also from runs made
// in pairs (less open to a machine busy with other work); the goals for it are 1.05
// or below at 20 000 files, 1.03 at 100 000 and 1.3 at 1 000. The program's start
// alone (an empty playlist) is timed as well: it is the part of the ratio that the
// run itself does not control.
//
// The least parallel run (bench/baseline/LeastListRun.cpp: a process reading the
// tags on as many threads as the program's first readers and replacing its output as
// the program does) is run in pairs with the loop too, and the share of the cores'
// time that the host took from this machine meanwhile (steal) is printed: together
// they tell what the machine itself adds to the ratio in that minute.
//
// The program is found beside this benchmark's build folder (../app/pendrel), or
// where PENDREL_BINARY points; the least run beside this benchmark.
#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

int CorpusFiles = 20000;
std::string PendrelJobs; // empty: the program's default
constexpr std::size_t AudioBytes = 2048;

class TCorpus {
public:
    TCorpus()
    {
        const auto name = [](int i) {
            return "mp3/" + std::to_string(i) + ".mp3";
        };
        WriteTaggedFiles(Folder.Path(), CorpusFiles, AudioBytes, name, [](int i) {
            return TBenchTag{"Title " + std::to_string(i), "Artist", "Album", "1997", "", '\xFF'};
        });
        WriteBenchPlaylist(Folder / "list.m3u", CorpusFiles, name);
        WriteBenchPlaylist(Folder / "empty.m3u", 0, name);
        for (int i = 0; i < CorpusFiles; ++i)
            Names.push_back(Folder / name(i));
    }

    TTempDir Folder;
    fs::path Root{Folder.Path()};
    std::vector<std::string> Names;
};

TCorpus& Corpus()
{
    static TCorpus corpus;
    return corpus;
}

std::string PendrelBinary()
{
    if (const char* named = std::getenv("PENDREL_BINARY"); named && *named)
        return named;
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "pendrel").string();
}

std::string LeastRunBinary()
{
    return (fs::read_symlink("/proc/self/exe").parent_path() / "pendrel_bench_least_run").string();
}

// The program's run of one playlist into one output, with nothing asked or shown.
std::vector<std::string> PendrelCommand(const std::string& output, const std::string& playlist)
{
    std::vector<std::string> command = {PendrelBinary(), "-q", "-y"};
    if (!PendrelJobs.empty())
        command.insert(command.end(), {"--jobs", PendrelJobs});
    command.insert(command.end(), {"-o", output, playlist});
    return command;
}

std::string FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find(':', start), rest.size());
        const std::string candidate = rest.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Runs the program in the corpus folder, its output to the file, its standard error
// to nothing; the exit status.
int RunProcess(const std::vector<std::string>& argv, const fs::path& stdoutPath)
{
    std::vector<char*> args;
    std::vector<std::string> copy = argv;
    for (std::string& arg : copy)
        args.push_back(arg.data());
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_RDWR);
        if (out < 0 || null < 0 || ::chdir(Corpus().Root.c_str()) != 0)
            ::_exit(126);
        ::dup2(null, 0);
        ::dup2(out, 1);
        ::dup2(null, 2);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PendrelRun(benchmark::State& state)
{
    const std::vector<std::string> command = PendrelCommand("out.txt", "list.m3u");
    const fs::path root = Corpus().Root;
    for (auto _ : state) {
        if (RunProcess(command, root / "stdout.txt") != 0) {
            state.SkipWithError("pendrel failed");
            return;
        }
    }
    state.counters["files"] = CorpusFiles;
}

// The least a program can do for the same tags: the playlist read, and each file
// opened, its end found, its last 128 bytes read and the file closed.
long ReadTagsMinimally()
{
    std::ifstream in(Corpus().Root / "list.m3u", std::ios::binary);
    const std::string folder = Corpus().Root.string() + "/";
    std::string line;
    long tagged = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const int fd = ::open((folder + line).c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        char tag[128];
        const off_t size = ::lseek(fd, 0, SEEK_END);
        if (size >= 128 && ::pread(fd, tag, sizeof tag, size - 128) == 128 && tag[0] == 'T')
            ++tagged;
        ::close(fd);
    }
    return tagged;
}

void MinimalLoop(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadTagsMinimally());
}

// The least parallel run's command: the first wave of the program's readers (six)
// besides its own thread, or the jobs the program is given less one.
std::vector<std::string> LeastRunCommand()
{
    const int jobs = PendrelJobs.empty() ? 6 : std::max(std::atoi(PendrelJobs.c_str()) - 1, 0);
    return {LeastRunBinary(), std::to_string(jobs), "list.m3u", "least.txt"};
}

// The machine's processor times so far (/proc/stat), in clock ticks.
struct TCpuTimes {
    unsigned long long Total = 0;
    unsigned long long Steal = 0;
};

TCpuTimes CpuTimes()
{
    TCpuTimes times;
    if (std::FILE* file = std::fopen("/proc/stat", "r")) {
        unsigned long long field[8] = {};
        if (std::fscanf(file, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &field[0], &field[1], &field[2], &field[3],
                        &field[4], &field[5], &field[6], &field[7]) == 8) {
            for (const unsigned long long ticks : field)
                times.Total += ticks;
            times.Steal = field[7];
        }
        std::fclose(file);
    }
    return times;
}

// A process and the minimal loop one after the other in each iteration, so that a
// machine busy with other work slows both alike; the ratio is the median of the
// iterations' ratios.
// The command is made when the benchmark runs: --jobs is read after the benchmarks
// are registered.
void PairedRatio(benchmark::State& state, std::vector<std::string> (*makeCommand)())
{
    const std::vector<std::string> command = makeCommand();
    const TCpuTimes before = CpuTimes();
    state.counters["load"] = std::atof(LoadAverage().c_str());
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadTagsMinimally());
        const auto middle = std::chrono::steady_clock::now();
        if (RunProcess(command, Corpus().Root / "stdout.txt") != 0) {
            state.SkipWithError("the process failed");
            return;
        }
        const auto end = std::chrono::steady_clock::now();
        ratios.push_back(Seconds(end - middle) / Seconds(middle - start));
        state.SetIterationTime(Seconds(end - middle));
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
    // The middle half of the pairs: how far the machine moved the runs meanwhile.
    state.counters["ratio_q1"] = ratios[ratios.size() / 4];
    state.counters["ratio_q3"] = ratios[ratios.size() * 3 / 4];
    const TCpuTimes after = CpuTimes();
    if (after.Total > before.Total)
        state.counters["steal"] =
            static_cast<double>(after.Steal - before.Steal) / static_cast<double>(after.Total - before.Total);
}

void TagTool(benchmark::State& state)
{
    const std::string tool = FindOnPath("mp3info");
    if (tool.empty()) {
        state.SkipWithError("mp3info is not installed");
        return;
    }
    std::vector<std::string> argv = {tool, "-p", "%a - %t\n"};
    argv.insert(argv.end(), Corpus().Names.begin(), Corpus().Names.end());
    for (auto _ : state) {
        if (RunProcess(argv, Corpus().Root / "tool.txt") != 0) {
            state.SkipWithError("mp3info failed");
            return;
        }
    }
}

// The program's start and end around an empty playlist: loading, the settings read.
void PendrelStart(benchmark::State& state)
{
    const std::vector<std::string> command = PendrelCommand("empty.txt", "empty.m3u");
    for (auto _ : state) {
        if (RunProcess(command, Corpus().Root / "stdout.txt") != 0) {
            state.SkipWithError("pendrel failed");
            return;
        }
    }
}

// Every figure is one whole run, repeated; the fastest repetition is the one least
// disturbed by the rest of the machine, and the first run warms the file cache.
double Fastest(const std::vector<double>& times)
{
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

void WholeRuns(benchmark::internal::Benchmark* bench, int repetitions)
{
    bench->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(repetitions);
    bench->ComputeStatistics("min", Fastest);
}

BENCHMARK(MinimalLoop)->Apply([](auto* b) {
    WholeRuns(b, 12);
});
BENCHMARK(PendrelRun)->Apply([](auto* b) {
    WholeRuns(b, 12);
});
BENCHMARK(TagTool)->Apply([](auto* b) {
    WholeRuns(b, 6);
});
BENCHMARK(PendrelStart)->Apply([](auto* b) {
    WholeRuns(b, 12);
});
// Enough pairs for a steady median: from 15, it moved by 0.1 between runs a minute
// apart on a machine under load.
BENCHMARK_CAPTURE(PairedRatio, Pendrel,
                  [] {
                      return PendrelCommand("out.txt", "list.m3u");
                  })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(41);
BENCHMARK_CAPTURE(PairedRatio, LeastRun, LeastRunCommand)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(41);

class TRatioReporter : public TFastestReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (const auto ratio = run.counters.find("ratio"); ratio != run.counters.end()) {
                TPaired& paired = run.run_name.function_name.find("LeastRun") != std::string::npos ? FLeast : FPendrel;
                paired.Ratio = ratio->second.value;
                paired.Q1 = run.counters.at("ratio_q1").value;
                paired.Q3 = run.counters.at("ratio_q3").value;
                paired.Load = run.counters.at("load").value;
                if (const auto steal = run.counters.find("steal"); steal != run.counters.end())
                    paired.Steal = steal->second.value;
            }
        }
        TFastestReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        const auto ratio = [&](const char* name, const char* base) {
            const auto a = Fastest(name);
            const auto b = Fastest(base);
            if (a && b && *b > 0)
                std::printf("%s / %s = %.2f\n", name, base, *a / *b);
        };
        std::printf("%d files, --jobs %s\n", CorpusFiles, PendrelJobs.empty() ? "(default)" : PendrelJobs.c_str());
        ratio("PendrelRun", "MinimalLoop");
        FPendrel.Print("PendrelRun");
        FLeast.Print("LeastRun");
        ratio("PendrelRun", "TagTool");
        for (const auto& [name, time] : Times())
            std::printf("fastest %s: %.1f ms\n", name.c_str(), time);
    }

protected:
    // The whole runs compete through their repetitions and their "min" aggregate.
    bool Competes(const Run& run) const override
    {
        return !run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "min");
    }

private:
    struct TPaired {
        double Ratio = 0;
        double Q1 = 0;
        double Q3 = 0;
        double Load = 0;
        double Steal = 0;

        void Print(const char* name) const
        {
            if (Ratio <= 0)
                return;
            std::printf(
                "%s / MinimalLoop, run in pairs (median) = %.2f (quartiles %.2f, %.2f; load %.2f, steal %.1f%%)\n",
                name, Ratio, Q1, Q3, Load, Steal * 100);
        }
    };

    TPaired FPendrel;
    TPaired FLeast;
};

} // namespace

// Takes --files=N and --jobs=N out of the arguments, leaving the benchmark
// library's own.
void TakeOwnArguments(int& argc, char** argv)
{
    constexpr std::string_view Files = "--files=";
    constexpr std::string_view Jobs = "--jobs=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(Files))
            CorpusFiles = std::max(1, std::atoi(argv[i] + Files.size()));
        else if (arg.starts_with(Jobs))
            PendrelJobs = arg.substr(Jobs.size());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
}

int main(int argc, char** argv)
{
    TakeOwnArguments(argc, argv);
    TRatioReporter reporter;
    // The corpus is made before the first timing, not inside it.
    if (RunBenchmarks(argc, argv, reporter, [] {
            Corpus();
        }) != 0)
        return 1;
    reporter.PrintRatios();
    return 0;
}
