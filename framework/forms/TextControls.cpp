/*
 * Implements a label that sizes itself to its caption, a one-line edit and a multi-line edit
 * backed by a string list. The label's setters store the value and then ask for a repaint, a new
 * size or both, while state such as read-only on the edits goes out through UpdatePeer. In the
 * multi-line edit text flows both ways, from the list to the peer and from the widget into the
 * list, and a flag keeps the second path from feeding back into the first. Handlers set by the
 * application run only when CanFireEvents allows it, wrapped in Guarded.
 */
#include "forms/TextControls.h"

#include "core/ClassBuilder.h"
#include "forms/ControlProps.h"
#include "forms/Peers.h"

#include <algorithm>

namespace cp = controlprops;

// ---- TCustomLabel

const TClassInfo& TCustomLabel::StaticClass()
{
    // Built on the first call and shared by later ones. The values given to Default repeat the
    // member initializers in the header, so a change to one has to be made to the other as well.
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TCustomLabel>()
            .With(cp::Align)
            .Enum<&TCustomLabel::Alignment, &TCustomLabel::SetAlignment>(
                "Alignment", {"taLeftJustify", "taRightJustify", "taCenter"})
            .Default(taLeftJustify)
            .Bool<&TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize>("AutoSize")
            .Default(true)
            .With(cp::Appearance, true)
            .Bool<&TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar>("ShowAccelChar")
            .Default(true)
            .Bool<&TCustomLabel::Transparent, &TCustomLabel::SetTransparent>("Transparent")
            .Default(false)
            .With(cp::Visible)
            .Bool<&TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap>("WordWrap")
            .Default(false)
            .With(cp::MouseEvents);
    });
    return info;
}

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAlignment(TAlignment value)
{
    // Alignment plays no part in the measured size, so a repaint is enough and the bounds stay as
    // they are.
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
    // Wrapped text is measured against the current width, raised to 1 when the label has none;
    // unwrapped text gets a limit too large to matter for an ordinary caption.
    const int limit = FWordWrap ? std::max(1, Width()) : 32767;
    const TTextExtent needed = Peer()->CaptionExtent(limit);
    const int width = FWordWrap ? Width() : needed.Width;
    int left = Left();
    // Right-justified text grows and shrinks at its left side, so the right edge stays put: with
    // Left 10 and Width 65, a caption needing 40 moves Left to 10 + 65 - 40 = 35, and the edge
    // remains at 75.
    if (FAlignment == taRightJustify && !FWordWrap)
        left = Left() + Width() - width;
    SetBounds(left, Top(), width, needed.Height);
}

void TCustomLabel::UpdatePeer()
{
    // The base runs first, so the caption is measured on the peer as that update left it.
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
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TLabel>();
    });
    return info;
}

// ---- TCustomEdit

const TClassInfo& TCustomEdit::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TCustomEdit>();
    });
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
    // A negative length is stored as 0, the published default.
    FMaxLength = value < 0 ? 0 : value;
    UpdatePeer();
}

void TCustomEdit::TextChanged()
{
    // Goes through the virtual Change, so a descendant can act around the event or in place of it.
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
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TEdit>()
            .With(cp::Color, clWindow)
            .With(cp::Enabled)
            .With(cp::Font)
            .Integer<&TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength>("MaxLength")
            .Default(0)
            .With(cp::ParentColor, false)
            .With(cp::ParentFont)
            .With(cp::Hints)
            .Bool<&TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly>("ReadOnly")
            .Default(false)
            .With(cp::Tabs, true)
            .String<&TControl::Text, &TControl::SetText>("Text")
            .With(cp::Visible)
            .Event<&TCustomEdit::OnChange, &TCustomEdit::SetOnChange>("OnChange")
            .Event<&TControl::OnClick, &TControl::SetOnClick>("OnClick")
            .With(cp::FocusEvents);
    });
    return info;
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner) {}

// ---- TRichEdit

const TClassInfo& TRichEdit::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TRichEdit>()
            .With(cp::Align)
            .Enum<&TRichEdit::BorderStyle, &TRichEdit::SetBorderStyle>("BorderStyle", {"bsNone", "bsSingle"})
            .Default(bsSingle)
            .With(cp::Color, clWindow)
            .With(cp::Enabled)
            .With(cp::Font)
            .Object<&TRichEdit::Lines, &TRichEdit::SetLines>("Lines")
            .With(cp::ParentColor, false)
            .With(cp::ParentFont)
            .With(cp::Hints)
            .Bool<&TRichEdit::ReadOnly, &TRichEdit::SetReadOnly>("ReadOnly")
            .Default(false)
            .With(cp::Tabs, true)
            .With(cp::Visible)
            .Event<&TRichEdit::OnChange, &TRichEdit::SetOnChange>("OnChange")
            .With(cp::FocusEvents);
    });
    return info;
}

TRichEdit::TRichEdit(TComponent* owner) : TWinControl(owner), FLines(std::make_unique<TStringList>())
{
    SetBounds(0, 0, 185, 89);
    SetTabStop(true);
    SetColor(clWindow);
    // Attached last, once the control is set up. From here on a change to the list, made by code
    // or by the widget, arrives in LinesChange.
    FLines->SetOnChange(TNotifyEvent::Make<&TRichEdit::LinesChange>(this));
}

TRichEdit::~TRichEdit()
{
    // The list is a member and outlives this body; without its handler it cannot call back into a
    // control that is being torn down.
    FLines->SetOnChange(TNotifyEvent());
}

void TRichEdit::SetLines(TStrings* value)
{
    // The lines go into the control's own list, so its change handler stays attached and the
    // caller's pointer is not kept. Null leaves the lines as they are.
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
    // Any value other than bsNone is stored as bsSingle.
    FBorderStyle = value == bsNone ? bsNone : bsSingle;
    UpdatePeer();
}

void TRichEdit::LinesChange(TObject*)
{
    // Text that came from the widget is not pushed back to it, but OnChange still runs for it.
    if (!FTakingWidgetText)
        UpdatePeer();
    if (FOnChange && CanFireEvents())
        Guarded([this] {
            FOnChange(this);
        });
}

void TRichEdit::LinesFromWidget(const std::string& text)
{
    // The flag must be up before SetText, because the list reports the change to LinesChange,
    // which reads it.
    FTakingWidgetText = true;
    try {
        FLines->SetText(text);
    } catch (...) {
        // The flag is lowered on the failure path too; left up, later changes made by code would
        // no longer reach the peer.
        FTakingWidgetText = false;
        return;
    }
    FTakingWidgetText = false;
}
