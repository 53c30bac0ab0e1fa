#include "forms/ButtonControls.h"

#include "core/ClassBuilder.h"
#include "forms/ControlProps.h"
#include "forms/Forms.h"

namespace cp = controlprops;

// ---- TButtonControl

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner)
{
    SetTabStop(true);
}

const TClassInfo& TButtonControl::StaticClass()
{
    static const TClassInfo info = TClassBuilder<TButtonControl>().Build();
    return info;
}

// ---- TButton

const TClassInfo& TButton::StaticClass()
{
    static const TClassInfo info = [] {
        TClassBuilder<TButton> b;
        b.Bool("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false);
        cp::Caption(b);
        b.Bool("Default", &TButton::Default, &TButton::SetDefault).Default(false);
        cp::Enabled(b);
        cp::Font(b);
        b.Integer("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(0);
        cp::ParentFont(b);
        cp::Hints(b);
        cp::Tabs(b, true);
        cp::Visible(b);
        b.Event("OnClick", &TControl::OnClick, &TControl::SetOnClick);
        cp::FocusEvents(b);
        return b.Build();
    }();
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
    if (!CanFireEvents())
        return;
    if (TCustomForm* form = GetParentForm(); form != nullptr && FModalResult != 0)
        form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

// ---- TBitBtn

const TClassInfo& TBitBtn::StaticClass()
{
    static const TClassInfo info = [] {
        TClassBuilder<TBitBtn> b;
        b.Object("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph);
        b.Integer("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1);
        return b.Build();
    }();
    return info;
}

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), FGlyph(std::make_unique<TBitmap>())
{
    FGlyph->SetOnChange(TNotifyEvent::Make<&TBitBtn::GlyphChange>(this));
}

TBitBtn::~TBitBtn() = default;

void TBitBtn::SetGlyph(TBitmap* value)
{
    if (value != nullptr)
        FGlyph->Assign(value);
}

void TBitBtn::SetNumGlyphs(int value)
{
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
    static const TClassInfo info = [] {
        TClassBuilder<TCheckBox> b;
        b.Bool("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed).Default(false);
        cp::Caption(b);
        b.Bool("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).NotStored();
        cp::Color(b, clBtnFace);
        cp::Enabled(b);
        cp::Font(b);
        cp::ParentColor(b, true);
        cp::ParentFont(b);
        cp::Hints(b);
        b.Enum("State", &TCheckBox::State, &TCheckBox::SetState, {"cbUnchecked", "cbChecked", "cbGrayed"})
            .Default(cbUnchecked);
        cp::Tabs(b, true);
        cp::Visible(b);
        b.Event("OnClick", &TControl::OnClick, &TControl::SetOnClick);
        cp::FocusEvents(b);
        return b.Build();
    }();
    return info;
}

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner)
{
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::SetState(TCheckBoxState value)
{
    if (value == FState)
        return;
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
    FState = value;
    Click();
}
