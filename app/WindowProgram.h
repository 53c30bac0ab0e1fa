#pragma once
// The window is a program of its own, installed beside the program's libraries
// (libexec/pendrel/pendrel, found from the running executable), so that the command
// line never loads a toolkit: pendrel hands a window request over to it whole.

#include <string>

// Where the window program is for the executable at exePath: "<folder of
// exePath>/../libexec/pendrel/pendrel", in the build tree as when installed. Empty
// unless exePath is absolute: without its own file (no /proc) the program would
// otherwise start whatever lies at that place seen from the working folder.
std::string WindowProgramPath(const std::string& exePath);

// Replaces this process with the window program, given the same arguments and
// environment. Returns only when it cannot be started: then it has written
// "pendrel: cannot open the window (<program>: <reason>)" -- or ": "
// UnknownProgramFileReason (forms/Application.h) -- to the standard error, in the
// user's language and the program's name escaped as every name the command line
// shows, and the result is the exit status, 1.
int HandOverToWindow(char** argv);
