/*
 * Publishes the shadow's colour, side and size as properties and works out where caption and
 * shadow go. Each setter stores its value and invalidates the label, and Offsets computes the
 * positions afresh from the current fields, so nothing has to be kept in step.
 */
#include "forms/ShadowLabel.h"

#include "core/ClassBuilder.h"

const TClassInfo& TShadowLabel::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TShadowLabel>()
            .Integer<&TShadowLabel::ShadowColor, &TShadowLabel::SetShadowColor>("ShadowColor")
            .Idents(ColorIdents())
            .Default(clBtnHighlight)
            .Enum<&TShadowLabel::ShadowPos, &TShadowLabel::SetShadowPos>(
                "ShadowPos", {"spLeftTop", "spLeftBottom", "spRightBottom", "spRightTop"})
            .Default(spLeftTop)
            .Integer<&TShadowLabel::ShadowSize, &TShadowLabel::SetShadowSize>("ShadowSize")
            .Default(1);
    });
    return info;
}

TShadowLabel::TShadowLabel(TComponent* owner) : TCustomLabel(owner) {}

void TShadowLabel::SetShadowColor(TColor value)
{
    FShadowColor = value;
    Invalidate();
}

void TShadowLabel::SetShadowSize(int value)
{
    FShadowSize = value < 0 ? 0 : value;
    Invalidate();
}

void TShadowLabel::SetShadowPos(TShadowPosition value)
{
    FShadowPos = value;
    Invalidate();
}

TShadowLabel::TOffsets TShadowLabel::Offsets() const
{
    // The text keeps to the side away from the shadow, so both fit the bounds.
    const int s = FShadowSize;
    const bool right = FShadowPos == spRightBottom || FShadowPos == spRightTop;
    const bool below = FShadowPos == spRightBottom || FShadowPos == spLeftBottom;
    // On each axis one of the two is moved by s and the other stays at 0. With size 2,
    // spRightBottom gives text (0, 0) and shadow (2, 2); spLeftBottom gives text (2, 0) and shadow
    // (0, 2).
    return TOffsets{right ? 0 : s, below ? 0 : s, right ? s : 0, below ? s : 0};
}
