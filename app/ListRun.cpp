#include "ListRun.h"

#include "ByteBudget.h"
#include "Id3v2Tag.h"
#include "ListOutput.h"

#include "PlaylistLine.h"
#include "ReadAhead.h"
#include "TagFile.h"
#include "TagText.h"
#include "forms/MessageBox.h"
#include "rtl/FileNames.h"
#include "rtl/FileRoutines.h"
#include "rtl/ShownNames.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

// The quoted name of a message: space, quote, name, quote, and a space when more
// text follows.
std::string Quoted(std::string_view name, bool moreFollows)
{
    std::string text = " \"";
    text += CutLongName(name);
    text += '"';
    if (moreFollows)
        text += ' ';
    return text;
}

int Say(TListRunHost& host, TRunMessageKind kind, std::string_view name = {}, int error = 0)
{
    return host.Message(TRunMessage{kind, std::string(name), error});
}

// Gauge and wait cursor, switched off on every way out of the run.
class TProgressScope {
public:
    TProgressScope(TListRunHost& host, bool gauge) : FHost(host)
    {
        if (gauge) {
            FHost.ShowGauge();
            FGaugeShown = true;
        }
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

    bool GaugeShown() const { return FGaugeShown; }

    void Progress(int percent)
    {
        if (FGaugeShown && percent != FPercent) {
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

// Items in flight per reading thread: enough that a slow file (a cold disk) does not
// leave the others idle, few enough that memory stays small.
constexpr std::size_t ReadAheadPerJob = 32;
// The default readers: four per core, at most 32; a few start once the playlist has
// enough files to read, more as the run finds them behind. Readers beyond the cores
// gain while others wait in the kernel or for the disk, and sleep cheaply when they
// are ahead. Measured with bench_readahead (ratio of the run to the serial run; the
// bench at nice -20 on a 15-core machine loaded by other builds, load 9 to 20):
//   2 cores, 20 000 files warm: jobs 2 0.65, jobs 4 0.58, jobs 8 0.64 (at nice 0,
//     load 14, the run reading ahead while it waits);
//   4 cores, 100 000 files warm: jobs 4 0.35 to 0.39, jobs 8 0.30 to 0.33, jobs 16
//     0.30 to 0.32; to the minimal loop 0.41 to 0.43, 0.34 to 0.39, 0.34 to 0.38
//     (likewise, load 10 to 11; the bare loop on 16 threads 0.28 to 0.31);
//   15 cores, warm: 20 000 files jobs 8 0.30 to 0.52, 32 0.31 to 0.37; 100 000 files
//     jobs 8 0.28 to 0.53, 32 0.28 to 0.34; reading ahead while it waits, at nice 0
//     and load 8 to 9: 20 000 files jobs 8 0.24, 32 0.27 (0.28 of the minimal
//     loop); 100 000 files jobs 8 0.17, 32 0.18 (0.20 of the loop);
//   15 cores, 100 000 files cold: jobs 8 0.23 to 0.42, 16 0.16 to 0.32, 32 0.13 to
//     0.24; reading ahead while it waits (load 17): 8 0.21, 16 0.17, 32 0.16;
//   100 files: jobs 8 1.13, jobs 32 1.15 (a reader's start against a 5 ms run);
//     1 000 files: jobs 8 0.91, jobs 32 0.78.
constexpr int MaxDefaultJobs = 32;
// With the default readers, none starts until the playlist has this many files
// to read ahead: a shorter one is read sooner by the run alone than a reader takes
// to start, read its share and end (measured as processes on 15 cores, load 6 to
// 14: 100 files 3.0 ms alone, 4.4 ms with readers; 200 files 3.9 and 4.7 ms). A
// playlist file's first files, against its size, foretell a longer one: its readers
// start then, while the run reads the first files itself.
constexpr std::uint64_t DefaultReadsForReaders = 256;
// Lines that name no file taken with the next one at most: a long run of comments
// is handed over in pieces, not read through at once.
constexpr std::uint32_t MaxLinesBefore = 64;

// One playlist line and what reading its file gave. A reader closes the file
// before it hands the item on: its descriptor means nothing to the run.
struct TListedFile {
    // Lines just before Line that name no file (an extended playlist's directives),
    // taken with it: they cost the read-ahead's hand-over nothing of their own.
    std::uint32_t LinesBefore = 0;
    std::string Line;
    TOpenedLine Opened;
    bool Tagged = false;
    TTagText Tag;
    // The large text's bytes of the run's budget, from its read to its line: a slow
    // reader of the list would otherwise let the readers fill the whole window with
    // huge fields.
    TByteBudgetClaim Claim;
};

// Whichever way a line's turn ends, before its slot goes back to the readers. The
// next line is the budget's turn from then on: the run is about to wait for its
// reader, and the bytes held by lines beyond it come back only as the run goes on.
struct TReleaseLargeStorage {
    TListedFile& Item;
    TByteBudget* Budget;
    ~TReleaseLargeStorage()
    {
        ReleaseLargeStorage(Item.Line);
        ReleaseLargeStorage(Item.Tag);
        Item.Claim.HoldAtMost(0);
        if (Budget)
            Budget->SetTurn(Item.Claim.Sequence() + 1);
    }
};

// However the run ends, no reader is left waiting for bytes of items it will not
// take, which would keep the read-ahead from joining it.
struct TOpenBudget {
    TByteBudget* Budget;
    ~TOpenBudget()
    {
        if (Budget)
            Budget->SetTurn(~std::uint64_t{0});
    }
};

// The fields the readers decode, known once the host has said which its lines show.
// The readers start before that, while the host makes ready (FillAhead): each opens its
// first file and waits here, so that no field a line does not show is decoded, however
// early its file is read (a huge version 2 field would be held until its line). They
// spin while the host is likely to answer soon, which keeps their cores awake, then
// sleep.
class TFieldsGate {
public:
    TFieldsGate() = default;
    TFieldsGate(const TFieldsGate&) = delete;
    TFieldsGate& operator=(const TFieldsGate&) = delete;

    // The first call only: the fields from then on.
    void Open(TTagArgSet fields) noexcept
    {
        std::uint32_t unknown = Unknown;
        if (FFields.compare_exchange_strong(unknown, fields, std::memory_order_release))
            FFields.notify_all();
    }
    TTagArgSet Wait() noexcept
    {
        std::uint32_t fields = FFields.load(std::memory_order_acquire);
        const auto until = std::chrono::steady_clock::now() + GateSpin;
        while (fields == Unknown) {
            if (std::chrono::steady_clock::now() > until)
                FFields.wait(Unknown, std::memory_order_acquire);
            fields = FFields.load(std::memory_order_acquire);
        }
        return static_cast<TTagArgSet>(fields);
    }

private:
    // About as long as the command line takes to restore a remembered format.
    static constexpr std::chrono::microseconds GateSpin{500};
    static constexpr std::uint32_t Unknown = ~std::uint32_t{0};
    std::atomic<std::uint32_t> FFields{Unknown};
};

// However the run ends, no reader is left at the gate, which would keep the read-ahead
// from joining it.
struct TOpenGate {
    TFieldsGate& Gate;
    ~TOpenGate() { Gate.Open(0); }
};

// A run ended by an error still hands a stream, or a list written in place, every
// line made before it, whole, as a writer without a buffer would have left them; a
// replacement is thrown away whole anyway. The error that ends the run is the one
// reported, even when this write fails too.
class TFlushOnError {
public:
    TFlushOnError(TFileWriter& writer, bool direct) : FWriter(writer), FDirect(direct) {}
    TFlushOnError(const TFlushOnError&) = delete;
    TFlushOnError& operator=(const TFlushOnError&) = delete;
    ~TFlushOnError()
    {
        if (!FDirect || std::uncaught_exceptions() <= FUncaught)
            return;
        try {
            FWriter.Flush();
        } catch (...) {
        }
    }

private:
    TFileWriter& FWriter;
    bool FDirect;
    int FUncaught = std::uncaught_exceptions();
};

// Each thread that reads tags keeps its own decoder: an iconv descriptor holds
// conversion state and is never shared. Another run's fields leave the decoder, and
// its converter, as they are.
TTagTextDecoder& ThreadDecoder(const TTagEncoding& encoding, TTagArgSet fields)
{
    thread_local std::unique_ptr<TTagTextDecoder> decoder;
    if (!decoder || decoder->Encoding().Mode != encoding.Mode || decoder->Encoding().Charset != encoding.Charset)
        decoder = std::make_unique<TTagTextDecoder>(encoding, fields);
    decoder->SetFields(fields);
    return *decoder;
}

// The tag of an open listed file into item, as the run's options choose and decode
// it; of its fields, those the lines show.
void ReadTag(int fd, const struct stat& info, const TRunOptions& settings, TTagArgSet fields, TListedFile& item)
{
    // Version 1 fields never hold any of the budget: their claim is left alone.
    TByteBudgetClaim* claim = settings.Tags == TTagSource::V1 ? nullptr : &item.Claim;
    item.Tagged = ReadFileTag(fd, info, settings.Tags, ThreadDecoder(settings.TagEncoding, fields), item.Tag, claim);
}

} // namespace

int DefaultJobs()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int cores = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return cores <= 1 ? 1 : std::min(4 * cores, MaxDefaultJobs);
}

int TListRunHost::Message(const TRunMessage& message)
{
    return MessageBox(RunMessageCaption(message.Kind), RunMessageText(message), RunMessageFlags(message.Kind));
}

std::string RunMessageCaption(TRunMessageKind kind)
{
    return std::string(kind == TRunMessageKind::Overwrite ? ConfirmCaption : ErrorCaption);
}

int RunMessageFlags(TRunMessageKind kind)
{
    return kind == TRunMessageKind::Overwrite ? MB_ICONQUESTION + MB_YESNO : MB_ICONERROR;
}

std::string RunMessageText(const TRunMessage& message)
{
    switch (message.Kind) {
    case TRunMessageKind::NoInput:
        return "Не задан входной файл!";
    case TRunMessageKind::NoOutput:
        return "Не задан выходной файл!";
    case TRunMessageKind::InputMissing:
        return "Файл" + Quoted(message.Name, true) + "не найден!";
    case TRunMessageKind::Overwrite:
        return "Файл" + Quoted(message.Name, true) + "существует. Перезаписать?";
    case TRunMessageKind::OpenFailed:
        return "Ошибка открытия файла" + Quoted(message.Name, false);
    case TRunMessageKind::ViewFailed:
        return "Ошибка открытия выходного файла для его просмотра!";
    }
    return {};
}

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
    PrepareTagSource(options.Settings.Tags);
    const bool toFile = options.OutputDescriptor < 0;

    const std::string input = host.InputFileText();
    if (input.empty()) {
        Say(host, TRunMessageKind::NoInput);
        return result;
    }
    std::string output = host.OutputFileText();
    if (toFile && output.empty()) {
        Say(host, TRunMessageKind::NoOutput);
        return result;
    }
    const bool fromStream = options.PlaylistDescriptor >= 0;
    if (!fromStream && !FileExists(input)) {
        Say(host, TRunMessageKind::InputMissing, input);
        return result;
    }
    // A FIFO or a device is written as it is named, and asks nothing.
    const bool toFileProper = toFile && OutputKind(output) == TOutputKind::File;
    if (toFileProper) {
        if (ExtractFileExt(output).empty()) {
            output += ".txt";
            host.SetOutputFileText(output);
        }
        if (FileExists(output) && Say(host, TRunMessageKind::Overwrite, output) == IDNO)
            return result;
    }

    struct stat playlistInfo {};
    TFileHandle playlist = fromStream ? OpenPlaylistStream(options.PlaylistDescriptor, playlistInfo)
                                      : OpenSharedForReading(input, playlistInfo);
    if (!playlist.Valid()) {
        Say(host, TRunMessageKind::OpenFailed, input, errno);
        return result;
    }
    TListOutput outputFile;
    int outputFd = options.OutputDescriptor;
    if (toFile) {
        if (!outputFile.Open(output, playlistInfo)) {
            Say(host, TRunMessageKind::OpenFailed, output, errno);
            return result;
        }
        outputFd = outputFile.Fd();
        result.OutputPath = ExpandFileName(output);
    } else {
        // Appending to the playlist while reading it would feed the run its own lines.
        struct stat sinkInfo {};
        if (::fstat(outputFd, &sinkInfo) == 0 && SameFile(sinkInfo, playlistInfo)) {
            Say(host, TRunMessageKind::OpenFailed, output, EBUSY);
            return result;
        }
    }
    host.OutputOpened(outputFd);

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

    // Files the run itself has open are read only at their turn: the output changes
    // as the run writes it.
    struct stat outputInfo {};
    const bool outputKnown = ::fstat(outputFd, &outputInfo) == 0;
    const auto readAtTurn = [&](const struct stat& info) {
        return SameFile(info, playlistInfo) || (outputKnown && SameFile(info, outputInfo));
    };

    TFileWriter writer(outputFd);
    const TFlushOnError flushOnError(writer, !outputFile.Replacing());
    {
        TProgressScope progress(host, host.ShowsProgress());

        TTextReader reader(playlist.Fd());
        std::int64_t count = 0;
        if (progress.GaugeShown()) {
            while (reader.SkipLine())
                ++count;
            reader.Rewind();
        }

        {
            TFieldsGate fields;
            // The readers end here, before the run closes its files or views the list,
            // but after the list is put in its place: the disk is waited for while
            // their threads end.
            const int jobs = options.Jobs > 0 ? options.Jobs : DefaultJobs();
            const int readers = jobs > 1 ? jobs : 0;
            // Version 1 tags are too small to take any of it.
            std::optional<TByteBudget> ownBudget;
            TByteBudget* budget = nullptr;
            if (options.Settings.Tags != TTagSource::V1)
                budget = options.LargeTagBudget ? options.LargeTagBudget : &ownBudget.emplace(MaxId3v2TagSize);
            std::uint64_t filled = 0;
            std::uint64_t lineBytes = 0;
            bool first = true;
            TReadAhead<TListedFile> ahead(
                readers, static_cast<std::size_t>(readers) * ReadAheadPerJob,
                [&reader, &first, &filled, &lineBytes, budget](TListedFile& item) {
                    item.LinesBefore = 0;
                    for (;;) {
                        if (!reader.ReadLine(item.Line)) {
                            if (item.LinesBefore == 0)
                                return TFill::End;
                            // Those before the end: the last is a line of its own.
                            --item.LinesBefore;
                            item.Line.clear();
                            break;
                        }
                        lineBytes += item.Line.size() + 1;
                        if (first)
                            StripByteOrderMark(item.Line);
                        first = false;
                        if (!NamesNoFile(item.Line) || item.LinesBefore + 1 == MaxLinesBefore)
                            break;
                        ++item.LinesBefore;
                    }
                    item.Claim = TByteBudgetClaim(budget, filled++);
                    return NamesNoFile(item.Line) ? TFill::Pass : TFill::Read;
                },
                // Runs on several readers at once: what it uses is shared read-only or
                // behind a lock, or kept per reader (its second argument).
                [&](TListedFile& item, int thread) {
                    // The run's own thread reads ahead too while it waits for a
                    // reader; it gives the budget back as it takes the lines, so a
                    // tag that would wait for it is left to its turn instead. Huge
                    // tags that fill the budget would then leave the run to read
                    // many at their turns, one by one: it stops reading ahead.
                    item.Claim.SetMayWait(thread < readers);
                    item.Opened = lines.Open(item.Line);
                    // The descriptor belongs to this reader's own table: it never
                    // stays in the item, whatever happens next.
                    TFileHandle file = std::move(item.Opened.File);
                    if (item.Opened.Kind != TLineKind::Opened)
                        return true;
                    if (readAtTurn(item.Opened.Info))
                        return false;
                    try {
                        ReadTag(file.Fd(), item.Opened.Info, options.Settings, fields.Wait(), item);
                    } catch (const EByteBudgetBusy&) {
                        ahead.SetConsumerReadsAhead(false);
                        throw;
                    }
                    file.Close();
                    return true;
                });
            // Readers asked for by number start with the first file to read.
            if (options.Jobs <= 0) {
                ahead.SetReadsForReaders(DefaultReadsForReaders);
                // A playlist file's size tells from its first lines how many files it
                // names; a stream's does not.
                const std::uint64_t playlistBytes =
                    !fromStream && S_ISREG(playlistInfo.st_mode) && playlistInfo.st_size > 0
                        ? static_cast<std::uint64_t>(playlistInfo.st_size)
                        : 0;
                if (playlistBytes > 0)
                    ahead.SetReadsForecast([playlistBytes, &lineBytes](std::uint64_t reads) {
                        return lineBytes == 0 ? std::uint64_t{0}
                                              : static_cast<std::uint64_t>(static_cast<double>(playlistBytes) *
                                                                           static_cast<double>(reads) /
                                                                           static_cast<double>(lineBytes));
                    });
            }

            // The readers start now, so that a host that takes its time over its lines'
            // arguments (the command line may first restore the remembered format)
            // makes them while the readers' threads start and open their first files.
            const TOpenBudget openBudget{budget};
            const TOpenGate openGate{fields};
            ahead.FillAhead();
            const TTagArgSet lineArgs = host.LineArgs();
            fields.Open(lineArgs);
            const bool usesPath = (lineArgs & PathArgs) != 0;

            std::string line;
            bool read = false;
            std::int64_t index = 0;
            for (TListedFile* item = ahead.Next(read); item; item = ahead.Next(read), ++index) {
                const TReleaseLargeStorage release{*item, budget};
                if (budget)
                    budget->SetTurn(item->Claim.Sequence());
                // The lines taken with this one are lines of the playlist for the
                // count and the gauge, and nothing more.
                if (progress.GaugeShown()) {
                    for (std::uint32_t i = 0; i < item->LinesBefore; ++i, ++index)
                        progress.Progress(GaugePercent(index, count));
                } else {
                    index += item->LinesBefore;
                }
                result.LineCount += item->LinesBefore;
                if (!read)
                    item->Opened = lines.Open(item->Line);
                const TOpenedLine& opened = item->Opened;
                progress.Progress(GaugePercent(index, count));
                ++result.LineCount;
                if (opened.Kind == TLineKind::NoFile)
                    continue;
                if (opened.Kind == TLineKind::Failed) {
                    ++result.OpenFailures;
                    Say(host, TRunMessageKind::OpenFailed, item->Line, opened.Error);
                    continue;
                }
                if (!read)
                    ReadTag(opened.File.Fd(), opened.Info, options.Settings, lineArgs, *item);
                if (item->Tagged) {
                    ++result.TaggedCount;
                    host.BuildTagLine(item->Tag, result.TaggedCount,
                                      usesPath ? lines.FullPath(opened, item->Line) : std::string(), line);
                    writer.Write(line);
                    writer.Write(options.LineEnd);
                }
                if (!read)
                    item->Opened.File.Close();
            }
            writer.Flush();
            outputFile.Finish();
        }

        folder.Close();
        playlist.Close();

        host.SetStatusText(std::string(DoneStatusText));
        result.Completed = true;
        if (toFileProper && host.ThenViewChecked() && !host.ShellOpen(result.OutputPath))
            Say(host, TRunMessageKind::ViewFailed);
    }
    return result;
}
