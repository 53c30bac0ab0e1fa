// The run's lines as it builds them (TTagLineFormat: the shown fields alone decoded
// and trimmed, the path only when shown, one buffer for every line) against the
// lines built with everything decoded, trimmed and split afresh (FormatTagLine).
#include "TagFormat.h"
#include "TagText.h"
#include "support/TagBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "a" and fifteen two-byte characters: a 30-byte field cuts the last one in half.
const std::string CutUtf8 = [] {
    std::string text = "a";
    for (int i = 0; i < 15; ++i)
        text += "Ж";
    return text;
}();

// What a field or a path the format does not show may hold: anything at all.
constexpr std::string_view Junk = "\x01junk %s \xFF";

TEST(TagLine, TheRunsLinesAreThoseOfTheWholeTagByteForByte)
{
    const char* formats[] = {
        // no argument at all
        "",
        "a plain line",
        "100%% sure%",
        "%%%1:s%%%%",
        // the window's and the command line's usual ones
        "%4d. %1:s - %2:s",
        "%2:s|%1:s|%3:s|%5:s|%4:s",
        // all nine, by counter and by index
        "%d|%s|%s|%s|%s|%s|%s|%s|%s",
        "%0:x %8:s %7:s %6:s %5:s %4:s %3:s %2:s %1:s %0:u",
        "%8:s%7:s",
        "[%-8:s]",
        "%.12x|%-6u|%.3d|%.16d",
        "%3:-7.2s|%d%s%s%s%s%s%s",
        // "*" widths, precisions and indexes
        "%*s",
        "%*d|%s",
        "%1:*s|%s",
        "%*.*s|%s",
        "%3:-*.*s|%s",
        "%.*d%s",
        "%*:s",
        "%*:-12s|%s",
        "%*:*s|%s",
        "%2:s%*:s",
        "%9:*s%1:s",
        // lines past a few hundred bytes, by width and by text
        "%1:200s|%2:-100s|%d",
        "%2:s|%1:-300.4s",
        "%1:s "
        "01234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
        "01234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
        "0123456789012345678901234567890123456789 %2:s",
        // widths and precisions that count characters
        "[%2:-20.5s][%1:10s][%5:.1s]",
        // failures: the whole line "***"
        "%s",
        "%9:s",
        "%1:d",
        "%2:q|%1:s",
        "%d%s%s%s%s%s%s%s%s%s",
        "%2000000s",
        "%1:s%1:d",
        "%2:s|%10:s|%2:s",
        // a format that ends inside a directive
        "%1:s|%2:",
        "%1:s|%3:-",
        "%1:s|%5.",
        "%2:s|%*",
    };
    const std::string blocks[] = {
        TagBlock("Fields of gold", "KELDO", "Romantic Collection V.2", "1997", "Quorvel", ' '),
        // Windows-1251 text, NUL padding, a version 1.1 track number
        TagBlock("\xCF\xF0\xE8\xE2\xE5\xF2", " \xC0\xE1\xE2 ", "", "19\t9",
                 std::string("x") + std::string(27, '\0') + std::string("\0\x05", 2), '\0'),
        // UTF-8 cut by the field's width, control bytes at the ends
        TagBlock(CutUtf8, "\x02Ж", "Ёж\x1F", "", "ЖЖЖ", ' '),
        // a short block: the later fields empty
        std::string("Only a title"),
    };
    const char* encodings[] = {"raw", "auto", "KOI8-R"};
    const char* paths[] = {"/music/rock/a.mp3", "E:\\SONGS\\fieldofgold", "bare.mp3", "/", ""};
    const std::int32_t numbers[] = {1, 7, 8, 34, -5, 2147483647};

    std::string line = std::string(300, 'z'); // a buffer that held a longer line
    int compared = 0;
    for (const char* encodingName : encodings) {
        const TTagEncoding encoding = TagEncoding(encodingName);
        TTagTextDecoder everything(encoding);
        for (const char* format : formats) {
            for (const bool trim : {true, false}) {
                const TTagLineFormat lineFormat(format, trim);
                TTagTextDecoder shown(encoding, lineFormat.Args());
                for (const std::string& block : blocks) {
                    TTagText whole;
                    everything.DecodeBlock(block, whole);
                    TTagText lazy;
                    shown.DecodeBlock(block, lazy);
                    std::string* fields[] = {nullptr,     &lazy.Artist, &lazy.Title,
                                             &lazy.Album, &lazy.Year,   &lazy.Comment};
                    for (int arg = ArgArtist; arg <= ArgComment; ++arg) {
                        if ((lineFormat.Args() & TagArgBit(arg)) == 0)
                            *fields[arg] = Junk;
                    }
                    for (const char* path : paths) {
                        for (const std::int32_t number : numbers) {
                            lineFormat.Build(lazy, number, lineFormat.UsesPath() ? path : Junk, line);
                            ASSERT_EQ(line, FormatTagLine(format, whole, number, path, trim))
                                << "format \"" << format << "\", " << encodingName << (trim ? ", trimmed" : "")
                                << ", number " << number << ", path " << path;
                            ++compared;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 0);
}

TEST(TagLine, FormatArgsFollowsTheCounterAsTheFormatterDoes)
{
    constexpr TTagArgSet Number = TagArgBit(ArgNumber);
    constexpr TTagArgSet Artist = TagArgBit(ArgArtist);
    constexpr TTagArgSet Title = TagArgBit(ArgTitle);
    struct Case {
        const char* format;
        TTagArgSet args;
    };
    const Case cases[] = {
        {"", 0},
        {"100%%7:s", 0},
        {"%4d. %1:s - %2:s", Number | Artist | Title},
        {"%*s", Number | Artist},                  // the "*" takes the number, the type the next one
        {"%1:.*s", Title},                         // a text's "*" is 0 and reads no value
        {"%s%9:s%7:s", Number},                    // every line fails at "%9:s"
        {"%*:s", AllTagArgs},                      // the number chooses the argument
        {"%1:s%*:d", Artist | Number},             // a text's "*" index is 0
        {"%2:s%3:*s", Title | TagArgBit(ArgYear)}, // the "*" moves the counter on
        {"x%7:", 0},
        {"%-8:s", TagArgBit(ArgFolder)},
        {"%6:s", TagArgBit(ArgEmpty)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatArgs(c.format), c.args) << c.format;
}

TEST(TagLine, FieldsTheFormatDoesNotShowAreNotDecoded)
{
    const TTagLineFormat format("%2:s", true);
    TTagTextDecoder decoder(TTagEncoding{}, format.Args());
    TTagText text;
    text.Artist = "left over";
    decoder.DecodeBlock(TagBlock("Title", "Artist", "Album", "1997", "Comment", ' '), text);
    EXPECT_EQ(text.Title, "Title" + std::string(25, ' '));
    EXPECT_EQ(text.Artist + text.Album + text.Year + text.Comment, "");
}

} // namespace
