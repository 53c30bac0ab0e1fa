/*
 * Turns the argument list into a TCommandLineOptions and writes the help text, both from one table
 * of option rows. ParseCommandLine builds getopt_long's short and long lists from the rows, maps
 * each returned value back to its row and lets the row's Apply store the value or refuse it. When
 * getopt itself refuses an argument, a second scan runs with stderr captured, and the captured
 * text becomes the error. The scan works through getopt's global variables and swaps the process's
 * stderr, so two calls must not overlap.
 */
#include "CommandOptions.h"

#include "Messages.h"
#include "RunOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include <getopt.h>

namespace {

// Serves as argv[0] for getopt, which begins its messages with it, and as the prefix that Reason
// cuts off again; the two must stay equal.
constexpr const char* ProgramName = "pendrel";

using TApplyOption = bool (*)(TCommandLineOptions& options, const char* value, std::string& error);

// One option as both the parser and the help see it. A null Value makes it a flag, and a null Help
// keeps it out of the help while it is still parsed. Apply returns false to refuse, with error
// filled in. It may run twice for one command line, as the scan can be repeated, so it should only
// assign, never add up.
struct TOptionRow {
    char Short; // 0: long only
    const char* Long;
    const char* Value; // the value's name in --help; nullptr for a flag
    const char* Help;  // its lines in --help, "\n" between them
    TApplyOption Apply;
};

// Every option, in the order of --help.
constexpr TOptionRow OptionRows[] = {
    {'o', "output", "FILE",
     TrLater("the output file; \"-\" writes to standard output\n"
             "(default: the window's remembered output file,\n"
             "else standard output)"),
     [](TCommandLineOptions& o, const char* v, std::string&) {
         o.Output = v;
         return true;
     }},
    {'f', "format", "FMT",
     TrLater("the line format (default: the window's remembered format,\n"
             "else \"%4d. %1:s - %2:s\")"),
     [](TCommandLineOptions& o, const char* v, std::string&) {
         o.Format = v;
         return true;
     }},
    {0, "trim", nullptr, TrLater("remove blanks and control characters around tag fields"),
     [](TCommandLineOptions& o, const char*, std::string&) {
         // Shares its field with --keep-spaces, so the later of the two on the command line wins;
         // with neither given the field stays unset and the remembered choice applies.
         o.Trim = true;
         return true;
     }},
    {0, "keep-spaces", nullptr,
     TrLater("keep them (default: the window's remembered choice,\n"
             "else --trim)"),
     [](TCommandLineOptions& o, const char*, std::string&) {
         o.Trim = false;
         return true;
     }},
    {0, "line-end", "crlf|lf", TrLater("end each line with CR LF (the default) or LF alone"),
     [](TCommandLineOptions& o, const char* v, std::string& error) {
         // Compared exactly, so \"CRLF\" is refused; a refused value leaves LineEnd as it was.
         if (std::strcmp(v, "crlf") == 0)
             o.LineEnd = "\r\n";
         else if (std::strcmp(v, "lf") == 0)
             o.LineEnd = "\n";
         else {
             error = Substitute(Tr("invalid line end '%s' (crlf or lf)"), v);
             return false;
         }
         return true;
     }},
    {'j', "jobs", "N",
     TrLater("read the listed files on N threads, 1 to 256 (1: one at a time),\n"
             "or auto (default: [Options] Jobs of the settings file, else auto)"),
     [](TCommandLineOptions& o, const char* v, std::string& error) {
         int jobs = 0;
         if (!ParseJobs(v, jobs, error)) {
             // Whatever ParseJobs put into error is replaced here by a text that quotes the
             // argument and lists the accepted forms.
             error = Substitute(Tr("invalid number of jobs '%s' (auto, or 1 to 256)"), v);
             return false;
         }
         o.Jobs = jobs;
         return true;
     }},
    {0, "tag-encoding", "ENC",
     TrLater("how tag text is read: auto keeps a field that is UTF-8 and\n"
             "reads any other in Windows-1251 (auto:CHARSET names another),\n"
             "a CHARSET that iconv knows reads every field in it, raw keeps\n"
             "the stored bytes (default: [Options] TagEncoding, else auto)"),
     [](TCommandLineOptions& o, const char* v, std::string& error) {
         // Parsed into a local first, so options changes only when the whole value was understood.
         TTagEncoding encoding;
         if (!ParseTagEncoding(v, encoding, error)) {
             error = Substitute(Tr("invalid tag encoding '%s' (auto, auto:CHARSET, CHARSET or raw)"), v);
             return false;
         }
         o.TagEncoding = encoding;
         return true;
     }},
    {0, "tags", "v1|v2|v2,v1|v1,v2",
     TrLater("which ID3 tag is read: version 1, version 2, version 2 where\n"
             "a file has one else version 1, or the other way round\n"
             "(default: [Options] Tags, else v1)"),
     [](TCommandLineOptions& o, const char* v, std::string& error) {
         TTagSource source = TTagSource::V1;
         if (!ParseTagSource(v, source, error)) {
             error = Substitute(Tr("invalid tag source '%s' (v1, v2, v2,v1 or v1,v2)"), v);
             return false;
         }
         o.Tags = source;
         return true;
     }},
    {'y', "yes", nullptr, TrLater("overwrite an existing output file without asking"),
     [](TCommandLineOptions& o, const char*, std::string&) {
         o.Yes = true;
         return true;
     }},
    {0, "view", nullptr, TrLater("open the list with the desktop's default program when done"),
     [](TCommandLineOptions& o, const char*, std::string&) {
         o.View = true;
         return true;
     }},
    {'q', "quiet", nullptr,
     TrLater("no progress bar (it is drawn only when standard error is\n"
             "a terminal, and not when the list itself goes to one)"),
     [](TCommandLineOptions& o, const char*, std::string&) {
         o.Quiet = true;
         return true;
     }},
    {'h', "help", nullptr, TrLater("print this help and exit"),
     [](TCommandLineOptions& o, const char*, std::string&) {
         o.Help = true;
         return true;
     }},
    {'V', "version", nullptr, TrLater("print the version and exit"),
     [](TCommandLineOptions& o, const char*, std::string&) {
         o.Version = true;
         return true;
     }},
    // Only as the first argument (WindowRequest); anywhere else it is a mistake.
    {0, "window", nullptr, nullptr,
     [](TCommandLineOptions&, const char*, std::string& error) {
         // The row exists so that getopt recognizes the name and this text is given instead of an
         // unknown-option message. It refuses whatever follows.
         error = Tr("--window opens the window and takes nothing but one playlist");
         return false;
     }},
};

// Follows the table, so a new row needs no other count changed. Values for long-only rows run from
// LongOnlyBase to LongOnlyBase + RowCount - 1.
constexpr int RowCount = static_cast<int>(std::size(OptionRows));
// getopt_long's value for a row without a short name: above every character.
constexpr int LongOnlyBase = 256;
// getopt_long's value for a playlist, with "-" leading the short options: arguments
// come back in their order, whatever POSIXLY_CORRECT says.
constexpr int PlaylistArgument = 1;

// Finds the row for a value from getopt_long: --trim is row 2 and has no short name, so it comes
// back as 258 and leads to OptionRows[2], while -o comes back as 'o'. The '?' that getopt returns
// for a refused argument matches no row and gives nullptr, which the caller takes as the refusal;
// no row may therefore use '?' as its short name.
const TOptionRow* RowOf(int value)
{
    if (value >= LongOnlyBase && value < LongOnlyBase + RowCount)
        return &OptionRows[value - LongOnlyBase];
    for (const TOptionRow& row : OptionRows) {
        // Long-only rows all carry 0 here, so without the first test a value of 0 would match the
        // first of them.
        if (row.Short != 0 && row.Short == value)
            return &row;
    }
    return nullptr;
}

// getopt prints its diagnostics on stderr, which glibc lets a program point
// elsewhere for a while: here into a string, so that the caller decides where the
// message goes (and a fuzzer's millions of calls print nothing).
class TCapturedStderr {
public:
    TCapturedStderr() : FStream(::open_memstream(&FBuffer, &FSize))
    {
        // If no stream could be opened, stderr stays untouched and Active tells the caller to keep
        // getopt silent; Text is then empty.
        if (FStream) {
            FSaved = stderr;
            stderr = FStream;
        }
    }
    ~TCapturedStderr()
    {
        // The stream must be closed before its buffer is freed, since closing still writes to it.
        Release();
        std::free(FBuffer);
    }
    TCapturedStderr(const TCapturedStderr&) = delete;
    TCapturedStderr& operator=(const TCapturedStderr&) = delete;

    bool Active() const { return FStream != nullptr; }

    // What was written, stderr given back first.
    std::string Text()
    {
        // Closing the stream is what brings FBuffer and FSize up to date, so they are read only
        // afterwards.
        Release();
        return FBuffer ? std::string(FBuffer, FSize) : std::string();
    }

private:
    void Release()
    {
        // Makes a second call harmless: Text releases first, and the destructor does so again.
        if (FStream) {
            stderr = FSaved;
            std::fclose(FStream);
            FStream = nullptr;
        }
    }

    // The buffer and its size are declared before FStream because members are initialized in this
    // order: placed after it, their initializers would overwrite what open_memstream had stored
    // there.
    char* FBuffer = nullptr;
    std::size_t FSize = 0;
    std::FILE* FStream = nullptr;
    std::FILE* FSaved = nullptr;
};

// "pendrel: unrecognized option '--x'\n" as the caller's one-line reason.
std::string Reason(std::string text)
{
    const std::string prefix = std::string(ProgramName) + ": ";
    if (text.rfind(prefix, 0) == 0)
        text.erase(0, prefix.size());
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    // Nothing captured, as when the stream could not be opened, still gives the caller a reason to
    // show.
    return text.empty() ? std::string(Tr("invalid option")) : text;
}

} // namespace

bool ParseCommandLine(const std::vector<std::string>& args, TCommandLineOptions& options, std::string& error)
{
    // The loop below adds each short name, with a colon if it takes a value, giving
    // \"-o:f:j:yqhV\" for the present table.
    std::string shorts = "-";
    std::vector<option> longs;
    for (int i = 0; i < RowCount; ++i) {
        const TOptionRow& row = OptionRows[i];
        const int argument = row.Value ? required_argument : no_argument;
        if (row.Short != 0) {
            shorts += row.Short;
            if (row.Value)
                shorts += ':';
        }
        // With a null flag pointer getopt_long returns the last member, which is the value RowOf
        // looks up. A short name and its long form return the same value and so share one row.
        longs.push_back({row.Long, argument, nullptr, row.Short != 0 ? row.Short : LongOnlyBase + i});
    }
    // getopt_long finds the end of the list by this all-zero entry.
    longs.push_back({nullptr, 0, nullptr, 0});

    // getopt may reorder the vector it is given, never the strings: copies of both.
    std::vector<std::string> texts;
    texts.reserve(args.size() + 1);
    texts.emplace_back(ProgramName);
    texts.insert(texts.end(), args.begin(), args.end());
    const int argc = static_cast<int>(texts.size());

    // What getopt says of an option it refuses is the C library's text, in the
    // locale's language: only then is the locale taken and the scan made once more,
    // to hear it. A command line it takes costs neither.
    std::vector<std::string> playlists;
    for (const bool hear : {false, true}) {
        std::vector<char*> argv;
        argv.reserve(texts.size() + 1);
        for (std::string& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        // The second scan meets the same playlists again; kept from the first, a single one would
        // count as two.
        playlists.clear();
        if (hear)
            FollowLocaleNow();
        // Lives for one pass only, so stderr is given back however the pass ends, including the
        // early returns below.
        std::optional<TCapturedStderr> diagnostics;
        if (hear)
            diagnostics.emplace();
        optind = 0; // a fresh scan: glibc then forgets every earlier one
        opterr = diagnostics && diagnostics->Active() ? 1 : 0;
        bool refused = false;
        for (;;) {
            const int got = ::getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), nullptr);
            if (got == -1)
                break;
            if (got == PlaylistArgument) {
                playlists.emplace_back(optarg);
                continue;
            }
            const TOptionRow* row = RowOf(got);
            // Only the hearing pass has diagnostics. In the silent pass a refusal just ends the
            // scan and starts the second one.
            if (row == nullptr && diagnostics) {
                error = Reason(diagnostics->Text());
                return false;
            }
            if (row == nullptr) {
                refused = true;
                break;
            }
            // A flag has no optarg, so it gets an empty string rather than null. A value that
            // Apply refuses ends the parse at once with the row's own error; options applied
            // before it keep their new values.
            if (!row->Apply(options, optarg ? optarg : "", error))
                return false;
        }
        if (refused)
            continue;
        // After "--": the rest are playlists, whatever they look like.
        for (int i = optind; i < argc; ++i)
            playlists.emplace_back(argv[i]);
        break;
    }
    // Checked before Help and Version are looked at, so two playlists are an error even beside
    // --help.
    if (playlists.size() > 1) {
        error = Tr("more than one playlist given");
        return false;
    }
    if (playlists.empty()) {
        // Asking for the help or the version needs no playlist, and Playlist then stays as the
        // caller passed it.
        if (!options.Help && !options.Version) {
            error = Tr("no playlist given");
            return false;
        }
    } else {
        options.Playlist = playlists.front();
    }
    return true;
}

std::string CommandLineHelp()
{
    constexpr std::size_t HelpColumn = 22;
    std::string options;
    for (const TOptionRow& row : OptionRows) {
        if (row.Help == nullptr)
            continue;
        // Six blanks stand in for \"  -o, \" so that the long names line up in one column.
        std::string left = row.Short != 0 ? std::string("  -") + row.Short + ", --" : std::string("      --");
        left += row.Long;
        if (row.Value) {
            left += row.Short != 0 ? " " : "=";
            left += row.Value;
        }
        // At least two blanks must separate the option from its text. \"  -o, --output FILE\" has
        // 19 characters and is padded to 22; \"      --line-end=crlf|lf\" has 24, so its text
        // starts on the next line, at the same column.
        if (left.size() + 2 > HelpColumn)
            left += "\n" + std::string(HelpColumn, ' ');
        else
            left.append(HelpColumn - left.size(), ' ');
        options += left;
        // Walks the translated text, so a translation may break its lines in other places and each
        // continuation is still indented to the help column.
        for (const char* c = Tr(row.Help); *c != '\0'; ++c) {
            options += *c;
            if (*c == '\n')
                options.append(HelpColumn, ' ');
        }
        options += '\n';
    }
    return Tr(R"(Usage: pendrel                       open the window
       pendrel --window [PLAYLIST]  open the window with the playlist filled in
       pendrel [OPTIONS] PLAYLIST   write the track list of PLAYLIST, no window

Reads the ID3 tag (version 1 unless --tags says otherwise) of every MP3 file the
playlist lists and writes one line per tagged file, by the same rules as the
window, its tag text decoded to UTF-8 (see --tag-encoding). Without -o and with no
remembered output file, the list goes to standard output. A PLAYLIST of - is read
from standard input, its relative names taken from the current folder.

Options:
)") + options +
           Tr(R"(
Long options may be shortened to any unique beginning (--out for --output).

Exit status:
  0  the list was written and every listed file was read
  1  the run did not start or ended on an error: a missing name, a playlist that
     does not exist, a file that cannot be opened or written, an overwrite that
     was refused, a list that could not be opened for viewing
  2  a usage error
  3  the list was written, but some listed files could not be opened
)");
}
