// One track line in the default format, made by our formatter and by snprintf from
// the same fields. The line runs once per tagged file of a playlist, so its cost
// against the C library's formatter is the figure that matters; the ratio is printed
// at the end.
#include "TagFormat.h"
#include "rtl/AsciiText.h"
#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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
    args.Texts[ArgArtist] = TrimControls(fields.Artist);
    args.Texts[ArgTitle] = TrimControls(fields.Title);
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
        const int length =
            std::snprintf(buffer, sizeof buffer, "%4d. %s - %s", ++number, artist.c_str(), title.c_str());
        std::string line(buffer, static_cast<std::size_t>(length));
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(Snprintf);

void PrintRatios(const TFastestReporter& reporter)
{
    const auto base = reporter.Fastest("Snprintf");
    if (!base || *base <= 0)
        return;
    for (const char* name : {"FormatOnly", "TagLine"}) {
        if (const auto time = reporter.Fastest(name))
            std::printf("%s / Snprintf = %.2f\n", name, *time / *base);
    }
}

} // namespace

int main(int argc, char** argv)
{
    TFastestReporter reporter;
    if (RunBenchmarks(argc, argv, reporter) != 0)
        return 1;
    PrintRatios(reporter);
    return 0;
}
