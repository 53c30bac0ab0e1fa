/*
 * Holds the settings of three display-only controls and asks for a redraw when one changes; the
 * drawing itself is not done here. The bevel and the image use Invalidate, which repaints later,
 * while the gauge's setters use Repaint, so that progress shows while the thread is busy. The
 * gauge also keeps its minimum, progress and maximum in order after every change of one of them.
 */
#include "forms/Shapes.h"

#include "core/ClassBuilder.h"
#include "forms/ControlProps.h"

#include <algorithm>

namespace cp = controlprops;

// ---- TBevel

const TClassInfo& TBevel::StaticClass()
{
    // The names in each list follow the order of the enum they stand for, and the defaults match
    // the field initialisers in the header.
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TBevel>()
            .With(cp::Align)
            .Enum<&TBevel::Shape, &TBevel::SetShape>(
                "Shape", {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"})
            .Default(bsBox)
            .Enum<&TBevel::Style, &TBevel::SetStyle>("Style", {"bsLowered", "bsRaised"})
            .Default(bsLowered)
            .With(cp::Visible);
    });
    return info;
}

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape value)
{
    FShape = value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle value)
{
    FStyle = value;
    Invalidate();
}

// ---- TImage

const TClassInfo& TImage::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TImage>()
            .With(cp::Align)
            .Bool<&TImage::Center, &TImage::SetCenter>("Center")
            .Default(false)
            .Object<&TImage::Picture, &TImage::SetPicture>("Picture")
            .Bool<&TImage::Stretch, &TImage::SetStretch>("Stretch")
            .Default(false)
            .With(cp::Visible)
            .With(cp::MouseEvents);
    });
    return info;
}

TImage::TImage(TComponent* owner) : TGraphicControl(owner), FPicture(std::make_unique<TPicture>())
{
    SetBounds(0, 0, 105, 105);
    // Changes made directly to the picture, through Picture(), reach the control by this event;
    // without it the old image could stay on the screen.
    FPicture->SetOnChange(TNotifyEvent::Make<&TImage::PictureChange>(this));
}

TImage::~TImage() = default;

void TImage::SetPicture(TPicture* value)
{
    // The image keeps its own TPicture for life and only assigns into it, so pointers from
    // Picture() and the change handler stay good. Null is ignored and leaves the present picture
    // in place.
    if (value != nullptr)
        FPicture->Assign(value);
}

void TImage::SetStretch(bool value)
{
    FStretch = value;
    Invalidate();
}

void TImage::SetCenter(bool value)
{
    FCenter = value;
    Invalidate();
}

void TImage::PictureChange(TObject*)
{
    Invalidate();
}

// ---- TGauge

const TClassInfo& TGauge::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TGauge>()
            .With(cp::Align)
            .Integer<&TGauge::BackColor, &TGauge::SetBackColor>("BackColor")
            .Idents(ColorIdents())
            .Default(clWhite)
            .Enum<&TGauge::BorderStyle, &TGauge::SetBorderStyle>("BorderStyle", {"bsNone", "bsSingle"})
            .Default(bsSingle)
            .With(cp::Color, clBtnFace)
            .With(cp::Enabled)
            .With(cp::Font)
            .Integer<&TGauge::ForeColor, &TGauge::SetForeColor>("ForeColor")
            .Idents(ColorIdents())
            .Default(clBlack)
            .Integer<&TGauge::MaxValue, &TGauge::SetMaxValue>("MaxValue")
            .Default(100)
            .Integer<&TGauge::MinValue, &TGauge::SetMinValue>("MinValue")
            .Default(0)
            .With(cp::ParentColor, true)
            .With(cp::ParentFont)
            .With(cp::Hints)
            .Integer<&TGauge::Progress, &TGauge::SetProgress>("Progress")
            .Bool<&TGauge::ShowText, &TGauge::SetShowText>("ShowText")
            .Default(true)
            .With(cp::Visible);
    });
    return info;
}

TGauge::TGauge(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 100, 100);
}

void TGauge::SetMinValue(int value)
{
    FMinValue = value;
    // The newest limit wins and pushes the other along, since std::clamp needs its low bound not
    // above its high one. From 0..100 with progress 50, a minimum of 150 makes the range 150..150
    // and the progress 150.
    if (FMaxValue < FMinValue)
        FMaxValue = FMinValue;
    FProgress = std::clamp(FProgress, FMinValue, FMaxValue);
    Repaint();
}

void TGauge::SetMaxValue(int value)
{
    FMaxValue = value;
    // Mirrors SetMinValue: from 0..100, a maximum of -5 pulls the minimum and the progress down to
    // -5.
    if (FMinValue > FMaxValue)
        FMinValue = FMaxValue;
    FProgress = std::clamp(FProgress, FMinValue, FMaxValue);
    Repaint();
}

void TGauge::SetProgress(int value)
{
    value = std::clamp(value, FMinValue, FMaxValue);
    // The comparison comes after the clamp, so repeated values, or values beyond a limit already
    // reached, cost no immediate repaint.
    if (value == FProgress)
        return;
    FProgress = value;
    Repaint();
}

int TGauge::PercentDone() const
{
    // Widened before subtracting, as the span of two ints, and the product with 100 below, may not
    // fit an int.
    const long long range = static_cast<long long>(FMaxValue) - FMinValue;
    // An empty range (minimum equal to maximum) reads as 0 percent and avoids dividing by zero.
    if (range <= 0)
        return 0;
    // The division drops the fraction: progress 2 in 0..3 gives 200 / 3 = 66, and 100 appears only
    // when the maximum is reached.
    return static_cast<int>((static_cast<long long>(FProgress) - FMinValue) * 100 / range);
}

void TGauge::SetForeColor(TColor value)
{
    FForeColor = value;
    Repaint();
}

void TGauge::SetBackColor(TColor value)
{
    FBackColor = value;
    Repaint();
}

void TGauge::SetBorderStyle(TBorderStyle value)
{
    // The gauge knows two borders, as its published names show; whatever is not bsNone is kept as
    // bsSingle.
    FBorderStyle = value == bsNone ? bsNone : bsSingle;
    Repaint();
}

void TGauge::SetShowText(bool value)
{
    FShowText = value;
    Repaint();
}

void TGauge::SetVisible(bool value)
{
    TGraphicControl::SetVisible(value);
    // Shown in the middle of a run, the gauge has to appear before the next step.
    if (value)
        Repaint();
}
