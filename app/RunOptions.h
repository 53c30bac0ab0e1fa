#pragma once
// The run's options that no field of the window shows: how tag text becomes the
// list's UTF-8 text, and which tag of a file is read. They live in the section
// [Options] of the settings file, which the program reads (the window when it loads
// and at each run, the command line for its defaults) and never writes:
//
//     [Options]
//     TagEncoding=auto | auto:CHARSET | CHARSET | raw
//     Tags=v1 | v2 | v2,v1 | v1,v2
//     Jobs=auto | N
//
// Tag encodings:
//   auto          a field that is valid UTF-8 stays as it is; any other field is
//                 read in the legacy code page, Windows-1251 unless auto:CHARSET
//                 names another;
//   CHARSET       every field is read in that charset (any name iconv(3) knows);
//   raw           the stored bytes unchanged, widths and precisions counting bytes.
// Tag sources: v1 the ID3 version 1 tag only; v2 the version 2 tag only; v2,v1 the
// version 2 tag where the file has one, else version 1; v1,v2 the other way round.
// Jobs: how many threads read the listed files ahead of the run, 1 to MaxJobs (1 is
// the serial run); auto, the default, takes a number that suits the machine's cores.
// Keywords and charset names are read without regard to case.

#include <string>
#include <string_view>
#include <vector>

enum class TTagEncodingMode { Auto, Charset, Raw };

// Where a file of the Windows years keeps its 8-bit text.
inline constexpr std::string_view DefaultLegacyCharset = "WINDOWS-1251";

struct TTagEncoding {
    TTagEncodingMode Mode = TTagEncodingMode::Auto;
    // Auto: the code page of fields that are not UTF-8. Charset: the charset of every
    // field. Raw: unused, the default stays.
    std::string Charset{DefaultLegacyCharset};

    // The code page of 8-bit text that is not UTF-8, tags or not (a playlist line
    // written on Windows): the charset named in any mode, else Windows-1251.
    const std::string& LegacyCharset() const { return Charset; }
};

enum class TTagSource { V1, V2, V2ThenV1, V1ThenV2 };

// The most reading threads a run takes; past a few dozen they only wait on the disk.
inline constexpr int MaxJobs = 256;

struct TRunOptions {
    TTagEncoding TagEncoding;
    TTagSource Tags = TTagSource::V1;
    int Jobs = 0; // 0: auto
};

// The section and keys in the settings file.
inline constexpr std::string_view OptionsSection = "Options";
inline constexpr std::string_view TagEncodingKey = "TagEncoding";
inline constexpr std::string_view TagsKey = "Tags";
inline constexpr std::string_view JobsKey = "Jobs";

// Read one value as the key or the command-line option gives it. False, leaving the
// target as it was, with a short reason in error ("unknown charset 'X'").
bool ParseTagEncoding(std::string_view text, TTagEncoding& encoding, std::string& error);
bool ParseTagSource(std::string_view text, TTagSource& source, std::string& error);
// "auto" gives 0.
bool ParseJobs(std::string_view text, int& jobs, std::string& error);

// True when iconv(3) can convert from the charset into UTF-8.
bool IsKnownCharset(const std::string& charset);

// The [Options] of the settings file, a name without a folder meaning the file in
// the settings folder (as the property store names it). A missing file, section or
// key, or an empty value, leaves the default; a value that cannot be used leaves the
// default and adds one warning, naming the file, the section and the key, to
// warnings. Never raises: a file that cannot be read reads as empty.
TRunOptions ReadRunOptions(const std::string& iniFileName, std::vector<std::string>& warnings);
