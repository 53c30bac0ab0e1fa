#pragma once
// The program's form descriptions, compiled in as plain text so that a form is read
// with no toolkit loaded (the command line restores its fields through them).

#include <string>
#include <string_view>

// The text of the description named ("TagRead.form"); an unknown name raises
// Exception("Resource <name> not found").
std::string FormText(std::string_view name);

// The same description as the build parsed it, for TCustomForm::ReadParsedDescription:
// a form made at every start is read without parsing its text each time.
std::string_view ParsedFormText(std::string_view name);
