#pragma once
// A label whose caption casts a shadow: the text is drawn once in the shadow colour,
// moved by ShadowSize pixels towards ShadowPos, then in the font colour on top.

#include "forms/TextControls.h"

enum TShadowPosition { spLeftTop, spLeftBottom, spRightBottom, spRightTop };

class TShadowLabel : public TCustomLabel {
    PUBLISHED_CLASS(TShadowLabel, TCustomLabel);

public:
    explicit TShadowLabel(TComponent* owner);

    TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor value);
    int ShadowSize() const { return FShadowSize; }
    // Negative sizes count as 0 (no shadow).
    void SetShadowSize(int value);
    TShadowPosition ShadowPos() const { return FShadowPos; }
    void SetShadowPos(TShadowPosition value);

    // Where the text and its shadow are drawn, relative to the label's top left.
    struct TOffsets {
        int TextX, TextY, ShadowX, ShadowY;
    };
    TOffsets Offsets() const;

private:
    TColor FShadowColor = clBtnHighlight;
    int FShadowSize = 1;
    TShadowPosition FShadowPos = spLeftTop;
};
