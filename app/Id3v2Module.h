#pragma once
// The version 2 tag reader is a module (id3v2.so, Id3v2Abi.h) in the program's own
// library folder, so that only a run that reads version 2 tags loads it and TagLib:
// a run of version 1 tags, the default, starts without either. It is looked for
// where the build put it relative to the running executable (/proc/self/exe), never
// on a search path or under a name from the environment, and loaded once per process.

#include "id3v2/Id3v2Abi.h"

#include <string>

struct TId3v2Module {
    TId3v2ReadFields ReadFields = nullptr;
    TId3v2ReleaseFields ReleaseFields = nullptr;
};

// The module's file for the executable at exePath: in the program's library folder
// as seen from its bin folder -- and from libexec/pendrel for the window program
// (WindowProgram.h) -- the same relative place in the build tree as when installed.
// Empty unless exePath is absolute: a folder made up for an unknown executable would
// be the working folder, and no code is ever loaded from there.
std::string Id3v2ModulePath(const std::string& exePath);

// The loaded module. The first call loads it (several threads may call at once);
// when it cannot be loaded, every call raises Exception "cannot load the version 2
// tag reader <file>: <the loader's reason>", or "cannot load the version 2 tag
// reader: " UnknownProgramFileReason when the executable's own file is unknown; in
// the user's language when the command line has started its messages (Messages.h).
const TId3v2Module& Id3v2Module();
