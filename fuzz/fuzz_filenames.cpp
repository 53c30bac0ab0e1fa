// The file-name routines on any bytes: the input up to its first NUL is a name, the
// rest an extension to put on it. Each routine must agree with the plain reading of
// its rule, and the routines with each other (a name is its path and its file name).
#include "rtl/FileNames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view name = input.substr(0, nul);
    const std::string_view ext = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    const std::size_t sep = LastPathDelimiter(name);
    Check(sep == name.find_last_of("/\\"));

    const std::string file = ExtractFileName(name);
    const std::string path = ExtractFilePath(name);
    Check(path + file == name);
    Check(file.find_first_of("/\\") == std::string::npos);
    Check(path.empty() || IsSeparator(path.back()));

    const std::string dir = ExtractFileDir(name);
    if (path.empty())
        Check(dir.empty());
    else if (path.size() == 1)
        Check(dir == path);
    else
        Check(dir == path.substr(0, path.size() - 1));

    // The extension is the file name's tail from its last dot.
    const std::string extension = ExtractFileExt(name);
    const std::size_t dot = file.rfind('.');
    Check(extension == (dot == std::string::npos ? std::string() : file.substr(dot)));

    const std::string changed = ChangeFileExt(name, ext);
    Check(changed == std::string(name.substr(0, name.size() - extension.size())) + std::string(ext));
    Check(ChangeFileExt(name, extension) == name);
    // An extension of one dot and no separators is what the changed name then has.
    if (!ext.empty() && ext.front() == '.' && ext.find_first_of("./\\", 1) == std::string_view::npos)
        Check(ExtractFileExt(changed) == ext);

    Check(IsAbsolutePath(name) == (!name.empty() && name.front() == '/'));
    return 0;
}
