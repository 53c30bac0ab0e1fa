/*
 * Publishes the dialog's settings as properties and runs the dialog on them. Execute takes a
 * snapshot of the fields through Request, passes it to the application's seam when one is set,
 * else to the widget set. On confirmation it stores the chosen name and may move the process's
 * current folder; a cancelled dialog leaves the component as it was.
 */
#include "forms/OpenDialog.h"

#include "core/ClassBuilder.h"
#include "forms/Application.h"
#include "forms/Peers.h"
#include "rtl/FileNames.h"

#include <unistd.h>

const TClassInfo& TOpenDialog::StaticClass()
{
    // Built on the first call and kept for the rest of the process. The option names stand in the
    // order of TOpenOption and the defaults repeat the field initialisers in the header, so change
    // both sides together.
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TOpenDialog>()
            .String<&TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt>("DefaultExt")
            .String<&TOpenDialog::FileName, &TOpenDialog::SetFileName>("FileName")
            .String<&TOpenDialog::Filter, &TOpenDialog::SetFilter>("Filter")
            .Integer<&TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex>("FilterIndex")
            .Default(1)
            .String<&TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir>("InitialDir")
            .Set<&TOpenDialog::Options, &TOpenDialog::SetOptions>(
                "Options",
                {"ofReadOnly",         "ofOverwritePrompt",    "ofHideReadOnly",        "ofNoChangeDir",
                 "ofShowHelp",         "ofNoValidate",         "ofAllowMultiSelect",    "ofExtensionDifferent",
                 "ofPathMustExist",    "ofFileMustExist",      "ofCreatePrompt",        "ofShareAware",
                 "ofNoReadOnlyReturn", "ofNoTestFileCreate",   "ofNoNetworkButton",     "ofNoLongNames",
                 "ofOldStyleDialog",   "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing"})
            .Default(TOpenOptions{ofHideReadOnly, ofEnableSizing})
            .String<&TOpenDialog::Title, &TOpenDialog::SetTitle>("Title");
    });
    return info;
}

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

TOpenDialogRequest TOpenDialog::Request() const
{
    TOpenDialogRequest request;
    request.Title = FTitle;
    request.Filter = FFilter;
    request.Filters = ParseFileFilter(FFilter);
    request.FilterIndex = FFilterIndex;
    request.InitialDir = FInitialDir;
    request.FileName = FFileName;
    request.DefaultExt = FDefaultExt;
    request.Options = FOptions;
    return request;
}

bool TOpenDialog::Execute()
{
    const TOpenDialogRequest request = Request();
    std::string chosen;
    // With neither a seam nor a widget set the dialog counts as cancelled. The seam wins even when
    // a widget set is installed.
    const bool confirmed = Application != nullptr && Application->Seams().OpenDialog
                               ? Application->Seams().OpenDialog(request, chosen)
                               : WidgetSet() != nullptr && WidgetSet()->OpenDialog(request, chosen);
    if (!confirmed)
        return false;
    // Request reads this field, so the next Execute starts from the file chosen here.
    FFileName = chosen;
    // chdir acts on the whole process: relative file names used afterwards resolve against the
    // chosen file's folder.
    if (!FOptions.Contains(ofNoChangeDir)) {
        const std::string folder = ExtractFileDir(chosen);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            // The folder stays as it was; the chosen name is still good.
        }
    }
    return true;
}
