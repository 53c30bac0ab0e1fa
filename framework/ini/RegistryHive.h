#pragma once
// The registry stand-in's storage: a tree of keys with typed values, kept as text in
// the layout of registry export files:
//
//   [HKEY_CURRENT_USER\Software\pendrel\TMainForm]
//   "InputFile.Text"="'/music/list.m3u'"
//   "Count"=dword:0000002a
//   "Data"=hex:01,02,ff
//   @="the key's unnamed value"
//
// - A key line holds the key's full path, root included, up to the line's last "]".
//   Paths compare without regard to ASCII case; each part loses the blanks around
//   it, and empty parts ("a\\b") are dropped.
// - A string value is written in double quotes with "\" and the quote escaped as
//   "\\" and "\"". Every other byte 1..255 stands for itself; a string that holds a
//   CR, LF or NUL, which a quoted line cannot carry, is written as "hex(1):" with its
//   bytes, so every string, NUL included, reads back exactly.
// - Other types: "dword:" with eight hex digits, "hex:" bytes for binary data,
//   "hex(N):" bytes for type N. Hex data may continue on the next line after a "\".
// - Reading is lenient: lines it does not understand, values of a key line it could
//   not read, and deletion entries ("[-...]", "=-") are passed over; a key or value
//   that occurs twice keeps its first place and its last data.

#include <string>
#include <string_view>
#include <vector>

// Value types, numbered as the registry numbers them.
constexpr int RegString = 1;
constexpr int RegExpandString = 2;
constexpr int RegBinary = 3;
constexpr int RegDword = 4;

struct TRegValue {
    std::string Name;
    int Type = RegString;
    std::string Data; // a string's bytes; a dword's four bytes, least significant first
};

struct TRegKey {
    std::string Path;
    std::vector<TRegValue> Values;
};

class TRegistryHive {
public:
    TRegistryHive() = default;
    explicit TRegistryHive(std::string_view text);

    std::string Text() const;

    // " a \\b\" -> "a\b"
    static std::string NormalizePath(std::string_view path);
    // False for names the text cannot carry (CR or LF).
    static bool IsValidName(std::string_view name);

    const TRegKey* FindKey(std::string_view path) const;
    TRegKey* FindKey(std::string_view path);
    // True for a key of its own and for a key that only its subkeys imply.
    bool KeyExists(std::string_view path) const;
    // The key, made with any missing parent when needed.
    TRegKey& CreateKey(std::string_view path);
    // Removes the key with all its subkeys; false when there was none.
    bool DeleteKey(std::string_view path);
    // Names of the direct subkeys in file order.
    std::vector<std::string> SubKeyNames(std::string_view path) const;

    static const TRegValue* FindValue(const TRegKey& key, std::string_view name);
    static void SetValue(TRegKey& key, std::string_view name, int type, std::string data);
    static bool DeleteValue(TRegKey& key, std::string_view name);

private:
    void AddParsedKey(std::string path);
    std::vector<TRegKey> FKeys;
};
