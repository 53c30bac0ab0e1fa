#pragma once
// Where settings files live. A settings or binary data file named without a folder
// (no "/" and no "\") is a file in the per-user settings folder, never in the
// current folder: $XDG_CONFIG_HOME when it is set to an absolute path, otherwise
// ~/.config.

#include <string>

// The settings folder, without a trailing slash. Touches nothing on disk.
std::string SettingsFolder();

// Creates the settings folder (and any missing parent) with mode 0700 when it is
// missing; a fresh account may have no ~/.config yet. Returns false when the folder
// is still missing afterwards; the write that needed it then fails on its own.
bool ForceSettingsFolder();

// True when the name carries no folder and so designates a file in the settings folder.
bool IsBareFileName(const std::string& name);

// The name itself when it carries a folder (relative names stay relative to the
// current folder); otherwise the name inside the settings folder.
std::string ResolveSettingsFileName(const std::string& name);
