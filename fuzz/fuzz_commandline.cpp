// The command-line parser, given arguments cut from the input at NUL bytes (which no
// argument can hold). The same arguments must parse the same way twice, a refusal must
// say why, and what it accepts must come out the same from the options spelled again
// in their long form and in their short one.
#include "CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct TParse {
    bool Accepted = false;
    TCommandLineOptions Options;
    std::string Error;
};

TParse Parse(const std::vector<std::string>& args)
{
    TParse parse;
    parse.Accepted = ParseCommandLine(args, parse.Options, parse.Error);
    return parse;
}

bool Same(const TCommandLineOptions& a, const TCommandLineOptions& b)
{
    return a.Playlist == b.Playlist && a.Output == b.Output && a.Format == b.Format && a.Trim == b.Trim &&
           a.Yes == b.Yes && a.View == b.View && a.Quiet == b.Quiet && a.Help == b.Help && a.Version == b.Version &&
           a.LineEnd == b.LineEnd;
}

std::vector<std::string> Spelled(const TCommandLineOptions& options, bool shortForm)
{
    std::vector<std::string> args;
    const auto value = [&](const char* shortName, const char* longName, const std::string& text) {
        if (shortForm) {
            args.push_back(shortName);
            args.push_back(text);
        } else {
            args.push_back(std::string(longName) + "=" + text);
        }
    };
    if (options.Output)
        value("-o", "--output", *options.Output);
    if (options.Format)
        value("-f", "--format", *options.Format);
    if (options.Trim)
        args.push_back(*options.Trim ? "--trim" : "--keep-spaces");
    args.push_back(options.LineEnd == "\n" ? "--line-end=lf" : "--line-end=crlf");
    if (options.Yes)
        args.push_back(shortForm ? "-y" : "--yes");
    if (options.View)
        args.push_back("--view");
    if (options.Quiet)
        args.push_back(shortForm ? "-q" : "--quiet");
    if (options.Help)
        args.push_back(shortForm ? "-h" : "--help");
    if (options.Version)
        args.push_back(shortForm ? "-V" : "--version");
    // An empty playlist cannot be told from none; with help or the version asked
    // for, none is needed.
    if (!options.Playlist.empty() || !(options.Help || options.Version)) {
        args.push_back("--");
        args.push_back(options.Playlist);
    }
    return args;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    if (size == 0)
        args.clear();

    const TParse first = Parse(args);
    const TParse again = Parse(args);
    Check(first.Accepted == again.Accepted && first.Error == again.Error && Same(first.Options, again.Options));
    if (!first.Accepted) {
        Check(!first.Error.empty());
        return 0;
    }
    for (const bool shortForm : {false, true}) {
        const TParse spelled = Parse(Spelled(first.Options, shortForm));
        Check(spelled.Accepted && Same(spelled.Options, first.Options));
    }
    return 0;
}
