#pragma once
// A stream that must be read more than once (a playlist on standard input) copied
// once into a temporary file that has no name: nothing is left behind whatever
// ends the program, and a large input is kept on disk, not in memory.

#include "rtl/FileRoutines.h"

// Reads sourceFd to its end into a new unnamed file in $TMPDIR (or /tmp), and
// returns that file for reading and writing, at its start. Invalid handle on any
// failure (a source that cannot be read, a folder without room), errno telling why.
TFileHandle SpoolToUnnamedFile(int sourceFd);
