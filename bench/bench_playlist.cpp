// The list run over 20 000 small tagged files, named by three playlists: the plain
// form, the extended form (an "#EXTINF" line before every file, twice the lines),
// and the form a player on Windows writes (backslashes, every name in another
// letter case, so that every line goes through the fallbacks). The three run in
// turn in each round on the same warm files; the fastest run of each and the median
// of the per-round ratios are printed (goal: extended within 1.1 of plain).
//
//   bench_playlist [--rounds N] [--jobs N]   (--jobs 1: the serial run)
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
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int CorpusFiles = 20000;

// A hundred files a folder, as albums keep them.
std::string FileName(int i)
{
    char name[48];
    std::snprintf(name, sizeof name, "Album %03d/Track %05d.mp3", i / 100, i);
    return name;
}

void WritePlaylistText(const std::string& path, const std::function<void(std::ofstream&, int)>& entry)
{
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < CorpusFiles; ++i)
        entry(out, i);
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

int Jobs = 0; // the run's default: read ahead

double TimeRun(const std::string& playlist, const std::string& output)
{
    TBenchHost host(playlist, output);
    TListRunOptions options;
    options.Jobs = Jobs;
    const auto start = std::chrono::steady_clock::now();
    const TListRunResult result = RunList(host, options);
    const auto stop = std::chrono::steady_clock::now();
    if (!result.Completed || result.TaggedCount != CorpusFiles || result.OpenFailures != 0) {
        std::fprintf(stderr, "run of %s failed\n", playlist.c_str());
        std::exit(1);
    }
    return Seconds(stop - start);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 11;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--jobs") == 0)
            Jobs = std::max(0, std::atoi(argv[i + 1]));
    }

    const TTempDir folder;
    const std::string& root = folder.Path();
    WriteTaggedFiles(root, CorpusFiles, 300, FileName, [](int i) {
        return TBenchTag{"Title " + std::to_string(i), "Artist", "Album", "1999", "", '\x0c'};
    });
    const std::string plain = root + "/plain.m3u";
    const std::string extended = root + "/extended.m3u";
    const std::string windows = root + "/windows.m3u";
    WritePlaylistText(plain, [](std::ofstream& out, int i) {
        out << FileName(i) << "\r\n";
    });
    WritePlaylistText(extended, [](std::ofstream& out, int i) {
        if (i == 0)
            out << "#EXTM3U\r\n";
        out << "#EXTINF:215,Artist - Title " << i << "\r\n" << FileName(i) << "\r\n";
    });
    WritePlaylistText(windows, [](std::ofstream& out, int i) {
        std::string name = FileName(i);
        std::replace(name.begin(), name.end(), '/', '\\');
        std::transform(name.begin(), name.end(), name.begin(), [](char c) {
            return std::toupper(c);
        });
        out << "#EXTINF:215,Artist - Title " << i << "\r\n" << name << "\r\n";
    });
    const std::string output = root + "/out.txt";

    // One untimed round warms the page cache and the allocator.
    TimeRun(plain, output);
    TimeRun(extended, output);
    TimeRun(windows, output);
    double fastestPlain = 1e9, fastestExtended = 1e9, fastestWindows = 1e9;
    std::vector<double> extendedRatios, windowsRatios;
    for (int i = 0; i < rounds; ++i) {
        const double p = TimeRun(plain, output);
        const double e = TimeRun(extended, output);
        const double w = TimeRun(windows, output);
        fastestPlain = std::min(fastestPlain, p);
        fastestExtended = std::min(fastestExtended, e);
        fastestWindows = std::min(fastestWindows, w);
        extendedRatios.push_back(e / p);
        windowsRatios.push_back(w / p);
    }
    std::printf("%d files, %d rounds, %s\n", CorpusFiles, rounds, Jobs == 1 ? "serial" : "reading ahead");
    std::printf("  plain playlist             %8.2f ms\n", fastestPlain * 1e3);
    std::printf("  extended playlist          %8.2f ms\n", fastestExtended * 1e3);
    std::printf("  written on Windows         %8.2f ms\n", fastestWindows * 1e3);
    std::printf("  extended / plain = %.3f fastest, %.3f median of rounds (goal 1.1 or below)\n",
                fastestExtended / fastestPlain, Median(extendedRatios));
    std::printf("  Windows / plain  = %.3f fastest, %.3f median of rounds\n", fastestWindows / fastestPlain,
                Median(windowsRatios));
    return 0;
}
