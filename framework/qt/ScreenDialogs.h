#pragma once
// The Qt windows behind a message box and an open dialog, made as they would be
// shown but not shown, so that a test can read their texts and buttons.

#include <memory>

class QFileDialog;
class QMessageBox;
struct TMessageBoxRequest;
struct TOpenDialogRequest;

// Needs a running QApplication.
std::unique_ptr<QMessageBox> MakeScreenMessageBox(const TMessageBoxRequest& request);
std::unique_ptr<QFileDialog> MakeScreenOpenDialog(const TOpenDialogRequest& request);
