#pragma once
// Small generated files for tests that run playlists: MP3-like files of a few
// hundred bytes with or without an ID3 version 1 tag, playlists and plain files, all
// inside a temporary folder that is removed with everything in it.

#include "support/TempDir.h"

#include <string>
#include <string_view>
#include <vector>

// The fields of a tag, each cut to its width (30, 30, 30, 4, 30 bytes) and padded
// with NUL bytes.
struct TTagFieldsSpec {
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Year;
    std::string Comment;
};

// The 128-byte tag: "TAG", the fields, and genre 255.
std::string Id3v1Tag(const TTagFieldsSpec& fields);

// Writes bytes to path, replacing the file; throws std::runtime_error on failure.
void WriteFileBytes(const std::string& path, std::string_view bytes);

// The whole file; throws std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// An MP3-like file: audioBytes of frame-like filler, then the tag when tagged.
void WriteMp3(const std::string& path, const TTagFieldsSpec& fields, std::size_t audioBytes = 300);
void WriteUntaggedMp3(const std::string& path, std::size_t audioBytes = 300);

// A playlist of the lines, each followed by lineEnd.
void WritePlaylist(const std::string& path, const std::vector<std::string>& lines, std::string_view lineEnd = "\r\n");

// A file of /sys whose size (a page) says more than it holds, so that reading its
// "tag" fails the same way every time; empty when this machine has none.
std::string LyingSysFile();
