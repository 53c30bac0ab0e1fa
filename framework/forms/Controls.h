#pragma once
// Controls: components with a parent, bounds and the usual visual settings, each
// owning a peer in the widget set that exists only once it is needed ("the handle":
// when its form is first shown or a handle is asked for). Setters update the peer
// when there is one; getters read the control's own value, which the peer keeps up
// to date as the user works. With no widget set nothing of a toolkit is touched, so
// a form can be loaded, restored and written without a display, or a toolkit at all.
//
// Events fire as code changes things (an edit's Text runs OnChange, a check box's
// Checked runs OnClick), except for a control still being created from its
// description: nothing fires before its first Loaded.

#include "core/Classes.h"
#include "core/Graphics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TWinControl;
class TCustomForm;
class TControlPeer;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// A form's border; controls use only the first two values.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag>;

using TMouseEvent = TMethod<TObject*, TMouseButton, TShiftState, int, int>;
using TMouseMoveEvent = TMethod<TObject*, TShiftState, int, int>;

// The parts of a hint "short|long": the short part is the tooltip, the long part goes
// to the application's hint. Without "|" both are the whole hint.
std::string GetShortHint(const std::string& hint);
std::string GetLongHint(const std::string& hint);

// A widget handle as the framework hands it out: never dereferenced outside the
// framework, zero when there is no window.
using THandle = std::uintptr_t;

class TControl : public TComponent {
    PUBLISHED_CLASS(TControl, TComponent);

public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    void SetParent(TWinControl* parent);

    int Left() const { return FLeft; }
    void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
    int Top() const { return FTop; }
    void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
    int Width() const { return FWidth; }
    void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
    int Height() const { return FHeight; }
    void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
    virtual void SetBounds(int left, int top, int width, int height);

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign value);

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool value);

    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value);
    // Whether the tooltip shows: the own setting, or the parent's with ParentShowHint.
    bool EffectiveShowHint() const;

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);

    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value);

    // Caption and Text are one value, as a window has one text.
    const std::string& Caption() const { return FText; }
    void SetCaption(const std::string& value) { SetText(value); }
    const std::string& Text() const { return FText; }
    void SetText(const std::string& value);

    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value);

    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(const TNotifyEvent& handler) { FOnClick = handler; }
    const TMouseEvent& OnMouseDown() const { return FOnMouseDown; }
    void SetOnMouseDown(const TMouseEvent& handler) { FOnMouseDown = handler; }
    const TMouseMoveEvent& OnMouseMove() const { return FOnMouseMove; }
    void SetOnMouseMove(const TMouseMoveEvent& handler) { FOnMouseMove = handler; }
    const TMouseEvent& OnMouseUp() const { return FOnMouseUp; }
    void SetOnMouseUp(const TMouseEvent& handler) { FOnMouseUp = handler; }

    // What the text form writes: a font, colour or hint setting of the control's
    // own, not one it takes from its parent.
    bool IsFontStored() const { return !FParentFont; }
    bool IsColorStored() const { return !FParentColor; }
    bool IsShowHintStored() const { return !FParentShowHint; }

    // Runs OnClick (guarded: an exception goes to the application's report).
    virtual void Click();

    // True while the control is still being created from its description: no event
    // fires then. A later read into the control (a restore) lets events fire.
    bool IsLoadingFirstTime() const { return (ComponentState() & csLoading) && !FLoadedOnce; }
    bool CanFireEvents() const { return !IsLoadingFirstTime() && !(ComponentState() & csDestroying); }

    // The peer, once created; null before (and always without a widget set).
    TControlPeer* Peer() const { return FPeer.get(); }
    bool HandleAllocated() const { return FPeer != nullptr; }
    // Repaints at once, without processing any queued event, so a long run can show
    // progress while no input reaches the window.
    void Repaint();
    void Invalidate();

    // The form the control stands on (itself for a form), or null.
    TCustomForm* GetParentForm() const;

    void Loaded() override;
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* parent) override;

    // Framework internals: the peer tree is built and torn down from the form.
    void CreatePeerTree(TControlPeer* parentPeer);
    void DestroyPeer();

    // Input from the peer: the mouse over the control, and text the user edited.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void TextFromWidget(const std::string& value);

protected:
    friend class TWinControl;

    // Puts every setting on the peer; an override calls the base first.
    virtual void UpdatePeer();
    // The text changed, by code or by the user.
    virtual void TextChanged() {}
    virtual void FontChanged();
    virtual void ColorChanged();
    virtual void EnabledChanged() {}
    virtual void BoundsChanged() {}
    // Settings that change the look: the peer takes them all and repaints.
    void LookChanged();

    // Runs a handler, sending any exception to the application's report.
    template <class F>
    void Guarded(F&& call);

    void ApplyParentFont();
    void ApplyParentColor();
    void ApplyParentShowHint();
    void UpdateToolTip();

private:
    void FontChange(TObject* sender);
    void RequestAlign();

    // This control as a container, or null: what a cast to TWinControl would give,
    // set while the TWinControl part is whole. The read of a description asks it for
    // every control it places.
    TWinControl* Container() const { return FContainer; }

    TWinControl* FParent = nullptr;
    TWinControl* FContainer = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    TAlign FAlign = alNone;
    bool FVisible = true;
    bool FEnabled = true;
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TColor FColor = clBtnFace;
    bool FParentColor = true;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    bool FApplyingParentFont = false;
    std::string FText;
    TCursor FCursor = crDefault;
    bool FLoadedOnce = false;
    TNotifyEvent FOnClick;
    TMouseEvent FOnMouseDown;
    TMouseMoveEvent FOnMouseMove;
    TMouseEvent FOnMouseUp;
    std::unique_ptr<TControlPeer> FPeer;
};

// A control drawn by its own Paint on a plain widget (labels, bevels, images).
class TGraphicControl : public TControl {
    PUBLISHED_CLASS(TGraphicControl, TControl);

public:
    explicit TGraphicControl(TComponent* owner);
};

// A control that can hold the focus and other controls.
class TWinControl : public TControl {
    PUBLISHED_CLASS(TWinControl, TControl);

public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int index) const;

    // The place among the parent's focusable controls; moving one renumbers the rest.
    int TabOrder() const;
    void SetTabOrder(int value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value);

    const TNotifyEvent& OnEnter() const { return FOnEnter; }
    void SetOnEnter(const TNotifyEvent& handler) { FOnEnter = handler; }
    const TNotifyEvent& OnExit() const { return FOnExit; }
    void SetOnExit(const TNotifyEvent& handler) { FOnExit = handler; }

    // The window handle, created on request (with the whole form's widgets). Zero
    // when there is no display to create it on.
    THandle Handle();
    void HandleNeeded();

    // Whether the control can take the focus now: visible and enabled, with its
    // parents, and its widget created.
    virtual bool CanFocus() const;
    bool Focused() const;
    void SetFocus();

    // The focusable controls in tab order: this control's children by their tab
    // order, each followed by its own children; the walk of Tab through a form.
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    // The client area children with an alignment are fitted into.
    virtual void AdjustClientRect(int& left, int& top, int& right, int& bottom) const;
    void AlignControls();

    void Loaded() override;
    void GetChildren(const TGetChildProc& proc, TComponent* root) override;

    // Whether the widget takes the focus at all (edits, buttons, check boxes);
    // TabStop then decides whether Tab reaches it.
    virtual bool AcceptsFocus() const { return false; }

    // Called by the form when the focus moves into this control.
    virtual void DoEnter();
    virtual void DoExit();

protected:
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void BoundsChanged() override;
    void FontChanged() override;
    void ColorChanged() override;

private:
    std::vector<TControl*> FControls; // in creation order: the painting order
    std::vector<TWinControl*> FTabList;
    int FReadTabOrder = -1;
    bool FTabStop = false;
    bool FAligning = false;
    TNotifyEvent FOnEnter;
    TNotifyEvent FOnExit;
};

// A windowed control that draws itself (panels, the gauge).
class TCustomControl : public TWinControl {
    PUBLISHED_CLASS(TCustomControl, TWinControl);

public:
    explicit TCustomControl(TComponent* owner);
};

// Registers every control class of the framework with the class registry; forms call
// it before reading a description. Harmless when repeated.
void RegisterFrameworkClasses();

// Runs a handler; an exception it raises goes to the application's standard report
// with the given sender, never further.
void CallGuarded(TObject* sender, const std::function<void()>& call);

template <class F>
void TControl::Guarded(F&& call)
{
    CallGuarded(this, std::function<void()>(std::forward<F>(call)));
}
