// What decoding tag text and reading ID3 version 2 tags cost a run: the engine over
// 20 000 small files that hold both a version 2 tag (2.3, three short frames) and a
// version 1 tag, as --tags=v1 with raw and auto text, and as --tags=v2,v1. Every run
// is serial (one job), so the ratios compare the reading itself. Fastest of N rounds.
#include "ListRun.h"
#include "TagFormat.h"
#include "forms/MessageBox.h"
#include "support/BenchHost.h"
#include "support/BenchSupport.h"
#include "support/Id3v2Fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace {

constexpr int CorpusFiles = 20000;

std::string FileName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "m/%05d.mp3", i);
    return name;
}

// Each file: a version 2 tag, 300 bytes of audio-like filler, a version 1 tag, with
// Latin or (cyrillic) Windows-1251 text.
void MakeCorpus(const std::string& root, bool cyrillic)
{
    const std::string title = cyrillic ? "\xCF\xE5\xF1\xED\xFF " : "Title ";
    const std::string artist = cyrillic ? "\xC0\xF0\xF2\xE8\xF1\xF2" : "Artist";
    ::mkdir((root + "/m").c_str(), 0700);
    for (int i = 0; i < CorpusFiles; ++i) {
        const std::string number = std::to_string(i);
        std::string bytes = Id3v2Tag(3,
                                     {Id3v2Frame(3, "TIT2", TextBody(Id3Latin1, title + number)),
                                      Id3v2Frame(3, "TPE1", TextBody(Id3Latin1, artist)),
                                      Id3v2Frame(3, "TYER", TextBody(Id3Latin1, "1999"))},
                                     32);
        bytes.append(300, '\x55');
        bytes += TagBytes(TBenchTag{title + number, artist, "Album", "1999", "", '\x0c'});
        WriteBenchFile(root + "/" + FileName(i), bytes);
    }
    WriteBenchPlaylist(root + "/list.m3u", CorpusFiles, FileName);
}

double TimeRun(const std::string& root, TTagSource source, const char* encoding)
{
    TBenchHost host(root + "/list.m3u", root + "/out.txt");
    TListRunOptions options;
    options.Jobs = 1;
    options.Settings.Tags = source;
    std::string error;
    if (!ParseTagEncoding(encoding, options.Settings.TagEncoding, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    const TListRunResult result = RunList(host, options);
    const auto stop = std::chrono::steady_clock::now();
    if (!result.Completed || result.TaggedCount != CorpusFiles) {
        std::fprintf(stderr, "run failed\n");
        std::exit(1);
    }
    return Seconds(stop - start);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 9;
    if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0)
        rounds = std::max(1, std::atoi(argv[2]));
    for (const bool cyrillic : {false, true}) {
        const TTempDir folder;
        MakeCorpus(folder.Path(), cyrillic);
        TimeRun(folder.Path(), TTagSource::V2ThenV1, "auto"); // warms the page cache
        double raw = 1e9;
        double decoded = 1e9;
        double both = 1e9;
        for (int i = 0; i < rounds; ++i) {
            raw = std::min(raw, TimeRun(folder.Path(), TTagSource::V1, "raw"));
            decoded = std::min(decoded, TimeRun(folder.Path(), TTagSource::V1, "auto"));
            both = std::min(both, TimeRun(folder.Path(), TTagSource::V2ThenV1, "auto"));
        }
        std::printf("%d files with %s tags, one job, fastest of %d rounds\n", CorpusFiles,
                    cyrillic ? "Windows-1251" : "ASCII", rounds);
        std::printf("  --tags=v1 raw     %8.2f ms  (%.2f us a file)\n", raw * 1e3, raw * 1e6 / CorpusFiles);
        std::printf("  --tags=v1 auto    %8.2f ms  (%.2f us a file)\n", decoded * 1e3, decoded * 1e6 / CorpusFiles);
        std::printf("  --tags=v2,v1 auto %8.2f ms  (%.2f us a file)\n", both * 1e3, both * 1e6 / CorpusFiles);
        std::printf("  v1 auto / v1 raw = %.3f (goal 1.05 or below); v2,v1 / v1 = %.2f\n", decoded / raw,
                    both / decoded);
    }
    return 0;
}
