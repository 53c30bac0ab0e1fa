#pragma once
// The list run: reads a playlist, reads the ID3 version 1 tag of every file it
// lists, and writes one line per tagged file. No widgets: the window and the
// command line each drive it through a TListRunHost of their own, and differ only
// in how they ask, report and show progress, and where the lines go.
//
// What the run does, in order:
//   - a tag source that takes the version 2 reader loads it (PrepareTagSource); when
//     it cannot be loaded, Exception, before anything is asked or written;
//   - an empty input name, an empty output name, an input that does not exist:
//     a message each, and the run stops;
//   - an output name without an extension gets ".txt", written back to the host;
//   - an existing output: the overwrite question; No stops the run (neither for a
//     FIFO or a character device, which are written as they are named);
//   - the playlist opens for shared reading, the output for exclusive writing
//     (never the playlist itself, by whatever name; never a block device or a
//     socket); failure: "open failed";
//   - relative playlist lines are taken relative to the playlist's folder (when it
//     can be entered; else the current one); gauge and wait cursor on; a first
//     pass counts the lines, when the host shows a gauge;
//   - each line: open the file it names, set the gauge, "open failed" and on, or
//     read the tag the options' tag source chooses (TagFile.h; by default the 127
//     bytes at size - 128 when they begin with "TAG"), decode it by the options'
//     tag encoding, and write the host's line for it with the line end (CR LF
//     unless asked);
//   - close everything, the new list put in the old one's place, status "Готово!",
//     view the output when asked (a file, not a FIFO or device), gauge and cursor off.
//
// Unlike a text file emptied at its open, an existing list is left as it is until
// the run ends: the new one is written beside it and renamed over it at the end
// (ListOutput.h), so a run that ends on an error leaves the previous list whole.
//
// Listed files may be read ahead by a few threads (TListRunOptions::Jobs) while
// the run takes their results in playlist order; a line naming the output or the
// playlist, and any line a thread fails on, is read at its turn as the serial run
// reads it.
//
// The run never changes the process's working folder: relative listed names are
// opened through a descriptor of the playlist's folder, and their full names are
// that folder joined with the line. A relative output is made and viewed in the
// current folder.
//
// A listed regular file shorter than 128 bytes cannot hold a tag and is skipped
// like an untagged one. An empty line and a line that begins with "#" (the extended
// form's directives) name no file: they are passed over without a word and still
// move the gauge; a leading byte order mark is no part of the first line. Which file
// any other line names (file URLs, names written on Windows) is PlaylistLine.h's.
// A line that holds a NUL byte or is PATH_MAX bytes or longer, names a FIFO, device
// or folder, or opens in no way is one "open failed" message with the line as
// written, and the run goes on; errno is then that of the name as read.
//
// Once both files are open, a failing read, write or close raises EInOutError
// ("Disk full", "Read beyond end of file", ...). The run closes its files, hides the
// gauge and ends the wait cursor before the exception leaves it.

#include "RunOptions.h"
#include "TagFormat.h"

#include <cstdint>
#include <string>
#include <string_view>

class TByteBudget;

// The run's messages, named so that each front end words them its own way: the
// window with the texts of RunMessageText, the command line in the user's language.
enum class TRunMessageKind {
    NoInput,      // "Не задан входной файл!"
    NoOutput,     // "Не задан выходной файл!"
    InputMissing, // "Файл "name" не найден!"
    Overwrite,    // "Файл "name" существует. Перезаписать?" (Yes or No)
    OpenFailed,   // "Ошибка открытия файла "name""
    ViewFailed,   // "Ошибка открытия выходного файла для его просмотра!"
};

struct TRunMessage {
    TRunMessageKind Kind;
    std::string Name; // the file it is about, as given; empty when it names none
    int Error = 0;    // OpenFailed: the errno of the failed open (0: none known)
};

// Everything the run asks of its front end. The gauge, cursor and status calls do
// nothing unless the host overrides them.
class TListRunHost {
public:
    virtual ~TListRunHost() = default;

    // The playlist's and the output's names as the user gave them.
    virtual std::string InputFileText() = 0;
    virtual std::string OutputFileText() = 0;
    // The output name completed with ".txt".
    virtual void SetOutputFileText(const std::string& name) = 0;
    // Asked once the list is written: open it with the desktop's default program?
    virtual bool ThenViewChecked() = 0;

    // One application-modal message box; returns the button that closed it.
    virtual int MessageBox(const std::string& caption, const std::string& text, int flags) = 0;
    // One of the run's messages; returns the button that closed it (IDYES or IDNO for
    // Overwrite). Unless overridden: MessageBox with the caption, flags and text of
    // RunMessageCaption, RunMessageFlags and RunMessageText.
    virtual int Message(const TRunMessage& message);

    // Told once the output is open, before the gauge and the first line: the
    // descriptor the lines go to, so that a host can tell a terminal (-o /dev/tty as
    // well as standard output) from a file.
    virtual void OutputOpened(int /*fd*/) {}

    // False when the host shows no gauge: the run then neither counts the playlist's
    // lines first nor calls the three gauge operations.
    virtual bool ShowsProgress() { return true; }
    // The gauge over the status line. SetGaugeProgress (0 to 100) is called only
    // when the value changes, so the host may repaint at once on every call.
    virtual void ShowGauge() {}
    virtual void SetGaugeProgress(int /*percent*/) {}
    virtual void HideGauge() {}
    // The counted wait cursor: one StartWait, later one StopWait.
    virtual void StartWait() {}
    virtual void StopWait() {}
    virtual void SetStatusText(const std::string& /*text*/) {}

    // The arguments (TagFormat.h) the host's lines can show, asked once a run, once the
    // output is open and the readers have started (a host may take its time over it:
    // the readers' threads start and open their first files meanwhile): the run decodes
    // only the tag fields among them, and builds the full name only when the file name
    // or the folder is among them (an empty name otherwise). Unless overridden, all of
    // them.
    virtual TTagArgSet LineArgs() { return AllTagArgs; }
    // The line for one tag into line, replacing its text (the run keeps one buffer for
    // all its lines): the tag's fields as read and decoded, the running number (from
    // 1) and the full name of the listed file.
    virtual void BuildTagLine(const TTagText& tag, std::int32_t number, std::string_view fullPath,
                              std::string& line) = 0;

    // Opens the finished list (absolute name) with the desktop's default program;
    // false when that failed.
    virtual bool ShellOpen(const std::string& absolutePath) = 0;
};

struct TListRunOptions {
    // -1: the lines go to the file named by OutputFileText. Otherwise an open
    // descriptor (standard output, say) that takes the lines as a stream: no ".txt",
    // no overwrite question, no lock, no emptying, never closed and never viewed.
    // It is still refused, as "open failed" with OutputFileText, when it is the
    // playlist itself.
    int OutputDescriptor = -1;
    // What ends each written line: CR LF, the window's; LF for tools that want it.
    std::string LineEnd = "\r\n";
    // The code page of playlist names that are not UTF-8 (an iconv(3) charset name),
    // tried when such a name opens nothing as read; never used for a ".m3u8" playlist.
    std::string LegacyCodePage = "WINDOWS-1251";
    // -1: the playlist is the file named by InputFileText. Otherwise a descriptor
    // to read it from (standard input, say), read once to its end into an unnamed
    // temporary file (OpenPlaylistStream) so that both passes read the same lines;
    // relative names are taken from the current folder, InputFileText names it in
    // messages, and an output that is the descriptor's own file is refused.
    int PlaylistDescriptor = -1;
    // Threads reading the listed files ahead of the run, at most (they start as the
    // run finds them behind): 1 is the serial run, 0 the default for this machine
    // (DefaultJobs). Whatever the number, the run's lines,
    // messages, gauge, errors and result are those of the serial run.
    int Jobs = 0;
    // Which tag is read and how its text is decoded: the [Options] of the settings
    // file as the front end resolved them.
    TRunOptions Settings;
    // The budget that version 2 tags take while they are read and their large text
    // holds until its line is written (TagFile.h); null: the run's own, of
    // MaxId3v2TagSize bytes. A test passes one to see what the run held.
    TByteBudget* LargeTagBudget = nullptr;
};

// The number of reading threads a run takes by default on this machine.
int DefaultJobs();

struct TListRunResult {
    bool Completed = false;        // reached "Готово!"
    std::int64_t LineCount = 0;    // playlist lines handled in the second pass
    std::int64_t OpenFailures = 0; // listed lines that gave "open failed"
    std::int32_t TaggedCount = 0;  // lines written
    std::string OutputPath;        // absolute name of the output file, when one was written
};

// The whole run. Returns normally after a message that stops it (Completed false);
// raises EInOutError on a run-time input/output failure, and lets the host's own
// exceptions through; either way nothing stays open or switched on.
TListRunResult RunList(TListRunHost& host, const TListRunOptions& options = {});

// The gauge for line index of count: round(index / count * 100), half to even,
// never above 100 (the playlist may have grown since it was counted).
int GaugePercent(std::int64_t index, std::int64_t count);

// Texts and captions of the run's messages.
inline constexpr std::string_view ErrorCaption = "Ошибка";
inline constexpr std::string_view ConfirmCaption = "Подтверждение";
inline constexpr std::string_view DoneStatusText = "Готово!";

// The window's caption, flags and text of a message. A name longer than the path
// limit is shown cut, with "…" (CutLongName): no such name can be opened, and a
// message box would take minutes to lay out megabytes of it.
std::string RunMessageCaption(TRunMessageKind kind);
int RunMessageFlags(TRunMessageKind kind);
std::string RunMessageText(const TRunMessage& message);
