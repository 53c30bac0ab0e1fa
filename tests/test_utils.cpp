/*
 * Checks two small string helpers: one cuts a text to a number of bytes, the other picks one of
 * two values by a condition.
 */
#include "Utils.h"

#include <gtest/gtest.h>

#include <string>

TEST(Utils, LeftPartTakesTheLeadingBytes)
{
    struct Case {
        std::string text;
        int count;
        std::string expected;
    };
    // A count beyond the text gives all of it, and zero or less gives nothing. The explicit
    // lengths keep the NUL inside the strings.
    const Case cases[] = {
        {"TAGsome title", 3, "TAG"},
        {"ab", 3, "ab"},
        {"", 3, ""},
        {"abc", 0, ""},
        {"abc", -1, ""},
        {std::string("a\0bc", 4), 3, std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " " + std::to_string(c.count));
        EXPECT_EQ(LeftPart(c.text, c.count), c.expected);
    }
}

TEST(Utils, CondValueReturnsTheChosenCopyAndLeavesBothInputs)
{
    const std::string trimmed = "KELDO";
    const std::string raw = "KELDO    ";
    EXPECT_EQ(CondValue(true, trimmed, raw), "KELDO");
    EXPECT_EQ(CondValue(false, trimmed, raw), "KELDO    ");
    // Choosing must not move from or alter either argument.
    EXPECT_EQ(trimmed, "KELDO");
    EXPECT_EQ(raw, "KELDO    ");
}
