/*
 * Gives push buttons, picture buttons and check boxes their published settings, starting sizes and
 * click behaviour. A button's click first hands its modal result to the form and then lets the
 * inherited Click run the handler. Where the widget has to follow a new value, UpdatePeer passes
 * it on. A check box can change state from code or from its widget, and both ways end in Click.
 */
#include "forms/ButtonControls.h"

#include "core/ClassBuilder.h"
#include "forms/ControlProps.h"
#include "forms/Forms.h"

namespace cp = controlprops;

// ---- TButtonControl

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner)
{
    // The button and check box tables publish TabStop with true as its default, so a new control
    // must start with that value.
    SetTabStop(true);
}

const TClassInfo& TButtonControl::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TButtonControl>();
    });
    return info;
}

// ---- TButton

const TClassInfo& TButton::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TButton>()
            .Bool<&TButton::Cancel, &TButton::SetCancel>("Cancel")
            .Default(false)
            .With(cp::Caption)
            .Bool<&TButton::Default, &TButton::SetDefault>("Default")
            .Default(false)
            .With(cp::Enabled)
            .With(cp::Font)
            .Integer<&TButton::ModalResult, &TButton::SetModalResult>("ModalResult")
            .Default(0)
            .With(cp::ParentFont)
            .With(cp::Hints)
            .With(cp::WindowedTail, true, cp::TMouse::Click);
    });
    return info;
}

TButton::TButton(TComponent* owner) : TButtonControl(owner)
{
    SetBounds(0, 0, 75, 25);
}

void TButton::SetDefault(bool value)
{
    FDefault = value;
    UpdatePeer();
}

void TButton::Click()
{
    // This guard covers the modal result too: a button that may not fire events does not end a
    // modal show either.
    if (!CanFireEvents())
        return;
    // The form gets its result before OnClick runs, so the handler can still replace it. A button
    // with ModalResult 0 leaves the form's value alone.
    if (TCustomForm* form = GetParentForm(); form != nullptr && FModalResult != 0)
        form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

// ---- TBitBtn

const TClassInfo& TBitBtn::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TBitBtn>()
            .Object<&TBitBtn::Glyph, &TBitBtn::SetGlyph>("Glyph")
            .Integer<&TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs>("NumGlyphs")
            .Default(1);
    });
    return info;
}

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), FGlyph(std::make_unique<TBitmap>())
{
    FGlyph->SetOnChange(TNotifyEvent::Make<&TBitBtn::GlyphChange>(this));
}

TBitBtn::~TBitBtn() = default;

void TBitBtn::SetGlyph(TBitmap* value)
{
    // The button keeps its own bitmap and assigns into it, so the change hook set in the
    // constructor stays attached. Null is ignored.
    if (value != nullptr)
        FGlyph->Assign(value);
}

void TBitBtn::SetNumGlyphs(int value)
{
    // Kept within 1 to 4: 0 becomes 1 and 7 becomes 4.
    FNumGlyphs = value < 1 ? 1 : (value > 4 ? 4 : value);
    UpdatePeer();
}

void TBitBtn::GlyphChange(TObject*)
{
    UpdatePeer();
}

// ---- TCheckBox

const TClassInfo& TCheckBox::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TCheckBox>()
            .Bool<&TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed>("AllowGrayed")
            .Default(false)
            .With(cp::Caption)
            .Bool<&TCheckBox::Checked, &TCheckBox::SetChecked>("Checked")
            .NotStored()
            .With(cp::Color, clBtnFace)
            .With(cp::Enabled)
            .With(cp::Font)
            .With(cp::ParentColor, true)
            .With(cp::ParentFont)
            .With(cp::Hints)
            .Enum<&TCheckBox::State, &TCheckBox::SetState>("State", {"cbUnchecked", "cbChecked", "cbGrayed"})
            .Default(cbUnchecked)
            .With(cp::WindowedTail, true, cp::TMouse::Click);
    });
    return info;
}

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner)
{
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::SetState(TCheckBoxState value)
{
    // Setting the state it already has runs no OnClick.
    if (value == FState)
        return;
    // The state is stored before the widget and the handler hear of it, so a handler that sets the
    // same state again returns at once instead of recursing.
    FState = value;
    UpdatePeer();
    Click();
}

void TCheckBox::SetAllowGrayed(bool value)
{
    FAllowGrayed = value;
    UpdatePeer();
}

void TCheckBox::StateFromWidget(TCheckBoxState value)
{
    if (value == FState)
        return;
    // No UpdatePeer here, since the new state came from the widget itself.
    FState = value;
    Click();
}
