#pragma once
// Temporary folders for tests, and the settings folder pointed at one of them, so
// that no test reads or writes the real home.

#include <optional>
#include <string>
#include <string_view>

// A fresh folder under $TMPDIR (or /tmp), removed when the object ends.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& Path() const { return FPath; }
    // The full name of name inside the folder.
    std::string operator/(std::string_view name) const;

private:
    std::string FPath;
};

// XDG_CONFIG_HOME pointed at a fresh temporary folder for the life of the object;
// then the old value is put back (or the variable unset, when there was none) and
// the folder removed with everything in it. A test may change the variable in
// between: the old value still comes back.
class TScopedConfigHome {
public:
    // With sub, the settings folder is that folder inside the temporary one, left
    // uncreated, as on an account that has never kept settings.
    explicit TScopedConfigHome(std::string_view sub = {});
    ~TScopedConfigHome();
    TScopedConfigHome(const TScopedConfigHome&) = delete;
    TScopedConfigHome& operator=(const TScopedConfigHome&) = delete;

    // The temporary folder.
    const TTempDir& Folder() const { return FFolder; }
    // What XDG_CONFIG_HOME holds.
    const std::string& Path() const { return FPath; }
    // The full name of name inside the settings folder.
    std::string operator/(std::string_view name) const;

private:
    TTempDir FFolder;
    std::string FPath;
    std::optional<std::string> FOldValue;
};
