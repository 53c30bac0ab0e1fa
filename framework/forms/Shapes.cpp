#include "forms/Shapes.h"

#include "core/ClassBuilder.h"
#include "forms/ControlProps.h"

#include <algorithm>

namespace cp = controlprops;

// ---- TBevel

const TClassInfo& TBevel::StaticClass()
{
    static const TClassInfo info =
        TClassBuilder<TBevel>()
            .With(cp::Align)
            .Enum("Shape", &TBevel::Shape, &TBevel::SetShape,
                  {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"})
            .Default(bsBox)
            .Enum("Style", &TBevel::Style, &TBevel::SetStyle, {"bsLowered", "bsRaised"})
            .Default(bsLowered)
            .With(cp::Visible)
            .Build();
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
    static const TClassInfo info = TClassBuilder<TImage>()
                                       .With(cp::Align)
                                       .Bool("Center", &TImage::Center, &TImage::SetCenter)
                                       .Default(false)
                                       .Object("Picture", &TImage::Picture, &TImage::SetPicture)
                                       .Bool("Stretch", &TImage::Stretch, &TImage::SetStretch)
                                       .Default(false)
                                       .With(cp::Visible)
                                       .With(cp::MouseEvents)
                                       .Build();
    return info;
}

TImage::TImage(TComponent* owner) : TGraphicControl(owner), FPicture(std::make_unique<TPicture>())
{
    SetBounds(0, 0, 105, 105);
    FPicture->SetOnChange(TNotifyEvent::Make<&TImage::PictureChange>(this));
}

TImage::~TImage() = default;

void TImage::SetPicture(TPicture* value)
{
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
    static const TClassInfo info =
        TClassBuilder<TGauge>()
            .With(cp::Align)
            .Integer("BackColor", &TGauge::BackColor, &TGauge::SetBackColor)
            .Idents(ColorIdents())
            .Default(clWhite)
            .Enum("BorderStyle", &TGauge::BorderStyle, &TGauge::SetBorderStyle, {"bsNone", "bsSingle"})
            .Default(bsSingle)
            .With(cp::Color, clBtnFace)
            .With(cp::Enabled)
            .With(cp::Font)
            .Integer("ForeColor", &TGauge::ForeColor, &TGauge::SetForeColor)
            .Idents(ColorIdents())
            .Default(clBlack)
            .Integer("MaxValue", &TGauge::MaxValue, &TGauge::SetMaxValue)
            .Default(100)
            .Integer("MinValue", &TGauge::MinValue, &TGauge::SetMinValue)
            .Default(0)
            .With(cp::ParentColor, true)
            .With(cp::ParentFont)
            .With(cp::Hints)
            .Integer("Progress", &TGauge::Progress, &TGauge::SetProgress)
            .Bool("ShowText", &TGauge::ShowText, &TGauge::SetShowText)
            .Default(true)
            .With(cp::Visible)
            .Build();
    return info;
}

TGauge::TGauge(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 100, 100);
}

void TGauge::SetMinValue(int value)
{
    FMinValue = value;
    if (FMaxValue < FMinValue)
        FMaxValue = FMinValue;
    FProgress = std::clamp(FProgress, FMinValue, FMaxValue);
    Repaint();
}

void TGauge::SetMaxValue(int value)
{
    FMaxValue = value;
    if (FMinValue > FMaxValue)
        FMinValue = FMaxValue;
    FProgress = std::clamp(FProgress, FMinValue, FMaxValue);
    Repaint();
}

void TGauge::SetProgress(int value)
{
    value = std::clamp(value, FMinValue, FMaxValue);
    if (value == FProgress)
        return;
    FProgress = value;
    Repaint();
}

int TGauge::PercentDone() const
{
    const long long range = static_cast<long long>(FMaxValue) - FMinValue;
    if (range <= 0)
        return 0;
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
