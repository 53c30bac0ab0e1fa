#pragma once
// Buttons and check boxes.

#include "core/Graphics.h"
#include "forms/Controls.h"

#include <memory>

class TButtonControl : public TWinControl {
    PUBLISHED_CLASS(TButtonControl, TWinControl);

public:
    explicit TButtonControl(TComponent* owner);

    bool AcceptsFocus() const override { return true; }
    // Whether Enter presses this control when it has the focus (buttons do; a
    // check box leaves Enter to the form's default button).
    virtual bool PressesOnEnter() const { return false; }
};

// A push button. Clicking it gives its form its ModalResult (which ends a modal
// show), then runs OnClick. Enter presses the default button and Esc the cancel
// button of the form, unless another button has the focus (Enter then presses that
// one).
class TButton : public TButtonControl {
    PUBLISHED_CLASS(TButton, TButtonControl);

public:
    explicit TButton(TComponent* owner);

    bool Default() const { return FDefault; }
    void SetDefault(bool value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }

    bool PressesOnEnter() const override { return true; }
    void Click() override;

private:
    bool FDefault = false;
    bool FCancel = false;
    int FModalResult = 0;
};

// A button with a picture: the glyph holds NumGlyphs images side by side, the first
// for the normal look and the second, when there is one, for the disabled look.
class TBitBtn : public TButton {
    PUBLISHED_CLASS(TBitBtn, TButton);

public:
    explicit TBitBtn(TComponent* owner);
    ~TBitBtn() override;

    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap* value);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value);

private:
    void GlyphChange(TObject* sender);

    std::unique_ptr<TBitmap> FGlyph;
    int FNumGlyphs = 1;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A check box. Its state is stored as State (only when not cbUnchecked); Checked is
// the same value seen as a flag and is never written. A change of state, by the
// user or by code, runs OnClick.
class TCheckBox : public TButtonControl {
    PUBLISHED_CLASS(TCheckBox, TButtonControl);

public:
    explicit TCheckBox(TComponent* owner);

    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState value);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool value);
    // The user clicked the box into this state: OnClick runs as for a change by code.
    void StateFromWidget(TCheckBoxState value);

private:
    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
};
