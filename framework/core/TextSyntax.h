#pragma once
// The symbols of the property text form, shared by its writer and its reader:
// the spelling of strings, numbers and binary data, and the tokens the reader
// splits a description into. Internal to the text form.

#include <cstdint>
#include <string>
#include <string_view>

// A string of at most this many characters stays on its property line; a longer one
// goes on continuation lines covering this many characters each.
constexpr std::size_t TextPieceLength = 64;
// Binary data of this many bytes or more goes on lines of this many bytes each.
constexpr std::size_t TextBinaryLineBytes = 32;

// 'abc'#13#10'def': runs of characters from code 32 up, other than the apostrophe,
// between apostrophes; every other character as # and its decimal code; '' when empty.
std::string SpellString(const std::string& value);
std::string SpellFloat(double value);
std::string HexDigits(const std::string& bytes); // upper case, two a byte

enum class TFormToken { Eof, Symbol, Ident, Integer, Float, String };

// Splits a description into tokens. Blanks, tabs and line ends separate tokens and
// are otherwise ignored; CR LF, CR and LF each end a line.
class TFormLexer {
public:
    explicit TFormLexer(const std::string& text) : FText(text) {}

    // Moves to the next token; raises EReadError for a character or spelling
    // that is no token.
    void Next();
    TFormToken Kind() const { return FKind; }
    char Symbol() const { return FSymbol; }
    // Ident: its text; String: its value (pieces joined, #-codes decoded). Valid
    // until the next token.
    std::string_view Text() const { return FKind == TFormToken::Ident ? FIdent : std::string_view(FValue); }
    std::int64_t Integer() const { return FInteger; }
    double Float() const { return FFloat; }
    int Line() const { return FTokenLine; }

    bool IsSymbol(char c) const { return FKind == TFormToken::Symbol && FSymbol == c; }
    bool IsIdent(const char* word) const; // without regard to case

    // With the current token "{", reads hex digits (blanks and line ends between
    // them allowed) up to "}" and appends the bytes to `bytes`; the next token
    // follows "}".
    void ReadBinary(std::string& bytes);

private:
    void SkipBlanks();
    void ReadString();
    void ReadNumber();

    const std::string& FText;
    std::size_t FPos = 0;
    int FLine = 1;
    int FTokenLine = 1;
    TFormToken FKind = TFormToken::Eof;
    char FSymbol = 0;
    std::string FValue;
    std::string_view FIdent; // in the text
    std::int64_t FInteger = 0;
    double FFloat = 0;
};
