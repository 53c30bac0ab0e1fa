#pragma once
// File-name routines. On this platform "/" separates folders; "\" separates too, so
// that names written on another system ("E:\SONGS\fieldofgold") split as their
// writer meant. ":" is an ordinary character (names such as "AC:DC" hold it).
// Every routine works on bytes and never touches the file system.

#include <string>
#include <string_view>

// Index of the last "/" or "\" in the name, or npos.
std::size_t LastPathDelimiter(std::string_view name);

// The part after the last separator ("fieldofgold"); the whole name without one.
std::string ExtractFileName(std::string_view name);

// The part up to and including the last separator ("E:\SONGS\"); empty without one.
std::string ExtractFilePath(std::string_view name);

// The folder without its trailing separator ("/music" for "/music/a.m3u"); the
// root folder keeps its slash ("/" for "/a.m3u"); empty without a separator.
std::string ExtractFileDir(std::string_view name);

// The extension with its dot (".m3u"), taken from the last "." after the last
// separator; empty when there is none. A name ending in "." has the extension ".".
std::string ExtractFileExt(std::string_view name);

// The name with its extension replaced by (or, without one, completed with) ext.
std::string ChangeFileExt(std::string_view name, std::string_view ext);

// True when the name begins with "/".
bool IsAbsolutePath(std::string_view name);
