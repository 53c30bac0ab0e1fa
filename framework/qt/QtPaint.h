#pragma once
// The drawing of the controls that draw themselves (labels, the shadow label, the
// panel, the bevel, the image, the gauge): the model holds their settings, this
// paints them on their widget.

#include "forms/TextControls.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <QWidget>

// Paints the control in the painter, whose origin is the control's top left corner;
// widget is the control's own (for its palette). A control that draws nothing of its
// own is left alone.
void PaintControl(TControl& control, QPainter& painter, const QWidget& widget);

// The text-drawing flags of a label's settings (alignment, one line, "&" marks).
int LabelDrawTextFlags(const TCustomLabel& label);
// The caption as it is drawn with those flags in a box of that width: with
// WordWrap, broken into lines at spaces only.
QString LabelShownText(const TCustomLabel& label, const QFontMetrics& metrics, int width);
