/*
 * Publishes and paints three controls: a bevel of two palette shades, a picture, and a progress
 * bar with a percentage. Their setters store state and ask for a redraw, and Paint rebuilds
 * everything from that state. The bevel and the image call Invalidate, while the gauge calls
 * Repaint. The gauge's range and progress setters also keep the progress between the two limits,
 * which PercentDone and the width of the bar rely on.
 */
#include "qt/Shapes.h"

#include "core/ClassBuilder.h"
#include "qt/ControlProps.h"
#include "qt/QtGlue.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace cp = controlprops;

// ---- TBevel

const TClassInfo& TBevel::StaticClass()
{
    static const TClassInfo info = [] {
        TClassBuilder<TBevel, TGraphicControl> b("TBevel");
        cp::Align(b);
        b.Enum("Shape", &TBevel::Shape, &TBevel::SetShape,
               {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"})
            .Default(bsBox);
        b.Enum("Style", &TBevel::Style, &TBevel::SetStyle, {"bsLowered", "bsRaised"}).Default(bsLowered);
        cp::Visible(b);
        return b.Build();
    }();
    return info;
}

const TClassInfo& TBevel::ClassType() const
{
    return StaticClass();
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

void TBevel::Paint(QPainter& painter)
{
    const QPalette palette = Widget()->palette();
    const QColor dark = palette.color(QPalette::Dark);
    const QColor light = palette.color(QPalette::Light);
    // A lowered bevel has its dark edge first (top, left), a raised one its light.
    const QColor first = FStyle == bsLowered ? dark : light;
    const QColor second = FStyle == bsLowered ? light : dark;
    // drawLine includes both end points, so a bevel 50 wide ends at column 49.
    const int right = Width() - 1;
    const int bottom = Height() - 1;
    const auto line = [&](const QColor& color, int x1, int y1, int x2, int y2) {
        painter.setPen(color);
        painter.drawLine(x1, y1, x2, y2);
    };
    switch (FShape) {
    case bsBox:
        line(first, 0, 0, right, 0);
        line(first, 0, 0, 0, bottom);
        // The second colour is drawn last and so takes the corners it shares with the first, top
        // right and bottom left.
        line(second, 0, bottom, right, bottom);
        line(second, right, 0, right, bottom);
        break;
    case bsFrame:
        painter.setPen(first);
        // A pen outline covers one pixel more than the rectangle's width. At width 50, right is
        // 49: this frame covers columns 0 to 48 and the next one 1 to 49, so the two lie one pixel
        // apart and still fit the control.
        painter.drawRect(0, 0, right - 1, bottom - 1);
        painter.setPen(second);
        painter.drawRect(1, 1, right - 1, bottom - 1);
        break;
    case bsTopLine:
        line(first, 0, 0, right, 0);
        line(second, 0, 1, right, 1);
        break;
    case bsBottomLine:
        line(first, 0, bottom - 1, right, bottom - 1);
        line(second, 0, bottom, right, bottom);
        break;
    case bsLeftLine:
        line(first, 0, 0, 0, bottom);
        line(second, 1, 0, 1, bottom);
        break;
    case bsRightLine:
        line(first, right - 1, 0, right - 1, bottom);
        line(second, right, 0, right, bottom);
        break;
    // A spacer draws nothing and only takes up its bounds.
    case bsSpacer:
        break;
    }
}

// ---- TImage

const TClassInfo& TImage::StaticClass()
{
    static const TClassInfo info = [] {
        TClassBuilder<TImage, TGraphicControl> b("TImage");
        cp::Align(b);
        b.Bool("Center", &TImage::Center, &TImage::SetCenter).Default(false);
        b.Object("Picture", &TImage::Picture, &TImage::SetPicture);
        b.Bool("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false);
        cp::Visible(b);
        cp::MouseEvents(b);
        return b.Build();
    }();
    return info;
}

const TClassInfo& TImage::ClassType() const
{
    return StaticClass();
}

TImage::TImage(TComponent* owner) : TGraphicControl(owner), FPicture(std::make_unique<TPicture>())
{
    SetBounds(0, 0, 105, 105);
    // SetPicture does not invalidate by itself; the redraw after a new picture depends on this
    // handler.
    FPicture->SetOnChange(TNotifyEvent::Make<&TImage::PictureChange>(this));
}

TImage::~TImage() = default;

// The image keeps its own FPicture for life and passes the value to Assign, so the caller's
// pointer is not stored. Null leaves the present picture in place.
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

void TImage::Paint(QPainter& painter)
{
    const std::string& data = FPicture->Data();
    QImage image;
    // The bytes are decoded anew at each paint, with the format recognised from the data. Empty or
    // undecodable data draws nothing.
    if (data.empty() || !image.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size())))
        return;
    // Stretch wins over Center when both are set, and it fills the bounds without keeping the
    // image's proportions.
    if (FStretch) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, Width(), Height()), image);
    } else if (FCenter) {
        // An image larger than the control gets a negative start: 205 pixels in a width of 105
        // begin at -50, so the middle of the image stays in the middle of the control.
        painter.drawImage((Width() - image.width()) / 2, (Height() - image.height()) / 2, image);
    } else {
        painter.drawImage(0, 0, image);
    }
}

// ---- TGauge

const TClassInfo& TGauge::StaticClass()
{
    static const TClassInfo info = [] {
        TClassBuilder<TGauge, TGraphicControl> b("TGauge");
        cp::Align(b);
        b.Integer("BackColor", &TGauge::BackColor, &TGauge::SetBackColor).Idents(ColorIdents()).Default(clWhite);
        b.Enum("BorderStyle", &TGauge::BorderStyle, &TGauge::SetBorderStyle, {"bsNone", "bsSingle"}).Default(bsSingle);
        cp::Color(b, clBtnFace);
        cp::Enabled(b);
        cp::Font(b);
        b.Integer("ForeColor", &TGauge::ForeColor, &TGauge::SetForeColor).Idents(ColorIdents()).Default(clBlack);
        b.Integer("MaxValue", &TGauge::MaxValue, &TGauge::SetMaxValue).Default(100);
        b.Integer("MinValue", &TGauge::MinValue, &TGauge::SetMinValue).Default(0);
        cp::ParentColor(b, true);
        cp::ParentFont(b);
        cp::Hints(b);
        b.Integer("Progress", &TGauge::Progress, &TGauge::SetProgress);
        b.Bool("ShowText", &TGauge::ShowText, &TGauge::SetShowText).Default(true);
        cp::Visible(b);
        return b.Build();
    }();
    return info;
}

const TClassInfo& TGauge::ClassType() const
{
    return StaticClass();
}

TGauge::TGauge(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 100, 100);
}

// The limit set last wins and pushes the other one along. With 0..100, a minimum of 150 raises the
// maximum to 150 and the progress to 150. The maximum has to move before the clamp, because
// std::clamp requires its low bound not to exceed its high one.
void TGauge::SetMinValue(int value)
{
    FMinValue = value;
    if (FMaxValue < FMinValue)
        FMaxValue = FMinValue;
    FProgress = std::clamp(FProgress, FMinValue, FMaxValue);
    Repaint();
}

// The mirror of SetMinValue: with 0..100, a maximum of -10 lowers the minimum and the progress to
// -10 as well.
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
    // The comparison comes after the clamp, so repeated steps beyond the end cost no repaint: at
    // 100 of 0..100, a value of 130 becomes 100 and returns here.
    if (value == FProgress)
        return;
    FProgress = value;
    Repaint();
}

// Works in 64 bits because the distance between two int limits, and the product with 100, can
// exceed an int. The result is cut to a whole percent: 2 in a range of 0..3 gives 66. An empty
// range gives 0 instead of dividing by zero.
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
    // Any value but bsNone is stored as bsSingle, so Paint needs to test for one border only.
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

void TGauge::Paint(QPainter& painter)
{
    QRect area(0, 0, Width(), Height());
    if (FBorderStyle == bsSingle) {
        painter.setPen(Qt::black);
        // The outline reaches one pixel past the rectangle's size, hence the -1. The bar then gets
        // what is left inside the line, 98 of 100 pixels.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        area.adjust(1, 1, -1, -1);
    }
    const QColor back = ToQColor(FBackColor);
    const QColor fore = ToQColor(FForeColor);
    painter.fillRect(area, back.isValid() ? back : QColor(Qt::white));
    // The bar is derived from the whole percent, not from the progress itself, so it agrees with
    // the number shown: 66 percent of 98 pixels gives 64.
    const int done = area.width() * PercentDone() / 100;
    const QRect bar(area.left(), area.top(), done, area.height());
    painter.fillRect(bar, fore.isValid() ? fore : QColor(Qt::black));
    if (!FShowText)
        return;
    // The percentage reads in the bar's colour over the empty part and in the
    // background's colour over the filled part.
    const QString text = QString::number(PercentDone()) + QLatin1Char('%');
    painter.setFont(ToQFont(*Font()));
    painter.save();
    // Both passes draw the same text at the same place, and only the clip differs. A digit lying
    // across the end of the bar therefore changes colour inside the digit.
    painter.setClipRect(bar);
    painter.setPen(back.isValid() ? back : QColor(Qt::white));
    painter.drawText(area, Qt::AlignCenter, text);
    painter.restore();
    painter.save();
    // This clip is the exact rest of the area, so no pixel of the text is painted in both colours
    // or left out.
    painter.setClipRegion(QRegion(area).subtracted(QRegion(bar)));
    painter.setPen(fore.isValid() ? fore : QColor(Qt::black));
    painter.drawText(area, Qt::AlignCenter, text);
    painter.restore();
}
