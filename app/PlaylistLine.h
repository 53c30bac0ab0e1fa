#pragma once
// Playlist lines as players and other systems write them: which lines name a file,
// and which file a line names.
//
//   - An empty line, or one that begins with "#" (the directives and comments of the
//     extended form, "#EXTM3U", "#EXTINF:…"), names no file.
//   - "file:///path" and "file://localhost/path" (scheme and host in any case) name
//     the local file at the URL's path, percent-escapes decoded. A bad escape, an
//     escape that decodes to NUL or to "/" (which would split a part in two), another
//     host, or another scheme ("http://…") opens nothing.
//   - Any other line is a file name as read, relative to the playlist's folder. When
//     it names nothing (ENOENT, ENOTDIR, or ENAMETOOLONG of a part: a Windows name
//     past 255 bytes is one part here; a file that exists but cannot be read is left
//     at that), these are tried in turn, each on the result of the one before, until
//     a name opens:
//       1. every "\" as "/" (a name written on Windows; not for URLs, whose "\" was
//          escaped on purpose);
//       2. a name that is not valid UTF-8 decoded from the legacy code page (not for a
//          UTF-8 playlist; a byte the code page cannot map leaves the name as it is);
//       3. each part matched against its folder's entries without regard to case
//          (Unicode simple case folding), an exact entry first, else a unique match:
//          two entries that differ only in case match neither. "." and ".." are
//          never matched, only followed.
//     A name that starts with a drive letter ("E:\…") is tried only as read.
//
// Whatever a fallback makes, the file opened is the one the kernel finds under that
// name: no part is dropped or added, so nothing outside what the line names is
// reached.

#include "rtl/FileRoutines.h"

#include <memory>
#include <string>
#include <string_view>

enum class TLineKind {
    NoFile, // a comment, a directive or an empty line
    Opened,
    Failed,
};

struct TOpenedLine {
    TLineKind Kind = TLineKind::NoFile;
    // Opened: the regular file, read-only and non-blocking, and its fstat.
    TFileHandle File;
    struct stat Info {};
    // Opened: the name that opened it when that is not the line as read (a URL's
    // path, a fallback's result); empty when the line itself opened.
    std::string Name;
    // Failed: errno of the name as read (of a URL's path); EINVAL for a malformed
    // URL, EPROTONOSUPPORT for another scheme or host.
    int Error = 0;
};

class TFolderListingCache;

// Opens the files that a playlist's lines name. Open may be called from several
// threads at once: the only state it changes, the cache of folder listings that the
// case-insensitive match reads, is kept behind a lock.
class TPlaylistLineResolver {
public:
    // folderFd: the folder that relative names start from (AT_FDCWD: the current
    // one), kept open by the caller while the resolver is used; baseDir: its full
    // name, for full paths. legacyCodePage: an iconv(3) charset name for fallback 2;
    // empty for none (a UTF-8 playlist).
    TPlaylistLineResolver(int folderFd, std::string baseDir, std::string legacyCodePage);
    ~TPlaylistLineResolver();
    TPlaylistLineResolver(const TPlaylistLineResolver&) = delete;
    TPlaylistLineResolver& operator=(const TPlaylistLineResolver&) = delete;

    // What the line names, opened when it names a file. A failing fstat after an
    // open raises EInOutError, as OpenRegularFile does.
    TOpenedLine Open(const std::string& line) const;

    // The full name of the file that opened for the line.
    std::string FullPath(const TOpenedLine& opened, std::string_view line) const;

private:
    bool MatchCase(const std::string& name, std::string& matched) const;

    int FFolderFd;
    std::string FBaseDir;
    std::string FLegacyCodePage;
    std::unique_ptr<TFolderListingCache> FCache;
};

// True for a line that names no file (TLineKind::NoFile): an empty line, a comment
// or a directive.
inline bool NamesNoFile(std::string_view line)
{
    return line.empty() || line.front() == '#';
}

// True for the name of a playlist that is UTF-8 by definition (".m3u8", any case).
bool IsUtf8PlaylistName(std::string_view name);

// Removes a leading UTF-8 byte order mark: it is no part of the first line.
void StripByteOrderMark(std::string& line);

// A playlist given as a stream (standard input): fills identity with the stream's
// own fstat, for the check that the output is not the playlist, and returns a copy
// of it to its end in an unnamed temporary file, at its start. Invalid handle on
// failure, errno telling why.
TFileHandle OpenPlaylistStream(int fd, struct stat& identity);
