#pragma once
// UTF-8 as this platform's text: telling valid sequences from stray bytes. Texts
// here are counted bytes that may hold anything (tag bytes of another code page, a
// name written on another system), so every routine takes any byte and never fails.

#include <cstddef>
#include <string>
#include <string_view>

// The length (1 to 4) of the valid UTF-8 character that begins at text[pos], or 0
// when the bytes there begin none: a stray continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF, or a sequence cut short. pos must be inside.
std::size_t Utf8CharLength(std::string_view text, std::size_t pos) noexcept;

// True when the whole text is valid UTF-8 (the empty text is).
bool IsValidUtf8(std::string_view text) noexcept;

// The length of the text once an incomplete but so far valid character at its very
// end is taken away (a character cut by a fixed-width field); the whole length when
// the text ends on a whole character or on a byte that begins none.
std::size_t Utf8LengthWithoutCutTail(std::string_view text) noexcept;

// Characters in the text, a byte that begins no valid character counting as one.
std::size_t Utf8CharCount(std::string_view text) noexcept;

// The byte length of the first count characters (counted as Utf8CharCount counts),
// or the whole length when the text has fewer.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t count) noexcept;

// The code point of the valid character of length bytes (Utf8CharLength) at pos.
char32_t DecodeUtf8(std::string_view text, std::size_t pos, std::size_t length) noexcept;

// Appends the code point (at most U+10FFFF, no surrogate) as UTF-8.
void AppendUtf8(std::string& text, char32_t codePoint);

// A key for comparing texts without regard to case: two texts give the same key
// exactly when they are equal under Unicode's simple case folding (so "РОК" and
// "рок", "ς" and "σ", the Kelvin sign and "k" match, and one character never turns
// into several). Bytes that begin no valid character stay as they are. The key is
// for comparing, not for showing.
std::string FoldCase(std::string_view text);

// The text with every byte that begins no valid character replaced by U+FFFD, for
// text that claims to be UTF-8 and must be.
void ReplaceInvalidUtf8(std::string& text);
