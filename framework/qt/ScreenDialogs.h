#pragma once
// The message box and the open dialog on Qt: application-modal, owner-less. The
// Make functions give the windows as they would be shown but not shown, so that a
// test can read their texts and buttons.

#include <QPointer>

#include <memory>
#include <string>

class QFileDialog;
class QMessageBox;
class QWidget;
struct TMessageBoxRequest;
struct TOpenDialogRequest;

// Needs a running QApplication.
std::unique_ptr<QMessageBox> MakeScreenMessageBox(const TMessageBoxRequest& request);
std::unique_ptr<QFileDialog> MakeScreenOpenDialog(const TOpenDialogRequest& request);

// Show the window and wait for it: the button that closed the box (IDOK, ...); false
// for a cancelled dialog, else true with the chosen file's name.
int QtMessageBox(const TMessageBoxRequest& request);
bool QtOpenDialog(const TOpenDialogRequest& request, std::string& fileName);

// A modal window without an owner leaves no window active when it closes, so the
// keyboard would reach none: this gives the activation back, at its end, to the
// window that was active at its start (if that one is still shown).
class TActiveWindowKeeper {
public:
    TActiveWindowKeeper();
    ~TActiveWindowKeeper();
    TActiveWindowKeeper(const TActiveWindowKeeper&) = delete;
    TActiveWindowKeeper& operator=(const TActiveWindowKeeper&) = delete;

private:
    QPointer<QWidget> FWindow;
};
