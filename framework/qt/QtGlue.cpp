/*
 * Converts values between the forms model and Qt: texts, colours, fonts, and the state of keys and
 * mouse buttons. ApplyColors builds on ToQColor to put a control's colours into a widget's
 * palette, where an invalid colour means that the desktop's own stays. HaveWidgets tells whether
 * widgets can be made at all.
 */
#include "qt/QtGlue.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

#include <algorithm>
#include <cstdint>

QString ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The size is passed along, so a text with a zero character inside is not cut short there. The
    // named byte array has to live until the copy is made.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool HaveWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QColor ToQColor(TColor color)
{
    if (color == clNone || color == clDefault)
        return {};
    const auto bits = static_cast<std::uint32_t>(color);
    // A clear top bit marks a plain colour with red in the lowest byte: 0x000080FF gives red 255,
    // green 128 and blue 0. With the bit set, the value names a system colour and is looked up in
    // the palette below.
    if ((bits & 0x80000000u) == 0)
        return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                      static_cast<int>((bits >> 16) & 0xFF));
    const QPalette palette = QGuiApplication::palette();
    switch (color) {
    case clWindow:
        return palette.color(QPalette::Base);
    case clWindowText:
    case clMenuText:
        return palette.color(QPalette::Text);
    case clBtnText:
    case clCaptionText:
        return palette.color(QPalette::ButtonText);
    case clBtnShadow:
        return palette.color(QPalette::Dark);
    case clBtnHighlight:
        return palette.color(QPalette::Light);
    case clHighlight:
    case clActiveCaption:
        return palette.color(QPalette::Highlight);
    case clHighlightText:
        return palette.color(QPalette::HighlightedText);
    case clGrayText:
        return palette.color(QPalette::Disabled, QPalette::Text);
    case clInfoBk:
        return palette.color(QPalette::ToolTipBase);
    case clInfoText:
        return palette.color(QPalette::ToolTipText);
    case clInactiveCaption:
        return palette.color(QPalette::Mid);
    case clInactiveCaptionText:
        // The classic desktop's value: a light grey that marks a field as output.
        return QColor(0xC0, 0xC0, 0xC0);
    case clWindowFrame:
        return palette.color(QPalette::Shadow);
    default:
        return palette.color(QPalette::Button);
    }
}

QFont ToQFont(const TFont& font)
{
    QFont result = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QString family = ToQString(font.Name());
    // A family the desktop lacks, or an empty name, leaves the general system font in place.
    if (!family.isEmpty() && family != QLatin1String("MS Sans Serif") && QFontDatabase::hasFamily(family))
        result.setFamily(family);
    else if (family == QLatin1String("MS Sans Serif"))
        // That face is narrow, and descriptions fit their texts to it: the desktop's
        // face at its own width would cut captions at the described bounds.
        result.setStretch(QFont::SemiCondensed);
    result.setStyleHint(QFont::SansSerif);
    // A negative height is the size of the characters, so -11 gives 11 pixels. A positive one
    // includes the space above them, so only four fifths count: 16 gives 12, and 1 would give 0
    // but is raised to 1. Zero keeps the desktop's size.
    const int height = font.Height();
    if (height < 0)
        result.setPixelSize(-height);
    else if (height > 0)
        result.setPixelSize(std::max(1, height * 4 / 5));
    const TFontStyles style = font.Style();
    result.setBold(style.Contains(fsBold));
    result.setItalic(style.Contains(fsItalic));
    result.setUnderline(style.Contains(fsUnderline));
    result.setStrikeOut(style.Contains(fsStrikeOut));
    return result;
}

void ApplyColors(QWidget* widget, TColor textColor, TColor background, bool fillBackground)
{
    QPalette palette = widget->palette();
    const QColor text = ToQColor(textColor);
    if (text.isValid()) {
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            // The disabled group is left out on purpose of the loop, so a disabled widget still
            // shows the palette's greyed text.
            palette.setColor(QPalette::Active, role, text);
            palette.setColor(QPalette::Inactive, role, text);
        }
    }
    const QColor back = ToQColor(background);
    if (back.isValid() && fillBackground) {
        palette.setColor(QPalette::Window, back);
        palette.setColor(QPalette::Base, back);
    }
    widget->setPalette(palette);
    // Filling is also switched off when the colour is invalid, so that the parent's background
    // shows through instead.
    widget->setAutoFillBackground(fillBackground && back.isValid());
}

// Qt's set of held buttons no longer contains the released one during a release event, so a
// handler learns of that button from its own argument and not from this state.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState state;
    if (modifiers & Qt::ShiftModifier)
        state.Include(ssShift);
    if (modifiers & Qt::AltModifier)
        state.Include(ssAlt);
    if (modifiers & Qt::ControlModifier)
        state.Include(ssCtrl);
    if (buttons & Qt::LeftButton)
        state.Include(ssLeft);
    if (buttons & Qt::RightButton)
        state.Include(ssRight);
    if (buttons & Qt::MiddleButton)
        state.Include(ssMiddle);
    return state;
}
