#pragma once
// The command line's options: what they set, how they are read, and the --help that
// lists them. Every option is one row of the table in CommandOptions.cpp (its short
// and long names, its value, its help lines and what it sets), so adding one is a
// field here and a row there.

#include "RunOptions.h"

#include <optional>
#include <string>
#include <vector>

struct TCommandLineOptions {
    std::string Playlist;
    std::optional<std::string> Output;
    std::optional<std::string> Format;
    std::optional<bool> Trim;
    bool Yes = false;
    bool View = false;
    bool Quiet = false;
    bool Help = false;
    bool Version = false;
    // What ends each line of the list: CR LF as in the window, or LF for other tools.
    std::string LineEnd = "\r\n";
    // Threads reading the listed files: 1 one at a time, 0 the machine's default.
    std::optional<int> Jobs;
    // How tag text is decoded and which tag is read; unset: the settings file's.
    std::optional<TTagEncoding> TagEncoding;
    std::optional<TTagSource> Tags;
};

// Reads the arguments (without the program name) with getopt_long: short options may
// be clustered ("-qy") and take their value attached or as the next argument ("-oout",
// "-o out"); long ones take "--output=out" or "--output out" and may be shortened to
// any unique beginning ("--out"); options may follow the playlist; "--" ends the
// options. Returns false with a one-line reason on a usage error (the C library's own
// diagnostic for an unknown, ambiguous or incomplete option, without the program
// name); a playlist is required unless help or the version is asked for.
//
// getopt keeps its state in globals, reset here at every call: not for use by two
// threads at once.
bool ParseCommandLine(const std::vector<std::string>& args, TCommandLineOptions& options, std::string& error);

// The text of --help.
std::string CommandLineHelp();
