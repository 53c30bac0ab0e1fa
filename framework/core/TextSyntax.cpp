/*
 * Spells values in the property text form and splits such text back into tokens. The spelling
 * functions keep no state; the lexer moves one position through a string it only refers to, so
 * that string must outlive it and stay unchanged. Next skips blanks, looks at the next character
 * and either finishes the token or hands over to ReadString or ReadNumber, which leave kind and
 * value in the fields. The kind starts as Eof, so Next must run once before the first token is
 * there to look at. Binary data bypasses tokens: ReadBinary takes raw characters and then calls
 * Next itself.
 */
#include "core/TextSyntax.h"

#include "core/TextForm.h"
#include "rtl/AsciiText.h"
#include "rtl/DoubleText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

// Longer numbers than this are no number anyone writes; refusing them keeps the
// reader from copying arbitrarily long digit runs.
constexpr std::size_t MaxNumberLength = 64;

bool IsAlpha(char c)
{
    return IsAsciiLetter(c) || c == '_';
}
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

} // namespace

std::string SpellString(const std::string& value)
{
    if (value.empty())
        return "''";
    std::string out;
    bool quoted = false;
    for (char ch : value) {
        // Through unsigned char, bytes from 128 up stay positive and go between apostrophes; a
        // negative code would fall under 32 and be spelled with a minus sign.
        auto code = static_cast<unsigned char>(ch);
        if (code >= 32 && ch != '\'') {
            if (!quoted)
                out += '\'';
            quoted = true;
            out += ch;
        } else {
            // A code closes the open run first: the characters a'b and CR come out as
            // 'a'#39'b'#13. A digit after a code is itself quoted, so it can't run into the code's
            // number.
            if (quoted)
                out += '\'';
            quoted = false;
            out += '#';
            out += std::to_string(code);
        }
    }
    if (quoted)
        out += '\'';
    return out;
}

std::string SpellFloat(double value)
{
    // The shortest text that reads back as the same value. A whole number keeps a
    // ".0", so that it reads as a float and not as an integer that may not fit one.
    std::string text = ShortestDoubleText(value);
    // An exponent alone already makes the lexer see a float, so only a bare digit run such as 3
    // becomes 3.0.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

std::string HexDigits(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes)
        AppendHexByte(out, static_cast<unsigned char>(ch), THexCase::Upper);
    return out;
}

bool TFormLexer::IsIdent(const char* word) const
{
    // The kind is tested first because FIdent keeps the last identifier's text after later tokens
    // of other kinds.
    return FKind == TFormToken::Ident && SameText(FIdent, word);
}

void TFormLexer::SkipBlanks()
{
    while (FPos < FText.size() && IsBlank(FText[FPos])) {
        char c = FText[FPos++];
        // A CR directly before LF isn't counted, since the LF that follows will be; CR LF thus
        // adds one line and CR CR adds two.
        if (c == '\n' || (c == '\r' && (FPos >= FText.size() || FText[FPos] != '\n')))
            ++FLine;
    }
}

void TFormLexer::Next()
{
    SkipBlanks();
    // Taken after the blanks, so Line() tells where the token begins and not where the previous
    // one ended.
    FTokenLine = FLine;
    FValue.clear();
    if (FPos >= FText.size()) {
        FKind = TFormToken::Eof;
        return;
    }
    char c = FText[FPos];
    if (IsAlpha(c)) {
        std::size_t start = FPos;
        // Digits may follow but not begin an identifier, and a dot ends it, so Font.Size arrives
        // as Ident, Symbol and Ident.
        while (FPos < FText.size() && (IsAlpha(FText[FPos]) || IsAsciiDigit(FText[FPos])))
            ++FPos;
        FKind = TFormToken::Ident;
        FIdent = std::string_view(FText).substr(start, FPos - start);
        return;
    }
    if (c == '\'' || c == '#') {
        ReadString();
        return;
    }
    // A sign belongs to a number only with a digit right behind it. Otherwise a plus falls through
    // to the symbols, as between string pieces, and a lone minus is refused.
    if (IsAsciiDigit(c) || ((c == '-' || c == '+') && FPos + 1 < FText.size() && IsAsciiDigit(FText[FPos + 1]))) {
        ReadNumber();
        return;
    }
    // strchr also finds the terminating zero of its list, so without the second test a zero byte
    // in the text would pass as a symbol.
    if (std::strchr("=:.,+()[]{}<>", c) && c != '\0') {
        ++FPos;
        FKind = TFormToken::Symbol;
        FSymbol = c;
        return;
    }
    throw EReadError(FLine, "Invalid character in text");
}

void TFormLexer::ReadString()
{
    FKind = TFormToken::String;
    while (FPos < FText.size()) {
        char c = FText[FPos];
        if (c == '\'') {
            ++FPos;
            for (;;) {
                if (FPos >= FText.size() || FText[FPos] == '\r' || FText[FPos] == '\n')
                    throw EReadError(FLine, "Unterminated string");
                // The characters up to the next apostrophe or line end, at once.
                const std::size_t run = FText.find_first_of("'\r\n", FPos);
                if (run != FPos) {
                    const std::size_t end = run == std::string::npos ? FText.size() : run;
                    FValue.append(FText, FPos, end - FPos);
                    FPos = end;
                    continue;
                }
                // Only an apostrophe can stand here, as line ends were refused above. Doubled, it
                // is one apostrophe of the value; single, it closes the run, and the outer loop
                // looks for a piece joined directly to it.
                ++FPos;
                if (FPos < FText.size() && FText[FPos] == '\'') {
                    FValue += '\'';
                    ++FPos;
                    continue;
                }
                break;
            }
        } else if (c == '#') {
            ++FPos;
            std::size_t start = FPos;
            unsigned code = 0;
            while (FPos < FText.size() && IsAsciiDigit(FText[FPos])) {
                code = code * 10 + static_cast<unsigned>(FText[FPos] - '0');
                // Checked after every digit, so a long digit run stops at once and the code can't
                // overflow.
                if (code > 255)
                    throw EReadError(FLine, "Invalid character code");
                ++FPos;
            }
            if (FPos == start)
                throw EReadError(FLine, "Invalid character code");
            FValue += static_cast<char>(code);
        } else {
            break;
        }
    }
}

void TFormLexer::ReadNumber()
{
    std::size_t start = FPos;
    if (FText[FPos] == '-' || FText[FPos] == '+')
        ++FPos;
    bool isFloat = false;
    while (FPos < FText.size() && IsAsciiDigit(FText[FPos]))
        ++FPos;
    // The dot is taken only with a digit after it; "5." gives Integer 5 and then the symbol ".".
    if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsAsciiDigit(FText[FPos + 1])) {
        isFloat = true;
        ++FPos;
        while (FPos < FText.size() && IsAsciiDigit(FText[FPos]))
            ++FPos;
    }
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
        // Looks ahead with a separate position, so that "1e" leaves FPos at the letter and gives
        // Integer 1 followed by Ident e.
        std::size_t e = FPos + 1;
        if (e < FText.size() && (FText[e] == '-' || FText[e] == '+'))
            ++e;
        if (e < FText.size() && IsAsciiDigit(FText[e])) {
            isFloat = true;
            FPos = e;
            while (FPos < FText.size() && IsAsciiDigit(FText[FPos]))
                ++FPos;
        }
    }
    if (FPos - start > MaxNumberLength)
        throw EReadError(FLine, "Number out of range");
    std::string digits(FText, start, FPos - start);
    // std::from_chars accepts a leading minus but no plus.
    const char* first = digits.c_str() + (digits[0] == '+' ? 1 : 0);
    const char* last = digits.c_str() + digits.size();
    if (isFloat) {
        const std::optional<double> value = ParseDecimalDouble(std::string_view(first, last));
        if (!value || !std::isfinite(*value))
            throw EReadError(FLine, "Number out of range");
        FFloat = *value;
        FKind = TFormToken::Float;
    } else {
        auto [ptr, ec] = std::from_chars(first, last, FInteger);
        if (ec != std::errc() || ptr != last)
            throw EReadError(FLine, "Number out of range");
        FKind = TFormToken::Integer;
    }
    FValue = digits;
}

void TFormLexer::ReadBinary(std::string& bytes)
{
    int high = -1;
    // The digit pairs may be split by blanks or line ends: "A", a line end and "B" leave 10 in
    // `high`, then give the byte AB. While `high` is set the fast loop stays off, or the digits
    // would pair up wrongly.
    for (;;) {
        // A line's pairs of digits, read without looking for blanks between them.
        while (high < 0 && FPos + 1 < FText.size()) {
            const int first = HexDigitValue(FText[FPos]);
            const int second = HexDigitValue(FText[FPos + 1]);
            if (first < 0 || second < 0)
                break;
            bytes += static_cast<char>((first << 4) | second);
            FPos += 2;
        }
        SkipBlanks();
        if (FPos >= FText.size())
            throw EReadError(FLine, "Unterminated binary value");
        char c = FText[FPos++];
        if (c == '}')
            break;
        int v = HexDigitValue(c);
        if (v < 0)
            throw EReadError(FLine, "Invalid binary value");
        if (high < 0) {
            high = v;
        } else {
            bytes += static_cast<char>((high << 4) | v);
            high = -1;
        }
    }
    // A digit still waiting for its partner at "}" means an odd number of digits.
    if (high >= 0)
        throw EReadError(FLine, "Invalid binary value");
    Next();
}
