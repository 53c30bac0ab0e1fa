// The C-locale double conversions against the standard library's, which they stand
// in for: equal text and equal values, over chosen values and a fixed sweep of bit
// patterns, also with the thread in a locale whose decimal point is a comma.
#include "rtl/DoubleText.h"
#include "support/Locales.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <locale.h>

namespace {

std::string StandardText(double value)
{
    // The longest shortest text of a double has 24 characters, such as "-2.2250738585072014e-308",
    // so 64 are ample. No terminating zero is written, hence the end pointer from the result.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::optional<double> StandardParse(const std::string& text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character that does not fit and would read "1.5x" as
    // 1.5, so the whole text must be used up. A value out of range, such as 1.8e308, also counts
    // as no value.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

double FromBits(std::uint64_t bits)
{
    double value = 0;
    // Copying the bytes reinterprets the pattern without breaking the aliasing rules, as a pointer
    // cast would.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Values the search for the shortest digits has to get right: powers of two (whose
// lower neighbour lies nearer), powers of ten, the ends of the range, the subnormals,
// and where fixed and exponent texts are as long.
std::vector<double> ChosenValues()
{
    // 1e5 and 120000 lie on either side of the choice of form: "1e+05" is shorter than "100000",
    // but "1.2e+05" is longer than "120000". 9007199254740993 is 2^53 + 1, which no double holds,
    // so it becomes the even neighbour ending in 992.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.1,
                                  0.3,
                                  1.0 / 3,
                                  2.0 / 3,
                                  1.5,
                                  100,
                                  120000,
                                  1e5,
                                  1e15,
                                  1e16,
                                  1e21,
                                  1e22,
                                  1e23,
                                  123456789012345680.0,
                                  0.0001,
                                  1e-5,
                                  1.2e-7,
                                  5e-324,
                                  1e-310,
                                  2.2250738585072014e-308,
                                  1e308,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  9007199254740993.0,
                                  0.30000000000000004,
                                  29.999999999999996,
                                  1e-7,
                                  123.456};
    // From the smallest subnormal, 2^-1074, to the largest finite power of two, all exact.
    for (int e = -1074; e <= 1023; ++e)
        values.push_back(std::ldexp(1.0, e));
    // One step lower would round to zero and one higher to infinity. A pow result slightly off the
    // true power does no harm, as both conversions get the same double.
    for (int e = -323; e <= 308; ++e)
        values.push_back(std::pow(10.0, e));
    return values;
}

void ExpectSameAsStandard(double value)
{
    // Both signs are checked here, so callers pass non-negative values. A failed assertion leaves
    // only this helper, not the caller's loop; the hexadecimal form shows the exact value.
    ASSERT_EQ(ShortestDoubleText(value), StandardText(value)) << std::hexfloat << value;
    ASSERT_EQ(ShortestDoubleText(-value), StandardText(-value)) << std::hexfloat << -value;
}

TEST(DoubleText, ShortestTextIsTheStandardOnes)
{
    for (const double value : ChosenValues())
        ExpectSameAsStandard(value);
    // The seed is fixed and the generator's sequence is set by the standard, so a failing value
    // comes up again on the next run.
    std::mt19937_64 random(19);
    for (int i = 0; i < 20000; ++i) {
        // The mask clears the sign bit, since the helper tries the negative itself. Patterns whose
        // exponent bits are all ones are infinities or NaNs and are skipped.
        const double value = FromBits(random() & 0x7FFFFFFFFFFFFFFFull);
        if (std::isfinite(value))
            ExpectSameAsStandard(value);
    }
    // Short decimals, whose digits the nearest double does not hold.
    for (int i = 0; i < 5000; ++i)
        ExpectSameAsStandard(static_cast<double>(random() % 100000) / std::pow(10.0, static_cast<int>(random() % 12)));
    EXPECT_EQ(ShortestDoubleText(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(ShortestDoubleText(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(ShortestDoubleText(std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(DoubleText, ParsesAsTheStandardDoes)
{
    // Several texts sit right at a rounding border. The largest double ends in ...157e308, and the
    // midpoint to the next step is about 1.7976931348623158079e308: ...158e308 still rounds down
    // to it, while ...15808e308 is already too large. Likewise 2.5e-324 rounds up to the smallest
    // subnormal and 2.4e-324 does not.
    const std::vector<std::string> texts = {"0",
                                            "-0",
                                            "0.0",
                                            "12.5",
                                            "00012.5000",
                                            "1e0",
                                            "1E5",
                                            "1e+5",
                                            "2.5e-3",
                                            "1e308",
                                            "1.7976931348623157e308",
                                            "1.7976931348623158e308",
                                            "1.797693134862315808e308",
                                            "1.8e308",
                                            "4.9e-324",
                                            "2.5e-324",
                                            "2.4e-324",
                                            "1e-310",
                                            "1e-400",
                                            "0.1e-400",
                                            "-1e999",
                                            "123456789012345678901234567890"};
    for (const std::string& text : texts)
        EXPECT_EQ(ParseDecimalDouble(text), StandardParse(text)) << text;
    // Not numbers of the form, some of which from_chars would take.
    for (const std::string text : {"", "-", "+1", "1.", ".5", "1e", "1e+", "1.5x", " 1", "0x10", "inf", "nan"})
        EXPECT_FALSE(ParseDecimalDouble(text)) << text;
    std::mt19937_64 random(20);
    for (int i = 0; i < 5000; ++i) {
        const double value = FromBits(random() & 0x7FFFFFFFFFFFFFFFull);
        if (!std::isfinite(value))
            continue;
        const std::string text = StandardText(value);
        const std::optional<double> parsed = ParseDecimalDouble(text);
        ASSERT_TRUE(parsed) << text;
        // Exact equality is right here: the shortest text is defined by reading back as the very
        // same double.
        ASSERT_EQ(*parsed, value) << text;
    }
}

TEST(DoubleText, TheThreadsLocaleChangesNothing)
{
    // The window's toolkit puts the process in the user's locale; in Russian the
    // decimal point is a comma.
    const TTempDir folder;
    if (!MakeLocale(folder / "locales", "ru_RU.UTF-8"))
        GTEST_SKIP() << "localedef cannot make ru_RU.UTF-8 here";
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::optional<std::string> oldPath =
        std::getenv("LOCPATH") ? std::optional<std::string>(std::getenv("LOCPATH")) : std::nullopt;
    ::setenv("LOCPATH", (folder / "locales").c_str(), 1);
    // The locale path is needed only during this call, so the variable is put back at once, before
    // the assertion that could end the test.
    const locale_t comma = ::newlocale(LC_NUMERIC_MASK, "ru_RU.UTF-8", static_cast<locale_t>(nullptr));
    if (oldPath)
        ::setenv("LOCPATH", oldPath->c_str(), 1);
    else
        ::unsetenv("LOCPATH");
    ASSERT_NE(comma, static_cast<locale_t>(nullptr));
    // Switches this thread alone. Results are collected first and checked after the old locale is
    // back, because a failed assertion returns early and would leave the comma in force.
    const locale_t previous = ::uselocale(comma);
    const std::string text = ShortestDoubleText(12.5);
    const std::optional<double> value = ParseDecimalDouble("12.5");
    char printed[16];
    // The control: snprintf follows the thread's locale, so "12,5" proves that the comma was
    // active during the two conversions.
    std::snprintf(printed, sizeof printed, "%.1f", 12.5);
    ::uselocale(previous);
    ::freelocale(comma);
    ASSERT_STREQ(printed, "12,5") << "the locale has a decimal comma";
    EXPECT_EQ(text, "12.5");
    EXPECT_EQ(value, 12.5);
}

} // namespace
