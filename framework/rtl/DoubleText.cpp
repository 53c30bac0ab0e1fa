#include "rtl/DoubleText.h"

#include "rtl/AsciiText.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <locale.h>

namespace {

// The C locale as a locale object, for the conversions that take one and for the
// thread's own locale around those that do not.
locale_t CLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Runs the call with this thread in the C locale.
template <class F>
auto InCLocale(F call)
{
    const locale_t previous = ::uselocale(CLocale());
    auto result = call();
    ::uselocale(previous);
    return result;
}

// A positive finite value's digits d1 d2 ... dn (no trailing zero) and the exponent e
// of d1.d2...dn x 10^e.
struct TDecimal {
    std::uint64_t Digits = 0;
    int Count = 0;
    int Exponent = 0;
};

double ValueOf(const TDecimal& decimal)
{
    char text[40];
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(decimal.Digits),
                  decimal.Exponent - decimal.Count + 1);
    return ::strtod_l(text, nullptr, CLocale());
}

int DigitCount(std::uint64_t n)
{
    int count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

// The nearest decimal of `count` significant digits, as printf's %e rounds it.
TDecimal Nearest(double value, int count)
{
    char text[40];
    InCLocale([&] {
        return std::snprintf(text, sizeof text, "%.*e", count - 1, value);
    });
    TDecimal decimal;
    const char* p = text;
    for (; *p != 'e'; ++p)
        if (IsAsciiDigit(*p))
            decimal.Digits = decimal.Digits * 10 + static_cast<std::uint64_t>(*p - '0');
    decimal.Exponent = std::atoi(p + 1);
    decimal.Count = count;
    return decimal;
}

TDecimal Normalized(TDecimal decimal)
{
    if (decimal.Digits == 0)
        return decimal;
    // A carry (999 + 1) or a borrow (100 - 1) changes the count of digits.
    const int count = DigitCount(decimal.Digits);
    decimal.Exponent += count - decimal.Count;
    decimal.Count = count;
    while (decimal.Digits % 10 == 0) {
        decimal.Digits /= 10;
        --decimal.Count;
    }
    return decimal;
}

// The fewest significant digits that read back as the value; of two such, the
// nearer. The nearest decimal of a count of digits is tried, and its neighbours:
// just above a power of two the values below lie nearer than those above, so a
// neighbour may read back where the nearest does not.
TDecimal Shortest(double value)
{
    for (int count = 1; count <= 17; ++count) {
        const TDecimal nearest = Nearest(value, count);
        if (ValueOf(nearest) == value)
            return Normalized(nearest);
        for (const int step : {-1, 1}) {
            TDecimal neighbour = nearest;
            neighbour.Digits += static_cast<std::uint64_t>(static_cast<std::int64_t>(step));
            neighbour = Normalized(neighbour);
            if (neighbour.Digits != 0 && neighbour.Count <= count && ValueOf(neighbour) == value)
                return neighbour;
        }
    }
    return Normalized(Nearest(value, 17));
}

} // namespace

std::string ShortestDoubleText(double value)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value))
        return sign + "inf";
    if (value == 0)
        return sign + "0";
    const TDecimal decimal = Shortest(std::fabs(value));
    const std::string digits = std::to_string(decimal.Digits);
    const int count = decimal.Count;
    const int exponent = decimal.Exponent;

    std::string scientific = digits.substr(0, 1);
    if (count > 1)
        scientific += "." + digits.substr(1);
    char tail[16]; // "e-308" at most; room enough that no compiler sees a cut
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += tail;

    std::string fixed;
    if (exponent >= 0) {
        if (count <= exponent + 1) {
            // As long as the digits and their zeros, and nearer: the whole number
            // the double is.
            char whole[320];
            InCLocale([&] {
                return std::snprintf(whole, sizeof whole, "%.0f", std::fabs(value));
            });
            fixed = whole;
        } else
            fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                    digits.substr(static_cast<std::size_t>(exponent + 1));
    } else {
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

std::optional<double> ParseDecimalDouble(std::string_view text)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && IsAsciiDigit(text[i]))
            ++i;
        return i > start;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    if (!digits())
        return std::nullopt;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits())
            return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (!digits())
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    const std::string whole(text);
    errno = 0;
    const double value = ::strtod_l(whole.c_str(), nullptr, CLocale());
    // strtod also flags a subnormal result, which from_chars takes.
    if (errno == ERANGE && (value == 0 || std::isinf(value)))
        return std::nullopt;
    return value;
}
