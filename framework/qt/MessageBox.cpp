/*
 * Shows a message box for a request and turns the pressed button into an ID result.
 * ShowScreenMessageBox lets MakeScreenMessageBox build the box, runs it and maps the answer back.
 * Where no widget can be shown, or the box ends without a known button, UnansweredMessageBoxResult
 * derives the answer from the requested buttons instead.
 */
#include "qt/MessageBox.h"

#include "qt/ScreenDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

// The flags carry two separate fields: 0x24, for example, splits into 0x04 for the buttons and
// 0x20 for the icon, so either can be switched on without the other disturbing it.
constexpr int ButtonMask = 0x0F;
constexpr int IconMask = 0xF0;

QString FromText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

int UnansweredMessageBoxResult(int flags)
{
    switch (flags & ButtonMask) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

std::unique_ptr<QMessageBox> MakeScreenMessageBox(const TMessageBoxRequest& request)
{
    auto made = std::make_unique<QMessageBox>();
    QMessageBox& box = *made;
    box.setWindowTitle(FromText(request.Caption));
    // A playlist line such as "<b>x</b>" must show as it stands.
    box.setTextFormat(Qt::PlainText);
    box.setText(FromText(request.Text));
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
    case MB_YESNO:
        // No escape button is named here: Qt takes the only button with a No role for it, so
        // Escape answers No, which agrees with UnansweredMessageBoxResult.
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    }
    return made;
}

int ShowScreenMessageBox(const TMessageBoxRequest& request)
{
    // Widgets need a QApplication, and a mere QCoreApplication does not pass this cast. Without
    // one the text goes to the error stream and the call returns without waiting.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", request.Caption.c_str(), request.Text.c_str());
        return UnansweredMessageBoxResult(request.Flags);
    }

    const std::unique_ptr<QMessageBox> box = MakeScreenMessageBox(request);
    // The box has no owner, so Qt would not give the focus back by itself.
    const QPointer<QWidget> previouslyActive = QApplication::activeWindow();
    const int button = box->exec();
    // The pointer has become null if that window was destroyed while the box was open.
    if (previouslyActive)
        previouslyActive->activateWindow();

    switch (button) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Cancel:
        return IDCANCEL;
    default:
        return UnansweredMessageBoxResult(request.Flags);
    }
}
