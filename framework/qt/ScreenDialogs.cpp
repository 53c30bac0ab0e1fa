/*
 * Turns toolkit-neutral requests into Qt message boxes and file dialogs, shows them modally and
 * maps Qt's answer back to an ID code or a file name. Each show function lets its Make function
 * build the complete window, then runs it inside a block that holds a TActiveWindowKeeper. The
 * keeper must start before exec, while the earlier window is still active, and it ends right after
 * exec, before the answer is read.
 */
#include "qt/ScreenDialogs.h"

#include "forms/MessageBox.h"
#include "forms/OpenDialog.h"
#include "qt/QtGlue.h"
#include "qt/TextWrap.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

// Flags packs two independent choices, the button set in bits 0 to 3 and the icon in bits 4 to 7;
// each switch must see only its own bits.
constexpr int ButtonMask = 0x0F;
constexpr int IconMask = 0xF0;

// Qt takes the patterns from the last parenthesised group of a filter; the
// description keeps its own text, "(*.*)" included, and the group is hidden.
QStringList QtNameFilters(const std::vector<TFileFilter>& filters)
{
    QStringList result;
    for (const TFileFilter& filter : filters) {
        QStringList patterns;
        for (const std::string& pattern : filter.Patterns)
            patterns << ToQString(pattern);
        // A description "All (*.*)" with the pattern "*" gives "All (*.*) (*)": Qt filters by the
        // last group and shows the rest.
        result << ToQString(filter.Description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                      QLatin1Char(')');
    }
    return result;
}

} // namespace

TActiveWindowKeeper::TActiveWindowKeeper() : FWindow(QApplication::activeWindow()) {}

TActiveWindowKeeper::~TActiveWindowKeeper()
{
    // The QPointer is null if no window was active at the start, or if that window was destroyed
    // while the dialog ran.
    if (FWindow && FWindow->isVisible())
        FWindow->activateWindow();
}

std::unique_ptr<QMessageBox> MakeScreenMessageBox(const TMessageBoxRequest& request)
{
    auto made = std::make_unique<QMessageBox>();
    QMessageBox& box = *made;
    box.setWindowTitle(ToQString(request.Caption));
    // A playlist line such as "<b>x</b>" must show as it stands.
    box.setTextFormat(Qt::PlainText);
    // The toolkit wraps at spaces only; a longer word would widen the box past the
    // screen. The width is about the one the box itself wraps at.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Half the screen's width, at most 500: a width of 800 gives 400, 1920 gives 500, and no
    // screen also gives 500.
    const int wrapWidth = std::min(screen != nullptr ? screen->availableGeometry().width() / 2 : 500, 500);
    box.setText(BreakLongWords(ToQString(request.Text), QFontMetrics(box.font()), wrapWidth));
    box.setWindowModality(Qt::ApplicationModal);
    switch (request.Flags & IconMask) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    switch (request.Flags & ButtonMask) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    // No escape button is named here; Qt then takes the sole button with the No role, so Escape
    // answers IDNO.
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    }
    return made;
}

int QtMessageBox(const TMessageBoxRequest& request)
{
    const std::unique_ptr<QMessageBox> box = MakeScreenMessageBox(request);
    int button = 0;
    {
        const TActiveWindowKeeper keeper;
        button = box->exec();
    }

    switch (button) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Cancel:
        return IDCANCEL;
    // Reached when exec returns none of the four buttons above; the answer is then derived from
    // the request's flags.
    default:
        return UnansweredMessageBoxResult(request.Flags);
    }
}

std::unique_ptr<QFileDialog> MakeScreenOpenDialog(const TOpenDialogRequest& request)
{
    // The dialog keeps its history in the toolkit's own settings file, which would
    // land in the user's settings folder beside the program's files; it is given a
    // place where nothing can be made, and so keeps nothing.
    static const bool toolkitSettingsKeptNowhere = [] {
        // setPath reaches only QSettings objects made later, so this has to run before the first
        // dialog is built. It holds for the whole process: user-scope settings opened afterwards
        // in these formats are redirected too.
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
    dialog.setFileMode(request.Options.Contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = QtNameFilters(request.Filters);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1, so 2 picks filters.at(1). Zero, a negative or a too large
        // index falls back to the first filter.
        const int index = request.FilterIndex - 1;
        dialog.selectNameFilter(filters.at(index >= 0 && index < filters.size() ? index : 0));
    }
    if (!request.DefaultExt.empty())
        dialog.setDefaultSuffix(ToQString(request.DefaultExt));
    if (!request.FileName.empty())
        dialog.selectFile(ToQString(request.FileName));
    return made;
}

bool QtOpenDialog(const TOpenDialogRequest& request, std::string& fileName)
{
    const std::unique_ptr<QFileDialog> dialog = MakeScreenOpenDialog(request);
    int result = 0;
    {
        const TActiveWindowKeeper keeper;
        result = dialog->exec();
    }
    // On both false returns fileName keeps the caller's value.
    if (result != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty())
        return false;
    fileName = FromQString(chosen.first());
    return true;
}
