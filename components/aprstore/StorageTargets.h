#pragma once
// Where the property store keeps its stored lines and its binary property data.
//
// The stored lines ("<key>=<value>") go to one section of a settings file in INI
// layout or, with UseRegistry, to one subkey of a registry key under
// HKEY_CURRENT_USER; binary data always goes to the binary data file, one section
// per owner path with the keys I0, I1, ... Every call opens its file or key afresh
// and lets go of it before it returns. A write replaces its file (the settings file,
// the binary data file, the registry hive) once, atomically: when it fails, with
// "Unable to write to <file>" or a registry message (ini/Registry.h), the file is
// left whole as it was.

#include <string>
#include <vector>

// The store's names with its defaults applied: the settings file or, with
// UseRegistry, the key path below HKEY_CURRENT_USER; the section or subkey; the
// binary data file. File names without a folder are files in the settings folder.
struct TStorageNames {
    std::string IniFileName;
    std::string IniSection;
    std::string BinaryFileName;
    bool UseRegistry = false;
};

// Values are cut to this many bytes both ways.
constexpr std::size_t MaxStoredValueLength = 255;

// The section's keys in file order (the registry's: enumeration order) as
// "<key>=<value>". A key met again (without regard to case) replaces its earlier
// line in place; a key whose value is empty is left out and takes an earlier line
// of its name with it. A missing file, key or section gives no lines; a settings
// file that exists but cannot be read (a folder, a FIFO, no permission) raises
// "Unable to read <file>". Reading the registry never creates a key.
std::vector<std::string> ReadStoredLines(const TStorageNames& names);

// Where a stored key is kept, for a message: "<file>, line <n>, section [<section>],
// key <key>" (the line of the value that reading gives), with UseRegistry
// "HKEY_CURRENT_USER\<key path>\<subkey>, value <key>".
std::string StoredKeyPlace(const TStorageNames& names, const std::string& key);

// Replaces the section (subkey) by the lines that hold a "="; others are passed
// over. A value that begins with an apostrophe gets one more at either end in the
// settings file, where reading takes a pair away; the registry keeps it as it is.
void WriteStoredLines(const TStorageNames& names, const std::vector<std::string>& lines);

// The values of the owner path's section of the binary data file, in key order,
// empty ones left out.
std::vector<std::string> ReadBinaryLines(const TStorageNames& names, const std::string& ownerPath);

// Replaces the owner path's section of the binary data file by "I0", "I1", ...
void WriteBinaryLines(const TStorageNames& names, const std::string& ownerPath, const std::vector<std::string>& lines);
