/*
 * Pins down how a tag line is made from a format, a block of fixed fields, a running number and a
 * path. Sample fixes all but the format and the trim flag; other tests call FormatLine or
 * SplitTagBlock directly to reach odd numbers and short blocks. A directive takes the next
 * argument or the one it names by index, and one that fails turns the whole line into "***". The
 * global operator new is replaced so that one test can make large allocations fail.
 */
#include "TagFormat.h"
#include "support/TagBlock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {

// While set, an allocation of this many bytes or more fails as if memory ran out.
std::size_t FailAllocationsFrom = 0;

} // namespace

// Serves the whole test program, so the limit must be 0 outside the test that sets it. It is
// already 0 when the first dynamic initialisers allocate.
void* operator new(std::size_t size)
{
    if (FailAllocationsFrom != 0 && size >= FailAllocationsFrom)
        throw std::bad_alloc();
    // malloc(0) may return null, which would be taken here for a lack of memory, so one byte is
    // asked for instead.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Out of line, so that the compiler does not pair an inlined free with the operator
// new above and warn about a mismatch that is not there.
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

const std::string SampleBlock = TagBlock("Fields of gold", "KELDO", "Romantic Collection V.2", "1997", "Quorvel", ' ');
constexpr const char* SamplePath = "E:\\SONGS\\fieldofgold";

std::string Sample(std::string_view format, bool trim = true)
{
    return FormatTagLine(format, SampleBlock, 34, SamplePath, trim);
}

std::string Spaces(std::size_t n)
{
    return std::string(n, ' ');
}

struct LineCase {
    std::string format;
    bool trim;
    std::string expected;
};

} // namespace

TEST(TagFormat, SampleLines)
{
    const std::string raw = "  34. KELDO" + Spaces(25) + " - Fields of gold" + Spaces(16);
    // Argument 0 is the number 34 and the texts start at 1, the artist. "%s" therefore fails on a
    // number, and the second %d of "%d-%d" fails on the artist. In "%*s" the star uses up argument
    // 0 as the width, so 34 - 5 leaves 29 spaces before KELDO. On a number, precision 15 still
    // pads with zeros and 16 is ignored. A minus aligns left only after the index: compare
    // "%1:-10s]" with "%-1:10s]".
    const LineCase cases[] = {
        {"%4d. %1:s - %2:s", true, "  34. KELDO - Fields of gold"},
        {"%4d. %1:s - %2:s", false, raw},
        {"%s", true, "***"},
        {"%d-%d", true, "***"},
        {"%.3d", true, "034"},
        {"%x", true, "22"},
        {"%.5x", true, "00022"},
        {"%04d", true, "  34"},
        {"[%-5d]", true, "[34   ]"},
        {"%.15d", true, "000000000000034"},
        {"%.16d", true, "34"},
        {"%.99999d", true, "34"},
        {"%9:s", true, "***"},
        {"[%6:5s]", true, "[     ]"},
        {"%8:s%7:s", true, "E:\\SONGS\\fieldofgold"},
        {"%8:s", true, "E:\\SONGS\\"},
        {"%2:.4s", true, "Fiel"},
        {"%2:.0s]", true, "]"},
        {"%2:.s]", true, "]"},
        {"%1:s %s", true, "KELDO Fields of gold"},
        {"%3:s %d", true, "***"},
        {"%3:s|%4:s|%5:s|%6:s|", true, "Romantic Collection V.2|1997|Quorvel||"},
        {"%1:-10s]", true, "KELDO     ]"},
        {"%-1:10s]", true, "     KELDO]"},
        {"%*s", true, Spaces(29) + "KELDO"},
        {"%*s", false, Spaces(4) + "KELDO" + Spaces(25)},
        {"%D %S", true, "34 KELDO"},
        {"%u|%0:X", true, "34|22"},
        {"%:d", true, "34"},
        {"100%%", true, "100%"},
        {"abc%", true, "abc"},
        {"ab%4", true, "ab"},
        {"x%1:", true, "x"},
        {"x%1:-", true, "x"},
        {"x%2:.", true, "x"},
        {"x%*", true, "x"},
        {"", true, ""},
        {"%1:e", true, "***"},
        {"%p", true, "***"},
        {"%f", true, "***"},
        {"%1:d", true, "***"},
        {"%--5d", true, "***"},
        // A "*" on a text is 0 (no width) and still moves the counter on.
        {"%1:*s", true, "Fields of gold"},
        // Above 8 a "*" is 0 and takes nothing; the index then sets the counter again.
        {"%8:s[%*:d]", true, "E:\\SONGS\\[34]"},
        // A type past the last argument fails, even after a successful directive.
        {"%8:s%s", true, "***"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.format + (c.trim ? " trimmed" : " raw"));
        EXPECT_EQ(Sample(c.format, c.trim), c.expected);
    }
}

TEST(TagFormat, EveryByteIsAnOrdinaryCharacter)
{
    std::string format;
    for (int c = 0; c < 256; ++c)
        if (c != '%')
            format += static_cast<char>(c);
    // Sample trims here, yet the leading control bytes stay: trimming works on the fields, not on
    // literal text.
    EXPECT_EQ(Sample(format), format);
    // Windows-1251 letters and a NUL around a directive.
    const std::string cyrillic("\xC3\xEE\xE4\0%4:s\xFF", 9);
    // The length, 3 + 1 + 4 + 1 = 9, carries the string past its NUL. The literal is split because
    // \0 followed by 1 would be read as one octal escape.
    EXPECT_EQ(Sample(cyrillic), std::string("\xC3\xEE\xE4\0"
                                            "1997\xFF",
                                            9));
}

TEST(TagFormat, NulPaddedFieldsAreTrimmedOnlyWhenAsked)
{
    // A control byte in front of the artist; an album made only of spaces.
    const std::string block = TagBlock("Song",
                                       "\x01"
                                       "Band",
                                       std::string(30, ' '), "2001", "", '\0');
    // Trimming drops the control byte before Band as well as the padding after it; the album of
    // spaces and the unset comment both come out empty.
    EXPECT_EQ(FormatTagLine("%2:s|%1:s|%3:s|%5:s|%4:s", block, 1, "a.mp3", true), "Song|Band|||2001");

    const std::string raw = FormatTagLine("%2:s|%1:s|%3:s", block, 1, "a.mp3", false);
    EXPECT_EQ(raw, std::string("Song") + std::string(26, '\0') +
                       "|\x01"
                       "Band" +
                       std::string(25, '\0') + "|" + std::string(30, ' '));
}

TEST(TagFormat, SplitTagBlockCutsFixedFieldsAndKeepsWhatAShortBlockHas)
{
    std::string block;
    // The bytes run from 33 to 122 and then start again, so neighbours always differ and a cut
    // that is off by one shows.
    for (int i = 0; i < 124; ++i)
        block += static_cast<char>('!' + i % 90);
    const TTagFields full = SplitTagBlock(block);
    EXPECT_EQ(full.Title, block.substr(0, 30));
    EXPECT_EQ(full.Artist, block.substr(30, 30));
    EXPECT_EQ(full.Album, block.substr(60, 30));
    EXPECT_EQ(full.Year, block.substr(90, 4));
    EXPECT_EQ(full.Comment, block.substr(94, 30));

    // 92 bytes end inside the year, which keeps its 2 bytes. The comment would start at 94, past
    // the end, and must come out empty instead of throwing as substr does for such a start.
    const TTagFields shortBlock = SplitTagBlock(std::string_view(block).substr(0, 92));
    EXPECT_EQ(shortBlock.Album, block.substr(60, 30));
    EXPECT_EQ(shortBlock.Year, block.substr(90, 2));
    EXPECT_EQ(shortBlock.Comment, "");
    EXPECT_EQ(SplitTagBlock("").Title, "");

    // Byte 124 and beyond belong to no field.
    EXPECT_EQ(SplitTagBlock(block + "XYZ").Comment, block.substr(94, 30));
}

TEST(TagFormat, PathSplitsAtTheLastSlashOrBackslashOnly)
{
    auto split = [](std::string_view path) {
        return FormatTagLine("%8:s|%7:s", SampleBlock, 1, path, true);
    };
    EXPECT_EQ(split("/music/AC:DC/song.mp3"), "/music/AC:DC/|song.mp3");
    EXPECT_EQ(split("C:song.mp3"), "|C:song.mp3");
    EXPECT_EQ(split("song.mp3"), "|song.mp3");
    EXPECT_EQ(split("/music/"), "/music/|");
}

TEST(TagFormat, IntegersOfEverySign)
{
    TTagArgs args;
    // Precision counts digits without the sign: -5 with .3 is -005, four characters, which width 6
    // fills up with two spaces. %u and %x show the 32-bit pattern, 2^32 - 5 = 4294967291.
    // INT32_MIN is the one value whose positive counterpart does not fit.
    const struct {
        std::int32_t number;
        const char* format;
        const char* expected;
    } cases[] = {
        {-5, "%d", "-5"},
        {-5, "%.3d", "-005"},
        {-5, "%6.3d", "  -005"},
        {-5, "%u", "4294967291"},
        {-5, "%x", "FFFFFFFB"},
        {INT32_MIN, "%d", "-2147483648"},
        {INT32_MIN, "%x", "80000000"},
        {0, "%.0d", "0"},
    };
    args.Texts[ArgArtist] = "KELDO";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.number));
        args.Number = c.number;
        EXPECT_EQ(FormatLine(c.format, args), c.expected);
    }
}

TEST(TagFormat, StarTakesTheRunningNumberForWidthOrPrecision)
{
    TTagArgs args;
    args.Texts[ArgArtist] = "KELDO";
    args.Number = 3;
    EXPECT_EQ(FormatLine("%.*s", args), "KEL");
    args.Number = -5; // a negative width or precision counts as not given
    EXPECT_EQ(FormatLine("[%*s]", args), "[KELDO]");
    EXPECT_EQ(FormatLine("[%.*s]", args), "[KELDO]");
    args.Number = 40000;
    EXPECT_EQ(FormatLine("%*s", args), Spaces(39995) + "KELDO");
    EXPECT_EQ(FormatLine("%*:s", args), "***"); // index 40000
}

TEST(TagFormat, WidthAndLineLengthAreBounded)
{
    const std::string full = std::to_string(MaxLineLength);
    const std::string over = std::to_string(MaxLineLength + 1);
    EXPECT_EQ(Sample("%50000d"), Spaces(49998) + "34");
    EXPECT_EQ(Sample("%" + full + "d").size(), MaxLineLength);
    EXPECT_EQ(Sample("%" + over + "d"), "***");
    // The limit covers the whole line: x plus a field of full width is one character too long.
    EXPECT_EQ(Sample("x%" + full + "d"), "***");
    EXPECT_EQ(Sample("%2000000000d"), "***");
    // These digits overflow 64 bits; if they wrapped, they could end up as a small width or a
    // valid index.
    EXPECT_EQ(Sample("%99999999999999999999999d"), "***");
    EXPECT_EQ(Sample("%99999999999999999999999:s"), "***");

    const std::string longLiteral(MaxLineLength, 'a');
    EXPECT_EQ(Sample(longLiteral), longLiteral);
    EXPECT_EQ(Sample(longLiteral + "%%"), "***");
    EXPECT_EQ(Sample(longLiteral + "%1:s"), "***");
    EXPECT_EQ(Sample(longLiteral + "%6:s"), longLiteral); // an empty text still fits
}

TEST(TagFormat, RunningOutOfMemoryGivesTheFailedLine)
{
    FailAllocationsFrom = 4096;
    const std::string line = Sample("%10000d");
    const std::string small = Sample("%4d. %1:s");
    // Reset before the checks, so that gtest's own allocations and later tests are not hit.
    FailAllocationsFrom = 0;
    EXPECT_EQ(line, "***");
    EXPECT_EQ(small, "  34. KELDO");
}

// Only a no is compared with real output; a yes may be cautious. "%*d" with six %s is a yes
// because the star takes 0, d takes 1 and the texts reach 7, the file name, although d on the
// artist fails the line. "%*:s" is a yes because its index is the running number, which the format
// alone does not tell.
TEST(TagFormat, FormatUsesPathWhenALineCanShowTheFileNameOrFolder)
{
    struct Case {
        const char* format;
        bool uses;
    };
    const Case cases[] = {
        {"%4d. %1:s - %2:s", false},
        {"%8:s%7:s", true},
        {"%7:s", true},
        {"[%-7:10s]", true},
        {"%6:s%s", true},
        {"%6:s", false},
        {"%9:s", false},
        {"%d%s%s%s%s%s%s%s", true},
        {"%d%s%s%s%s%s%s", false},
        {"100%%7:s", false},
        {"%*s", false},
        {"%1:.*s", false},
        {"%*:s", true},
        {"%*d%s%s%s%s%s%s", true},
        {"x%7:", false},
        {"", false},
        {"%3:s %d %8:s", true},
        {"%-8:s", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatUsesPath(c.format), c.uses) << c.format;
        // Where it says no, the path makes no difference to the line.
        if (!c.uses) {
            EXPECT_EQ(FormatTagLine(c.format, SampleBlock, 34, "", true), Sample(c.format)) << c.format;
        }
    }
}
