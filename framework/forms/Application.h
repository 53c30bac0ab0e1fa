#pragma once
// The application object: title, executable name, the forms it owns and the main
// form, the message loop, the message box, the hint mechanism and the standard
// exception report; plus the test seams through which message boxes, modal
// windows, open dialogs and the shell are answered without a window.
//
// It needs no widget set: without one (the command line) its message boxes go to the
// standard error.

#include "core/Classes.h"
#include "forms/MessageBox.h"
#include "forms/Shell.h"

#include <exception>
#include <functional>
#include <string>
#include <string_view>

class TCustomForm;
class TControl;
struct TOpenDialogRequest;

// The caption of the standard exception report: the program file's name without
// its folder, cut at its first ".", in lower case after a capital first letter
// ("/usr/bin/pendrel" gives "Pendrel").
std::string TitleFromExeName(std::string_view exeName);
// The full path of the running program file; empty when the system does not tell it
// (no /proc).
const std::string& RunningExeName();
// Why a program whose file is unknown starts nothing that lies beside it.
inline constexpr const char* UnknownProgramFileReason = "the program's own file is unknown (/proc/self/exe)";

// Answers for the calls that would otherwise wait on the user or the desktop. Each
// is used when set.
struct TTestSeams {
    std::function<int(const TMessageBoxRequest&)> MessageBox;
    // Gets the request; returns false for a cancelled dialog, or true with the
    // chosen file name put into fileName.
    std::function<bool(const TOpenDialogRequest& request, std::string& fileName)> OpenDialog;
    std::function<bool(const TShellRequest&)> Shell;
    // Runs while a form is shown modally (its widgets exist and it is visible); it
    // may press the form's buttons. A form whose ModalResult is still 0 afterwards
    // ends with mrCancel.
    std::function<void(TCustomForm&)> ShowModal;
};

class TApplication : public TComponent {
    PUBLISHED_CLASS(TApplication, TComponent);

public:
    explicit TApplication(TComponent* owner = nullptr);
    // Destroys every form it owns first, so their OnDestroy handlers run while the
    // application object is still whole.
    ~TApplication() override;

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& value) { FTitle = value; }
    const std::string& ExeName() const { return FExeName; }

    TCustomForm* MainForm() const { return FMainForm; }
    // Creates a form owned by the application; the first one becomes the main form.
    // The form's class declares its own identity, which names its settings section.
    template <ClassDeclaresIdentity T>
    T* CreateForm(T** reference = nullptr);
    void SetMainForm(TCustomForm* form) { FMainForm = form; }

    // Shows the main form and runs the message loop until it closes. Returns at once
    // without a main form or without a widget set.
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // Application-modal, owner-less, plain text. Goes to the seam when one is set.
    int MessageBox(const std::string& text, const std::string& caption, int flags);

    // The long part of the hint under the mouse; OnHint runs when it changes.
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& value);
    const TNotifyEvent& OnHint() const { return FOnHint; }
    void SetOnHint(const TNotifyEvent& handler) { FOnHint = handler; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value) { FShowHint = value; }
    // The mouse is now over this control (null: over no control of ours).
    void HintMouseEntered(TControl* control);

    // The standard report: the message followed by a full stop, the title as the
    // caption, the error icon.
    void ShowException(const std::exception& error);
    // Reports the exception being handled; call it only inside a catch block.
    void HandleException(TObject* sender);

    TTestSeams& Seams() { return FSeams; }

    // The form that has the user's attention (message boxes do not count).
    TCustomForm* ActiveForm() const { return FActiveForm; }
    void SetActiveForm(TCustomForm* form) { FActiveForm = form; }

    void Notification(TComponent* component, TOperation operation) override;

private:
    std::string FTitle;
    std::string FExeName;
    TCustomForm* FMainForm = nullptr;
    TCustomForm* FActiveForm = nullptr;
    bool FTerminated = false;
    bool FRunning = false;
    bool FShowHint = true;
    std::string FHint;
    TNotifyEvent FOnHint;
    TTestSeams FSeams;
    TApplication* FPrevious = nullptr;
};

// The one application object, set while a TApplication exists (the latest one made,
// when a test makes a second one for a while).
extern TApplication* Application;

template <ClassDeclaresIdentity T>
T* TApplication::CreateForm(T** reference)
{
    T* form = new T(this);
    if (reference != nullptr)
        *reference = form;
    if (FMainForm == nullptr)
        FMainForm = form;
    return form;
}
