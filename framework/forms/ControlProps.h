#pragma once
// Published property groups that several control classes declare, each in its own
// class table, so that every class lists exactly the settings it has. A group is
// published where the class's table names it, which keeps the written order:
//
//   TClassBuilder<TGroupBox>()
//       .With(cp::Align)
//       .With(cp::Appearance, true)
//       .With(cp::WindowedTail, false, cp::TMouse::All)
//       .Build();

#include "core/ClassBuilder.h"
#include "forms/Controls.h"

namespace controlprops {

inline constexpr auto Align = [](auto& b) {
    b.Enum("Align", &TControl::Align, &TControl::SetAlign,
           {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"})
        .Default(alNone);
};

inline constexpr auto Caption = [](auto& b) {
    b.String("Caption", &TControl::Caption, &TControl::SetCaption);
};

inline constexpr auto Color = [](auto& b, TColor byDefault) {
    b.Integer("Color", &TControl::Color, &TControl::SetColor)
        .Idents(ColorIdents())
        .Default(byDefault)
        .StoredIf(&TControl::IsColorStored);
};

inline constexpr auto ParentColor = [](auto& b, bool byDefault) {
    b.Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(byDefault);
};

inline constexpr auto Enabled = [](auto& b) {
    b.Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
};

inline constexpr auto Font = [](auto& b) {
    b.Object("Font", &TControl::Font, &TControl::SetFont).StoredIf(&TControl::IsFontStored);
};

inline constexpr auto ParentFont = [](auto& b) {
    b.Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true);
};

inline constexpr auto Hints = [](auto& b) {
    b.Bool("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true);
    b.Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).StoredIf(&TControl::IsShowHintStored);
};

inline constexpr auto Visible = [](auto& b) {
    b.Bool("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
};

inline constexpr auto Tabs = [](auto& b, bool tabStopByDefault) {
    b.Integer("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1);
    b.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(tabStopByDefault);
};

inline constexpr auto MouseEvents = [](auto& b) {
    b.Event("OnClick", &TControl::OnClick, &TControl::SetOnClick);
    b.Event("OnMouseDown", &TControl::OnMouseDown, &TControl::SetOnMouseDown);
    b.Event("OnMouseMove", &TControl::OnMouseMove, &TControl::SetOnMouseMove);
    b.Event("OnMouseUp", &TControl::OnMouseUp, &TControl::SetOnMouseUp);
};

inline constexpr auto FocusEvents = [](auto& b) {
    b.Event("OnEnter", &TWinControl::OnEnter, &TWinControl::SetOnEnter);
    b.Event("OnExit", &TWinControl::OnExit, &TWinControl::SetOnExit);
};

// The caption and the look of a control drawn on the button face: its colour, font
// and hint settings, each inherited from the parent by default (the colour as asked).
inline constexpr auto Appearance = [](auto& b, bool parentColor) {
    Caption(b);
    Color(b, clBtnFace);
    Enabled(b);
    Font(b);
    ParentColor(b, parentColor);
    ParentFont(b);
    Hints(b);
};

// Which mouse events a control publishes: a button-like control only its click.
enum class TMouse { Click, All };

// What a windowed control publishes after its own settings: its place in the tab
// order, its visibility, its mouse events and its focus events.
inline constexpr auto WindowedTail = [](auto& b, bool tabStopByDefault, TMouse mouse) {
    Tabs(b, tabStopByDefault);
    Visible(b);
    if (mouse == TMouse::All)
        MouseEvents(b);
    else
        b.Event("OnClick", &TControl::OnClick, &TControl::SetOnClick);
    FocusEvents(b);
};

} // namespace controlprops
