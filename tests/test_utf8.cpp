/*
 * Checks the UTF-8 helpers on valid text, on broken sequences and on Windows-1251 bytes. One table
 * drives the validity, counting and tail-cutting functions together, so their answers have to
 * agree for the same input. The other tests cover prefixes, case folding and the replacement of
 * invalid bytes.
 */
#include "rtl/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Utf8Case {
    const char* what;
    std::string text;
    bool valid;
    std::size_t chars;       // a stray byte counts as one
    // Equals the full byte length unless the text ends in the start of a character that more bytes
    // could still complete. "a\xE2\x82" gives 1, but "a\xE0\x80" keeps all 3, because no valid
    // character begins with E0 80.
    std::size_t withoutTail; // length once a cut last character is dropped
};

// Some literals are split after a hex escape because a following letter such as "a" or "b" would
// be read as another hex digit.
const Utf8Case Utf8Cases[] = {
    {"empty", "", true, 0, 0},
    {"ASCII with NUL", std::string("a\0b", 3), true, 3, 3},
    {"Cyrillic", "Привет", true, 6, 12},
    {"three and four bytes", "€😀", true, 2, 7},
    {"cut two-byte character", "ab\xD0", false, 3, 2},
    {"cut three-byte character", "a\xE2\x82", false, 3, 1},
    {"cut four-byte character", "a\xF0\x9F\x98", false, 4, 1},
    {"a whole character is no tail", "a€", true, 2, 4},
    {"stray continuation", "a\x80", false, 2, 2},
    {"overlong", "\xC0\xAF", false, 2, 2},
    {"overlong three bytes", "\xE0\x80\xAF", false, 3, 3},
    {"surrogate", "\xED\xA0\x80", false, 3, 3},
    {"past U+10FFFF", "\xF4\x90\x80\x80", false, 4, 4},
    {"a cut tail with a wrong second byte stays", "a\xE0\x80", false, 3, 3},
    {"Windows-1251 text ending in what could begin a character", "\xCF\xF0\xE8\xE2\xE5\xF2", false, 6, 5},
    {"lead followed by ASCII",
     "\xD0"
     "a",
     false, 2, 2},
};

TEST(Utf8, ValidityCountsAndCutTails)
{
    for (const Utf8Case& c : Utf8Cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsValidUtf8(c.text), c.valid);
        EXPECT_EQ(Utf8CharCount(c.text), c.chars);
        EXPECT_EQ(Utf8LengthWithoutCutTail(c.text), c.withoutTail);
    }
}

TEST(Utf8, PrefixNeverSplitsACharacter)
{
    // The bytes are 2 + 1 + 1 + 3 = 7. Prefixes are asked for in characters and answered in bytes,
    // so 3 characters end at byte 4, with the stray 0xFF counted as one.
    const std::string text = "Жa\xFF€";
    EXPECT_EQ(Utf8PrefixLength(text, 0), 0u);
    EXPECT_EQ(Utf8PrefixLength(text, 1), 2u);
    EXPECT_EQ(Utf8PrefixLength(text, 2), 3u);
    EXPECT_EQ(Utf8PrefixLength(text, 3), 4u);
    EXPECT_EQ(Utf8PrefixLength(text, 4), text.size());
    EXPECT_EQ(Utf8PrefixLength(text, 99), text.size());
    // The position here is a byte offset, and 0 is returned where no valid character starts.
    EXPECT_EQ(Utf8CharLength(text, 0), 2u);
    EXPECT_EQ(Utf8CharLength(text, 1), 0u); // the middle of Ж
    EXPECT_EQ(Utf8CharLength(text, 3), 0u); // 0xFF
}

TEST(Utf8, FoldCaseMatchesUnderSimpleCaseFolding)
{
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"Rock/01 - Song.MP3", "rock/01 - song.mp3", true},
        {"ГРУППА КРОВИ ЁЖ", "группа крови ёж", true},
        {"ΣΊΣΥΦΟΣ", "σίσυφος", true},
        {"σ", "ς", true},
        {"\u212A", "k", true},      // Kelvin sign
        {"STRAẞE", "straße", true}, // capital sharp s; never "strasse"
        {"straße", "strasse", false},
        {"I", "ı", false}, // the dotless and dotted i are letters of their own
        {"i", "İ", false},
        {"\xCA\xC8\xCD\xCE", "\xEA\xE8\xED\xEE", false}, // Windows-1251 bytes stay bytes
        {"a\xFF"
         "b",
         "A\xFF"
         "B",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        // Just the equality of the two folded texts is checked, so the table does not fix which
        // form folding produces.
        EXPECT_EQ(FoldCase(c.a) == FoldCase(c.b), c.same);
    }
    EXPECT_EQ(FoldCase("\xFF\xD0"), "\xFF\xD0");
}

// One U+FFFD, the bytes EF BF BD, stands in for each invalid byte, so the three bytes of an
// encoded surrogate become three marks.
TEST(Utf8, InvalidBytesAreReplaced)
{
    for (const auto& [text, expected] :
         std::vector<std::pair<std::string, std::string>>{{"ok Ж", "ok Ж"},
                                                          {"a\xFF"
                                                           "b",
                                                           "a\xEF\xBF\xBD"
                                                           "b"},
                                                          {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                                                          {"x\xD0", "x\xEF\xBF\xBD"}}) {
        // The function edits its argument in place, and the table entry is const.
        std::string replaced = text;
        ReplaceInvalidUtf8(replaced);
        EXPECT_EQ(replaced, expected);
    }
}

} // namespace
