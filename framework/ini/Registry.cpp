/*
 * Answers registry calls from a hive held in memory and writes the whole hive back after a change.
 * FHive is the working copy, FCommitted the state as last loaded or written. Each change is made
 * in FHive and then passed to Changed, which puts off the write while an update is open and
 * otherwise replaces the file, going back to FCommitted when that fails. TRegIniFile drives one
 * TRegistry, moving its current key to a section and back for each value it reads or writes.
 */
#include "ini/Registry.h"

#include "ini/SettingsFolder.h"
#include "rtl/AtomicFile.h"
#include "rtl/Exceptions.h"

#include <cstdint>
#include <cstring>

namespace {

const std::string CreateKeyFailed = "Failed to create key ";

std::string SetDataFailed(const std::string& name)
{
    return "Failed to set data for '" + name + "'";
}

[[noreturn]] void InvalidDataType(const std::string& name)
{
    throw Exception("Invalid data type for '" + name + "'");
}

} // namespace

TRegistry::TRegistry()
{
    std::string text;
    switch (ReadWholeFile(HiveFileName(), text)) {
    case TFileReadResult::Read:
        FHive = TRegistryHive(text);
        break;
    case TFileReadResult::Missing:
        break;
    case TFileReadResult::Failed:
        FUnreadable = true;
        break;
    }
    FCommitted = FHive;
}

std::string TRegistry::HiveFileName()
{
    return ResolveSettingsFileName(RegistryHiveName);
}

std::string TRegistry::FullPath(const std::string& key) const
{
    // With "App\Main" current, "Sub" gives HKEY_CURRENT_USER\App\Main\Sub and "\Other" gives
    // HKEY_CURRENT_USER\Other; NormalizePath drops the empty levels that doubled backslashes
    // leave.
    const bool fromRoot = !key.empty() && key.front() == '\\';
    return TRegistryHive::NormalizePath(std::string(HKeyCurrentUser) + "\\" + (fromRoot ? "" : FCurrentPath) + "\\" +
                                        key);
}

// Called after FHive has been altered. Inside an update, true means only that the change is held
// in memory; outside one it means that the file was replaced.
bool TRegistry::Changed(const std::string& failure)
{
    FDirty = true;
    if (FUpdateCount > 0) {
        if (FPendingFailure.empty())
            FPendingFailure = failure;
        return true;
    }
    FDirty = false;
    ForceSettingsFolder();
    if (!FUnreadable && ReplaceFileAtomically(HiveFileName(), FHive.Text())) {
        FCommitted = FHive;
        return true;
    }
    // Takes back everything since the last successful write, which for an update is all of its
    // changes together.
    FHive = FCommitted;
    if (!failure.empty())
        throw Exception(failure);
    return false;
}

void TRegistry::BeginUpdate()
{
    ++FUpdateCount;
}

void TRegistry::EndUpdate()
{
    // An EndUpdate without a BeginUpdate is ignored, and of nested updates only the outermost
    // writes. An update that changed nothing leaves the file alone.
    if (FUpdateCount == 0 || --FUpdateCount > 0 || !FDirty)
        return;
    std::string failure = FPendingFailure.empty() ? "Unable to write to " + HiveFileName() : FPendingFailure;
    FPendingFailure.clear();
    Changed(failure);
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    const std::string full = FullPath(key);
    if (!FHive.KeyExists(full)) {
        if (!canCreate)
            return false;
        CreateKey(key);
    }
    const std::size_t rootLength = std::strlen(HKeyCurrentUser);
    // HKEY_CURRENT_USER has 17 characters, so HKEY_CURRENT_USER\App\Main is cut at 18 and leaves
    // App\Main.
    FCurrentPath = full.size() > rootLength ? full.substr(rootLength + 1) : std::string();
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key)
{
    return OpenKey(key, false);
}

void TRegistry::CloseKey()
{
    FCurrentPath.clear();
}

bool TRegistry::KeyExists(const std::string& key) const
{
    return FHive.KeyExists(FullPath(key));
}

void TRegistry::CreateKey(const std::string& key)
{
    const std::string failure = CreateKeyFailed + key;
    if (!TRegistryHive::IsValidName(key))
        throw Exception(failure);
    const std::string full = FullPath(key);
    // FindKey rather than KeyExists: a key known only from its subkeys' paths has no entry yet and
    // gets one here. A key with its own entry causes no write.
    if (FHive.FindKey(full))
        return;
    FHive.CreateKey(full);
    // Within an update a later key lies below the earlier ones (a section below its
    // file's key): when the one replacement fails, it is the key the caller asked for.
    if (FUpdateCount > 0 && FPendingFailure.starts_with(CreateKeyFailed))
        FPendingFailure.clear();
    Changed(failure);
}

bool TRegistry::DeleteKey(const std::string& key)
{
    // An empty name would be the current key itself.
    if (TRegistryHive::NormalizePath(key).empty() || !FHive.DeleteKey(FullPath(key)))
        return false;
    return Changed({});
}

std::vector<std::string> TRegistry::GetKeyNames() const
{
    return FHive.SubKeyNames(FullPath({}));
}

// The pointer leads into FHive and must not be kept across a change, which can move the values or
// replace the whole hive.
const TRegValue* TRegistry::Value(const std::string& name) const
{
    const TRegKey* key = FHive.FindKey(FullPath({}));
    return key ? TRegistryHive::FindValue(*key, name) : nullptr;
}

std::vector<std::string> TRegistry::GetValueNames() const
{
    std::vector<std::string> names;
    if (const TRegKey* key = FHive.FindKey(FullPath({})))
        for (const TRegValue& value : key->Values)
            names.push_back(value.Name);
    return names;
}

bool TRegistry::ValueExists(const std::string& name) const
{
    return Value(name) != nullptr;
}

TRegDataType TRegistry::GetDataType(const std::string& name) const
{
    const TRegValue* value = Value(name);
    switch (value ? value->Type : 0) {
    case RegString:
        return TRegDataType::rdString;
    case RegExpandString:
        return TRegDataType::rdExpandString;
    case RegDword:
        return TRegDataType::rdInteger;
    case RegBinary:
        return TRegDataType::rdBinary;
    default:
        return TRegDataType::rdUnknown;
    }
}

std::string TRegistry::ReadString(const std::string& name) const
{
    const TRegValue* value = Value(name);
    if (!value)
        return {};
    if (value->Type != RegString && value->Type != RegExpandString)
        InvalidDataType(name);
    return value->Data;
}

void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    if (!TRegistryHive::IsValidName(name))
        throw Exception(SetDataFailed(name));
    // CreateKey adds the current key again if it was deleted meanwhile. Only the name had to be
    // checked for line ends, since a value that holds them is written as hex.
    TRegistryHive::SetValue(FHive.CreateKey(FullPath({})), name, RegString, value);
    Changed(SetDataFailed(name));
}

int TRegistry::ReadInteger(const std::string& name) const
{
    const TRegValue* value = Value(name);
    if (!value || value->Type != RegDword || value->Data.size() != 4)
        InvalidDataType(name);
    std::uint32_t number = 0;
    // The lowest byte is stored first, so the loop starts at the last one: 2C 01 00 00 becomes
    // 0x12C, which is 300.
    for (std::size_t i = 4; i-- > 0;)
        number = number << 8 | static_cast<unsigned char>(value->Data[i]);
    return static_cast<int>(number);
}

void TRegistry::WriteInteger(const std::string& name, int value)
{
    if (!TRegistryHive::IsValidName(name))
        throw Exception(SetDataFailed(name));
    std::string bytes;
    const auto number = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((number >> (8 * i)) & 0xff);
    TRegistryHive::SetValue(FHive.CreateKey(FullPath({})), name, RegDword, bytes);
    Changed(SetDataFailed(name));
}

bool TRegistry::DeleteValue(const std::string& name)
{
    TRegKey* key = FHive.FindKey(FullPath({}));
    if (!key || !TRegistryHive::DeleteValue(*key, name))
        return false;
    return Changed({});
}

TRegIniFile::TRegIniFile(const std::string& fileName, bool beginUpdate) : FFileName(fileName)
{
    if (beginUpdate)
        FRegistry.BeginUpdate();
    FRegistry.OpenKey(fileName, true);
}

namespace {

// Runs an action with the registry at a section's subkey and puts it back at the
// file's key afterwards, whatever the action does.
template <typename Action>
auto InSection(TRegistry& registry, const std::string& section, Action action)
{
    // The leading backslash makes the path absolute, as the current key is the section by the time
    // it is used.
    const std::string base = "\\" + registry.CurrentPath();
    struct TBack {
        TRegistry& Registry;
        const std::string& Base;
        ~TBack() { Registry.OpenKeyReadOnly(Base); }
    } back{registry, base};
    // The result is built before TBack's destructor runs, so the action still works at the
    // section's key. If the section cannot be opened, the current key has not moved and the action
    // gets false.
    return action(registry.OpenKeyReadOnly(section));
}

} // namespace

std::vector<std::string> TRegIniFile::ReadSections() const
{
    return FRegistry.GetKeyNames();
}

std::vector<std::string> TRegIniFile::ReadSection(const std::string& section) const
{
    return InSection(FRegistry, section, [&](bool opened) {
        return opened ? FRegistry.GetValueNames() : std::vector<std::string>();
    });
}

std::string TRegIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& fallback) const
{
    // The fallback stands in only for a missing section or value: a stored empty string is
    // returned as it is, and a value that is no string raises.
    return InSection(FRegistry, section, [&](bool opened) {
        return opened && FRegistry.ValueExists(ident) ? FRegistry.ReadString(ident) : fallback;
    });
}

void TRegIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    // InSection opens only keys that exist, so the section is made first. Outside an update this
    // is a separate write, before the one for the value.
    if (!FRegistry.KeyExists(section))
        FRegistry.CreateKey(section);
    InSection(FRegistry, section, [&](bool) {
        FRegistry.WriteString(ident, value);
        return 0;
    });
}

void TRegIniFile::EraseSection(const std::string& section)
{
    // A missing section is no error, and an empty name erases nothing.
    FRegistry.DeleteKey(section);
}
