#pragma once
// The narrow interface through which the forms model drives a widget toolkit. The
// model holds every setting, the tree, the focus order and fires every event; a peer
// shows one control on the screen and hands the user's input back through the
// control's public entry points (Click, MouseDown, TextFromWidget, ...). Without an
// installed widget set (the command line) no peer is ever made and nothing of a
// toolkit is loaded.

#include "core/Graphics.h"

#include <memory>
#include <string>
#include <vector>

class TControl;
class TWinControl;
class TFormPeer;
struct TMessageBoxRequest;
struct TOpenDialogRequest;

struct TTextExtent {
    int Width = 0;
    int Height = 0;
};

class TControlPeer {
public:
    virtual ~TControlPeer() = default;

    // Puts every setting of the control on its widget.
    virtual void Update() = 0;
    // One group of settings changed; cheaper than Update.
    virtual void UpdateBounds() = 0;
    virtual void UpdateVisible() = 0;
    virtual void UpdateEnabled() = 0;
    virtual void UpdateHint() = 0;
    virtual void UpdateCursor() = 0;
    // Repaints later, or at once without processing any queued input.
    virtual void Invalidate() = 0;
    virtual void Repaint() = 0;

    virtual bool Focused() const = 0;
    virtual void SetFocus() = 0;
    // Whether the widget is in the focus chain at all.
    virtual bool TakesFocus() const = 0;
    // The room the control's caption takes in its font; widthLimit bounds a wrapped text.
    virtual TTextExtent CaptionExtent(int widthLimit) const = 0;

    // The window side of a form's peer; null for every other control.
    virtual TFormPeer* AsForm() { return nullptr; }
};

class TFormPeer {
public:
    virtual ~TFormPeer() = default;
    // Shows and activates the window; place: put it where its Position says first.
    virtual void ShowWindow(bool place) = 0;
    virtual void HideWindow() = 0;
    // Chains the focusable widgets of the form in this order.
    virtual void SetTabOrder(const std::vector<TWinControl*>& order) = 0;
    virtual void SetModal(bool modal) = 0;
    // A nested event loop until EndModalLoop; a negative result when it would not run.
    virtual int RunModalLoop() = 0;
    virtual void EndModalLoop() = 0;
};

class TWidgetSet {
public:
    virtual ~TWidgetSet() = default;
    // The peer of a control; parent is the peer its widget stands in (null for a window).
    virtual std::unique_ptr<TControlPeer> CreatePeer(TControl& control, TControlPeer* parent) = 0;
    // The application's event loop, until Quit.
    virtual void Run() = 0;
    virtual void Quit() = 0;
    // Shows the box and waits for it; returns the button (IDOK, ...).
    virtual int MessageBox(const TMessageBoxRequest& request) = 0;
    // Asks for a file; false when cancelled.
    virtual bool OpenDialog(const TOpenDialogRequest& request, std::string& fileName) = 0;
    // The application-wide cursor; crDefault lets every control show its own.
    virtual void SetOverrideCursor(TCursor cursor) = 0;
};

// The toolkit the process shows its windows with, or null when it shows none.
TWidgetSet* WidgetSet();
void SetWidgetSet(TWidgetSet* widgets);
