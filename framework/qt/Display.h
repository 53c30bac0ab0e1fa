#pragma once
// The toolkit's side of the program's windows: the GUI application object that
// widgets need. Only the window front end starts it; the command line never does.

#include <string>

// What the program says when no window can open, each the whole line after
// "<program>: ", in the program's own words and language.
struct TNoDisplayTexts {
    std::string NotSet;      // neither DISPLAY nor WAYLAND_DISPLAY is set
    std::string Unreachable; // the toolkit cannot open the display it was given
};

// Starts the GUI application on the desktop's display. Without one (no DISPLAY or
// WAYLAND_DISPLAY, or a display that cannot be reached) it writes one line to the
// standard error, "<program>: " and the text for the case, instead of letting the
// toolkit abort: it returns false when it could tell beforehand, and ends the
// process with status 1 when the toolkit gives up. argc must outlive the
// application (main's own does).
bool StartWidgets(int& argc, char** argv, const TNoDisplayTexts& texts);

// Ends the GUI application. Every form must be gone before.
void StopWidgets();
