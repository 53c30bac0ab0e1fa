#pragma once
// Small routines shared by the main window's code. They keep no state. This header
// stays free of widgets so that the formatter and its tests build without them.

#include <string>
#include <string_view>

// A copy of ifTrue when the condition holds, else a copy of ifFalse. Both values are
// evaluated by the caller; neither is changed. With std::string_view the copies cost
// nothing, which is what the formatter relies on once per tagged file.
template <typename T>
T CondValue(bool condition, const T& ifTrue, const T& ifFalse)
{
    return condition ? ifTrue : ifFalse;
}

// The first count bytes of the text: the whole text when it is shorter, the empty
// text when count is 0 or less.
std::string LeftPart(std::string_view text, int count);

// Shows the application's message box with the text, the caption "Ошибка" and the
// error icon, and waits until it is closed. Returns the box's result.
int ErrorBox(const std::string& text);
