#pragma once
// Whole-file reading and atomic replacement for the small text files the framework
// keeps (settings files, binary data files, the registry hive). A replaced file is
// either the old one or the new one on disk, never a torn mix, whatever moment the
// writer dies or the disk fills up.

#include <string>
#include <string_view>

enum class TFileReadResult {
    Read,    // the whole file is in the text
    Missing, // there is no file of that name (or a folder on the way is missing)
    Failed,  // the file exists but could not be read, or is no regular file
};

// Reads a regular file whole. FIFOs and devices are refused without blocking.
TFileReadResult ReadWholeFile(const std::string& fileName, std::string& text);

// Writes the text to a temporary file in the target's own folder, flushes it to
// disk and renames it over the target. An existing target keeps its permission
// bits; a symbolic link keeps pointing at the file it names, which is the one
// replaced. A target that exists but is not writable by this process is refused.
// Returns false, with the target untouched and no temporary file left, on any
// failure.
bool ReplaceFileAtomically(const std::string& fileName, std::string_view text);
