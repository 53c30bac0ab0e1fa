#include "Id3v2Module.h"

#include "Messages.h"
#include "forms/Application.h"
#include "rtl/Exceptions.h"

#include <string_view>

#include <dlfcn.h>

namespace {

struct TLoadedModule {
    TId3v2Module Module;
    std::string Error; // empty when loaded
};

TLoadedModule Load()
{
    TLoadedModule loaded;
    const std::string path = Id3v2ModulePath(RunningExeName());
    if (path.empty()) {
        loaded.Error = Substitute(Tr("cannot load the version 2 tag reader: %s"), Tr(UnknownProgramFileReason));
        return loaded;
    }
    const auto failed = [&]() {
        FollowLocaleNow();
        const char* reason = ::dlerror();
        // The loader names the file first itself: the message names it once.
        std::string_view why = reason != nullptr ? reason : Tr("unknown error");
        if (why.starts_with(path + ": "))
            why.remove_prefix(path.size() + 2);
        // Translators: the module's file, and the loader's reason.
        loaded.Error = Substitute(Tr("cannot load the version 2 tag reader %s: %s"), {path, why});
        return loaded;
    };
    // Never unloaded: TagLib keeps objects of its own until the process ends.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return failed();
    loaded.Module.ReadFields = reinterpret_cast<TId3v2ReadFields>(::dlsym(handle, Id3v2ReadFieldsName));
    if (loaded.Module.ReadFields == nullptr)
        return failed();
    loaded.Module.ReleaseFields = reinterpret_cast<TId3v2ReleaseFields>(::dlsym(handle, Id3v2ReleaseFieldsName));
    if (loaded.Module.ReleaseFields == nullptr)
        return failed();
    return loaded;
}

} // namespace

std::string Id3v2ModulePath(const std::string& exePath)
{
    if (!exePath.starts_with('/'))
        return {};
    const std::string folder = exePath.substr(0, exePath.rfind('/'));
    // pendrel and the window program load it from folders at different depths: the
    // window program's is known by its name.
    if (folder.ends_with("/" PENDREL_WINDOW_DIR))
        return folder + "/" PENDREL_MODULEDIR_FROM_WINDOW_DIR "/id3v2.so";
    return folder + "/" PENDREL_MODULEDIR_FROM_BINDIR "/id3v2.so";
}

const TId3v2Module& Id3v2Module()
{
    static const TLoadedModule loaded = Load();
    if (!loaded.Error.empty())
        throw Exception(loaded.Error);
    return loaded.Module;
}
