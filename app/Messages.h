#pragma once
// The command line's own texts through gettext, in the "pendrel" domain: English as
// written in the code, and the translation of the user's locale when one is
// installed (Russian: the window's own texts). The window never asks for them: its
// texts stay Russian whatever the locale, and the texts it shares with the command
// line (the settings file's warnings, the tag reader module's failure) stay English
// there, as they are written.

#include <initializer_list>
#include <string>
#include <string_view>

// Follows the user's locale for messages and character set (numbers keep the C
// locale, so that nothing read or written by the engine changes with it) from the
// first text translated or answer read on. Tr finds the translations then too: in
// share/locale relative to the running program (pendrel in bin/ or the window program
// in libexec/pendrel/, as installed or in the build tree), else in the folder the
// build was configured to install them to.
void StartMessages();

// Takes the user's locale now, if texts follow it, before the system is asked for a
// text of its own (dlerror), which speaks the locale taken.
void FollowLocaleNow();

// The system's own words for errno error (strerror), in the language texts follow
// from the first one on, whether or not a text was translated before it.
std::string SystemReason(int error);

// From here on, Tr gives every text as written: the window program asks for the
// command line's texts only for what it says before a window exists.
void StopMessages();

// The translation of an English text, or the text itself. Only between
// StartMessages and StopMessages: before, and in every process that never starts
// them (the window, the tests), a text shared with the window stays as it is.
const char* Tr(const char* text);

// Marks a text for the catalogue where it cannot be translated yet (a table built
// before the locale is known); Tr translates it where it is shown.
constexpr const char* TrLater(const char* text)
{
    return text;
}

// Whether the answer to a question ending in Tr("(y/n)") means yes: what the
// locale's own yes-expression takes (nl_langinfo(YESEXPR): "y" or "д" under a
// Russian locale), or what the translation's expression takes, so that the keys the
// question offers work even where the messages' language is not the locale's.
// Blanks around the answer do not count.
bool IsYesAnswer(std::string_view answer);

// The text with its first "%s" replaced by value (a translation without one gets
// nothing replaced).
std::string Substitute(std::string_view text, std::string_view value);
// Each "%s" in turn replaced by the next value, in one pass: a value that holds
// "%s" itself (a file name) is never taken for another place. A "%s" past the
// last value stays.
std::string Substitute(std::string_view text, std::initializer_list<std::string_view> values);
