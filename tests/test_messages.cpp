// The command line's messages are put together from a translated text and the
// names it shows; a name is the user's and may hold anything, "%s" included.
#include "Messages.h"

#include <gtest/gtest.h>

#include <string>

TEST(Messages, EachPlaceTakesOneValueInTurnAndAValueIsNeverAPlace)
{
    EXPECT_EQ(Substitute("%s, key %s: %s", {"a%s.INI", "Tags", "%s"}), "a%s.INI, key Tags: %s");
    // A translation with fewer places drops the values past them; one with more
    // keeps the places that get none.
    EXPECT_EQ(Substitute("only %s", {"one", "two"}), "only one");
    EXPECT_EQ(Substitute("%s and %s", {"one"}), "one and %s");
    EXPECT_EQ(Substitute("no place", "x"), "no place");
    EXPECT_EQ(Substitute("%s%s", {"%", "s"}), "%s");
}
