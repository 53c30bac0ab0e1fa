#include "forms/TextControls.h"

#include "core/ClassBuilder.h"
#include "forms/ControlProps.h"
#include "forms/Peers.h"

#include <algorithm>

namespace cp = controlprops;

// ---- TCustomLabel

const TClassInfo& TCustomLabel::StaticClass()
{
    static const TClassInfo info =
        TClassBuilder<TCustomLabel>()
            .With(cp::Align)
            .Enum("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment,
                  {"taLeftJustify", "taRightJustify", "taCenter"})
            .Default(taLeftJustify)
            .Bool("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize)
            .Default(true)
            .With(cp::Appearance, true)
            .Bool("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar)
            .Default(true)
            .Bool("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent)
            .Default(false)
            .With(cp::Visible)
            .Bool("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap)
            .Default(false)
            .With(cp::MouseEvents)
            .Build();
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
    static const TClassInfo info = TClassBuilder<TEdit>()
                                       .With(cp::Color, clWindow)
                                       .With(cp::Enabled)
                                       .With(cp::Font)
                                       .Integer("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength)
                                       .Default(0)
                                       .With(cp::ParentColor, false)
                                       .With(cp::ParentFont)
                                       .With(cp::Hints)
                                       .Bool("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly)
                                       .Default(false)
                                       .With(cp::Tabs, true)
                                       .String("Text", &TControl::Text, &TControl::SetText)
                                       .With(cp::Visible)
                                       .Event("OnChange", &TCustomEdit::OnChange, &TCustomEdit::SetOnChange)
                                       .Event("OnClick", &TControl::OnClick, &TControl::SetOnClick)
                                       .With(cp::FocusEvents)
                                       .Build();
    return info;
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner) {}

// ---- TRichEdit

const TClassInfo& TRichEdit::StaticClass()
{
    static const TClassInfo info =
        TClassBuilder<TRichEdit>()
            .With(cp::Align)
            .Enum("BorderStyle", &TRichEdit::BorderStyle, &TRichEdit::SetBorderStyle, {"bsNone", "bsSingle"})
            .Default(bsSingle)
            .With(cp::Color, clWindow)
            .With(cp::Enabled)
            .With(cp::Font)
            .Object("Lines", &TRichEdit::Lines, &TRichEdit::SetLines)
            .With(cp::ParentColor, false)
            .With(cp::ParentFont)
            .With(cp::Hints)
            .Bool("ReadOnly", &TRichEdit::ReadOnly, &TRichEdit::SetReadOnly)
            .Default(false)
            .With(cp::Tabs, true)
            .With(cp::Visible)
            .Event("OnChange", &TRichEdit::OnChange, &TRichEdit::SetOnChange)
            .With(cp::FocusEvents)
            .Build();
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
