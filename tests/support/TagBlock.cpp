/*
 * Supplies fixtures for tag text: a block of fixed-width fields without the leading "TAG", and a
 * parsed encoding whose parse error becomes a test failure.
 */
#include "support/TagBlock.h"

#include <gtest/gtest.h>

#include <algorithm>

std::string TagBlock(std::string_view title, std::string_view artist, std::string_view album, std::string_view year,
                     std::string_view comment, char pad)
{
    std::string block;
    const auto put = [&](std::string_view value, std::size_t length) {
        block.append(value.substr(0, length));
        // The min keeps the unsigned count from wrapping around when the value is longer than its
        // field.
        block.append(length - std::min(length, value.size()), pad);
    };
    put(title, 30);
    put(artist, 30);
    put(album, 30);
    put(year, 4);
    put(comment, 30);
    return block;
}

TTagEncoding TagEncoding(const char* text)
{
    TTagEncoding encoding;
    std::string error;
    EXPECT_TRUE(ParseTagEncoding(text, encoding, error)) << error;
    return encoding;
}
