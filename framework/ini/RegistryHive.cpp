/*
 * Turns registry export text into a list of keys with their values and prints that list back. The
 * constructor cuts the text into lines and passes each value through Unescape and ParseData to
 * SetValue; Text goes the other way through Escape and DataText. Keys lie flat in file order, so
 * the tree exists only in their paths, and parents and children are found by comparing those.
 * Lookups expect paths in the form NormalizePath gives. Lines that cannot be read are skipped and
 * so do not appear in the next Text.
 */
#include "ini/RegistryHive.h"

#include "rtl/AsciiText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

// "a\b" lies under "a": the parent's path, a backslash, more.
bool IsBelow(std::string_view path, std::string_view parent)
{
    // The length test keeps the index in range, and the backslash test keeps "ab\c" from counting
    // as below "a".
    return path.size() > parent.size() && path[parent.size()] == '\\' &&
           SameText(path.substr(0, parent.size()), parent);
}

// Reads a quoted text whose opening quote is already taken; stops after the closing
// quote, or at the end of a line whose closing quote is missing.
std::string Unescape(std::string_view& text)
{
    // From a\"b"=1 this returns a"b and leaves =1 in the caller's view. A backslash before any
    // other character is kept as it is, so a hand-typed "C:\dir" survives.
    std::string result;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"'))
            ++i;
        result += text[i];
    }
    // With no closing quote, i + 1 would lie past the end, which remove_prefix does not allow.
    text.remove_prefix(std::min(i + 1, text.size()));
    return result;
}

std::string Escape(std::string_view text)
{
    std::string result = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            result += '\\';
        result += c;
    }
    return result + '"';
}

std::optional<std::string> ParseHexBytes(std::string_view text)
{
    // "1,0a" gives the bytes 01 0A. An empty item, as in "01,,02", fails the whole list, but a
    // comma at the very end is accepted and an empty text gives no bytes.
    std::string bytes;
    text = Trim(text);
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = Trim(text.substr(0, comma));
        if (item.empty() || item.size() > 2)
            return std::nullopt;
        int value = 0;
        for (const char c : item) {
            const int digit = HexDigitValue(c);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + digit;
        }
        bytes += static_cast<char>(value);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        text = TrimLeft(text);
    }
    return bytes;
}

std::string HexBytes(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        if (!text.empty())
            text += ',';
        AppendHexByte(text, static_cast<unsigned char>(c), THexCase::Lower);
    }
    return text;
}

// Parses the data after "=": the type and bytes, or nothing for data it cannot read.
std::optional<TRegValue> ParseData(std::string_view data)
{
    data = TrimLeft(data);
    if (!data.empty() && data.front() == '"') {
        data.remove_prefix(1);
        return TRegValue{{}, RegString, Unescape(data)};
    }
    if (data.substr(0, 6) == "dword:") {
        const std::string_view digits = Trim(data.substr(6));
        // Eight digits are the most that fit into 32 bits; fewer are accepted, so "1f" reads as
        // 31.
        if (digits.empty() || digits.size() > 8)
            return std::nullopt;
        std::uint32_t number = 0;
        for (const char c : digits) {
            const int digit = HexDigitValue(c);
            if (digit < 0)
                return std::nullopt;
            number = number * 16 + static_cast<std::uint32_t>(digit);
        }
        std::string bytes;
        // Lowest byte first, the order TRegistry::ReadInteger expects: 0000012c becomes 2C 01 00
        // 00.
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((number >> (8 * i)) & 0xff);
        return TRegValue{{}, RegDword, bytes};
    }
    int type = RegBinary;
    if (data.substr(0, 4) == "hex(") {
        const std::size_t close = data.find(')');
        // The digits start at index 4, so a bracket at 5 to 12 means one to eight of them.
        if (close == std::string_view::npos || close == 4 || close > 12)
            return std::nullopt;
        // Up to eight digits: a type is a 32-bit number, which an int cannot count up to.
        std::uint32_t number = 0;
        for (const char c : data.substr(4, close - 4)) {
            const int digit = HexDigitValue(c);
            if (digit < 0)
                return std::nullopt;
            number = number * 16 + static_cast<std::uint32_t>(digit);
        }
        // A type above 7fffffff turns negative here; DataText casts it back to unsigned and prints
        // the same digits.
        type = static_cast<int>(number);
        data.remove_prefix(close + 1);
    } else if (data.substr(0, 3) == "hex") {
        data.remove_prefix(3);
    } else {
        return std::nullopt;
    }
    if (data.empty() || data.front() != ':')
        return std::nullopt;
    std::optional<std::string> bytes = ParseHexBytes(data.substr(1));
    if (!bytes)
        return std::nullopt;
    return TRegValue{{}, type, std::move(*bytes)};
}

std::string DataText(const TRegValue& value)
{
    // A line end inside quotes would split the entry when read back, so such strings, and those
    // with a NUL, go to the hex form at the end, which carries the type. The length 3 is given
    // because the NUL would otherwise end the character list.
    if (value.Type == RegString && value.Data.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos)
        return Escape(value.Data);
    // A dword whose data is not four bytes long also falls through to the hex form, which keeps
    // its bytes unchanged.
    if (value.Type == RegDword && value.Data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i)
            number = number << 8 | static_cast<unsigned char>(value.Data[static_cast<std::size_t>(i)]);
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x", number);
        return text;
    }
    if (value.Type == RegBinary)
        return "hex:" + HexBytes(value.Data);
    char type[24];
    std::snprintf(type, sizeof type, "hex(%x):", static_cast<unsigned>(value.Type));
    return type + HexBytes(value.Data);
}

} // namespace

std::string TRegistryHive::NormalizePath(std::string_view path)
{
    std::string result;
    while (!path.empty()) {
        const std::size_t slash = path.find('\\');
        const std::string_view part = Trim(path.substr(0, slash));
        if (!part.empty()) {
            if (!result.empty())
                result += '\\';
            result += part;
        }
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return result;
}

bool TRegistryHive::IsValidName(std::string_view name)
{
    // Keys and values are stored line by line, so a line end in a name would cut its entry in two.
    return name.find_first_of("\r\n") == std::string_view::npos;
}

TRegistryHive::TRegistryHive(std::string_view text)
{
    // An editor may have put a byte-order mark before the first key line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // The key that value lines go to; while it is null they are skipped. It points into FKeys,
    // where adding a key can move the others, so it is looked up anew after each header.
    TRegKey* current = nullptr;
    std::string pending; // a hex value whose data goes on after a trailing "\"
    while (!text.empty()) {
        const std::size_t lineFeed = text.find('\n');
        std::string_view line = text.substr(0, lineFeed);
        text.remove_prefix(lineFeed == std::string_view::npos ? text.size() : lineFeed + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        if (!pending.empty()) {
            pending += Trim(line);
        } else {
            line = Trim(line);
            if (line.empty())
                continue;
            if (line.front() == '[') {
                const std::string_view inner = line.substr(1);
                // Cutting at the last "]" lets a key name hold one. Without any, the rest of the
                // line is the name.
                std::string path = NormalizePath(inner.substr(0, inner.rfind(']')));
                current = nullptr;
                // "[-path]" deletes a key in an export; it makes none here.
                if (!path.empty() && path.front() != '-') {
                    AddParsedKey(path);
                    current = FindKey(path);
                }
                continue;
            }
            if (!current || (line.front() != '"' && line.front() != '@'))
                continue;
            pending = line;
        }
        // Only hex data is continued, so a stray backslash after other data does not swallow the
        // next line. On the last line there is nothing to join, and what has been gathered is
        // parsed.
        if (!pending.empty() && pending.back() == '\\' && pending.find("=hex") != std::string::npos) {
            pending.pop_back();
            if (!text.empty())
                continue;
        }

        std::string_view entry = pending;
        std::string name;
        if (entry.front() == '@') {
            entry.remove_prefix(1);
        } else {
            entry.remove_prefix(1);
            // Unescape moves entry past the closing quote, leaving the "=" and the data.
            name = Unescape(entry);
        }
        entry = TrimLeft(entry);
        if (!entry.empty() && entry.front() == '=')
            if (std::optional<TRegValue> value = ParseData(entry.substr(1)))
                SetValue(*current, name, value->Type, std::move(value->Data));
        pending.clear();
    }
}

void TRegistryHive::AddParsedKey(std::string path)
{
    // A key that occurs twice keeps its first place and spelling, and its later values join the
    // earlier ones.
    if (!path.empty() && !FindKey(path))
        FKeys.push_back(TRegKey{std::move(path), {}});
}

std::string TRegistryHive::Text() const
{
    std::string text;
    for (const TRegKey& key : FKeys) {
        if (!text.empty())
            text += '\n';
        text += "[" + key.Path + "]\n";
        for (const TRegValue& value : key.Values)
            text += (value.Name.empty() ? std::string("@") : Escape(value.Name)) + "=" + DataText(value) + "\n";
    }
    return text;
}

const TRegKey* TRegistryHive::FindKey(std::string_view path) const
{
    // Finds only keys with an entry of their own; one that exists merely as a parent in other
    // paths gives null, though KeyExists is true for it.
    for (const TRegKey& key : FKeys)
        if (SameText(key.Path, path))
            return &key;
    return nullptr;
}

TRegKey* TRegistryHive::FindKey(std::string_view path)
{
    return const_cast<TRegKey*>(static_cast<const TRegistryHive*>(this)->FindKey(path));
}

bool TRegistryHive::KeyExists(std::string_view path) const
{
    return std::any_of(FKeys.begin(), FKeys.end(), [&](const TRegKey& key) {
        return SameText(key.Path, path) || IsBelow(key.Path, path);
    });
}

TRegKey& TRegistryHive::CreateKey(std::string_view path)
{
    // Parents first, as a registry export lists them; the root needs no line of its own.
    const std::size_t afterRoot = path.find('\\');
    // For HKEY_CURRENT_USER\A\B\C this adds the entries ending in \A and \A\B; the key itself
    // follows after the loop.
    for (std::size_t slash = afterRoot == std::string_view::npos ? afterRoot : path.find('\\', afterRoot + 1);
         slash != std::string_view::npos; slash = path.find('\\', slash + 1))
        AddParsedKey(std::string(path.substr(0, slash)));
    AddParsedKey(std::string(path));
    // The path must not be empty, since AddParsedKey adds nothing for it and FindKey would give
    // null. The reference holds only until keys are added or removed.
    return *FindKey(path);
}

bool TRegistryHive::DeleteKey(std::string_view path)
{
    const std::size_t before = FKeys.size();
    std::erase_if(FKeys, [&](const TRegKey& key) {
        return SameText(key.Path, path) || IsBelow(key.Path, path);
    });
    return FKeys.size() != before;
}

std::vector<std::string> TRegistryHive::SubKeyNames(std::string_view path) const
{
    std::vector<std::string> names;
    for (const TRegKey& key : FKeys) {
        if (!IsBelow(key.Path, path))
            continue;
        // For the path A, a key A\B\C leaves B\C and so yields B, even when A\B has no entry of
        // its own.
        const std::string_view rest = std::string_view(key.Path).substr(path.size() + 1);
        const std::string name(rest.substr(0, rest.find('\\')));
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) {
                return SameText(n, name);
            }))
            names.push_back(name);
    }
    return names;
}

const TRegValue* TRegistryHive::FindValue(const TRegKey& key, std::string_view name)
{
    for (const TRegValue& value : key.Values)
        if (SameText(value.Name, name))
            return &value;
    return nullptr;
}

void TRegistryHive::SetValue(TRegKey& key, std::string_view name, int type, std::string data)
{
    for (TRegValue& value : key.Values) {
        // Overwriting in place keeps the value's position and the spelling of its name; new values
        // go to the end.
        if (SameText(value.Name, name)) {
            value.Type = type;
            value.Data = std::move(data);
            return;
        }
    }
    key.Values.push_back(TRegValue{std::string(name), type, std::move(data)});
}

bool TRegistryHive::DeleteValue(TRegKey& key, std::string_view name)
{
    return std::erase_if(key.Values, [&](const TRegValue& value) {
               return SameText(value.Name, name);
           }) > 0;
}
