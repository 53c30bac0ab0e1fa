#include "forms/MessageBox.h"

#include "forms/Peers.h"

#include <cstdio>

namespace {

constexpr int ButtonMask = 0x0F;

} // namespace

int UnansweredMessageBoxResult(int flags)
{
    switch (flags & ButtonMask) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

int ShowScreenMessageBox(const TMessageBoxRequest& request)
{
    if (TWidgetSet* widgets = WidgetSet())
        return widgets->MessageBox(request);
    std::fprintf(stderr, "%s: %s\n", request.Caption.c_str(), request.Text.c_str());
    return UnansweredMessageBoxResult(request.Flags);
}
