#pragma once
// Where the list run's lines go. A list is never lost to a run that fails: the lines
// of a regular output go to a temporary file beside it (TAtomicFile), which is put in
// its place only when the run ends, so that a run stopped by a full disk or a listed
// file that lies about its size leaves the previous list byte for byte. The existing
// list is held with an exclusive lock for the whole run, and is refused when it is
// the playlist itself (by any name), so a playlist line that names it reads the
// previous list.
//
// Written in place instead, emptied at the open as a text file is: an output whose
// folder takes no temporary file, that has other hard links (a rename would cut them
// off), or whose owner this process cannot give a new file.

#include "rtl/AtomicFile.h"
#include "rtl/FileRoutines.h"

#include <string>

#include <sys/stat.h>

// What an output name names, links followed.
enum class TOutputKind {
    File,    // a regular file, nothing yet, or anything the open itself refuses (a folder)
    Stream,  // a FIFO or a character device: written directly, with no ".txt" and no question
    Refused, // a block device or a socket: never opened, "open failed"
};
TOutputKind OutputKind(const std::string& name);

class TListOutput {
public:
    // Opens the output for a run reading the playlist described by playlist. False on
    // failure, with errno telling why and nothing changed on disk.
    bool Open(const std::string& name, const struct stat& playlist);
    // Where the lines go, between Open and Finish.
    int Fd() const noexcept { return FReplacing ? FReplacement.Fd() : FHeld.Fd(); }
    // Whether the lines go to a replacement, which a run that fails throws away whole.
    bool Replacing() const noexcept { return FReplacing; }
    // Everything is written: the new list takes the old one's place, and the output is
    // let go. Raises EInOutError (the previous list then stays). An output that ends
    // without Finish leaves the previous list as it was and no temporary file.
    void Finish();

private:
    TFileHandle FHeld; // the existing list, locked; or the file or stream written directly
    TAtomicFile FReplacement;
    bool FReplacing = false;
};
