/*
 * Keeps an INI file's text in memory and writes the whole file back on a change. Mutators edit
 * FText and call Changed, which commits at once or leaves that to the outermost EndUpdate.
 * FCommitted holds the last text known to match the disk and is what a failed commit returns to.
 */
#include "ini/IniFiles.h"

#include "ini/SettingsFolder.h"
#include "rtl/AtomicFile.h"
#include "rtl/Exceptions.h"

namespace {

thread_local TIniFile::TReadOnce* ReadOnceScope = nullptr;

} // namespace

TIniFile::TReadOnce::TReadOnce() : FOuter(ReadOnceScope)
{
    // Scopes form a per-thread stack linked through FOuter, so they must end in the reverse order
    // of their making.
    ReadOnceScope = this;
}

TIniFile::TReadOnce::~TReadOnce()
{
    ReadOnceScope = FOuter;
}

TIniFile::TIniFile(const std::string& fileName)
    : FFileName(ResolveSettingsFileName(fileName)), FInSettingsFolder(IsBareFileName(fileName))
{
    if (ReadOnceScope != nullptr) {
        if (const auto read = ReadOnceScope->FFiles.find(FFileName); read != ReadOnceScope->FFiles.end()) {
            FUnreadable = read->second.Unreadable;
            FText = read->second.Text;
            FCommitted = FText;
            return;
        }
    }
    std::string text;
    // A missing file is not unreadable: it starts empty and the first commit creates it.
    FUnreadable = ReadWholeFile(FFileName, text) == TFileReadResult::Failed;
    if (!FUnreadable)
        FText = TIniText(text);
    FCommitted = FText;
    if (ReadOnceScope != nullptr)
        ReadOnceScope->FFiles[FFileName] = TReadOnce::TRead{FUnreadable, FText};
}

void TIniFile::WriteFailed() const
{
    throw Exception("Unable to write to " + FFileName);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    if (!FText.WriteString(section, key, value))
        WriteFailed();
    Changed();
}

void TIniFile::EraseSection(std::string_view section)
{
    FText.EraseSection(section);
    Changed();
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key)
{
    FText.DeleteKey(section, key);
    Changed();
}

void TIniFile::BeginUpdate()
{
    ++FUpdateCount;
}

void TIniFile::EndUpdate()
{
    // Nested updates write only at the outermost end; a surplus EndUpdate does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FDirty)
        Commit();
}

void TIniFile::Changed()
{
    FDirty = true;
    if (FUpdateCount == 0)
        Commit();
}

void TIniFile::Commit()
{
    // Cleared before the attempt, so a failed commit is not repeated by a later EndUpdate.
    FDirty = false;
    if (FInSettingsFolder)
        ForceSettingsFolder();
    if (FUnreadable || !ReplaceFileAtomically(FFileName, FText.Text())) {
        // Memory goes back to what the disk holds, so a later write cannot carry
        // the failed change along.
        FText = FCommitted;
        WriteFailed();
    }
    FCommitted = FText;
    if (ReadOnceScope != nullptr)
        ReadOnceScope->FFiles[FFileName] = TReadOnce::TRead{false, FText};
}
