#include "TagFile.h"

#include <gtest/gtest.h>

// A read-ahead slot keeps its strings for the next file: ordinary ones keep their
// storage (no allocation per line), a huge field or line gives its storage back.
TEST(LargeStorage, OnlyStorageOfTheLargeSizeIsGivenBackAfterItsLine)
{
    TTagText text;
    text.Title.assign(LargeTextStorage, 'x');
    text.Comment.assign(8 << 20, 'y');
    text.Artist = "Band";
    text.Artist.reserve(LargeTextStorage - 1);
    const std::size_t kept = text.Artist.capacity();
    std::string line(LargeTextStorage * 4, 'z');
    std::string shortLine = "a.mp3";

    ReleaseLargeStorage(text);
    ReleaseLargeStorage(line);
    ReleaseLargeStorage(shortLine);
    EXPECT_EQ(text.Title, "");
    EXPECT_LT(text.Title.capacity(), LargeTextStorage);
    EXPECT_LT(text.Comment.capacity(), LargeTextStorage);
    EXPECT_EQ(text.Artist, "Band");
    EXPECT_EQ(text.Artist.capacity(), kept);
    EXPECT_LT(line.capacity(), LargeTextStorage);
    EXPECT_EQ(shortLine, "a.mp3");
}
