/*
 * Paints the controls that draw themselves, from the settings held in the model. PaintControl
 * finds the control's kind and passes the painter on to the matching function, which works in the
 * control's own coordinates from 0, 0. Colours and fonts pass through the glue conversions, and
 * the widget's palette supplies edges and fallback inks. LabelDrawTextFlags and LabelShownText are
 * public because measuring a caption has to use the same flags and line breaks as drawing it.
 */
#include "qt/QtPaint.h"

#include "forms/Containers.h"
#include "forms/ShadowLabel.h"
#include "forms/Shapes.h"
#include "qt/QtGlue.h"
#include "qt/TextWrap.h"

#include <QImage>
#include <QRegion>

int LabelDrawTextFlags(const TCustomLabel& label)
{
    int flags = Qt::AlignTop;
    switch (label.Alignment()) {
    case taRightJustify:
        flags |= Qt::AlignRight;
        break;
    case taCenter:
        flags |= Qt::AlignHCenter;
        break;
    default:
        flags |= Qt::AlignLeft;
        break;
    }
    // A wrapped caption comes broken into lines already (LabelShownText).
    if (!label.WordWrap())
        flags |= Qt::TextSingleLine;
    if (label.ShowAccelChar())
        flags |= Qt::TextShowMnemonic;
    return flags;
}

// Without WordWrap the caption is returned whole and the width has no influence; the flags then
// keep it on one line.
QString LabelShownText(const TCustomLabel& label, const QFontMetrics& metrics, int width)
{
    const QString text = ToQString(label.Caption());
    return label.WordWrap() ? WrapAtSpaces(text, metrics, width, label.ShowAccelChar()) : text;
}

namespace {

// A label's background (unless it is transparent) and its font; the area it paints.
QRect PaintLabelBackground(TCustomLabel& label, QPainter& painter)
{
    const QRect area(0, 0, label.Width(), label.Height());
    if (!label.Transparent()) {
        const QColor back = ToQColor(label.Color());
        if (back.isValid())
            painter.fillRect(area, back);
    }
    painter.setFont(ToQFont(*label.Font()));
    return area;
}

void PaintLabel(TCustomLabel& label, QPainter& painter, const QWidget& widget)
{
    const QRect area = PaintLabelBackground(label, painter);
    QColor ink = ToQColor(label.Font()->Color());
    // A disabled label always takes the palette's disabled ink, whatever its font colour. An
    // enabled one turns to the palette only if its own colour is invalid.
    if (!label.Enabled() || !ink.isValid())
        ink = widget.palette().color(label.Enabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    painter.setPen(ink);
    painter.drawText(area, LabelDrawTextFlags(label), LabelShownText(label, painter.fontMetrics(), area.width()));
}

void PaintShadowLabel(TShadowLabel& label, QPainter& painter, const QWidget& widget)
{
    const QRect area = PaintLabelBackground(label, painter);
    const int flags = LabelDrawTextFlags(label);
    const TShadowLabel::TOffsets at = label.Offsets();
    // The layout box gives up the shadow's size at the right and the bottom, leaving room for the
    // moved copies. A label 100 wide with a shadow of 3 is wrapped and aligned within 97.
    const QRect textArea = area.adjusted(0, 0, -label.ShadowSize(), -label.ShadowSize());
    const QString text = LabelShownText(label, painter.fontMetrics(), textArea.width());
    if (label.ShadowSize() > 0) {
        QColor shade = ToQColor(label.ShadowColor());
        if (shade.isValid()) {
            // The shadow goes first, so that the caption covers it where the two overlap.
            painter.setPen(shade);
            painter.drawText(textArea.translated(at.ShadowX, at.ShadowY), flags, text);
        }
    }
    QColor ink = ToQColor(label.Font()->Color());
    if (!label.Enabled() || !ink.isValid())
        ink = widget.palette().color(label.Enabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    painter.setPen(ink);
    painter.drawText(textArea.translated(at.TextX, at.TextY), flags, text);
}

// A bevel of the given width: light top and left edges for a raised one, dark
// for a lowered one.
void DrawBevel(QPainter& painter, QRect& area, TPanelBevel bevel, int width, const QPalette& palette)
{
    if (bevel == bvNone)
        return;
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor topLeft = bevel == bvLowered ? dark : (bevel == bvRaised ? light : palette.color(QPalette::Window));
    const QColor bottomRight =
        bevel == bvLowered ? light : (bevel == bvRaised ? dark : palette.color(QPalette::Window));
    // Each round draws one ring and shrinks the caller's area by it, so what follows is drawn
    // inside the bevel. A width of 2 turns an area of 100 x 40 into 96 x 36 at 2, 2. The loop ends
    // early once a small area is used up.
    for (int i = 0; i < width && area.width() > 0 && area.height() > 0; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(area.left(), area.top(), area.right(), area.top());
        painter.drawLine(area.left(), area.top(), area.left(), area.bottom());
        // Drawn second, so the bottom left and top right corners take this colour.
        painter.setPen(bottomRight);
        painter.drawLine(area.left(), area.bottom(), area.right(), area.bottom());
        painter.drawLine(area.right(), area.top(), area.right(), area.bottom());
        area.adjust(1, 1, -1, -1);
    }
}

void PaintPanel(TPanel& panel, QPainter& painter, const QWidget& widget)
{
    QRect area(0, 0, panel.Width(), panel.Height());
    const QColor back = ToQColor(panel.Color());
    if (back.isValid())
        painter.fillRect(area, back);
    const QPalette palette = widget.palette();
    // The order matters, as area shrinks along the way: outer bevel, border, inner bevel, and the
    // caption gets what is left. A bevel of kind bvNone takes no room.
    DrawBevel(painter, area, panel.BevelOuter(), panel.BevelWidth(), palette);
    area.adjust(panel.BorderWidth(), panel.BorderWidth(), -panel.BorderWidth(), -panel.BorderWidth());
    DrawBevel(painter, area, panel.BevelInner(), panel.BevelWidth(), palette);
    if (!panel.Caption().empty()) {
        int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
        flags |= panel.Alignment() == taLeftJustify
                     ? Qt::AlignLeft
                     : (panel.Alignment() == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter);
        painter.setFont(ToQFont(*panel.Font()));
        painter.setPen(ToQColor(panel.Font()->Color()));
        painter.drawText(area, flags, ToQString(panel.Caption()));
    }
}

void PaintBevel(TBevel& bevel, QPainter& painter, const QWidget& widget)
{
    const QPalette palette = widget.palette();
    const QColor dark = palette.color(QPalette::Dark);
    const QColor light = palette.color(QPalette::Light);
    // A lowered bevel has its dark edge first (top, left), a raised one its light.
    const QColor first = bevel.Style() == bsLowered ? dark : light;
    const QColor second = bevel.Style() == bsLowered ? light : dark;
    // The last column and row inside the control; a width of 100 gives 99.
    const int right = bevel.Width() - 1;
    const int bottom = bevel.Height() - 1;
    const auto line = [&](const QColor& color, int x1, int y1, int x2, int y2) {
        painter.setPen(color);
        painter.drawLine(x1, y1, x2, y2);
    };
    switch (bevel.Shape()) {
    case bsBox:
        line(first, 0, 0, right, 0);
        line(first, 0, 0, 0, bottom);
        line(second, 0, bottom, right, bottom);
        line(second, right, 0, right, bottom);
        break;
    case bsFrame:
        // Two frames, shifted by one pixel, give an etched line. An outline drawn by drawRect
        // reaches one pixel beyond its width, so at 100 x 40 the first covers columns 0 to 98 and
        // the second 1 to 99, which just fits.
        painter.setPen(first);
        painter.drawRect(0, 0, right - 1, bottom - 1);
        painter.setPen(second);
        painter.drawRect(1, 1, right - 1, bottom - 1);
        break;
    case bsTopLine:
        line(first, 0, 0, right, 0);
        line(second, 0, 1, right, 1);
        break;
    case bsBottomLine:
        // The pair of lines lies on the last two rows, so that both stay inside the control.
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
    case bsSpacer:
        break;
    }
}

void PaintImage(TImage& picture, QPainter& painter, const QWidget&)
{
    const std::string& data = picture.Picture()->Data();
    QImage image;
    // The picture is decoded anew at each paint. Empty or unreadable data draws nothing, and the
    // parent's background stays visible.
    if (data.empty() || !image.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size())))
        return;
    // Stretch wins over Center if both are set, and it does not keep the picture's proportions.
    if (picture.Stretch()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, picture.Width(), picture.Height()), image);
    } else if (picture.Center()) {
        // A picture larger than the control starts at a negative position and loses the same
        // amount on both sides: 140 wide in 100 starts at -20.
        painter.drawImage((picture.Width() - image.width()) / 2, (picture.Height() - image.height()) / 2, image);
    } else {
        painter.drawImage(0, 0, image);
    }
}

void PaintGauge(TGauge& gauge, QPainter& painter, const QWidget&)
{
    QRect area(0, 0, gauge.Width(), gauge.Height());
    if (gauge.BorderStyle() == bsSingle) {
        painter.setPen(Qt::black);
        // Made one smaller because the outline reaches a pixel beyond the given size; the bar and
        // the background then stay inside the frame.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        area.adjust(1, 1, -1, -1);
    }
    const QColor back = ToQColor(gauge.BackColor());
    const QColor fore = ToQColor(gauge.ForeColor());
    painter.fillRect(area, back.isValid() ? back : QColor(Qt::white));
    // Multiplied before dividing, since 33 / 100 alone would be 0 in whole numbers. An inner width
    // of 198 at 33 percent gives 65 pixels.
    const int done = area.width() * gauge.PercentDone() / 100;
    const QRect bar(area.left(), area.top(), done, area.height());
    painter.fillRect(bar, fore.isValid() ? fore : QColor(Qt::black));
    if (!gauge.ShowText())
        return;
    // The percentage reads in the bar's colour over the empty part and in the
    // background's colour over the filled part.
    const QString text = QString::number(gauge.PercentDone()) + QLatin1Char('%');
    painter.setFont(ToQFont(*gauge.Font()));
    // The text is drawn twice at the same place, each time clipped to one part, so a digit
    // crossing the bar's end changes colour there. Save and restore keep the clip from reaching
    // later drawing.
    painter.save();
    painter.setClipRect(bar);
    painter.setPen(back.isValid() ? back : QColor(Qt::white));
    painter.drawText(area, Qt::AlignCenter, text);
    painter.restore();
    painter.save();
    painter.setClipRegion(QRegion(area).subtracted(QRegion(bar)));
    painter.setPen(fore.isValid() ? fore : QColor(Qt::black));
    painter.drawText(area, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace

void PaintControl(TControl& control, QPainter& painter, const QWidget& widget)
{
    // The shadow label is itself a custom label, so it must be tested first, or it would be
    // painted without its shadow.
    if (auto* shadow = dynamic_cast<TShadowLabel*>(&control))
        PaintShadowLabel(*shadow, painter, widget);
    else if (auto* label = dynamic_cast<TCustomLabel*>(&control))
        PaintLabel(*label, painter, widget);
    else if (auto* panel = dynamic_cast<TPanel*>(&control))
        PaintPanel(*panel, painter, widget);
    else if (auto* bevel = dynamic_cast<TBevel*>(&control))
        PaintBevel(*bevel, painter, widget);
    else if (auto* picture = dynamic_cast<TImage*>(&control))
        PaintImage(*picture, painter, widget);
    else if (auto* gauge = dynamic_cast<TGauge*>(&control))
        PaintGauge(*gauge, painter, widget);
}
