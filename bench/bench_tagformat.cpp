// One track line in the default format, made by our formatter and by snprintf from
// the same fields. The line runs once per tagged file of a playlist, so its cost
// against the C library's formatter is the figure that matters; the ratio is printed
// at the end.
#include "TagFormat.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr std::string_view DefaultFormat = "%4d. %1:s - %2:s";
constexpr std::string_view SamplePath = "E:\\SONGS\\fieldofgold";

std::string SampleBlock()
{
    std::string block;
    auto put = [&](std::string_view value, std::size_t length) {
        block.append(value);
        block.append(length - value.size(), ' ');
    };
    put("Fields of gold", 30);
    put("KELDO", 30);
    put("Romantic Collection V.2", 30);
    put("1997", 4);
    put("Quorvel", 30);
    return block;
}

const std::string Block = SampleBlock();

TTagArgs TrimmedArgs()
{
    const TTagFields fields = SplitTagBlock(Block);
    TTagArgs args;
    args.Number = 34;
    args.Texts[ArgArtist] = Trim(fields.Artist);
    args.Texts[ArgTitle] = Trim(fields.Title);
    return args;
}

// The whole work of a line: cut, trim, split the path, format.
void TagLine(benchmark::State& state)
{
    std::int32_t number = 0;
    for (auto _ : state) {
        std::string line = FormatTagLine(DefaultFormat, Block, ++number, SamplePath, true);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(TagLine);

// Formatting alone, from fields already cut and trimmed.
void FormatOnly(benchmark::State& state)
{
    TTagArgs args = TrimmedArgs();
    for (auto _ : state) {
        ++args.Number;
        std::string line = FormatLine(DefaultFormat, args);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(FormatOnly);

// The same line through snprintf, from the same trimmed fields, into a std::string
// as our callers need it.
void Snprintf(benchmark::State& state)
{
    const TTagArgs args = TrimmedArgs();
    const std::string artist(args.Texts[ArgArtist]);
    const std::string title(args.Texts[ArgTitle]);
    std::int32_t number = 0;
    for (auto _ : state) {
        char buffer[256];
        const int length = std::snprintf(buffer, sizeof buffer, "%4d. %s - %s", ++number, artist.c_str(), title.c_str());
        std::string line(buffer, static_cast<std::size_t>(length));
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(Snprintf);

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The fastest repetition is the one least disturbed by the rest of the machine.
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const double time = run.GetAdjustedRealTime();
            auto [it, added] = FTimes.try_emplace(run.benchmark_name(), time);
            if (!added && time < it->second)
                it->second = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        const auto base = FTimes.find("Snprintf");
        if (base == FTimes.end() || base->second <= 0)
            return;
        for (const char* name : {"FormatOnly", "TagLine"}) {
            const auto it = FTimes.find(name);
            if (it != FTimes.end())
                std::printf("%s / Snprintf = %.2f\n", name, it->second / base->second);
        }
    }

private:
    std::map<std::string, double> FTimes;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatios();
    return 0;
}
