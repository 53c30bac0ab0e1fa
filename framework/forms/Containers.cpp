/*
 * Publishes the settings of the group box and the panel, and works out the room a panel's frame
 * leaves for its children. Panel setters that alter the frame go through Changed, which realigns
 * the children and repaints. The realigning calls AdjustClientRect to learn the inner rectangle.
 * The caption's alignment moves no child and only repaints.
 */
#include "forms/Containers.h"

#include "core/ClassBuilder.h"
#include "forms/ControlProps.h"

namespace cp = controlprops;

// ---- TGroupBox

const TClassInfo& TGroupBox::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TGroupBox>()
            .With(cp::Align)
            .With(cp::Appearance, true)
            .With(cp::WindowedTail, false, cp::TMouse::All);
    });
    return info;
}

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 185, 105);
}

// ---- TPanel

const TClassInfo& TPanel::StaticClass()
{
    // The names follow the order of the TPanelBevel enumerators. Being static, the array can be
    // used by the lambda without a capture.
    static constexpr const char* bevels[] = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TPanel>()
            .With(cp::Align)
            .Enum<&TPanel::Alignment, &TPanel::SetAlignment>("Alignment",
                                                             {"taLeftJustify", "taRightJustify", "taCenter"})
            .Default(taCenter)
            .Enum<&TPanel::BevelInner, &TPanel::SetBevelInner>("BevelInner", bevels)
            .Default(bvNone)
            .Enum<&TPanel::BevelOuter, &TPanel::SetBevelOuter>("BevelOuter", bevels)
            .Default(bvRaised)
            .Integer<&TPanel::BevelWidth, &TPanel::SetBevelWidth>("BevelWidth")
            .Default(1)
            .Integer<&TPanel::BorderWidth, &TPanel::SetBorderWidth>("BorderWidth")
            .Default(0)
            .With(cp::Appearance, false)
            .With(cp::WindowedTail, false, cp::TMouse::All);
    });
    return info;
}

TPanel::TPanel(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 185, 41);
    // Agrees with the false that the table gives Appearance as the default of ParentColor; the two
    // must change together.
    SetParentColor(false);
}

void TPanel::Changed()
{
    // During the first load the children are not placed for each setting read; TWinControl::Loaded
    // aligns them once at the end.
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
    // A bevel is at least 1 wide; to have none, its kind is set to bvNone.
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
    // Each bevel other than bvNone adds its width, bvSpace included. With a border of 3, both
    // bevels on and a bevel width of 2 the inset is 3 + 2 + 2 = 7, so a 185 by 41 panel leaves the
    // rectangle 7, 7, 178, 34.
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
