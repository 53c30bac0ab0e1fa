/*
 * Puts the main window in front of the tag line formatter and the list run. The constructor reads
 * the form description; Loaded then looks up the controls and the run options before the inherited
 * Loaded lets restored settings fire handlers that need both. The sample line is formatted from
 * the controls as they stand at each call, while a run fixes its format and trim choice once in
 * TWindowRunHost, through which RunList reads the fields and reports progress. Option warnings
 * wait in a pending list and move to a reported list, so the same text comes up at most once per
 * window.
 */
#include "TagRead.h"

#include "About.h"
#include "FormTexts.h"
#include "ListRun.h"
#include "TagFormat.h"
#include "TagText.h"

#include "aprstore/aprstore.h"

#include "core/ClassBuilder.h"
#include "forms/Application.h"
#include "forms/ButtonControls.h"
#include "forms/OpenDialog.h"
#include "forms/Screen.h"
#include "forms/Shapes.h"
#include "forms/Shell.h"
#include "forms/TextControls.h"
#include "rtl/FileNames.h"
#include "rtl/FileRoutines.h"

#include <algorithm>

// Set by the first form constructed and cleared when that same form is destroyed, so it can be
// null before and after.
TMainForm* MainForm = nullptr;

namespace {

constexpr const char* DescriptionResource = "TagRead.form";

// The run's front end in the window: the fields, the application's message box,
// the gauge over the status line, the wait cursor and the desktop's handler.
class TWindowRunHost final : public TListRunHost {
public:
    // The window takes no input during a run, so the format and trim choice read here
    // are those every line of the run is built with.
    explicit TWindowRunHost(TMainForm& form)
        : FForm(form), FLineFormat(form.FmtTitle()->Text(), form.DelSpaces()->Checked())
    {
    }

    std::string InputFileText() override { return FForm.InputFile()->Text(); }
    std::string OutputFileText() override { return FForm.OutputFile()->Text(); }
    void SetOutputFileText(const std::string& name) override { FForm.OutputFile()->SetText(name); }
    bool ThenViewChecked() override { return FForm.ThenView()->Checked(); }
    // Comes from the same FLineFormat that builds the lines, so the announced set and the lines
    // cannot disagree.
    TTagArgSet LineArgs() override { return FLineFormat.Args(); }

    int MessageBox(const std::string& caption, const std::string& text, int flags) override
    {
        // The two calls take text and caption in opposite order; both are strings, so a swap would
        // still compile.
        return Application->MessageBox(text, caption, flags);
    }

    void ShowGauge() override { FForm.ProgressBar1()->Show(); }
    void SetGaugeProgress(int percent) override { FForm.ProgressBar1()->SetProgress(percent); }
    void HideGauge() override { FForm.ProgressBar1()->Hide(); }
    void StartWait() override { Screen->StartWait(); }
    void StopWait() override { Screen->StopWait(); }
    void SetStatusText(const std::string& text) override { FForm.SetStatusText(text); }

    // Goes through the prepared format, not the form's own BuildTagLine, which would read the
    // controls and parse the format again for every line.
    void BuildTagLine(const TTagText& tag, std::int32_t number, std::string_view fullPath, std::string& line) override
    {
        FLineFormat.Build(tag, number, fullPath, line);
    }

    bool ShellOpen(const std::string& absolutePath) override
    {
        // The "::" is needed: this method's own name hides the global function.
        return ::ShellOpen(TShellRequest{"", absolutePath, SW_SHOWNORMAL});
    }

private:
    TMainForm& FForm;
    const TTagLineFormat FLineFormat;
};

// The order of the puts is the block's layout: title, artist, album, year, comment, or 30 + 30 +
// 30 + 4 + 30 = 124 bytes. SplitTagBlock cuts at fixed offsets, so a wrong length shifts all later
// fields.
std::string MakeSampleBlock()
{
    std::string block;
    block.reserve(TagBlockLength);
    // Pads value with spaces to the field's width: "KELDO" has 5 bytes and gets 25 spaces. A value
    // must not be longer than length, because the unsigned subtraction would wrap to a huge count.
    const auto put = [&block](std::string_view value, std::size_t length) {
        block.append(value);
        block.append(length - value.size(), ' ');
    };
    put("Fields of gold", 30);
    put("KELDO", 30);
    put("Romantic Collection V.2", 30);
    put("1997", 4);
    put("Quorvel", 30);
    return block;
}

// Registered when the unit initialises, so that a description naming TMainForm
// finds it before the entry runs.
const bool MainFormRegistered = [] {
    RegisterClasses<TMainForm>();
    return true;
}();

} // namespace

const TClassInfo& TMainForm::StaticClass()
{
    // A function-local static is built on the first call, so the class information is ready even
    // when asked for during static initialisation. The strings are separate from the C++ names:
    // renaming a method does not change the name it is published under.
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TMainForm>()
            .Method<&TMainForm::FormCreate>("FormCreate")
            .Method<&TMainForm::ShowAppHint>("ShowAppHint")
            .Method<&TMainForm::ShowExemple>("ShowExemple")
            .Method<&TMainForm::InputFileEnter>("InputFileEnter")
            .Method<&TMainForm::OutputFileEnter>("OutputFileEnter")
            .Method<&TMainForm::FmtTitleEnter>("FmtTitleEnter")
            .Method<&TMainForm::DelSpacesEnter>("DelSpacesEnter")
            .Method<&TMainForm::InButtonEnter>("InButtonEnter")
            .Method<&TMainForm::GetListButtonEnter>("GetListButtonEnter")
            .Method<&TMainForm::CloseButtonEnter>("CloseButtonEnter")
            .Method<&TMainForm::QButtonEnter>("QButtonEnter")
            .Method<&TMainForm::ThenViewClick>("ThenViewClick")
            .Method<&TMainForm::InputButtonClick>("InputButtonClick")
            .Method<&TMainForm::OutputButtonClick>("OutputButtonClick")
            .Method<&TMainForm::GetListButtonClick>("GetListButtonClick")
            .Method<&TMainForm::CloseButtonClick>("CloseButtonClick")
            .Method<&TMainForm::QButtonClick>("QButtonClick");
    });
    return info;
}

TMainForm::TMainForm(TComponent* owner) : TForm(owner)
{
    (void)MainFormRegistered;
    // The description names the property store; its unit must be part of the program.
    RegisterClasses<TAutoPropertiesStore>();
    ReadParsedDescription(ParsedFormText(DescriptionResource));
    // A second form leaves the global with the first one.
    if (MainForm == nullptr)
        MainForm = this;
}

TMainForm::~TMainForm()
{
    // The application outlives its forms; a hint change after this form is gone
    // must not reach it.
    if (Application != nullptr && Application->OnHint().Object() == this)
        Application->SetOnHint(nullptr);
    if (MainForm == this)
        MainForm = nullptr;
}

// Finds a component by name and checks its type. A missing component and one of the wrong type
// both end as a null cast result; found tells them apart for the message. It never returns null,
// so callers use the result unchecked.
template <class T>
T* TMainForm::Field(const char* name) const
{
    TComponent* found = FindComponent(name);
    T* field = dynamic_cast<T*>(found);
    if (field == nullptr) {
        if (found == nullptr)
            throw EComponentError(std::string("Component ") + name + " not found");
        throw EComponentError(std::string("Component ") + name + " is no " + T::StaticClass().Name());
    }
    return field;
}

void TMainForm::Loaded()
{
    // Every control exists once the description is read; the store's restore
    // (which runs after this) already fires the handlers that use them.
    FInputFile = Field<TEdit>("InputFile");
    FOutputFile = Field<TEdit>("OutputFile");
    FFmtTitle = Field<TEdit>("FmtTitle");
    FExemple = Field<TEdit>("Exemple");
    FDelSpaces = Field<TCheckBox>("DelSpaces");
    FThenView = Field<TCheckBox>("ThenView");
    // The one control whose component name, "Text", does not match its field.
    FStatusLabel = Field<TLabel>("Text");
    FProgressBar1 = Field<TGauge>("ProgressBar1");
    FOpenDialog1 = Field<TOpenDialog>("OpenDialog1");
    FOpenDialog2 = Field<TOpenDialog>("OpenDialog2");
    // Before the store's restore, whose handlers draw the preview with the options.
    ReadRunOptions();
    TForm::Loaded();
}

// Takes the options from the ini file of the first property store among the form's components;
// without a store the current options stay. It runs at load and again before each list run, so it
// must cope with meeting the same warnings repeatedly.
void TMainForm::ReadRunOptions()
{
    TAutoPropertiesStore* store = nullptr;
    for (int i = 0; i < ComponentCount() && store == nullptr; ++i)
        store = ObjectAs<TAutoPropertiesStore>(Components(i));
    if (store == nullptr)
        return;
    std::vector<std::string> warnings;
    FRunOptions = ::ReadRunOptions(store->IniFileName(), warnings);
    for (std::string& warning : warnings) {
        // Compared by full text against both lists. A warning queued at load and shown on
        // activation is found in FReportedWarnings when a run reads the options again, and is not
        // queued twice; one repeated within a single read is caught by the pending list.
        const bool known =
            std::find(FReportedWarnings.begin(), FReportedWarnings.end(), warning) != FReportedWarnings.end() ||
            std::find(FPendingWarnings.begin(), FPendingWarnings.end(), warning) != FPendingWarnings.end();
        if (!known)
            FPendingWarnings.push_back(std::move(warning));
    }
}

void TMainForm::ReportOptionWarnings()
{
    // Taken first: the report's box deactivates and reactivates the window.
    std::vector<std::string> warnings;
    // After the swap the pending list is empty, so a nested call through the window's reactivation
    // finds nothing to show and ends at once.
    warnings.swap(FPendingWarnings);
    for (std::string& warning : warnings) {
        // Recorded before its box opens, so that options read while the box is up already count
        // this warning as known.
        FReportedWarnings.push_back(warning);
        if (Application != nullptr)
            Application->ShowException(Exception(warning));
    }
}

const std::string& TMainForm::SampleBlock()
{
    static const std::string block = MakeSampleBlock();
    return block;
}

// Decodes with the encoding now in FRunOptions, so the sample follows the options last read.
std::string TMainForm::BuildTagLine(std::string_view block, std::int32_t number, std::string_view path) const
{
    TTagTextDecoder decoder(FRunOptions.TagEncoding);
    TTagText tag;
    decoder.DecodeBlock(block, tag);
    return BuildTagLine(tag, number, path);
}

std::string TMainForm::BuildTagLine(const TTagText& tag, std::int32_t number, std::string_view path) const
{
    // A format that fails yields FailedLine, so the sample then shows "***".
    return FormatTagLine(FFmtTitle->Text(), tag, number, path, FDelSpaces->Checked());
}

void TMainForm::SetStatusText(const std::string& text)
{
    FStatusLabel->SetCaption(text);
}

void TMainForm::FormCreate(TObject*)
{
    // The application keeps a pointer to this form from here on; the destructor takes it back.
    if (Application != nullptr)
        Application->SetOnHint(TNotifyEvent::Make<&TMainForm::ShowAppHint>(this));
}

void TMainForm::ShowAppHint(TObject*)
{
    if (Application != nullptr)
        SetStatusText(GetLongHint(Application->Hint()));
}

// Handles more than one event: a sender that is the form itself means activation, other senders
// only redraw the sample.
void TMainForm::ShowExemple(TObject* sender)
{
    // The window's activation is the first moment a report can be shown.
    if (sender == this)
        ReportOptionWarnings();
    FExemple->SetText(BuildTagLine(SampleBlock(), SampleNumber, SamplePath));
}

void TMainForm::InputFileEnter(TObject*)
{
    SetStatusText("Введите имя входного файла - плэй-листа");
}

void TMainForm::OutputFileEnter(TObject*)
{
    SetStatusText("Введите имя выходного файла - любого текстового файла");
}

void TMainForm::FmtTitleEnter(TObject*)
{
    // The hint says that the result of the format can be seen in the sample, the line ShowExemple
    // fills.
    SetStatusText("Введите формат строки. Что из этого получится - см. Образец");
}

void TMainForm::DelSpacesEnter(TObject*)
{
    SetStatusText("Если выбрано, то удаляются лидирующие и оконечные пробелы");
}

void TMainForm::InButtonEnter(TObject*)
{
    SetStatusText("Выбор файла");
}

void TMainForm::GetListButtonEnter(TObject*)
{
    SetStatusText("Получение списка");
}

void TMainForm::CloseButtonEnter(TObject*)
{
    SetStatusText("Выход из программы");
}

void TMainForm::QButtonEnter(TObject*)
{
    // The status label takes "&" as the mark of an underlined letter.
    SetStatusText("&О программе");
}

void TMainForm::ThenViewClick(TObject*)
{
    SetStatusText("Если выбрано, то после получения списка он будет открыт");
}

void TMainForm::InputButtonClick(TObject*)
{
    // An earlier folder stays when the field names no file.
    const std::string& name = FInputFile->Text();
    if (FileExists(name))
        FOpenDialog1->SetInitialDir(ExtractFileDir(name));
    // A cancelled dialog leaves the field as it was.
    if (FOpenDialog1->Execute())
        FInputFile->SetText(FOpenDialog1->FileName());
}

void TMainForm::OutputButtonClick(TObject*)
{
    if (FOpenDialog2->Execute())
        FOutputFile->SetText(FOpenDialog2->FileName());
}

void TMainForm::GetListButtonClick(TObject*)
{
    // Read afresh so that changes to the ini file since loading apply to this run.
    ReadRunOptions();
    ReportOptionWarnings();
    // Made after the warnings are shown, so it captures the format and trim choice as they stand
    // when the run starts. The host and the options are locals: RunList must not keep hold of them
    // after it returns.
    TWindowRunHost host(*this);
    TListRunOptions options;
    options.Settings = FRunOptions;
    options.LegacyCodePage = FRunOptions.TagEncoding.LegacyCharset();
    options.Jobs = FRunOptions.Jobs;
    RunList(host, options);
}

void TMainForm::CloseButtonClick(TObject*)
{
    Close();
}

void TMainForm::QButtonClick(TObject*)
{
    if (AboutBox != nullptr)
        AboutBox->ShowModal();
}
