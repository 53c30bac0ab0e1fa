/*
 * Gets a message box answered by the widget set or, with none installed, writes its text out and
 * returns a fixed answer.
 */
#include "forms/MessageBox.h"

#include "forms/Peers.h"

#include <cstdio>

int UnansweredMessageBoxResult(int flags)
{
    // The icon bits are masked off first: 36 (MB_YESNO with MB_ICONQUESTION) gives 4, so IDNO.
    switch (MessageBoxButtons(flags)) {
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
