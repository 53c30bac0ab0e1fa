#pragma once
// Qt side of the cursor table, for the framework's own widgets.

#include "qt/Screen.h"

#include <QCursor>

// The Qt cursor for a cursor id; crDefault and unknown ids give the arrow.
QCursor ToQCursor(TCursor cursor);
