#pragma once
// Forms: top-level windows loaded from their descriptions, with the events a window has (create, activate, close
// query, destroy), default and cancel buttons, tab order, focus-enter events, the
// modal show and the window handle created on request.

#include "core/Classes.h"
#include "forms/Controls.h"

#include <new>
#include <string>

class TFormPeer;

enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

class TCustomForm : public TWinControl {
    PUBLISHED_CLASS(TCustomForm, TWinControl);

public:
    explicit TCustomForm(TComponent* owner);
    // Runs OnDestroy (unless the delete below ran it), then destroys what the form
    // owns while the form is still whole.
    ~TCustomForm() override;
    // A form on the heap (made by CreateForm, owned, or new) runs OnDestroy before
    // any destructor: its handlers, and the class name they may ask for, still see
    // the whole derived form. Deleting through a base pointer gets here too.
    void operator delete(TCustomForm* form, std::destroying_delete_t);
    static void* operator new(std::size_t size);
    // Frees the memory of a form whose constructor failed (no destructor runs then).
    static void operator delete(void* memory);

    // Reads the text of a description into the form, then runs OnCreate: every
    // component has had its Loaded first.
    void ReadDescription(const std::string& text);
    // The same for a description the build parsed ahead (core/TextForm.h).
    void ReadParsedDescription(std::string_view parsed);

    // A form's bounds are its client area; the window frame is the desktop's.
    int ClientWidth() const { return Width(); }
    void SetClientWidth(int value) { SetWidth(value); }
    int ClientHeight() const { return Height(); }
    void SetClientHeight(int value) { SetHeight(value); }

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition value) { FPosition = value; }

    const TNotifyEvent& OnActivate() const { return FOnActivate; }
    void SetOnActivate(const TNotifyEvent& handler) { FOnActivate = handler; }
    const TCloseQueryEvent& OnCloseQuery() const { return FOnCloseQuery; }
    void SetOnCloseQuery(const TCloseQueryEvent& handler) { FOnCloseQuery = handler; }
    const TNotifyEvent& OnCreate() const { return FOnCreate; }
    void SetOnCreate(const TNotifyEvent& handler) { FOnCreate = handler; }
    const TNotifyEvent& OnDestroy() const { return FOnDestroy; }
    void SetOnDestroy(const TNotifyEvent& handler) { FOnDestroy = handler; }

    // Shows or hides the window (creating its widgets the first time).
    void SetVisible(bool value) override;
    // Asks OnCloseQuery; if the close is allowed, hides the form, and for the main
    // form ends the application. A modal form ends its modal run with mrCancel
    // unless a modal result is already set.
    void Close();
    // OnCloseQuery's verdict; a handler that raises is reported and refuses.
    bool CloseQuery();

    // Shows the form modally: every other window is disabled until ModalResult
    // becomes non-zero and OnCloseQuery allows the close. Returns the result.
    int ShowModal();
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value);
    bool Modal() const { return FModal; }

    // The control that has, or had last, the focus within the form.
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* control);
    // Gives the focus to the first control in tab order that can take it.
    void SelectFirst();
    // Moves the focus along the tab order, as Tab and Shift+Tab do.
    void SelectNext(bool forward);

    // Enter and Esc: Enter presses the focused button, or the default button when
    // the focus is elsewhere; Esc presses the cancel button. True when a button took
    // the key.
    bool HandleDialogKey(bool enter);

    // Framework internals.
    void FocusEntered(TWinControl* control);
    // A control of the form is going away: it (or the control inside it) is no
    // longer the active one.
    void ForgetControl(TWinControl* control);
    void UpdateTabOrder();
    void Activated();
    void Notification(TComponent* component, TOperation operation) override;
    bool HasParent() const override { return false; }

    void DoCreate();
    void DoDestroy();

    // The window side of the form's peer, null while there is none.
    TFormPeer* FormPeer() const;

private:
    bool IsPositionStored() const { return FPosition == poDesigned; }

    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TPosition FPosition = poDesigned;
    TNotifyEvent FOnActivate;
    TCloseQueryEvent FOnCloseQuery;
    TNotifyEvent FOnCreate;
    TNotifyEvent FOnDestroy;
    bool FDestroyDone = false;
    bool FPlaced = false;
    bool FModal = false;
    TModalResult FModalResult = mrNone;
    bool FInModalLoop = false;
    TWinControl* FActiveControl = nullptr;
};

class TForm : public TCustomForm {
    PUBLISHED_CLASS(TForm, TCustomForm);

public:
    explicit TForm(TComponent* owner);
};
