#pragma once
// What the benchmarks share: the tests' scratch folder (TTempDir), a corpus of small
// tagged files with its playlist, a clock in seconds, and a console report that
// keeps the fastest repetition of each benchmark for the ratios printed after it.

#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The fields of a 128-byte tag. Each is cut to its width and padded with spaces,
// as taggers write them.
struct TBenchTag {
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Year;
    std::string Comment;
    char Genre = '\xff';
};

std::string TagBytes(const TBenchTag& tag);

// Writes bytes to path, replacing the file; ends the process with a message when it
// cannot.
void WriteBenchFile(const std::string& path, std::string_view bytes);

// count files folder/name(i), each audioBytes of audio-like filler and then the tag
// tag(i); the folders on the way are made.
void WriteTaggedFiles(const std::string& folder, int count, std::size_t audioBytes,
                      const std::function<std::string(int)>& name, const std::function<TBenchTag(int)>& tag);

// A playlist of lines entries name(0), name(1), ..., each ended by CR LF.
void WriteBenchPlaylist(const std::string& path, int lines, const std::function<std::string(int)>& name);

double Seconds(std::chrono::steady_clock::duration duration);

// The machine's load over the last minute, as uptime shows it ("?" where it cannot be
// read): what a benchmark's figures were measured against.
std::string LoadAverage();

// The console report, keeping for each benchmark function the fastest real time
// (in the benchmark's own unit) of its runs: the fastest is the run least disturbed
// by the rest of the machine.
class TFastestReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    std::optional<double> Fastest(const std::string& function) const;
    const std::map<std::string, double>& Times() const { return FTimes; }

protected:
    // Which runs compete: by default every single repetition, none of the aggregates.
    virtual bool Competes(const Run& run) const { return run.run_type == Run::RT_Iteration; }

private:
    std::map<std::string, double> FTimes;
};

// Runs the benchmarks the command line names through reporter, prepare first (once
// the command line is known to be good). Gives 1 when the command line holds an
// argument the library does not know, else 0.
int RunBenchmarks(int& argc, char** argv, benchmark::BenchmarkReporter& reporter,
                  const std::function<void()>& prepare = {});
