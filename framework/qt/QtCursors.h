#pragma once
// Qt side of the cursor table, for the framework's own widgets.

#include "forms/Screen.h"

#include <QCursor>

// The Qt cursor for a cursor id; crDefault and unknown ids give the arrow. A
// picture cursor is drawn for a screen of that device pixel ratio (the pixels of a
// cursor are the screen's own, so at a ratio of 2 the 32 x 32 hand becomes 64 x 64
// beside the doubled window); without one, for the application's highest ratio.
QCursor ToQCursor(TCursor cursor);
QCursor ToQCursor(TCursor cursor, qreal devicePixelRatio);
