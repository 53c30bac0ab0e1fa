#pragma once
// Doubles as text and back in the C locale, whatever locale the process has set (the
// window's toolkit sets the user's, whose decimal point may be a comma). They give
// what std::to_chars and std::from_chars give, and are written on the C library's
// own conversions because those two take the program the maths library to load:
// every start of the command line would pay for it, to read a float it never meets.

#include <optional>
#include <string>
#include <string_view>

// The shortest text that reads back as the same value, fixed or with an exponent,
// whichever is shorter (fixed on a tie), as std::to_chars(first, last, value):
// "0.1", "120000", "1e+22", "-1.5e-07", "inf", "nan".
std::string ShortestDoubleText(double value);

// A decimal number, [-]digits[.digits][(e|E)[+|-]digits], read whole and rounded to
// the nearest double, as std::from_chars reads it: empty when the text is not such a
// number, or when its value is too large for a double or too small to be other than
// zero. A value that only a subnormal double holds is read.
std::optional<double> ParseDecimalDouble(std::string_view text);
