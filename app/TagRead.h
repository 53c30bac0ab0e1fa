#pragma once
// The main window: playlist and output names, the line format with its live
// preview, the two check boxes, the status line and the three buttons. Its layout
// lives in its description (resources/TagRead.form); this class holds the handlers
// the description binds by name and the two operations that build tag lines.

#include "RunOptions.h"
#include "TagFormat.h"
#include "forms/Forms.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TEdit;
class TCheckBox;
class TLabel;
class TGauge;
class TOpenDialog;

class TMainForm : public TForm {
    PUBLISHED_CLASS(TMainForm, TForm);

public:
    // Reads the window's description into the new form; the remembered values are
    // put back and FormCreate runs before this returns.
    explicit TMainForm(TComponent* owner);
    ~TMainForm() override;

    // One line for one tag: the 124 bytes after "TAG", the running number and the
    // listed file's full name, through the format and trim choice of the window as
    // they stand at this call, the block decoded by the tag encoding of the options.
    // "***" when the format fails.
    std::string BuildTagLine(std::string_view block, std::int32_t number, std::string_view path) const;
    // The same for a tag the run has read and decoded.
    std::string BuildTagLine(const TTagText& tag, std::int32_t number, std::string_view path) const;

    // The [Options] of the settings file as last read: when the window loaded, and
    // again at each run.
    const TRunOptions& RunOptions() const { return FRunOptions; }

    // The preview's tag, number and path.
    static const std::string& SampleBlock();
    static constexpr std::int32_t SampleNumber = 34;
    static constexpr std::string_view SamplePath = "E:\\SONGS\\fieldofgold";

    // Handlers, bound by name from the description.
    void FormCreate(TObject* sender);
    void ShowAppHint(TObject* sender);
    void ShowExemple(TObject* sender);
    void InputFileEnter(TObject* sender);
    void OutputFileEnter(TObject* sender);
    void FmtTitleEnter(TObject* sender);
    void DelSpacesEnter(TObject* sender);
    void InButtonEnter(TObject* sender);
    void GetListButtonEnter(TObject* sender);
    void CloseButtonEnter(TObject* sender);
    void QButtonEnter(TObject* sender);
    void ThenViewClick(TObject* sender);
    void InputButtonClick(TObject* sender);
    void OutputButtonClick(TObject* sender);
    void GetListButtonClick(TObject* sender);
    void CloseButtonClick(TObject* sender);
    void QButtonClick(TObject* sender);

    // The controls the handlers work with.
    TEdit* InputFile() const { return FInputFile; }
    TEdit* OutputFile() const { return FOutputFile; }
    TEdit* FmtTitle() const { return FFmtTitle; }
    TEdit* Exemple() const { return FExemple; }
    TCheckBox* DelSpaces() const { return FDelSpaces; }
    TCheckBox* ThenView() const { return FThenView; }
    TLabel* StatusLabel() const { return FStatusLabel; }
    TGauge* ProgressBar1() const { return FProgressBar1; }
    TOpenDialog* OpenDialog1() const { return FOpenDialog1; }
    TOpenDialog* OpenDialog2() const { return FOpenDialog2; }

    void SetStatusText(const std::string& text);

    void Loaded() override;

private:
    template <class T>
    T* Field(const char* name) const;
    // Reads the options from the file the window's store keeps its fields in.
    void ReadRunOptions();
    // A warning about the options is shown once, in the standard error report; never
    // while the window loads, whose callers (the command line among them) take any
    // report then for a settings file the window cannot use.
    void ReportOptionWarnings();

    TRunOptions FRunOptions;
    std::vector<std::string> FPendingWarnings;
    std::vector<std::string> FReportedWarnings;

    TEdit* FInputFile = nullptr;
    TEdit* FOutputFile = nullptr;
    TEdit* FFmtTitle = nullptr;
    TEdit* FExemple = nullptr;
    TCheckBox* FDelSpaces = nullptr;
    TCheckBox* FThenView = nullptr;
    TLabel* FStatusLabel = nullptr;
    TGauge* FProgressBar1 = nullptr;
    TOpenDialog* FOpenDialog1 = nullptr;
    TOpenDialog* FOpenDialog2 = nullptr;
};

// The program's main window, while it exists.
extern TMainForm* MainForm;
