/*
 * Paints a caption twice, first in the shadow colour and then in the font's colour, with the two
 * copies FShadowSize pixels apart on both axes. The setters store their value and ask for a
 * redraw; Paint then gets both positions from Offsets. The text and its flags come from
 * TCustomLabel, so wrapping, alignment and accelerator marks follow the base label.
 */
#include "qt/ShadowLabel.h"

#include "core/ClassBuilder.h"
#include "qt/QtGlue.h"

#include <QPainter>

const TClassInfo& TShadowLabel::StaticClass()
{
    static const TClassInfo info =
        TClassBuilder<TShadowLabel, TCustomLabel>("TShadowLabel")
            .Integer("ShadowColor", &TShadowLabel::ShadowColor, &TShadowLabel::SetShadowColor)
            .Idents(ColorIdents())
            .Default(clBtnHighlight)
            .Enum("ShadowPos", &TShadowLabel::ShadowPos, &TShadowLabel::SetShadowPos,
                  {"spLeftTop", "spLeftBottom", "spRightBottom", "spRightTop"})
            .Default(spLeftTop)
            .Integer("ShadowSize", &TShadowLabel::ShadowSize, &TShadowLabel::SetShadowSize)
            .Default(1)
            .Build();
    return info;
}

const TClassInfo& TShadowLabel::ClassType() const
{
    return StaticClass();
}

TShadowLabel::TShadowLabel(TComponent* owner) : TCustomLabel(owner) {}

void TShadowLabel::SetShadowColor(TColor value)
{
    FShadowColor = value;
    Invalidate();
}

void TShadowLabel::SetShadowSize(int value)
{
    // A negative size becomes 0, which makes Paint skip the shadow and give the text the whole
    // area.
    FShadowSize = value < 0 ? 0 : value;
    Invalidate();
}

void TShadowLabel::SetShadowPos(TShadowPosition value)
{
    FShadowPos = value;
    Invalidate();
}

TShadowLabel::TOffsets TShadowLabel::Offsets() const
{
    // The text keeps to the side away from the shadow, so both fit the bounds.
    const int s = FShadowSize;
    // Size 2 with spRightBottom puts the text at 0,0 and the shadow at 2,2; with spLeftTop the two
    // change places.
    const bool right = FShadowPos == spRightBottom || FShadowPos == spRightTop;
    const bool below = FShadowPos == spRightBottom || FShadowPos == spLeftBottom;
    return TOffsets{right ? 0 : s, below ? 0 : s, right ? s : 0, below ? s : 0};
}

void TShadowLabel::Paint(QPainter& painter)
{
    const QRect area(0, 0, Width(), Height());
    if (!Transparent()) {
        const QColor back = ToQColor(Color());
        if (back.isValid())
            painter.fillRect(area, back);
    }
    painter.setFont(ToQFont(*Font()));
    const int flags = DrawTextFlags();
    const TOffsets at = Offsets();
    // Both copies share this smaller area, so whichever one is shifted still ends at the edge: a
    // label 65 wide with size 1 has 64 for the text, moved by at most 1. Wrapping uses the smaller
    // width too.
    const QRect textArea = area.adjusted(0, 0, -FShadowSize, -FShadowSize);
    const QString text = ShownText(painter.fontMetrics(), textArea.width());
    if (FShadowSize > 0) {
        QColor shade = ToQColor(FShadowColor);
        if (shade.isValid()) {
            painter.setPen(shade);
            painter.drawText(textArea.translated(at.ShadowX, at.ShadowY), flags, text);
        }
    }
    QColor ink = ToQColor(Font()->Color());
    if (!Enabled() || !ink.isValid())
        ink = Widget()->palette().color(Enabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    painter.setPen(ink);
    painter.drawText(textArea.translated(at.TextX, at.TextY), flags, text);
}
