#include "forms/Containers.h"

#include "core/ClassBuilder.h"
#include "forms/ControlProps.h"

namespace cp = controlprops;

// ---- TGroupBox

const TClassInfo& TGroupBox::StaticClass()
{
    static const TClassInfo info = TClassBuilder<TGroupBox>()
                                       .With(cp::Align)
                                       .With(cp::Appearance, true)
                                       .With(cp::WindowedTail, false, cp::TMouse::All)
                                       .Build();
    return info;
}

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 185, 105);
}

// ---- TPanel

const TClassInfo& TPanel::StaticClass()
{
    static const TEnumNames bevels{"bvNone", "bvLowered", "bvRaised", "bvSpace"};
    static const TClassInfo info = TClassBuilder<TPanel>()
                                       .With(cp::Align)
                                       .Enum("Alignment", &TPanel::Alignment, &TPanel::SetAlignment,
                                             {"taLeftJustify", "taRightJustify", "taCenter"})
                                       .Default(taCenter)
                                       .Enum("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner, bevels)
                                       .Default(bvNone)
                                       .Enum("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter, bevels)
                                       .Default(bvRaised)
                                       .Integer("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth)
                                       .Default(1)
                                       .Integer("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth)
                                       .Default(0)
                                       .With(cp::Appearance, false)
                                       .With(cp::WindowedTail, false, cp::TMouse::All)
                                       .Build();
    return info;
}

TPanel::TPanel(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 185, 41);
    SetParentColor(false);
}

void TPanel::Changed()
{
    if (!IsLoadingFirstTime())
        AlignControls();
    Invalidate();
}

void TPanel::SetAlignment(TAlignment value)
{
    FAlignment = value;
    Invalidate();
}

void TPanel::SetBevelInner(TPanelBevel value)
{
    FBevelInner = value;
    Changed();
}

void TPanel::SetBevelOuter(TPanelBevel value)
{
    FBevelOuter = value;
    Changed();
}

void TPanel::SetBevelWidth(int value)
{
    FBevelWidth = value < 1 ? 1 : value;
    Changed();
}

void TPanel::SetBorderWidth(int value)
{
    FBorderWidth = value < 0 ? 0 : value;
    Changed();
}

void TPanel::AdjustClientRect(int& left, int& top, int& right, int& bottom) const
{
    TCustomControl::AdjustClientRect(left, top, right, bottom);
    int inset = FBorderWidth;
    if (FBevelOuter != bvNone)
        inset += FBevelWidth;
    if (FBevelInner != bvNone)
        inset += FBevelWidth;
    left += inset;
    top += inset;
    right -= inset;
    bottom -= inset;
}
