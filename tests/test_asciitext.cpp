/*
 * Checks the byte-level text helpers against tables of inputs and hand-written results: trimming,
 * letter and digit classes, case changes and hex digits. The case-blind key has no expected value
 * written down; its results are compared with one another, across letter case, across lengths and
 * between compile time and run time. The tests share no state and can run in any order.
 */
#include "rtl/AsciiText.h"

#include <gtest/gtest.h>

#include <string>

// Tag fields are padded with NULs or spaces and skipped eight bytes at a time: runs
// longer and shorter than eight at either end, and a byte of 128 or more among them.
TEST(AsciiText, TrimControlsRemovesCodesUpToSpaceAtBothEndsOnly)
{
    // An explicit length keeps the NULs in the third text, where a plain literal would end at its
    // first byte.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"      ", ""},
        {std::string("\0\t\x1f a  b \r\n\0", 11), "a  b"},
        {"\x80x\xFF", "\x80x\xFF"},
        {" ! ", "!"},
        {"a" + std::string(25, ' '), "a"},
        {std::string(17, ' ') + "a b" + std::string(9, ' '), "a b"},
        {std::string(30, '\0'), ""},
        {"\x80" + std::string(20, ' ') + "\xFF" + std::string(8, ' '), "\x80" + std::string(20, ' ') + "\xFF"},
        {"\x21" + std::string(16, ' '), "\x21"},
        {std::string(16, ' ') + "\x7F" + std::string(16, ' '), "\x7F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(TrimControls(c.text), c.expected);
    }
}

// The letter ranges end at '@' '[' '`' '{' and the digits at '/' ':'; bytes from 0x80
// on (parts of UTF-8 sequences) are never letters, whatever their sign as a char.
TEST(AsciiText, ClassesAndCaseStopAtTheEdgesOfTheirRanges)
{
    // Case differs by 0x20 in ASCII, so a change made without a range check would turn '[' (0x5B)
    // into '{' (0x7B) and 0xC1 into 0xE1. 'G' is a letter but no hex digit, hence true beside -1.
    const struct {
        char c;
        char lower;
        char upper;
        bool letter;
        bool digit;
        int hex;
    } cases[] = {
        {'@', '@', '@', false, false, -1},
        {'A', 'a', 'A', true, false, 10},
        {'F', 'f', 'F', true, false, 15},
        {'G', 'g', 'G', true, false, -1},
        {'Z', 'z', 'Z', true, false, -1},
        {'[', '[', '[', false, false, -1},
        {'`', '`', '`', false, false, -1},
        {'a', 'a', 'A', true, false, 10},
        {'f', 'f', 'F', true, false, 15},
        {'g', 'g', 'G', true, false, -1},
        {'z', 'z', 'Z', true, false, -1},
        {'{', '{', '{', false, false, -1},
        {'/', '/', '/', false, false, -1},
        {'0', '0', '0', false, true, 0},
        {'9', '9', '9', false, true, 9},
        {':', ':', ':', false, false, -1},
        {'\xC1', '\xC1', '\xC1', false, false, -1},
        {'\xE1', '\xE1', '\xE1', false, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.c));
        EXPECT_EQ(LowerAscii(c.c), c.lower);
        EXPECT_EQ(UpperAscii(c.c), c.upper);
        EXPECT_EQ(IsAsciiLetter(c.c), c.letter);
        EXPECT_EQ(IsAsciiDigit(c.c), c.digit);
        EXPECT_EQ(HexDigitValue(c.c), c.hex);
    }
}

TEST(AsciiText, CaseBlindKeyIsOneForEveryCaseAtEveryLengthAndTheSameAtRunTime)
{
    // A constexpr variable forces evaluation by the compiler; the same name in a std::string is
    // hashed at run time below.
    static constexpr std::uint32_t Built = CaseBlindKey("ParentShowHint");
    const std::string name = "ParentShowHint";
    EXPECT_EQ(CaseBlindKey(name), Built);
    // The lengths are 0, 1, 7, 8, 9, 16 and 17, on both sides of the multiples of eight.
    for (const std::string text :
         {"", "a", "Caption", "TabOrder", "ShowHint1", "ParentShowHintAB", "ParentShowHintABC"}) {
        std::string upper = text;
        for (char& c : upper)
            c = UpperAscii(c);
        EXPECT_EQ(CaseBlindKey(text), CaseBlindKey(upper)) << text;
        // One more letter must change the key. A 32-bit key cannot differ for all texts, so this
        // holds for the listed ones only.
        EXPECT_NE(CaseBlindKey(text), CaseBlindKey(text + "x")) << text;
    }
}

TEST(AsciiText, HexBytesTakeTheAskedCase)
{
    // Each call appends, so the five results build one string; 0x00 and 0x0F show that a leading
    // zero is kept.
    std::string out;
    for (const unsigned char byte : {0x00, 0x0F, 0xA0, 0xFF})
        AppendHexByte(out, byte, THexCase::Lower);
    AppendHexByte(out, 0xAB, THexCase::Upper);
    EXPECT_EQ(out, "000fa0ffAB");
}
