#pragma once
// The standard descriptors a command line was started without. Left closed, the
// first files the run opens would take their numbers: the playlist would become
// "standard output", and a message meant for the standard error would land in the
// list.

#include <optional>
#include <string>

class TStandardStreams {
public:
    // Records which of descriptors 0, 1 and 2 are closed and puts /dev/null in
    // their place, so that no file the program opens later takes them.
    static TStandardStreams Hold();

    // Whether the descriptor was open when Hold looked: one of the three as it was
    // started with, any other as it is now.
    bool WasOpen(int fd) const;

private:
    unsigned FClosed = 0; // bit n: descriptor n was closed
};

// Why a run cannot write to, or read from, the descriptor it is given: empty when
// it was open (for output: for writing). name is the name the user gave it ("-", "/dev/fd/9"), as shown.
std::optional<std::string> ClosedOutputText(const TStandardStreams& streams, int fd, const std::string& name);
std::optional<std::string> ClosedInputText(const TStandardStreams& streams, int fd);
