#pragma once
// The open-file dialog as a component: its settings are stored with its form, and
// Execute asks the user (or, in tests, the application's seam) for a file.

#include "core/Classes.h"
#include "forms/FileFilter.h"

#include <string>
#include <vector>

enum TOpenOption {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
    ofEnableIncludeNotify,
    ofEnableSizing,
};
using TOpenOptions = TSet<TOpenOption>;

// What a dialog asks, as the test seam receives it.
struct TOpenDialogRequest {
    std::string Title;
    std::string Filter;               // as the form gives it
    std::vector<TFileFilter> Filters; // parsed, "*.*" matching every name
    int FilterIndex = 1;              // counted from 1
    std::string InitialDir;
    std::string FileName;
    std::string DefaultExt;
    TOpenOptions Options;
};

class TOpenDialog : public TComponent {
    PUBLISHED_CLASS(TOpenDialog, TComponent);

public:
    explicit TOpenDialog(TComponent* owner);

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& value) { FTitle = value; }
    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& value) { FFilter = value; }
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int value) { FFilterIndex = value; }
    const std::string& InitialDir() const { return FInitialDir; }
    void SetInitialDir(const std::string& value) { FInitialDir = value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& value) { FFileName = value; }
    const std::string& DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const std::string& value) { FDefaultExt = value; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions value) { FOptions = value; }

    // The request Execute would make now.
    TOpenDialogRequest Request() const;
    // Shows the dialog (application-modal). On confirmation FileName holds the
    // chosen file's full name and the result is true; a name the user typed that
    // does not exist yet is accepted unless ofFileMustExist is set. Without
    // ofNoChangeDir the current folder becomes the chosen file's folder.
    bool Execute();

private:
    std::string FTitle;
    std::string FFilter;
    int FFilterIndex = 1;
    std::string FInitialDir;
    std::string FFileName;
    std::string FDefaultExt;
    TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
};
