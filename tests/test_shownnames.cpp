// Names as the user is shown them: escaped for a terminal, cut for a message box.
#include "rtl/ShownNames.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(ShownNames, ControlBytesAreEscapedAndEverythingElseKept)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain name.mp3", "plain name.mp3"},
        {"tab\tkept, back\\slash kept", "tab\tkept, back\\slash kept"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"\x1b[2J", "\\x1b[2J"},
        {std::string("nul\0cr\rlf\n", 10), "nul\\x00cr\\x0dlf\\x0a"},
        {"del\x7f", "del\\x7f"},
        // C1 controls as valid UTF-8: both bytes.
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},
        {"\xc2\x80\xc2\x9f\xc2\xa0", "\\xc2\\x80\\xc2\\x9f\xc2\xa0"},
        // A raw C1 byte outside any valid sequence; other stray bytes pass as they are.
        {"\x9b"
         "31m",
         "\\x9b31m"},
        {"\x80\xa0\xff", "\\x80\xa0\xff"},
        // Continuation bytes 0x80 to 0x9F inside valid characters are no controls.
        {"Пётр — €", "Пётр — €"},
        {"\xf0\x9f\x8e\xb5", "\xf0\x9f\x8e\xb5"},
        // An overlong or cut sequence is stray bytes.
        {"\xc1\x9b", "\xc1\\x9b"},
        {"\xe2\x82", "\xe2\\x82"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(EscapeControls(name), shown) << shown;
}

TEST(ShownNames, NamesPastThePathLimitAreCutWithAnEllipsis)
{
    const std::string fits(PATH_MAX - 1, 'a');
    EXPECT_EQ(CutLongName(fits), fits);
    EXPECT_EQ(CutLongName(fits + "b"), fits + "…");
    EXPECT_EQ(CutLongName(std::string(10'000'000, 'x')), std::string(PATH_MAX - 1, 'x') + "…");
    // The cut never splits a character: "я" (two bytes) straddling the limit goes whole.
    const std::string before(PATH_MAX - 2, 'a');
    EXPECT_EQ(CutLongName(before + "яz"), before + "…");
    const std::string fourBefore(PATH_MAX - 3, 'a');
    EXPECT_EQ(CutLongName(fourBefore + "\xf0\x9f\x8e\xb5"), fourBefore + "…");
}

} // namespace
