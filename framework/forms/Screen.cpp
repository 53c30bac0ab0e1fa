/*
 * Keeps the process's one screen object: its cursor table, the current cursor and the count of
 * nested waits. Cursor changes go through SetCursor, which remembers the value even when no widget
 * set can show it.
 */
#include "forms/Screen.h"

#include "forms/Peers.h"

namespace {

TScreen TheScreen;

} // namespace

TScreen* const Screen = &TheScreen;

void TScreen::SetCursor(TCursor cursor)
{
    if (cursor == FCursor)
        return;
    FCursor = cursor;
    if (TWidgetSet* widgets = WidgetSet())
        widgets->SetOverrideCursor(cursor);
}

void TScreen::AddCursor(TCursor id, std::string imagePath, std::string maskPath, int hotX, int hotY)
{
    FCursors[id] = TCursorImage{std::move(imagePath), std::move(maskPath), hotX, hotY};
}

bool TScreen::HasCursor(TCursor id) const
{
    return FindCursor(id) != nullptr;
}

const TScreen::TCursorImage* TScreen::FindCursor(TCursor id) const
{
    const auto found = FCursors.find(id);
    return found == FCursors.end() ? nullptr : &found->second;
}

void TScreen::StartWait()
{
    // Two starts and one stop leave the count at 1 and the hourglass up; the second stop restores
    // the cursor saved by the first start.
    if (FWaitCount++ == 0) {
        FCursorBeforeWait = FCursor;
        SetCursor(crHourGlass);
    }
}

void TScreen::StopWait()
{
    if (FWaitCount == 0)
        return;
    if (--FWaitCount == 0)
        SetCursor(FCursorBeforeWait);
}

void StartWait()
{
    Screen->StartWait();
}

void StopWait()
{
    Screen->StopWait();
}
