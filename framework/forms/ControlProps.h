#pragma once
// Published property groups that several control classes declare, each in its own
// class table, so that every class lists exactly the settings it has. A group is
// published where the class's table names it, which keeps the written order:
//
//   return TClassBuilder<TGroupBox>()
//       .With(cp::Align)
//       .With(cp::Appearance, true)
//       .With(cp::WindowedTail, false, cp::TMouse::All);
//
// A group is generic in its builder, so that it names the builder's calls as
// templates: b.template Bool<...>("Visible").

#include "core/ClassBuilder.h"
#include "forms/Controls.h"

namespace controlprops {

inline constexpr auto Align = [](auto& b) {
    b.template Enum<&TControl::Align, &TControl::SetAlign>(
         "Align", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"})
        .Default(alNone);
};

inline constexpr auto Caption = [](auto& b) {
    b.template String<&TControl::Caption, &TControl::SetCaption>("Caption");
};

inline constexpr auto Color = [](auto& b, TColor byDefault) {
    b.template Integer<&TControl::Color, &TControl::SetColor>("Color")
        .Idents(ColorIdents())
        .Default(byDefault)
        .template StoredIf<&TControl::IsColorStored>();
};

inline constexpr auto ParentColor = [](auto& b, bool byDefault) {
    b.template Bool<&TControl::ParentColor, &TControl::SetParentColor>("ParentColor").Default(byDefault);
};

inline constexpr auto Enabled = [](auto& b) {
    b.template Bool<&TControl::Enabled, &TControl::SetEnabled>("Enabled").Default(true);
};

inline constexpr auto Font = [](auto& b) {
    b.template Object<&TControl::Font, &TControl::SetFont>("Font").template StoredIf<&TControl::IsFontStored>();
};

inline constexpr auto ParentFont = [](auto& b) {
    b.template Bool<&TControl::ParentFont, &TControl::SetParentFont>("ParentFont").Default(true);
};

inline constexpr auto Hints = [](auto& b) {
    b.template Bool<&TControl::ParentShowHint, &TControl::SetParentShowHint>("ParentShowHint").Default(true);
    b.template Bool<&TControl::ShowHint, &TControl::SetShowHint>("ShowHint")
        .template StoredIf<&TControl::IsShowHintStored>();
};

inline constexpr auto Visible = [](auto& b) {
    b.template Bool<&TControl::Visible, &TControl::SetVisible>("Visible").Default(true);
};

inline constexpr auto Tabs = [](auto& b, bool tabStopByDefault) {
    b.template Integer<&TWinControl::TabOrder, &TWinControl::SetTabOrder>("TabOrder").Default(-1);
    b.template Bool<&TWinControl::TabStop, &TWinControl::SetTabStop>("TabStop").Default(tabStopByDefault);
};

inline constexpr auto MouseEvents = [](auto& b) {
    b.template Event<&TControl::OnClick, &TControl::SetOnClick>("OnClick");
    b.template Event<&TControl::OnMouseDown, &TControl::SetOnMouseDown>("OnMouseDown");
    b.template Event<&TControl::OnMouseMove, &TControl::SetOnMouseMove>("OnMouseMove");
    b.template Event<&TControl::OnMouseUp, &TControl::SetOnMouseUp>("OnMouseUp");
};

inline constexpr auto FocusEvents = [](auto& b) {
    b.template Event<&TWinControl::OnEnter, &TWinControl::SetOnEnter>("OnEnter");
    b.template Event<&TWinControl::OnExit, &TWinControl::SetOnExit>("OnExit");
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
        b.template Event<&TControl::OnClick, &TControl::SetOnClick>("OnClick");
    FocusEvents(b);
};

} // namespace controlprops
