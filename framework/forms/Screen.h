#pragma once
// The screen object: the cursor table and the application-wide cursor, with the
// counted wait cursor on top. The widget set shows the cursor when there is one;
// with none the counting still works (the command line counts
// too, it just has nothing to show).

#include "core/Graphics.h"

#include <map>
#include <string>

class TScreen {
public:
    // The application-wide cursor: crDefault lets every control show its own.
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor cursor);

    // Adds a picture cursor under an id of the program's own (-1101 for the link
    // label's hand). imagePath names a picture in the program's resources (":/...");
    // maskPath, when not empty, a one-bit mask for it; the hot spot is in pixels.
    void AddCursor(TCursor id, std::string imagePath, std::string maskPath, int hotX, int hotY);
    bool HasCursor(TCursor id) const;

    // The counted wait cursor: the first start shows the hourglass, only the stop
    // that matches the outermost start puts the earlier cursor back. A stop without
    // a start does nothing.
    void StartWait();
    void StopWait();
    int WaitCount() const { return FWaitCount; }

    struct TCursorImage {
        std::string ImagePath;
        std::string MaskPath;
        int HotX = 0;
        int HotY = 0;
    };
    const TCursorImage* FindCursor(TCursor id) const;

private:
    TCursor FCursor = crDefault;
    TCursor FCursorBeforeWait = crDefault;
    int FWaitCount = 0;
    std::map<TCursor, TCursorImage> FCursors;
};

// The one screen of the process, made on first use.
extern TScreen* const Screen;

// Scoped pair of StartWait/StopWait, so that an exception ending a run still puts
// the cursor back.
class TWaitCursor {
public:
    TWaitCursor() { Screen->StartWait(); }
    ~TWaitCursor() { Screen->StopWait(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

void StartWait();
void StopWait();
