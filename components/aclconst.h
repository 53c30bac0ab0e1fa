#pragma once
// Constants of the link label: its cursor's number in the application's cursor
// table and the resource that cursor is loaded from.

#include "core/Graphics.h"

// The pointing hand shown over a link label.
constexpr TCursor crAutoURLLabel = -1101;

// The cursor resource, by its name among the program's resources: a 32 x 32 one-bit
// picture with its mask beside it, the hot spot at the top left corner.
constexpr const char* AutoURLLabelCursorName = "AUTOURLLABELCURSOR";
constexpr const char* AutoURLLabelCursorImage = ":/AUTOURLLABELCURSOR";
constexpr const char* AutoURLLabelCursorMask = ":/AUTOURLLABELCURSOR.mask";
constexpr int AutoURLLabelCursorHotX = 0;
constexpr int AutoURLLabelCursorHotY = 0;
