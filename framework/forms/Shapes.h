#pragma once
// Controls that only show something: the bevel, the image and the gauge.

#include "core/Graphics.h"
#include "forms/Controls.h"

#include <memory>

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
    PUBLISHED_CLASS(TBevel, TGraphicControl);

public:
    explicit TBevel(TComponent* owner);

    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape value);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle value);

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

// Shows its picture (any image format the widget set reads), stretched to the control's size
// with Stretch, else at its own size in the top left corner (or centred).
class TImage : public TGraphicControl {
    PUBLISHED_CLASS(TImage, TGraphicControl);

public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(TPicture* value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool Center() const { return FCenter; }
    void SetCenter(bool value);

private:
    void PictureChange(TObject* sender);

    std::unique_ptr<TPicture> FPicture;
    bool FStretch = false;
    bool FCenter = false;
};

// A horizontal progress bar with its percentage written in the middle. Setting the
// progress repaints the gauge at once (repaint, never the event queue), so a run
// that keeps the thread busy still shows it and takes no input meanwhile.
class TGauge : public TGraphicControl {
    PUBLISHED_CLASS(TGauge, TGraphicControl);

public:
    explicit TGauge(TComponent* owner);

    int MinValue() const { return FMinValue; }
    void SetMinValue(int value);
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int value);
    int Progress() const { return FProgress; }
    void SetProgress(int value);
    // The progress as a whole percentage of the range.
    int PercentDone() const;
    TColor ForeColor() const { return FForeColor; }
    void SetForeColor(TColor value);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool value);

    void SetVisible(bool value) override;

private:
    int FMinValue = 0;
    int FMaxValue = 100;
    int FProgress = 0;
    TColor FForeColor = clBlack;
    TColor FBackColor = clWhite;
    TBorderStyle FBorderStyle = bsSingle;
    bool FShowText = true;
};
