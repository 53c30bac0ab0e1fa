/*
 * Implements two containers: a group box that Qt draws and a panel that paints itself. The panel's
 * size-related setters go through Changed, which lays the children out again and asks for a
 * repaint. AdjustClientRect and Paint compute from the same bevel and border fields and have to
 * agree, or aligned children would cover the bevels or leave a gap beside them.
 */
#include "qt/Containers.h"

#include "core/ClassBuilder.h"
#include "qt/ControlProps.h"
#include "qt/QtGlue.h"

#include <QGroupBox>
#include <QPainter>

namespace cp = controlprops;

// ---- TGroupBox

const TClassInfo& TGroupBox::StaticClass()
{
    static const TClassInfo info = [] {
        TClassBuilder<TGroupBox, TWinControl> b("TGroupBox");
        cp::Align(b);
        cp::Caption(b);
        cp::Color(b, clBtnFace);
        cp::Enabled(b);
        cp::Font(b);
        cp::ParentColor(b, true);
        cp::ParentFont(b);
        cp::Hints(b);
        cp::Tabs(b, false);
        cp::Visible(b);
        cp::MouseEvents(b);
        cp::FocusEvents(b);
        return b.Build();
    }();
    return info;
}

const TClassInfo& TGroupBox::ClassType() const
{
    return StaticClass();
}

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 185, 105);
}

QWidget* TGroupBox::CreateWidget(QWidget* parentWidget)
{
    return new QGroupBox(parentWidget);
}

void TGroupBox::UpdateWidget()
{
    // The inherited pass sets geometry, font, colours and focus policy; only the title is special
    // to this class.
    TWinControl::UpdateWidget();
    static_cast<QGroupBox*>(Widget())->setTitle(ToQString(Caption()));
}

// ---- TPanel

const TClassInfo& TPanel::StaticClass()
{
    static const TClassInfo info = [] {
        TClassBuilder<TPanel, TCustomControl> b("TPanel");
        const TEnumNames bevels{"bvNone", "bvLowered", "bvRaised", "bvSpace"};
        cp::Align(b);
        b.Enum("Alignment", &TPanel::Alignment, &TPanel::SetAlignment, {"taLeftJustify", "taRightJustify", "taCenter"})
            .Default(taCenter);
        b.Enum("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner, bevels).Default(bvNone);
        b.Enum("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter, bevels).Default(bvRaised);
        b.Integer("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth).Default(1);
        b.Integer("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth).Default(0);
        cp::Caption(b);
        cp::Color(b, clBtnFace);
        cp::Enabled(b);
        cp::Font(b);
        cp::ParentColor(b, false);
        cp::ParentFont(b);
        cp::Hints(b);
        cp::Tabs(b, false);
        cp::Visible(b);
        cp::MouseEvents(b);
        cp::FocusEvents(b);
        return b.Build();
    }();
    return info;
}

const TClassInfo& TPanel::ClassType() const
{
    return StaticClass();
}

TPanel::TPanel(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 185, 41);
    // Matches the default of false that StaticClass declares for ParentColor; the two have to
    // change together.
    SetParentColor(false);
}

void TPanel::Changed()
{
    // During the first load the children are still arriving, so the layout is left to Loaded,
    // which aligns them once at the end.
    if (!IsLoadingFirstTime())
        AlignControls();
    Invalidate();
}

void TPanel::SetAlignment(TAlignment value)
{
    FAlignment = value;
    // Alignment only moves the caption, so a repaint is enough and the children keep their places.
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
    // The width stays at least 1; a bevel is switched off with bvNone, not with a width of 0.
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
    // With BorderWidth 2, BevelWidth 1 and both bevels on, the inset is 4, so a 185 by 41 panel
    // leaves its children the area from 4, 4 to 181, 37. On a tiny panel the edges may cross;
    // AlignControls then limits the sizes to 0.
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

namespace {

// A bevel of the given width: light top and left edges for a raised one, dark
// for a lowered one.
void DrawBevel(QPainter& painter, QRect& area, TPanelBevel bevel, int width, const QPalette& palette)
{
    if (bevel == bvNone)
        return;
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    // A bvSpace bevel takes the same room as the others but draws both edges in the window colour.
    const QColor topLeft = bevel == bvLowered ? dark : (bevel == bvRaised ? light : palette.color(QPalette::Window));
    const QColor bottomRight = bevel == bvLowered ? light : (bevel == bvRaised ? dark : palette.color(QPalette::Window));
    // Each pass draws a ring one pixel wide and shrinks the caller's rectangle past it. Width 2 on
    // a 185 by 41 area leaves the pixels 2 to 182 across and 2 to 38 down. The size test ends the
    // loop when the bevel is thicker than the area.
    for (int i = 0; i < width && area.width() > 0 && area.height() > 0; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(area.left(), area.top(), area.right(), area.top());
        painter.drawLine(area.left(), area.top(), area.left(), area.bottom());
        painter.setPen(bottomRight);
        painter.drawLine(area.left(), area.bottom(), area.right(), area.bottom());
        painter.drawLine(area.right(), area.top(), area.right(), area.bottom());
        area.adjust(1, 1, -1, -1);
    }
}

} // namespace

void TPanel::Paint(QPainter& painter)
{
    QRect area(0, 0, Width(), Height());
    const QColor back = ToQColor(Color());
    // clNone and clDefault convert to an invalid colour, which leaves the background unpainted.
    if (back.isValid())
        painter.fillRect(area, back);
    const QPalette palette = Widget()->palette();
    DrawBevel(painter, area, FBevelOuter, FBevelWidth, palette);
    // The border is the plain strip between the two bevels. The area was already shrunk by the
    // outer bevel, so the steps must keep this order.
    area.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    DrawBevel(painter, area, FBevelInner, FBevelWidth, palette);
    if (!Caption().empty()) {
        // The caption goes into what the bevels and border left over, on one line; an "&"
        // underlines the character after it.
        int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
        flags |= FAlignment == taLeftJustify ? Qt::AlignLeft : (FAlignment == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter);
        painter.setFont(ToQFont(*Font()));
        painter.setPen(ToQColor(Font()->Color()));
        painter.drawText(area, flags, ToQString(Caption()));
    }
}
