#include "forms/TextControls.h"

#include "core/ClassBuilder.h"
#include "forms/ControlProps.h"
#include "forms/Peers.h"

#include <algorithm>

namespace cp = controlprops;

// ---- TCustomLabel

const TClassInfo& TCustomLabel::StaticClass()
{
    static const TClassInfo info = [] {
        TClassBuilder<TCustomLabel> b;
        cp::Align(b);
        b.Enum("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment,
               {"taLeftJustify", "taRightJustify", "taCenter"})
            .Default(taLeftJustify);
        b.Bool("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize).Default(true);
        cp::Caption(b);
        cp::Color(b, clBtnFace);
        cp::Enabled(b);
        cp::Font(b);
        cp::ParentColor(b, true);
        cp::ParentFont(b);
        cp::Hints(b);
        b.Bool("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar).Default(true);
        b.Bool("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent).Default(false);
        cp::Visible(b);
        b.Bool("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap).Default(false);
        cp::MouseEvents(b);
        return b.Build();
    }();
    return info;
}

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAlignment(TAlignment value)
{
    FAlignment = value;
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool value)
{
    FAutoSize = value;
    AdjustBounds();
}

void TCustomLabel::SetShowAccelChar(bool value)
{
    FShowAccelChar = value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool value)
{
    FTransparent = value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool value)
{
    FWordWrap = value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::AdjustBounds()
{
    // Sizes come from the font's metrics, which exist only with a display; a label
    // without a widget keeps the size its description gave it.
    if (!FAutoSize || Peer() == nullptr || Align() != alNone || IsLoadingFirstTime())
        return;
    const int limit = FWordWrap ? std::max(1, Width()) : 32767;
    const TTextExtent needed = Peer()->CaptionExtent(limit);
    const int width = FWordWrap ? Width() : needed.Width;
    int left = Left();
    if (FAlignment == taRightJustify && !FWordWrap)
        left = Left() + Width() - width;
    SetBounds(left, Top(), width, needed.Height);
}

void TCustomLabel::UpdatePeer()
{
    TGraphicControl::UpdatePeer();
    AdjustBounds();
}

void TCustomLabel::TextChanged()
{
    AdjustBounds();
    Invalidate();
}

// ---- TLabel

TLabel::TLabel(TComponent* owner) : TCustomLabel(owner) {}

const TClassInfo& TLabel::StaticClass()
{
    static const TClassInfo info = TClassBuilder<TLabel>().Build();
    return info;
}

// ---- TCustomEdit

const TClassInfo& TCustomEdit::StaticClass()
{
    static const TClassInfo info = TClassBuilder<TCustomEdit>().Build();
    return info;
}

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetColor(clWindow);
}

void TCustomEdit::SetReadOnly(bool value)
{
    FReadOnly = value;
    UpdatePeer();
}

void TCustomEdit::SetMaxLength(int value)
{
    FMaxLength = value < 0 ? 0 : value;
    UpdatePeer();
}

void TCustomEdit::TextChanged()
{
    Change();
}

void TCustomEdit::Change()
{
    if (FOnChange && CanFireEvents())
        Guarded([this] {
            FOnChange(this);
        });
}

// ---- TEdit

const TClassInfo& TEdit::StaticClass()
{
    static const TClassInfo info = [] {
        TClassBuilder<TEdit> b;
        cp::Color(b, clWindow);
        cp::Enabled(b);
        cp::Font(b);
        b.Integer("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0);
        cp::ParentColor(b, false);
        cp::ParentFont(b);
        cp::Hints(b);
        b.Bool("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false);
        cp::Tabs(b, true);
        b.String("Text", &TControl::Text, &TControl::SetText);
        cp::Visible(b);
        b.Event("OnChange", &TCustomEdit::OnChange, &TCustomEdit::SetOnChange);
        b.Event("OnClick", &TControl::OnClick, &TControl::SetOnClick);
        cp::FocusEvents(b);
        return b.Build();
    }();
    return info;
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner) {}

// ---- TRichEdit

const TClassInfo& TRichEdit::StaticClass()
{
    static const TClassInfo info = [] {
        TClassBuilder<TRichEdit> b;
        cp::Align(b);
        b.Enum("BorderStyle", &TRichEdit::BorderStyle, &TRichEdit::SetBorderStyle, {"bsNone", "bsSingle"})
            .Default(bsSingle);
        cp::Color(b, clWindow);
        cp::Enabled(b);
        cp::Font(b);
        b.Object("Lines", &TRichEdit::Lines, &TRichEdit::SetLines);
        cp::ParentColor(b, false);
        cp::ParentFont(b);
        cp::Hints(b);
        b.Bool("ReadOnly", &TRichEdit::ReadOnly, &TRichEdit::SetReadOnly).Default(false);
        cp::Tabs(b, true);
        cp::Visible(b);
        b.Event("OnChange", &TRichEdit::OnChange, &TRichEdit::SetOnChange);
        cp::FocusEvents(b);
        return b.Build();
    }();
    return info;
}

TRichEdit::TRichEdit(TComponent* owner) : TWinControl(owner), FLines(std::make_unique<TStringList>())
{
    SetBounds(0, 0, 185, 89);
    SetTabStop(true);
    SetColor(clWindow);
    FLines->SetOnChange(TNotifyEvent::Make<&TRichEdit::LinesChange>(this));
}

TRichEdit::~TRichEdit()
{
    FLines->SetOnChange(TNotifyEvent());
}

void TRichEdit::SetLines(TStrings* value)
{
    if (value != nullptr)
        FLines->Assign(value);
}

void TRichEdit::SetReadOnly(bool value)
{
    FReadOnly = value;
    UpdatePeer();
}

void TRichEdit::SetBorderStyle(TBorderStyle value)
{
    FBorderStyle = value == bsNone ? bsNone : bsSingle;
    UpdatePeer();
}

void TRichEdit::LinesChange(TObject*)
{
    if (!FTakingWidgetText)
        UpdatePeer();
    if (FOnChange && CanFireEvents())
        Guarded([this] {
            FOnChange(this);
        });
}

void TRichEdit::LinesFromWidget(const std::string& text)
{
    FTakingWidgetText = true;
    try {
        FLines->SetText(text);
    } catch (...) {
        FTakingWidgetText = false;
        return;
    }
    FTakingWidgetText = false;
}
