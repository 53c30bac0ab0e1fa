/*
 * Runs ID3-style tag blocks through TTagTextDecoder and the formatter and compares the finished
 * lines, so that charset choice, NUL handling, trimming and widths are seen together. A table of
 * cases goes through Line, which decodes a block and hands the text to FormatTagLine. Further
 * tests set raw text against the overload that formats the undecoded block, and drive
 * TCharsetDecoder and DecodeField directly. The expected texts are plain literals holding UTF-8,
 * so the compiler must keep them as UTF-8 bytes.
 */
#include "TagFormat.h"
#include "TagText.h"
#include "support/TagBlock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a decoder for this one call, so no case can lean on what an earlier one left behind. The
// number is fixed at 1; the path matters just to formats that show argument 7 or 8.
std::string Line(const char* encoding, std::string_view format, const std::string& block, bool trim = true,
                 std::string_view path = "/music/a.mp3")
{
    TTagTextDecoder decoder(TagEncoding(encoding));
    TTagText text;
    decoder.DecodeBlock(block, text);
    return FormatTagLine(format, text, 1, path, trim);
}

// "Привет" in three code pages, and "Ж" (two bytes) for cutting.
const std::string Cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
// These bytes are letters in Windows-1251 as well, so the encoding name alone decides which word
// comes out.
const std::string Koi8 = "\xF0\xD2\xC9\xD7\xC5\xD4";
const std::string Utf8 = "Привет";
const std::string Zhe = "Ж";

// Repeats whole strings, not bytes: Times(Zhe, 15) is 30 bytes long, and with an "a" before it the
// 31 bytes overrun a 30-byte field by one.
std::string Times(const std::string& text, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

// Block and expected text are std::string because they may hold NUL bytes, where a C string would
// end.
struct DecodeCase {
    // Shown when the case fails, and also searched for the word "path" to choose the file path, so
    // rewording a label can change what is tested.
    const char* what;
    const char* encoding;
    std::string format;
    std::string block;
    bool trim;
    std::string expected;
};

// Must stay below the strings and Times it uses, since globals of one source file are initialised
// from top to bottom. Two cases look alike but differ: "a" and 15 two-byte letters lose their last
// byte at the field's end, so the broken letter is dropped and 14 remain; 0xDF followed by padding
// was not cut by the field, so it is read as Windows-1251. Widths show the unit counted: the
// six-letter word gets two blanks at width 8, but as 12 raw bytes it gets none.
const DecodeCase DecodeCases[] = {
    {"Windows-1251 in auto", "auto", "%2:s", TagBlock(Cp1251), true, Utf8},
    {"UTF-8 kept in auto", "auto", "%2:s", TagBlock(Utf8), true, Utf8},
    {"both kinds in one tag, each field on its own", "auto", "%2:s|%1:s", TagBlock(Cp1251, Utf8), true,
     Utf8 + "|" + Utf8},
    {"UTF-8 cut by the field: the broken character goes", "auto", "[%2:s]", TagBlock("a" + Times(Zhe, 15)), false,
     "[a" + Times(Zhe, 14) + "]"},
    {"a field ending in a lone lead byte padded: Windows-1251", "auto", "%2:s", TagBlock("Part \xDF"), true, "Part Я"},
    {"KOI8-R as the charset", "KOI8-R", "%2:s", TagBlock(Koi8), true, Utf8},
    {"KOI8-R as the legacy code page", "auto:KOI8-R", "%2:s|%1:s", TagBlock(Koi8, Utf8), true, Utf8 + "|" + Utf8},
    {"a charset reads UTF-8 bytes as its own", "ISO-8859-1", "%2:s", TagBlock("\xC3\xA9"), true, "Ã©"},
    {"an unmappable byte is U+FFFD", "auto", "%2:s", TagBlock("a\x98z"), true, "a\xEF\xBF\xBDz"},
    {"NUL padding trimmed", "auto", "[%2:s]", TagBlock("abc"), true, "[abc]"},
    {"NUL padding kept as spaces", "auto", "[%2:s]", TagBlock("abc"), false, "[abc" + std::string(27, ' ') + "]"},
    {"NUL inside a field", "auto", "[%2:s]", TagBlock(std::string("a\0b", 3)), true, "[a b]"},
    {"raw keeps NUL bytes", "raw", "[%2:s]", TagBlock("abc"), false, "[abc" + std::string(27, '\0') + "]"},
    {"raw keeps Windows-1251 bytes", "raw", "%2:s", TagBlock(Cp1251), true, Cp1251},
    {"version 1.1 track number is no text", "auto", "[%5:s]",
     TagBlock("t", "", "", "", std::string("Good") + std::string(24, '\0') + std::string("\0\x07", 2)), false,
     "[Good" + std::string(26, ' ') + "]"},
    {"version 1.1 track number trimmed away", "auto", "[%5:s]",
     TagBlock("t", "", "", "", std::string("Good") + std::string(24, '\0') + std::string("\0\x07", 2)), true, "[Good]"},
    {"a full comment is all text", "auto", "[%5:s]", TagBlock("t", "", "", "", std::string(30, 'c')), true,
     "[" + std::string(30, 'c') + "]"},
    {"raw keeps the track number byte", "raw", "[%5:s]",
     TagBlock("t", "", "", "", std::string("Good") + std::string(24, '\0') + std::string("\0\x07", 2)), false,
     "[Good" + std::string(24, '\0') + std::string("\0\x07", 2) + "]"},
    {"width counts characters", "auto", "[%2:8s]", TagBlock(Cp1251), true, "[  " + Utf8 + "]"},
    {"left width counts characters", "auto", "[%2:-8s]", TagBlock(Utf8), true, "[" + Utf8 + "  ]"},
    {"precision takes characters", "auto", "[%2:.2s]", TagBlock(Cp1251), true, "[Пр]"},
    {"precision and width", "auto", "[%2:4.2s]", TagBlock(Utf8), true, "[  Пр]"},
    {"raw width counts bytes", "raw", "[%2:8s]", TagBlock(Utf8), true, "[" + Utf8 + "]"},
    {"raw precision counts bytes and may split", "raw", "[%2:.3s]", TagBlock(Utf8), true, "[П\xD1]"},
    {
        "a stray byte in the path counts as one",
        "auto",
        "[%7:8s]",
        TagBlock("t"),
        true,
        "[ \xFF\xFE"
        "a.mp3]",
    },
    {"a precision over a stray byte in the path", "auto", "[%7:.2s]", TagBlock("t"), true, "[\xFF\xFE]"},
    {"a stray byte in the format passes through", "auto", "\xFF%2:s\xD0", TagBlock("t"), true, "\xFFt\xD0"},
};

// SCOPED_TRACE puts the case's label on a failure, as one assertion serves the whole table.
TEST(TagText, DecodingThroughTheFormatter)
{
    for (const DecodeCase& c : DecodeCases) {
        SCOPED_TRACE(c.what);
        // The stray name is 0xFF, 0xFE and "a.mp3", seven characters when a bad byte counts as
        // one, so width 8 adds a single blank. Its literal is split because "a" right after \xFE
        // would be taken as a further hex digit.
        const bool strayPath = std::string_view(c.what).find("path") != std::string_view::npos;
        EXPECT_EQ(Line(c.encoding, c.format, c.block, c.trim,
                       strayPath ? "/m/\xFF\xFE"
                                   "a.mp3"
                                 : "/music/a.mp3"),
                  c.expected);
    }
}

// Formats the same block twice, once by way of the raw decoder and once straight from its bytes;
// the two overloads of FormatTagLine must agree, trimmed or not.
TEST(TagText, RawGivesTheLinesOfTheBlockByteForByte)
{
    const std::string blocks[] = {
        TagBlock("Fields of gold", "KELDO", "Romantic Collection V.2", "1997", "Quorvel", ' '),
        TagBlock(Cp1251, Utf8, "\x01\x02",
                 "19\0"
                 "9",
                 std::string(30, '\xFF')),
        TagBlock("a" + Times(Zhe, 15), "", "", "", std::string("x") + std::string(27, '\0') + std::string("\0\x05", 2)),
    };
    // "%*s" takes the number as its width: 34 is more than the 30 bytes of a field, so padding is
    // compared too. "%s" asks for text where the number stands and fails, so both ways must also
    // fail with the same line.
    const char* formats[] = {"%4d. %1:s - %2:s", "[%2:-31s][%1:.3s][%5:s][%4:2.1s]", "%*s|%3:s", "%s", "%8:s%7:s"};
    TTagTextDecoder decoder(TagEncoding("raw"));
    for (const std::string& block : blocks) {
        TTagText text;
        decoder.DecodeBlock(block, text);
        EXPECT_TRUE(text.Raw);
        for (const char* format : formats) {
            for (const bool trim : {true, false})
                EXPECT_EQ(FormatTagLine(format, text, 34, "E:\\SONGS\\x", trim),
                          FormatTagLine(format, block, 34, "E:\\SONGS\\x", trim))
                    << format;
        }
    }
}

TEST(TagText, CharsetDecoderGoesOnAfterEveryBadByte)
{
    // 0xFF can start no UTF-8 character and the final 0xD0 lacks its second byte. Each gives one
    // U+FFFD (EF BF BD), and the "b" between them survives.
    std::string out;
    TCharsetDecoder utf8("UTF-8");
    utf8.Decode("a\xFF"
                "b\xD0",
                out);
    EXPECT_EQ(out, "a\xEF\xBF\xBD"
                   "b\xEF\xBF\xBD");
    // With a charset name that is not known, ASCII still passes and the byte 0xC0 becomes U+FFFD.
    TCharsetDecoder unknown("NO-SUCH-CHARSET");
    unknown.Decode("a\xC0z", out);
    EXPECT_EQ(out, "a\xEF\xBF\xBDz");
    // A decoder is used again and again; nothing of one text is left for the next.
    TCharsetDecoder cp1251("CP1251");
    for (int i = 0; i < 3; ++i) {
        cp1251.Decode(Cp1251, out);
        EXPECT_EQ(out, Utf8);
    }
    // The output is twice as long as the input, 2000 bytes from 1000, so a buffer sized by the
    // input would not hold it.
    cp1251.Decode(std::string(1000, '\xC6'), out);
    EXPECT_EQ(out, Times(Zhe, 1000));
}

// Fields of every length around a word's, NUL bytes at every place and a
// non-ASCII byte at either end: each NUL a space, and one byte of 128 or more
// anywhere sends the whole field to the legacy code page.
TEST(TagText, AutoFieldsOfAnyLengthWithNulsAndOneLegacyByte)
{
    TTagTextDecoder decoder(TagEncoding("auto"));
    // Starts filled, so the empty field in the first round shows that the output is replaced
    // rather than added to.
    std::string out = "left over from an earlier field";
    for (std::size_t length = 0; length <= 20; ++length) {
        // The last round, with nul equal to length, is the field without a NUL.
        for (std::size_t nul = 0; nul <= length; ++nul) {
            std::string field;
            for (std::size_t i = 0; i < length; ++i)
                field += static_cast<char>('a' + i);
            std::string expected = field;
            if (nul < length) {
                field[nul] = '\0';
                expected[nul] = ' ';
            }
            SCOPED_TRACE(testing::Message() << "length " << length << ", NUL at " << nul);
            decoder.DecodeField(field, true, out);
            EXPECT_EQ(out, expected);
            // With a NUL at an end, the legacy byte would overwrite it and the case would lose its
            // point. Length 0 must also leave here, since length - 1 would wrap round in an
            // unsigned type.
            if (length == 0 || nul == 0 || nul == length - 1)
                continue;
            // Windows-1251 0xC6 is "Ж"; the NUL stays a space.
            for (const std::size_t at : {std::size_t{0}, length - 1}) {
                std::string legacy = field;
                legacy[at] = '\xC6';
                // One expected byte gives way to two: for length 3 with the NUL at 1, "a", NUL,
                // 0xC6 must come out as "a", a blank and "Ж".
                std::string decoded = expected.substr(0, at) + Zhe + expected.substr(at + 1);
                decoder.DecodeField(legacy, false, out);
                EXPECT_EQ(out, decoded) << "legacy byte at " << at;
            }
        }
    }
}

} // namespace
