/*
 * Builds ID3v2 and ID3v1 tags in memory, writes them to files in a temporary directory and checks
 * what the tag reader makes of them. The table and the tests of source order and field choice go
 * through the fixture's Read, which opens the file, decodes its tag and joins the five fields with
 * "|" for comparison. The later tests run whole playlists through RunList, with a host that needs
 * no window, and compare the list it writes. In these tests a damaged ID3v2 tag counts as no tag,
 * never as a partly read one.
 */
#include "Id3v2Tag.h"
#include "ListRun.h"
#include "TagFile.h"
#include "TagText.h"
#include "forms/MessageBox.h"
#include "rtl/AsciiText.h"
#include "support/Id3v2Fixture.h"
#include "support/Mp3Fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Stands for the sound data. It is one repeated letter, so it holds neither an "ID3" nor a "TAG"
// mark, and a file made of it alone has no tag.
const std::string Audio(400, '\x55');
const std::string Cp1251Privet = "\xCF\xF0\xE8\xE2\xE5\xF2"; // "Привет"

// Only the title varies. The fixed artist shows up in the run's lines as "V1 ", which tells that a
// line came from the old tag.
std::string V1(const std::string& title)
{
    return Id3v1Tag({title, "V1 artist", "", "1990", ""});
}

std::string Zlib(std::string_view data)
{
    // size goes into compress2 as the room available, which compressBound makes large enough for
    // the worst case, and comes out as the bytes used. The string is then cut to that length.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

// A 2.3 frame compressed as 2.3 stores it: the inflated size, then the zlib stream.
std::string Compressed23(std::string_view id, std::string_view body)
{
    const auto n = static_cast<std::uint32_t>(body.size());
    // The inflated size is stored as four plain bytes, highest first: a body of 300 bytes gives 00
    // 00 01 2C.
    std::string stored{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)};
    return Id3v2Frame(3, id, stored + Zlib(body), 0x0080);
}

// The title's bytes go in as they are under the Latin-1 mark, whatever charset they are really in.
// The other fields are plain ASCII, so only the title depends on the encoding the reader is told
// to use.
std::string Latin1Tag23(const std::string& title)
{
    return Id3v2Tag(
        3, {Id3v2Frame(3, "TIT2", TextBody(Id3Latin1, title)), Id3v2Frame(3, "TPE1", TextBody(Id3Latin1, "Band")),
            Id3v2Frame(3, "TALB", TextBody(Id3Latin1, "Album")), Id3v2Frame(3, "TYER", TextBody(Id3Latin1, "1999")),
            Id3v2Frame(3, "COMM", CommentBody(Id3Latin1, "Note"))});
}

// Longer than the 30 bytes of an ID3v1 title, so a reader that cut it to that length would fail
// the comparison.
const std::string LongTitle = "A title of forty characters, not thirty";

// One file and what reading it must give. An empty tag and no tag are told apart twice: the first
// is tagged with fields "||||", the second is not tagged and has an empty string.
struct TagCase {
    const char* what;
    std::string file;
    const char* encoding;
    bool tagged;
    std::string fields; // title|artist|album|year|comment
};

// The strings used here are defined above in the same file and so are initialised first; the table
// has to stay below them. Literals with NUL bytes are given their length, or they would end at the
// first NUL. Several damaged tags start with a sound "ok" title, which must be dropped with the
// rest. In one of them a frame claims 00 00 01 00, that is 256 bytes, where a single byte follows.
const TagCase TagCases[] = {
    {"2.3 Latin-1 frames holding Windows-1251", Latin1Tag23(Cp1251Privet) + Audio, "auto", true,
     "Привет|Band|Album|1999|Note"},
    {"2.3 Latin-1 frames in a named charset", Latin1Tag23("\xE9t\xE9") + Audio, "ISO-8859-1", true,
     "été|Band|Album|1999|Note"},
    {"2.3 Latin-1 frames raw", Latin1Tag23(Cp1251Privet) + Audio, "raw", true, Cp1251Privet + "|Band|Album|1999|Note"},
    {"2.3 UTF-16 frames",
     Id3v2Tag(3, {Id3v2Frame(3, "TIT2", TextBody(Id3Utf16, Utf16WithBom("Звезда"))),
                  Id3v2Frame(3, "TPE1", TextBody(Id3Utf16, Utf16WithBom("Кино 😀"))),
                  Id3v2Frame(3, "COMM", CommentBody(Id3Utf16, Utf16WithBom("Коммент")))}) +
         Audio,
     "auto", true, "Звезда|Кино 😀|||Коммент"},
    {"2.4 UTF-8 frames, not cut, year from the date",
     Id3v2Tag(4, {Id3v2Frame(4, "TIT2", TextBody(Id3Utf8, LongTitle)), Id3v2Frame(4, "TPE1", TextBody(Id3Utf8, "Кино")),
                  Id3v2Frame(4, "TDRC", TextBody(Id3Utf8, "2004-05-06")),
                  Id3v2Frame(4, "COMM", CommentBody(Id3Utf8, "ok"))}) +
         Audio,
     "auto", true, LongTitle + "|Кино||2004|ok"},
    {"2.4 with multiple values and a NUL-free result",
     Id3v2Tag(4, {Id3v2Frame(4, "TPE1", TextBody(Id3Utf8, std::string("One\0Two", 7)))}) + Audio, "auto", true,
     "|One Two|||"},
    {"2.2 tag",
     Id3v2Tag(2, {Id3v2Frame(2, "TT2", TextBody(Id3Latin1, "Old")), Id3v2Frame(2, "TP1", TextBody(Id3Latin1, "Band")),
                  Id3v2Frame(2, "TAL", TextBody(Id3Latin1, "LP")), Id3v2Frame(2, "TYE", TextBody(Id3Latin1, "1988")),
                  Id3v2Frame(2, "COM", CommentBody(Id3Latin1, "c"))}) +
         Audio,
     "auto", true, "Old|Band|LP|1988|c"},
    {"2.3 unsynchronised",
     Id3v2Tag(3,
              {Id3v2Frame(3, "TIT2",
                          TextBody(Id3Latin1, "\xFF\xE0"
                                              "x"))},
              8, true) +
         Audio,
     "auto", true, "яаx||||"},
    {"2.3 compressed frame", Id3v2Tag(3, {Compressed23("TIT2", TextBody(Id3Latin1, "Packed title"))}) + Audio, "auto",
     true, "Packed title||||"},
    {"an empty tag is a tag", Id3v2Tag(3, {}, 32) + Audio, "auto", true, "||||"},
    {"no tag", Audio, "auto", false, ""},
    {"not a version we know", std::string("ID3\x05\0\0\0\0\0\x10", 10) + std::string(16, '\0') + Audio, "auto", false,
     ""},
    {"a size byte with its top bit", std::string("ID3\x03\0\0\0\0\x80\x10", 10) + std::string(200, '\0') + Audio,
     "auto", false, ""},
    {"a size past the file's end", Latin1Tag23("t").substr(0, 30), "auto", false, ""},
    {"a frame larger than the tag",
     Id3v2Tag(3, {Id3v2Frame(3, "TIT2", TextBody(Id3Latin1, "ok")), std::string("TPE1\0\0\x01\0\0\0x", 11)}, 0) + Audio,
     "auto", false, ""},
    {"a frame id that is none",
     Id3v2Tag(3, {Id3v2Frame(3, "TIT2", TextBody(Id3Latin1, "ok")), Id3v2Frame(3, "ti!2", TextBody(Id3Latin1, "x"))}) +
         Audio,
     "auto", false, ""},
    {"compressed data that does not inflate",
     Id3v2Tag(3, {Id3v2Frame(3, "TIT2", std::string("\0\0\0\x10", 4) + "not zlib at all", 0x0080)}) + Audio, "auto",
     false, ""},
    {"2.2 with its undefined compression",
     Id3v2Tag(2, {Id3v2Frame(2, "TT2", TextBody(Id3Latin1, "x"))}, 8, false, 0x40) + Audio, "auto", false, ""},
};

class Id3v2 : public testing::Test {
protected:
    TTempDir Dir;

    // Writes the bytes to a file, replacing the one of the call before, and reads its tag through
    // an open descriptor and its stat data. The result tells whether a tag was found. args chooses
    // the fields to keep, by default all of them.
    bool Read(const std::string& bytes, TTagSource source, const char* encoding, std::string& fields,
              TTagArgSet args = AllTagArgs)
    {
        WriteFileBytes(Dir / "f.mp3", bytes);
        const int fd = ::open((Dir / "f.mp3").c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        struct stat info {};
        ::fstat(fd, &info);
        TTagEncoding tagEncoding;
        std::string error;
        EXPECT_TRUE(ParseTagEncoding(encoding, tagEncoding, error));
        TTagTextDecoder decoder(tagEncoding, args);
        TTagText text;
        const bool tagged = ReadFileTag(fd, info, source, decoder, text);
        ::close(fd);
        // Without a tag the result is empty whatever text holds, so a caller never compares fields
        // left from a read that failed.
        fields = tagged ? text.Title + "|" + text.Artist + "|" + text.Album + "|" + text.Year + "|" + text.Comment : "";
        return tagged;
    }
};

} // namespace

TEST_F(Id3v2, TagsOfEveryVersionAndDamage)
{
    for (const TagCase& c : TagCases) {
        SCOPED_TRACE(c.what);
        std::string fields;
        EXPECT_EQ(Read(c.file, TTagSource::V2, c.encoding, fields), c.tagged);
        EXPECT_EQ(fields, c.fields);
    }
}

// Fields the lines do not show are not kept: a huge one would be held until its line.
TEST_F(Id3v2, OnlyTheFieldsTheLinesShowAreKept)
{
    std::string fields;
    // The file also holds an artist, an album and a year. They must come back empty because their
    // bits are not in the mask.
    EXPECT_TRUE(
        Read(Latin1Tag23("Two") + Audio, TTagSource::V2, "auto", fields, TagArgBit(ArgTitle) | TagArgBit(ArgComment)));
    EXPECT_EQ(fields, "Two||||Note");
}

TEST_F(Id3v2, EachSourceOrderOverFilesWhoseVersionsDisagree)
{
    const std::string both = Latin1Tag23("Two") + Audio + V1("One");
    const std::string onlyV1 = Audio + V1("One");
    const std::string onlyV2 = Latin1Tag23("Two") + Audio;
    // Keeps the 10 bytes of the header and the first two letters of the first frame's id, then
    // breaks the id with 0xFF. The file still looks tagged from its header, and the fault is met
    // only when the frames are read.
    const std::string damagedV2 = Latin1Tag23("Two").substr(0, 12) + std::string(1, '\xFF') + Audio + V1("One");
    struct Case {
        const std::string* file;
        TTagSource source;
        const char* title; // "" for no tag
    };
    // A combined source falls back only when its first choice gives no tag, so the file with both
    // tags answers with whichever comes first. The damaged tag counts as absent: V2 alone finds
    // nothing, while V2ThenV1 goes on to "One".
    const Case cases[] = {
        {&both, TTagSource::V1, "One"},         {&both, TTagSource::V2, "Two"},
        {&both, TTagSource::V2ThenV1, "Two"},   {&both, TTagSource::V1ThenV2, "One"},
        {&onlyV1, TTagSource::V2, ""},          {&onlyV1, TTagSource::V2ThenV1, "One"},
        {&onlyV1, TTagSource::V1ThenV2, "One"}, {&onlyV2, TTagSource::V1, ""},
        {&onlyV2, TTagSource::V1ThenV2, "Two"}, {&onlyV2, TTagSource::V2ThenV1, "Two"},
        {&damagedV2, TTagSource::V2, ""},       {&damagedV2, TTagSource::V2ThenV1, "One"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        std::string fields;
        const bool tagged = Read(*c.file, c.source, "auto", fields);
        EXPECT_EQ(tagged, *c.title != '\0');
        // Takes the part before the first bar. With no tag there is no bar, find gives npos and
        // the whole empty string is taken, which matches the empty title of the case.
        EXPECT_EQ(TrimControls(fields.substr(0, fields.find('|'))), c.title);
    }
}

TEST_F(Id3v2, ATagPastTheCapIsNoTagAndNothingOfItIsRead)
{
    // A sparse file, so the test writes a header and not 64 MiB.
    const std::string path = Dir / "big.mp3";
    const std::uint32_t size = static_cast<std::uint32_t>(MaxId3v2TagSize) + 1;
    std::string header = "ID3\x03";
    header += std::string(2, '\0');
    // Tag sizes are stored with seven bits to a byte, highest first, so the top bit of each byte
    // stays clear. One byte over 64 MiB gives 20 00 00 01.
    for (int shift = 21; shift >= 0; shift -= 7)
        header += static_cast<char>((size >> shift) & 0x7F);
    WriteFileBytes(path, header + Id3v2Frame(3, "TIT2", TextBody(Id3Latin1, "big")));
    // Makes the file longer than the size its header claims. The frame in it is valid too, so the
    // cap is the one reason left for refusing the tag.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size) + 200), 0);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    TTagTextDecoder decoder{TTagEncoding{}};
    TTagText text;
    EXPECT_FALSE(ReadId3v2Tag(fd, static_cast<std::int64_t>(size) + 200, decoder, text));
    ::close(fd);
}

namespace {

// Takes the place of the window in a run. File names come from plain strings, and questions are
// answered with yes, so a run never waits for anybody.
class TLinesHost final : public TListRunHost {
public:
    std::string Input;
    std::string Output;
    std::string InputFileText() override { return Input; }
    std::string OutputFileText() override { return Output; }
    void SetOutputFileText(const std::string& name) override { Output = name; }
    bool ThenViewChecked() override { return false; }
    int MessageBox(const std::string&, const std::string&, int) override { return IDYES; }
    void BuildTagLine(const TTagText& tag, std::int32_t number, std::string_view, std::string& line) override
    {
        // The number, the title filled up to 8 characters on the right, and the artist cut to 3.
        // "Band" gives "Ban", and "Привет" gets two spaces, so the width counts letters and not
        // UTF-8 bytes.
        line = FormatTagLine("%d|%2:-8s|%1:.3s|", tag, number, "", true);
    }
    bool ShellOpen(const std::string&) override { return true; }
};

} // namespace

TEST_F(Id3v2, TheRunNumbersTheFilesWhoseChosenTagExists)
{
    WriteFileBytes(Dir / "a.mp3", Latin1Tag23(Cp1251Privet) + Audio);
    WriteFileBytes(Dir / "b.mp3", Audio + V1("Один"));
    WriteFileBytes(Dir / "c.mp3", Audio);
    WriteFileBytes(Dir / "d.mp3", Id3v2Tag(4, {Id3v2Frame(4, "TIT2", TextBody(Id3Utf8, "Ёж"))}) + Audio + V1("v1"));
    WritePlaylist(Dir / "list.m3u", {"a.mp3", "b.mp3", "c.mp3", "d.mp3"});
    // c.mp3 has no tag at all and gets no line and no number. With V2 alone b.mp3 drops out too,
    // and d.mp3 moves up to 2; with V2ThenV1 b.mp3 is back as 2 through its old tag and d.mp3
    // becomes 3.
    const std::pair<TTagSource, std::string> cases[] = {
        {TTagSource::V1, "1|Один    |V1 |\r\n2|v1      |V1 |\r\n"},
        {TTagSource::V2, "1|Привет  |Ban|\r\n2|Ёж      ||\r\n"},
        {TTagSource::V2ThenV1, "1|Привет  |Ban|\r\n2|Один    |V1 |\r\n3|Ёж      ||\r\n"},
    };
    for (const auto& [source, expected] : cases) {
        TLinesHost host;
        host.Input = Dir / "list.m3u";
        host.Output = Dir / "out.txt";
        TListRunOptions options;
        options.Settings.Tags = source;
        EXPECT_TRUE(RunList(host, options).Completed);
        EXPECT_EQ(ReadFileBytes(Dir / "out.txt"), expected);
    }
}

// Reader threads call the tag reader module at once: their list is the serial run's.
TEST_F(Id3v2, ReaderThreadsReadVersionTwoTagsAsTheSerialRunDoes)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 120; ++i) {
        const std::string name = std::to_string(i) + ".mp3";
        const std::string title = "Заголовок " + std::to_string(i);
        // Three kinds of file take turns: a 2.4 UTF-8 tag, a 2.3 UTF-16 tag with a compressed
        // artist, and an old tag alone. The threads thus decode, inflate and fall back at the same
        // time.
        WriteFileBytes(Dir / name, i % 3 == 0 ? Id3v2Tag(4, {Id3v2Frame(4, "TIT2", TextBody(Id3Utf8, title))}) + Audio
                                   : i % 3 == 1
                                       ? Id3v2Tag(3, {Id3v2Frame(3, "TIT2", TextBody(Id3Utf16, Utf16WithBom(title))),
                                                      Compressed23("TPE1", TextBody(Id3Latin1, "Band"))}) +
                                             Audio
                                       : Audio + V1("v1 " + std::to_string(i)));
        lines.push_back(name);
    }
    WritePlaylist(Dir / "list.m3u", lines);
    std::string serial;
    // The serial run has to come first, because its list is what the run with 8 jobs is compared
    // with.
    for (const int jobs : {1, 8}) {
        TLinesHost host;
        host.Input = Dir / "list.m3u";
        host.Output = Dir / ("out" + std::to_string(jobs) + ".txt");
        TListRunOptions options;
        options.Settings.Tags = TTagSource::V2ThenV1;
        options.Jobs = jobs;
        EXPECT_TRUE(RunList(host, options).Completed);
        const std::string list = ReadFileBytes(host.Output);
        if (jobs == 1)
            serial = list;
        EXPECT_EQ(list, serial) << jobs;
    }
    // Two empty lists would also be equal, so two lines are looked for by content. All 120 files
    // have a tag, so file i is line i + 1: 119 leaves 2 when divided by 3 and has the old tag,
    // while 117 leaves 0 and has the 2.4 one.
    EXPECT_NE(serial.find("120|v1 119"), std::string::npos) << serial;
    EXPECT_NE(serial.find("118|Заголовок 117"), std::string::npos) << serial;
}
