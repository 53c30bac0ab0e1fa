#include "ListRun.h"

#include "PlaylistLine.h"
#include "qt/MessageBox.h"
#include "rtl/FileNames.h"
#include "rtl/FileRoutines.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>

namespace {

constexpr std::size_t TagBytesRead = 127; // the genre byte at the very end is never read
constexpr std::int64_t TagSize = 128;
constexpr std::string_view TagMark = "TAG";

// The quoted name of a message: space, quote, name, quote, and a space when more
// text follows.
std::string Quoted(std::string_view name, bool moreFollows)
{
    std::string text = " \"";
    text += name;
    text += '"';
    if (moreFollows)
        text += ' ';
    return text;
}

void ErrorMessage(TListRunHost& host, const std::string& text)
{
    host.MessageBox(std::string(ErrorCaption), text, MB_ICONERROR);
}

void OpenFailedMessage(TListRunHost& host, std::string_view name)
{
    ErrorMessage(host, "Ошибка открытия файла" + Quoted(name, false));
}

// Gauge and wait cursor, switched off on every way out of the run.
class TProgressScope {
public:
    explicit TProgressScope(TListRunHost& host) : FHost(host)
    {
        FHost.ShowGauge();
        FGaugeShown = true;
        FHost.StartWait();
        FWaiting = true;
    }
    ~TProgressScope()
    {
        if (FGaugeShown)
            FHost.HideGauge();
        if (FWaiting)
            FHost.StopWait();
    }
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

    void Progress(int percent)
    {
        if (percent != FPercent) {
            FPercent = percent;
            FHost.SetGaugeProgress(percent);
        }
    }

private:
    TListRunHost& FHost;
    bool FGaugeShown = false;
    bool FWaiting = false;
    int FPercent = -1;
};

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

int GaugePercent(std::int64_t index, std::int64_t count)
{
    if (count <= 0 || index >= count)
        return 100;
    if (index <= 0)
        return 0;
    const std::int64_t scaled = index * 100;
    std::int64_t percent = scaled / count;
    const std::int64_t twiceRest = (scaled % count) * 2;
    if (twiceRest > count || (twiceRest == count && percent % 2 != 0))
        ++percent;
    return static_cast<int>(percent);
}

TListRunResult RunList(TListRunHost& host, const TListRunOptions& options)
{
    TListRunResult result;
    const bool toFile = options.OutputDescriptor < 0;

    const std::string input = host.InputFileText();
    if (input.empty()) {
        ErrorMessage(host, "Не задан входной файл!");
        return result;
    }
    std::string output = host.OutputFileText();
    if (toFile && output.empty()) {
        ErrorMessage(host, "Не задан выходной файл!");
        return result;
    }
    const bool fromStream = options.PlaylistDescriptor >= 0;
    if (!fromStream && !FileExists(input)) {
        ErrorMessage(host, "Файл" + Quoted(input, true) + "не найден!");
        return result;
    }
    if (toFile) {
        if (ExtractFileExt(output).empty()) {
            output += ".txt";
            host.SetOutputFileText(output);
        }
        if (FileExists(output)
            && host.MessageBox(std::string(ConfirmCaption),
                               "Файл" + Quoted(output, true) + "существует. Перезаписать?",
                               MB_ICONQUESTION + MB_YESNO)
                == IDNO)
            return result;
    }

    struct stat playlistInfo {};
    TFileHandle playlist = fromStream ? OpenPlaylistStream(options.PlaylistDescriptor, playlistInfo)
                                      : OpenSharedForReading(input, playlistInfo);
    if (!playlist.Valid()) {
        OpenFailedMessage(host, input);
        return result;
    }
    TFileHandle outputFile;
    int outputFd = options.OutputDescriptor;
    if (toFile) {
        outputFile = OpenExclusiveForWriting(output, &playlistInfo);
        if (!outputFile.Valid()) {
            OpenFailedMessage(host, output);
            return result;
        }
        outputFd = outputFile.Fd();
        result.OutputPath = ExpandFileName(output);
    } else {
        // Appending to the playlist while reading it would feed the run its own lines.
        struct stat sinkInfo {};
        if (::fstat(outputFd, &sinkInfo) == 0 && SameFile(sinkInfo, playlistInfo)) {
            OpenFailedMessage(host, output);
            return result;
        }
    }

    // Where a working folder would be changed to the playlist's, names are opened
    // relative to a descriptor of that folder instead: the same files, and the
    // process's folder stays where the user's relative output name expects it. Full
    // paths start from the folder as the current folder would read after the change,
    // links resolved, so a line that climbs out with ".." names the file it opens.
    const std::string folderName = fromStream ? std::string() : ExtractFileDir(input);
    TFileHandle folder = OpenFolder(folderName);
    const int folderFd = folder.Valid() ? folder.Fd() : AT_FDCWD;
    const std::string baseDir = folder.Valid() ? PhysicalFolderName(folderName) : GetCurrentDir();
    const TPlaylistLineResolver lines(folderFd, baseDir,
                                      IsUtf8PlaylistName(input) ? std::string() : options.LegacyCodePage);

    TFileWriter writer(outputFd);
    {
        TProgressScope progress(host);

        TTextReader reader(playlist.Fd());
        std::int64_t count = 0;
        while (reader.SkipLine())
            ++count;
        reader.Rewind();

        std::string line;
        char tag[TagBytesRead];
        for (std::int64_t index = 0; reader.ReadLine(line); ++index) {
            if (index == 0)
                StripByteOrderMark(line);
            TOpenedLine opened = lines.Open(line);
            progress.Progress(GaugePercent(index, count));
            ++result.LineCount;
            if (opened.Kind == TLineKind::NoFile)
                continue;
            if (opened.Kind == TLineKind::Failed) {
                ++result.OpenFailures;
                errno = opened.Error;
                OpenFailedMessage(host, line);
                continue;
            }
            TFileHandle& file = opened.File;
            const struct stat& info = opened.Info;
            if (info.st_size >= TagSize) {
                ReadAt(file.Fd(), tag, TagBytesRead, info.st_size - TagSize);
                if (std::memcmp(tag, TagMark.data(), TagMark.size()) == 0) {
                    ++result.TaggedCount;
                    const std::string_view block(tag + TagMark.size(), TagBytesRead - TagMark.size());
                    writer.Write(host.BuildTagLine(block, result.TaggedCount, lines.FullPath(opened, line)));
                    writer.Write(options.LineEnd);
                }
            }
            file.Close();
        }

        folder.Close();
        playlist.Close();
        writer.Flush();
        outputFile.Close();

        host.SetStatusText(std::string(DoneStatusText));
        result.Completed = true;
        if (toFile && host.ThenViewChecked() && !host.ShellOpen(result.OutputPath))
            ErrorMessage(host, "Ошибка открытия выходного файла для его просмотра!");
    }
    return result;
}
