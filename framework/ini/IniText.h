#pragma once
// The INI layout, parsed from and printed back to text; no file I/O (TIniFile adds
// that). Its contract:
//
// - Lines end with LF or CR LF; a lone CR is an ordinary character. A leading UTF-8
//   byte-order mark is kept but is not part of the first line.
// - A line whose first non-blank character is "[" begins a section. The name is the
//   text up to the line's LAST "]" (to its end when it has none), blanks around it
//   taken away; so a name holding "]", as "[a]b]" for "a]b", reads back as written.
// - A line whose first non-blank character is ";" is a comment. Any other line with a
//   "=" is a key line: the key is the text before its FIRST "=", the value the text
//   after it, both with the blanks (spaces, tabs) around them taken away. A key can
//   therefore never hold "=": in a hand-edited "a=b=c" the key is "a" and the value
//   "b=c". Lines with no "=" are neither keys nor comments; they are kept but never
//   read. Key lines before the first section header belong to no section.
// - Reading a value takes away one pair of quotes (' or ") that encloses it whole.
//   Nothing else is unescaped.
// - Section and key names compare without regard to ASCII case. A section that
//   occurs twice reads as one, its keys in file order. A key that occurs twice in a
//   section is listed once; its last value counts.
// - Text() gives back the input byte for byte until something is changed; a change
//   touches only the lines of the section it concerns, so other sections, comments
//   and blank lines stay as they were, in order.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TIniText {
public:
    TIniText() = default;
    explicit TIniText(std::string_view text);

    std::string Text() const;

    // Section names in file order, each once.
    std::vector<std::string> ReadSections() const;
    // The keys of a section in file order, each once, as spelled at their first line.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // Every key line of a section in file order, duplicates included, with its value
    // read as ReadString reads it.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;
    // The line (from 1) whose value ReadString gives for the key, 0 when none.
    int KeyLine(std::string_view section, std::string_view key) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;

    // Writes "key=value" as given: nothing is quoted, a value's blanks at either end
    // will not read back. The key's first line is rewritten and its other lines
    // dropped; a new key goes after the section's last key line; a new section is
    // appended at the end. Returns false, changing nothing, for what would not read
    // back as one key: a line end in the section, key or value, or a key holding "="
    // or beginning with "[" or ";".
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Removes the section (every occurrence): its header and its lines up to its last
    // key line. Blank and comment lines after that belong to what follows and stay.
    // Keys written to the section afterwards go back to where it stood.
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

private:
    enum class TLineKind { Other, Comment, Header, ErasedHeader, Key };
    struct TLine {
        std::string Text;
        std::string End;
        TLineKind Kind = TLineKind::Other;
        std::string Name; // the section's name or the key
    };

    static TLine ParseLine(std::string text, std::string end);
    bool InSection(std::size_t header, std::string_view section) const;
    std::size_t BodyEnd(std::size_t header) const;
    std::size_t NewLine(std::size_t at, std::string text);

    std::vector<TLine> FLines;
    std::string FDefaultEnd = "\n";
    bool FByteOrderMark = false;
};
