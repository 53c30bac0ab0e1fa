#pragma once
// The message box and the open dialog on Qt: application-modal, owner-less. The
// Make functions give the windows as they would be shown but not shown, so that a
// test can read their texts and buttons.

#include <memory>
#include <string>

class QFileDialog;
class QMessageBox;
struct TMessageBoxRequest;
struct TOpenDialogRequest;

// Needs a running QApplication.
std::unique_ptr<QMessageBox> MakeScreenMessageBox(const TMessageBoxRequest& request);
std::unique_ptr<QFileDialog> MakeScreenOpenDialog(const TOpenDialogRequest& request);

// Show the window and wait for it: the button that closed the box (IDOK, ...); false
// for a cancelled dialog, else true with the chosen file's name.
int QtMessageBox(const TMessageBoxRequest& request);
bool QtOpenDialog(const TOpenDialogRequest& request, std::string& fileName);
