#pragma once
// Published property groups that several control classes declare, each in its own
// class table, so that every class lists exactly the settings it has.

#include "core/ClassBuilder.h"
#include "forms/Controls.h"

namespace controlprops {

template <class B>
B& Align(B& b)
{
    return b
        .Enum("Align", &TControl::Align, &TControl::SetAlign,
              {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"})
        .Default(alNone);
}

template <class B>
B& Caption(B& b)
{
    return b.String("Caption", &TControl::Caption, &TControl::SetCaption);
}

template <class B>
B& Color(B& b, TColor byDefault)
{
    return b.Integer("Color", &TControl::Color, &TControl::SetColor)
        .Idents(ColorIdents())
        .Default(byDefault)
        .StoredIf(&TControl::IsColorStored);
}

template <class B>
B& ParentColor(B& b, bool byDefault)
{
    return b.Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(byDefault);
}

template <class B>
B& Enabled(B& b)
{
    return b.Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
}

template <class B>
B& Font(B& b)
{
    return b.Object("Font", &TControl::Font, &TControl::SetFont).StoredIf(&TControl::IsFontStored);
}

template <class B>
B& ParentFont(B& b)
{
    return b.Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true);
}

template <class B>
B& Hints(B& b)
{
    b.Bool("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true);
    return b.Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).StoredIf(&TControl::IsShowHintStored);
}

template <class B>
B& Visible(B& b)
{
    return b.Bool("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
}

template <class B>
B& Tabs(B& b, bool tabStopByDefault)
{
    b.Integer("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1);
    return b.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(tabStopByDefault);
}

template <class B>
B& MouseEvents(B& b)
{
    b.Event("OnClick", &TControl::OnClick, &TControl::SetOnClick);
    b.Event("OnMouseDown", &TControl::OnMouseDown, &TControl::SetOnMouseDown);
    b.Event("OnMouseMove", &TControl::OnMouseMove, &TControl::SetOnMouseMove);
    return b.Event("OnMouseUp", &TControl::OnMouseUp, &TControl::SetOnMouseUp);
}

template <class B>
B& FocusEvents(B& b)
{
    b.Event("OnEnter", &TWinControl::OnEnter, &TWinControl::SetOnEnter);
    return b.Event("OnExit", &TWinControl::OnExit, &TWinControl::SetOnExit);
}

} // namespace controlprops
