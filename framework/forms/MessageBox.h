#pragma once
// Message-box flags and results, with the values the program's messages are
// specified in. A box is application-modal and owner-less, shows its text as plain
// text, and gives back the button that closed it.

#include <string>

constexpr int MB_OK = 0;
constexpr int MB_OKCANCEL = 1;
constexpr int MB_YESNOCANCEL = 3;
constexpr int MB_YESNO = 4;
constexpr int MB_ICONERROR = 16;
constexpr int MB_ICONQUESTION = 32;
constexpr int MB_ICONWARNING = 48;
constexpr int MB_ICONINFORMATION = 64;

// The part of the flags that picks the buttons (MB_OK .. MB_YESNO), the icon left out.
constexpr int MessageBoxButtons(int flags)
{
    return flags & 0x0F;
}

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// One message box, as the test seam receives it.
struct TMessageBoxRequest {
    std::string Text;
    std::string Caption;
    int Flags = MB_OK;
};

// The result a box gives when nobody can answer it (no display): the safe answer
// of its buttons, so that no question is taken as a yes.
int UnansweredMessageBoxResult(int flags);

// Shows the box on the screen and waits for it, through the widget set; with
// none, writes "caption: text" to the standard error and returns the unanswered
// result. Used by the application object; others call Application->MessageBox.
int ShowScreenMessageBox(const TMessageBoxRequest& request);
