/*
 * Reads and writes the stored lines and binary data as whole sections of INI files or of the
 * registry. Both readers collect key and value pairs and pass them through MergeKeys, which
 * settles repeated and empty keys. Both writers erase the section first and then write the new
 * keys, all before EndUpdate, so keys that are no longer given do not stay behind. Values are cut
 * on the way in and on the way out.
 */
#include "aprstore/StorageTargets.h"

#include "ini/IniFiles.h"
#include "ini/Registry.h"
#include "rtl/AsciiText.h"
#include "rtl/Exceptions.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

std::string Cut(std::string_view value)
{
    return std::string(value.substr(0, MaxStoredValueLength));
}

using TPairs = std::vector<std::pair<std::string, std::string>>;

// A key met again replaces its line in place; an empty value removes it.
TPairs MergeKeys(const TPairs& read)
{
    // Reading a=1, b=2, A=3 gives A=3, b=2: the later spelling of the key wins, the earlier place
    // stays. If "a=" follows, only b=2 is left, and an a=4 after that goes to the end.
    TPairs merged;
    for (const auto& [key, value] : read) {
        const std::string_view name = key;
        const auto same = std::find_if(merged.begin(), merged.end(), [&](const auto& pair) {
            return SameText(pair.first, name);
        });
        if (value.empty()) {
            if (same != merged.end())
                merged.erase(same);
        } else if (same != merged.end()) {
            *same = {key, Cut(value)};
        } else {
            merged.emplace_back(key, Cut(value));
        }
    }
    return merged;
}

std::string RegistrySection(const TStorageNames& names)
{
    // Joins the two names that WriteStoredLines hands to the registry separately; reading must
    // arrive at the same subkey.
    return names.IniFileName + "\\" + names.IniSection;
}

} // namespace

std::vector<std::string> ReadStoredLines(const TStorageNames& names)
{
    TPairs read;
    if (names.UseRegistry) {
        TRegistry registry;
        if (registry.OpenKeyReadOnly(RegistrySection(names)))
            for (const std::string& name : registry.GetValueNames())
                read.emplace_back(name, registry.ReadString(name));
    } else {
        const TIniFile ini(names.IniFileName);
        // Defaults in place of a file that is there but cannot be read would be
        // written over it at the next close; the user must hear of it.
        if (ini.Unreadable())
            throw Exception("Unable to read " + ini.FileName());
        read = ini.ReadSectionValues(names.IniSection);
    }
    std::vector<std::string> lines;
    for (const auto& [key, value] : MergeKeys(read))
        lines.push_back(key + "=" + value);
    return lines;
}

std::string StoredKeyPlace(const TStorageNames& names, const std::string& key)
{
    if (names.UseRegistry)
        return std::string(HKeyCurrentUser) + "\\" + RegistrySection(names) + ", value " + key;
    // The file is opened here only to learn its full name and the key's line; a line number of 0
    // or less is left out of the message.
    const TIniFile ini(names.IniFileName);
    const int line = ini.KeyLine(names.IniSection, key);
    return ini.FileName() + (line > 0 ? ", line " + std::to_string(line) : "") + ", section [" + names.IniSection +
           "], key " + key;
}

void WriteStoredLines(const TStorageNames& names, const std::vector<std::string>& lines)
{
    if (names.UseRegistry) {
        TRegIniFile registry(names.IniFileName, true);
        registry.EraseSection(names.IniSection);
        for (const std::string& line : lines) {
            // Only the first "=" divides, so a value may hold more of them: Edit1.Text='a=b' has
            // the key Edit1.Text.
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos)
                registry.WriteString(names.IniSection, line.substr(0, equals),
                                     Cut(std::string_view(line).substr(equals + 1)));
        }
        registry.EndUpdate();
        return;
    }
    TIniFile ini(names.IniFileName);
    ini.BeginUpdate();
    ini.EraseSection(names.IniSection);
    for (const std::string& line : lines) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // The cut comes before the quotes are added. A value of 255 bytes that begins with an
        // apostrophe takes 257 in the file and is back at 255 once reading has removed the pair.
        std::string value = Cut(std::string_view(line).substr(equals + 1));
        // Reading takes away one pair of enclosing quotes; the extra pair is for it.
        if (!value.empty() && value.front() == '\'')
            value = "'" + value + "'";
        ini.WriteString(names.IniSection, std::string_view(line).substr(0, equals), value);
    }
    ini.EndUpdate();
}

std::vector<std::string> ReadBinaryLines(const TStorageNames& names, const std::string& ownerPath)
{
    std::vector<std::string> lines;
    // The keys are dropped here, so the order of the lines in the section is the order of the
    // data.
    for (auto& [key, value] : MergeKeys(TIniFile(names.BinaryFileName).ReadSectionValues(ownerPath)))
        lines.push_back(std::move(value));
    return lines;
}

void WriteBinaryLines(const TStorageNames& names, const std::string& ownerPath, const std::vector<std::string>& lines)
{
    TIniFile ini(names.BinaryFileName);
    ini.BeginUpdate();
    ini.EraseSection(ownerPath);
    for (std::size_t i = 0; i < lines.size(); ++i)
        ini.WriteString(ownerPath, "I" + std::to_string(i), Cut(lines[i]));
    ini.EndUpdate();
}
