#pragma once
// The command line's own texts through gettext, in the "pendrel" domain: English as
// written in the code, and the translation of the user's locale when one is
// installed (Russian: the window's own texts). The window never asks for them: its
// texts stay Russian whatever the locale.

#include <string>
#include <string_view>

// Follows the user's locale for messages and character set (numbers keep the C
// locale, so that nothing read or written by the engine changes with it), and finds
// the translations: in share/locale beside the program's own folder, as installed or
// in the build tree, else in the folder the build was configured to install them to.
void StartMessages();

// The translation of an English text, or the text itself.
const char* Tr(const char* text);

// The text with its first "%s" replaced by value (a translation without one gets
// nothing replaced).
std::string Substitute(std::string_view text, std::string_view value);
