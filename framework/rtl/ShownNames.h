#pragma once
// Names as they are shown to a user: in a message box, where a name of megabytes
// would take minutes to lay out, and on a terminal, where the control bytes of a
// hostile name would be obeyed rather than shown.

#include <string>
#include <string_view>

// The name as it stands when it is shorter than the path limit (PATH_MAX bytes);
// otherwise its first bytes up to that limit, never splitting a UTF-8 character,
// followed by "…". No name that long can be opened, so nothing is lost.
std::string CutLongName(std::string_view name);

// The text with every byte of a control character written as \xHH (lower-case
// hex): C0 controls but tab, DEL, the C1 controls U+0080 to U+009F of valid UTF-8
// (both bytes), and a lone byte 0x80 to 0x9F that belongs to no valid UTF-8
// sequence (a raw 0x9B starts a control sequence on many terminals). Everything
// else, a backslash included, is kept as its bytes.
std::string EscapeControls(std::string_view text);
