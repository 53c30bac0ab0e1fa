#pragma once
// Controls that hold other controls: the group box and the panel.

#include "forms/Controls.h"

class TGroupBox : public TWinControl {
    PUBLISHED_CLASS(TGroupBox, TWinControl);

public:
    explicit TGroupBox(TComponent* owner);
};

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

// A panel draws its outer bevel, then its inner bevel inside it, and its caption
// in the middle; aligned children fill what the bevels leave.
class TPanel : public TCustomControl {
    PUBLISHED_CLASS(TPanel, TCustomControl);

public:
    explicit TPanel(TComponent* owner);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TPanelBevel BevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel value);
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);

    void AdjustClientRect(int& left, int& top, int& right, int& bottom) const override;

protected:
    void TextChanged() override { Invalidate(); }

private:
    void Changed();

    TAlignment FAlignment = taCenter;
    TPanelBevel FBevelInner = bvNone;
    TPanelBevel FBevelOuter = bvRaised;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
};
