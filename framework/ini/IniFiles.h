#pragma once
// INI files on disk: TIniText read from a file and written back to it atomically.
//
// The file is read once, when the object is made; reads answer from that copy. Each
// change is written to disk at once, the whole file replaced atomically, unless it
// falls between BeginUpdate and EndUpdate: then the changes are written together by
// the closing EndUpdate, in one replacement. Changes still open when the object is
// destroyed are dropped, so the file on disk is never half changed.
//
// A name without a folder designates a file in the settings folder
// (ini/SettingsFolder.h), which is created when missing; a folder in the name is
// never created. A file that exists but cannot be read reads as empty and is never
// written over, since that would lose what it holds.
//
// A write that fails (the folder or file is not writable, the disk is full, a key or
// value that would not read back) raises Exception "Unable to write to <file>", the
// file's full name, and leaves the file as it was.

#include "ini/IniText.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TIniFile {
public:
    // While one lives on a thread, each file that TIniFile objects of that thread read
    // is read from disk once: later objects of the same file start from the text the
    // first read (or from what a change through one of them wrote). A short task that
    // looks at one settings file in several places (the command line's start: the
    // window's fields, its store, the run's options) opens it once and sees one state
    // of it. Scopes nest; the innermost is used.
    class TReadOnce {
    public:
        TReadOnce();
        ~TReadOnce();
        TReadOnce(const TReadOnce&) = delete;
        TReadOnce& operator=(const TReadOnce&) = delete;

    private:
        friend class TIniFile;
        struct TRead {
            bool Unreadable = false;
            TIniText Text;
        };
        std::map<std::string, TRead> FFiles;
        TReadOnce* FOuter;
    };

    explicit TIniFile(const std::string& fileName);
    ~TIniFile() = default;
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    // The full name, after the settings-folder rule.
    const std::string& FileName() const { return FFileName; }

    std::vector<std::string> ReadSections() const { return FText.ReadSections(); }
    std::vector<std::string> ReadSection(std::string_view section) const { return FText.ReadSection(section); }
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const
    {
        return FText.ReadSectionValues(section);
    }
    bool SectionExists(std::string_view section) const { return FText.SectionExists(section); }
    int KeyLine(std::string_view section, std::string_view key) const { return FText.KeyLine(section, key); }
    // The file exists but could not be read (a folder, a FIFO, no permission): it
    // reads as empty and is never written over.
    bool Unreadable() const { return FUnreadable; }
    bool ValueExists(std::string_view section, std::string_view key) const { return FText.ValueExists(section, key); }
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const
    {
        return FText.ReadString(section, key, fallback);
    }

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    void BeginUpdate();
    void EndUpdate();

private:
    void Changed();
    void Commit();
    [[noreturn]] void WriteFailed() const;

    std::string FFileName;
    bool FInSettingsFolder;
    bool FUnreadable = false;
    TIniText FText;
    TIniText FCommitted;
    int FUpdateCount = 0;
    bool FDirty = false;
};
