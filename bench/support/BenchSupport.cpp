/*
 * Makes tagged files and playlists on disk for the benchmarks, and runs the benchmarks while a
 * reporter remembers the fastest time of each function. The two corpus writers put their bytes
 * together in memory and hand them to WriteBenchFile, which ends the process when they do not
 * reach the file. ReportRuns fills the map that Fastest reads, so Fastest gives nothing until the
 * benchmarks have run with that same reporter.
 */
#include "support/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

void AppendField(std::string& tag, const std::string& value, std::size_t width)
{
    std::string field = value.substr(0, width);
    // "KELDO" in a field of 30 gets 25 spaces behind it.
    field.resize(width, ' ');
    tag += field;
}

} // namespace

std::string TagBytes(const TBenchTag& tag)
{
    std::string bytes = "TAG";
    AppendField(bytes, tag.Title, 30);
    AppendField(bytes, tag.Artist, 30);
    AppendField(bytes, tag.Album, 30);
    AppendField(bytes, tag.Year, 4);
    AppendField(bytes, tag.Comment, 30);
    // The genre byte closes the tag: 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes.
    bytes += tag.Genre;
    return bytes;
}

void WriteBenchFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // An open or write that failed earlier leaves the stream failed, so this one test covers them
    // too.
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

void WriteTaggedFiles(const std::string& folder, int count, std::size_t audioBytes,
                      const std::function<std::string(int)>& name, const std::function<TBenchTag(int)>& tag)
{
    const std::string audio(audioBytes, '\x55');
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path path = folder + "/" + name(i);
        std::filesystem::create_directories(path.parent_path());
        WriteBenchFile(path.string(), audio + TagBytes(tag(i)));
    }
}

void WriteBenchPlaylist(const std::string& path, int lines, const std::function<std::string(int)>& name)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += name(i) + "\r\n";
    WriteBenchFile(path, text);
}

double Seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

std::string LoadAverage()
{
    char text[64] = "?";
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%63s", text) != 1)
            std::snprintf(text, sizeof text, "?");
        std::fclose(file);
    }
    return text;
}

void TFastestReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (!Competes(run))
            continue;
        const double time = run.GetAdjustedRealTime();
        // The function name carries no repetition or argument suffix, so repetitions of one
        // benchmark meet in one entry.
        auto [it, added] = FTimes.try_emplace(run.run_name.function_name, time);
        if (!added && time < it->second)
            it->second = time;
    }
    ConsoleReporter::ReportRuns(runs);
}

std::optional<double> TFastestReporter::Fastest(const std::string& function) const
{
    const auto it = FTimes.find(function);
    if (it == FTimes.end())
        return std::nullopt;
    return it->second;
}

int RunBenchmarks(int& argc, char** argv, benchmark::BenchmarkReporter& reporter, const std::function<void()>& prepare)
{
    // Initialize takes the flags it knows out of argv; what is left is what the next test reports.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (prepare)
        prepare();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
