#include "aurllabl.h"

#include "aclconst.h"

#include "core/ClassBuilder.h"
#include "forms/Screen.h"
#include "forms/Shell.h"

namespace {

// The class is known to descriptions from the start. The cursor joins the table
// with the first label: the screen object may not exist yet while units initialise.
const bool UnitInitialised = [] {
    RegisterClasses<TAutoURLLabel>();
    return true;
}();

} // namespace

void RegisterAutoURLLabelCursor()
{
    Screen->AddCursor(crAutoURLLabel, AutoURLLabelCursorImage, AutoURLLabelCursorMask, AutoURLLabelCursorHotX,
                      AutoURLLabelCursorHotY);
}

const TClassInfo& TAutoURLLabel::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TAutoURLLabel>().String<&TAutoURLLabel::URL, &TAutoURLLabel::SetURL>("URL");
    });
    return info;
}

TAutoURLLabel::TAutoURLLabel(TComponent* owner) : TCustomLabel(owner)
{
    (void)UnitInitialised;
    static const bool cursorAdded = [] {
        RegisterAutoURLLabelCursor();
        return true;
    }();
    (void)cursorAdded;
    Font()->SetColor(clBlue);
    Font()->SetStyle(TFontStyles{fsUnderline});
    SetWidth(100);
}

void TAutoURLLabel::SetURL(const std::string& value)
{
    FURL = value;
    Invalidate();
}

void TAutoURLLabel::TextChanged()
{
    if (FURL == FPreviousCaption || FURL.empty())
        FURL = Caption();
    FPreviousCaption = Caption();
    TCustomLabel::TextChanged();
}

void TAutoURLLabel::MouseMove(TShiftState shift, int x, int y)
{
    TCustomLabel::MouseMove(shift, x, y);
    if (!Caption().empty())
        SetCursor(crAutoURLLabel);
}

void TAutoURLLabel::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomLabel::MouseDown(button, shift, x, y);
    if (Caption().empty())
        return;
    // A link that cannot be opened says nothing: the label is decoration first.
    try {
        ShellOpen(TShellRequest{"open", FURL, SW_RESTORE});
    } catch (...) {
    }
}
