#pragma once
// The registry stand-in: keys and values under HKEY_CURRENT_USER, kept in one
// per-user hive file, RegistryHiveName in the settings folder, in the layout of
// ini/RegistryHive.h.
//
// Each TRegistry reads the hive when it is made. Each change is written to disk at
// once, the whole hive replaced atomically, unless it falls between BeginUpdate and
// EndUpdate: then the changes are written together by the closing EndUpdate, and
// changes still open when the object is destroyed are dropped. A hive that exists
// but cannot be read reads as empty and is never written over.
//
// Failures raise Exception with the registry's messages: "Failed to create key <key>"
// when a key cannot be created, "Failed to set data for '<name>'" when a value cannot
// be written, "Invalid data type for '<name>'" when a value is read as a type it does
// not have. When the changes of an update cannot be written, EndUpdate raises the
// message of the first change in it that had one, else "Unable to write to <hive>".

#include "ini/RegistryHive.h"

#include <string>
#include <vector>

constexpr const char* RegistryHiveName = "pendrel.reg";
constexpr const char* HKeyCurrentUser = "HKEY_CURRENT_USER";

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry {
public:
    TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // The hive's full name.
    static std::string HiveFileName();

    // Key names: a name that begins with "\" is taken from the root, any other from
    // the current key; "\" separates the levels.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();
    // The current key's path below the root; empty for the root itself.
    const std::string& CurrentPath() const { return FCurrentPath; }

    bool KeyExists(const std::string& key) const;
    void CreateKey(const std::string& key);
    // Deletes the key with its subkeys and values; false when there was none or the
    // hive could not be written.
    bool DeleteKey(const std::string& key);
    std::vector<std::string> GetKeyNames() const;

    // Value names of the current key in enumeration order, which is file order.
    std::vector<std::string> GetValueNames() const;
    bool ValueExists(const std::string& name) const;
    TRegDataType GetDataType(const std::string& name) const;
    // A missing value reads as the empty string.
    std::string ReadString(const std::string& name) const;
    void WriteString(const std::string& name, const std::string& value);
    int ReadInteger(const std::string& name) const;
    void WriteInteger(const std::string& name, int value);
    bool DeleteValue(const std::string& name);

    void BeginUpdate();
    void EndUpdate();

private:
    std::string FullPath(const std::string& key) const;
    const TRegValue* Value(const std::string& name) const;
    bool Changed(const std::string& failure);

    TRegistryHive FHive;
    TRegistryHive FCommitted;
    bool FUnreadable = false;
    std::string FCurrentPath;
    int FUpdateCount = 0;
    bool FDirty = false;
    std::string FPendingFailure;
};

// The registry as an INI file: a key path under HKEY_CURRENT_USER (opened, and
// created when missing, as the object is made) whose subkeys are the sections and
// whose string values are the keys.
class TRegIniFile {
public:
    // With beginUpdate, an update (BeginUpdate) begins before the key is opened, so
    // that a key created for it is written with the rest, in one replacement.
    explicit TRegIniFile(const std::string& fileName, bool beginUpdate = false);

    const std::string& FileName() const { return FFileName; }
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const;
    std::string ReadString(const std::string& section, const std::string& ident, const std::string& fallback) const;
    // Creates the section's subkey when missing.
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    void EraseSection(const std::string& section);

    void BeginUpdate() { FRegistry.BeginUpdate(); }
    void EndUpdate() { FRegistry.EndUpdate(); }

private:
    std::string FFileName;
    mutable TRegistry FRegistry;
};
