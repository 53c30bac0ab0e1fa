#pragma once
// Whole-file reading and atomic replacement of files the program rewrites (settings
// files, binary data files, the registry hive, the output list). A replaced file is
// either the old one or the new one on disk, never a torn mix, whatever moment the
// writer dies or the disk fills up.
//
// How a replace treats what is around the file:
// - Symbolic links are kept: the file a link names is the one replaced, and a
//   dangling link's target is created. Run as root, a link owned by neither root
//   nor the owner of the folder holding it is not followed (the open is refused),
//   so a link planted in a user's folder cannot make root write elsewhere.
// - The old file's permission bits, owner and group go to the new file (owner and
//   group as far as this process may give them: root always can; another user can
//   keep the group when a member of it).
// - The temporary file sits beside the target (rename is atomic only within one file
//   system), is named ".<target name>.pendrel.tmp<pid>.<n>" and is held with an
//   exclusive flock for as long as it exists. Each open first removes such files in
//   that folder that it can lock (their writer is gone), or has its helper remove them
//   with TNameFlush::Ahead.
// - Hard links of the old file are cut off by the rename (they keep the old text).

#include "rtl/FileRoutines.h"

#include <string>
#include <string_view>
#include <thread>

#include <sys/stat.h>

enum class TFileReadResult {
    Read,    // the whole file is in the text
    Missing, // there is no file of that name (or a folder on the way is missing)
    Failed,  // the file exists but could not be read, or is no regular file
};

// Reads a regular file whole. FIFOs and devices are refused without blocking.
TFileReadResult ReadWholeFile(const std::string& fileName, std::string& text);

// How much of the old file a replace must keep to go ahead.
enum class TReplaceKeeps {
    // Keep what can be kept (settings files): a replace goes ahead when the owner
    // cannot be kept or the file has other hard links.
    WhatItCan,
    // Keep everything (the output list): Open reports HardLinked or OwnerNotKept
    // instead, and the caller writes in place.
    Everything,
};

// When the temporary file's name and inode go to disk.
enum class TNameFlush {
    // With the text, at the commit: for a text written at once (a settings file).
    WithText,
    // At once, on a helper thread, while the caller writes the text, so that Commit()
    // waits only for the text and the rename; for a text that takes a while (the output
    // list). The helper also sweeps the folder. A flush still under way at the commit
    // goes on beside the text's, and the rename waits for both; Abandon() waits for it
    // too, and its failure fails the commit. Over an empty file (an empty text then
    // needs no flush at all), or without a thread to spare, the name goes with the text.
    Ahead,
};

enum class TAtomicOpen {
    // A locked temporary file is open beside the target: write through Fd() or
    // Write(), then Commit() or Abandon().
    Opened,
    // The target must not be written by any means: it exists and is no regular file
    // or is not writable by this process, its name has no file part, a link may not
    // be followed (see above) or links loop. Writing in place must not be tried.
    Refused,
    // No temporary file could be made or prepared in the target's folder (no write
    // permission on the folder, a missing folder, a full disk, ...). Writing in place
    // may still work.
    NoTemporary,
    // TReplaceKeeps::Everything only: the target has other hard links, which a
    // rename would cut off. Nothing was created.
    HardLinked,
    // TReplaceKeeps::Everything only: this process cannot give a new file the
    // target's owner and group. Nothing is left behind.
    OwnerNotKept,
};

// Which flushes a commit makes, from the new file's size (-1 when unknown) and the
// old target's lstat (nullptr when it is missing or cannot be seen): the new text
// before the rename, the folder after it. Only what no crash could tell apart is
// skipped, so the name always ends on the old file whole or the new one whole.
struct TCommitFlushes {
    bool Text = true;
    bool Folder = true;
};
TCommitFlushes CommitFlushes(long long newSize, const struct stat* old) noexcept;

// The streaming form. One object replaces one file once; an object that ends
// without a Commit() abandons its temporary file. Failures keep errno in Error().
class TAtomicFile {
public:
    TAtomicFile() = default;
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Resolves links, checks the target, removes orphaned temporary files of the
    // folder (TNameFlush::Ahead: has its helper remove them) and opens a new temporary
    // file with the old file's mode, owner and group. On anything but Opened nothing
    // is left on disk.
    TAtomicOpen Open(const std::string& fileName, TReplaceKeeps keeps = TReplaceKeeps::WhatItCan,
                     TNameFlush flush = TNameFlush::WithText);

    // The temporary file's descriptor, valid between Open() and Commit()/Abandon().
    int Fd() const noexcept { return FFile.Fd(); }
    // The file that Commit() replaces: the name with its links followed.
    const std::string& Target() const noexcept { return FTarget; }
    // errno of the last failure (0 when none).
    int Error() const noexcept { return FError; }

    // Writes all bytes; false (errno in Error()) on a failed or empty write.
    bool Write(std::string_view bytes);
    // Flushes the temporary file to disk, renames it over the target and flushes the
    // folder, each flush only where CommitFlushes() says a crash could lose something. True when the target now holds
    // everything written; false (errno in Error()) with the target as it was and the temporary file removed.
    bool Commit();
    // Removes the temporary file; the target stays as it was.
    void Abandon() noexcept;

private:
    // Starts TNameFlush::Ahead's helper, which after the flush removes the orphaned
    // temporary files of the folder sweep names (none when it is empty).
    void StartNameFlush(const std::string& sweep) noexcept;
    // Waits for the helper; false, its errno in FError, when its flush failed.
    bool NameFlushed() noexcept;

    TFileHandle FFile;
    std::string FTarget;
    std::string FTemporary;
    int FLiveSlot = -1; // where a signal handler finds FTemporary
    int FError = 0;
    std::thread FNameFlush;
    int FNameFlushError = 0; // written by FNameFlush, read once it is joined
};

// The flush every replace makes of its files and folders: fsync, unless a test puts a
// stand-in here (to count flushes or make one fail). Not for use while replaces run.
extern int (*AtomicFileFlush)(int fd);

// Makes the signals that end a program from outside (the terminal's Ctrl-C or
// hang-up, a kill) first remove the temporary files of replaces under way, so that
// no half-written hidden copy stays beside the file. Signals ignored from the start,
// or handled by someone else, are left so. Call once at start-up.
void RemoveTemporariesOnSignals() noexcept;

// The whole-text form: a TAtomicFile that keeps what it can, written with text and
// committed. Returns false, with the target untouched and no temporary file left, on
// any failure.
bool ReplaceFileAtomically(const std::string& fileName, std::string_view text);
