#pragma once
// Word wrap as the classic desktop draws a label: lines break only at spaces, never
// inside a word such as "v.1.90" (the toolkit's own wrap also breaks after "." or
// "-"). A word wider than the line stays whole and is cut by the label's edge.

#include <QFontMetrics>
#include <QString>

// The text with a line end in place of each space where a line breaks, so that it
// fits the width in this font; existing line ends stay. With accelChar, "&" marks
// the next letter (and "&&" is one "&"), which takes no width.
QString WrapAtSpaces(const QString& text, const QFontMetrics& metrics, int width, bool accelChar);

// The text with a line end inside each word wider than the width in this font, after
// the last character that still fits, as the classic message box breaks a word too
// long for it; words that fit, spaces and existing line ends stay as they are.
QString BreakLongWords(const QString& text, const QFontMetrics& metrics, int width);
