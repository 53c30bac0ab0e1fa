#pragma once
// How the command line ends: its status given, what the system reclaims anyway is
// left to it.

// Ends the process with status. The C library's streams are flushed and closed
// descriptors stay as they are; the destructors of objects of static storage (the
// class tables, the class registry) do not run: a run has written and closed its
// list by now, and freeing those tables one by one would cost the command line a
// tenth of its start. A build with a sanitizer ends the usual way, so that its leak
// check still sees whatever the run left behind.
[[noreturn]] void EndProgram(int status);
