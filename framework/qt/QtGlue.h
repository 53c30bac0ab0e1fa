#pragma once
// The widget layer's conversions between the forms model's values and Qt's. Only
// framework/qt includes this.

#include "forms/Controls.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <string>

QString ToQString(const std::string& text);
std::string FromQString(const QString& text);

// A colour for a widget: plain colours as they are, system colours from the
// desktop's palette. clNone and clDefault give an invalid colour.
QColor ToQColor(TColor color);
// "MS Sans Serif" and other names the desktop lacks become its sans-serif font;
// the height is in pixels.
QFont ToQFont(const TFont& font);

// True when a QApplication runs, so that widgets may be made.
bool HaveWidgets();

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
// Palette roles of a widget for a control's font colour and background colour.
void ApplyColors(QWidget* widget, TColor textColor, TColor background, bool fillBackground);
