/*
 * Lets the user pick a file to open and keeps the choice in the dialog component. Execute gathers
 * the settings into a request and hands it either to the application's OpenDialog seam or to a Qt
 * file dialog built by MakeScreenOpenDialog. Only a confirmed choice is written back to FFileName,
 * and it may also move the process to the chosen file's folder. The static class description
 * publishes the same settings by name.
 */
#include "qt/OpenDialog.h"

#include "core/ClassBuilder.h"
#include "qt/Application.h"
#include "qt/QtGlue.h"
#include "qt/ScreenDialogs.h"
#include "rtl/FileNames.h"

#include <QFileDialog>
#include <QSettings>
#include <QStringList>

#include <memory>

#include <unistd.h>

const TClassInfo& TOpenDialog::StaticClass()
{
    // Built on the first call and shared from then on, so the reference handed out stays valid and
    // ClassType gives the same object for every instance.
    static const TClassInfo info =
        TClassBuilder<TOpenDialog, TComponent>("TOpenDialog")
            .String("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt)
            .String("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName)
            .String("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter)
            .Integer("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex)
            .Default(1)
            .String("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir)
            .Set("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions,
                 {"ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir", "ofShowHelp", "ofNoValidate",
                  "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist", "ofFileMustExist", "ofCreatePrompt",
                  "ofShareAware", "ofNoReadOnlyReturn", "ofNoTestFileCreate", "ofNoNetworkButton", "ofNoLongNames",
                  "ofOldStyleDialog", "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing"})
            .Default(TOpenOptions{ofHideReadOnly, ofEnableSizing})
            .String("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle)
            .Build();
    return info;
}

const TClassInfo& TOpenDialog::ClassType() const
{
    return StaticClass();
}

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

TOpenDialogRequest TOpenDialog::Request() const
{
    TOpenDialogRequest request;
    request.Title = FTitle;
    request.Filter = FFilter;
    // The filter travels twice: as the raw text above and split into descriptions and patterns
    // here, which is the form MakeScreenOpenDialog works from.
    request.Filters = ParseFileFilter(FFilter);
    request.FilterIndex = FFilterIndex;
    request.InitialDir = FInitialDir;
    request.FileName = FFileName;
    request.DefaultExt = FDefaultExt;
    request.Options = FOptions;
    return request;
}

namespace {

// Qt takes the patterns from the last parenthesised group of a filter; the
// description keeps its own text, "(*.*)" included, and the group is hidden.
QStringList QtNameFilters(const std::vector<TFileFilter>& filters)
{
    QStringList result;
    for (const TFileFilter& filter : filters) {
        QStringList patterns;
        for (const std::string& pattern : filter.Patterns)
            patterns << ToQString(pattern);
        // A description "All (*.*)" with the pattern "*.*" becomes "All (*.*) (*.*)";
        // HideNameFilterDetails then cuts off only the last group. Several patterns are separated
        // by spaces within that group.
        result << ToQString(filter.Description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                      QLatin1Char(')');
    }
    return result;
}

} // namespace

std::unique_ptr<QFileDialog> MakeScreenOpenDialog(const TOpenDialogRequest& request)
{
    // The dialog keeps its history in the toolkit's own settings file, which would
    // land in the user's settings folder beside the program's files; it is given a
    // place where nothing can be made, and so keeps nothing.
    static const bool toolkitSettingsKeptNowhere = [] {
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
        return true;
    }();
    (void)toolkitSettingsKeptNowhere;
    auto made = std::make_unique<QFileDialog>(nullptr, ToQString(request.Title), ToQString(request.InitialDir));
    QFileDialog& dialog = *made;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile refuses a typed name that is not there, while AnyFile also accepts the name of
    // a file yet to be made.
    dialog.setFileMode(request.Options.Contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = QtNameFilters(request.Filters);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1 and the list from 0. With three filters, 2 selects entry 1,
        // while 0 or 5 falls outside the list and selects entry 0.
        const int index = request.FilterIndex - 1;
        dialog.selectNameFilter(filters.at(index >= 0 && index < filters.size() ? index : 0));
    }
    if (!request.DefaultExt.empty())
        dialog.setDefaultSuffix(ToQString(request.DefaultExt));
    if (!request.FileName.empty())
        dialog.selectFile(ToQString(request.FileName));
    return made;
}

namespace {

bool AskUser(const TOpenDialogRequest& request, std::string& fileName)
{
    // Without a QApplication the question counts as cancelled, and fileName is left untouched.
    if (!HaveWidgets())
        return false;
    const std::unique_ptr<QFileDialog> dialog = MakeScreenOpenDialog(request);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty())
        return false;
    fileName = FromQString(chosen.first());
    return true;
}

} // namespace

bool TOpenDialog::Execute()
{
    const TOpenDialogRequest request = Request();
    std::string chosen;
    // A seam, if the application has one set, answers in place of the screen dialog; both take the
    // same request and report the choice through the same pair of values.
    const bool confirmed = Application != nullptr && Application->Seams().OpenDialog
                               ? Application->Seams().OpenDialog(request, chosen)
                               : AskUser(request, chosen);
    if (!confirmed)
        return false;
    FFileName = chosen;
    // The working directory belongs to the whole process, so relative paths used anywhere
    // afterwards resolve against the chosen folder unless ofNoChangeDir is set. A name without a
    // folder part leaves the directory alone.
    if (!FOptions.Contains(ofNoChangeDir)) {
        const std::string folder = ExtractFileDir(chosen);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            // The folder stays as it was; the chosen name is still good.
        }
    }
    return true;
}
