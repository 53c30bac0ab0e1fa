// The playlist-line resolver on any line, against a small folder tree made once: a
// playlist folder with names in Cyrillic and in other cases than the lines', a pair
// of names that differ only in case, a FIFO, a folder named like a file, and one
// file beside the playlist's folder. The input's first byte chooses the resolver
// (with or without the legacy code page) and what goes before the rest: nothing, the
// tree's absolute name, or a file URL of it; the rest, up to a line feed, is the line.
//
// Lines that could reach outside the tree are passed over (StaysInTree). Whatever the
// line, a file that opens is a regular file of the tree and the one that the name
// the resolver reports (and its full path) names; a fallback never adds or drops a
// part of the name; a relative line that does not climb with ".." opens only what is
// in the playlist's folder; the same line opens the same file twice; and nothing is
// left open.
#include "PlaylistLine.h"
#include "rtl/AsciiText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

using TIdentity = std::pair<dev_t, ino_t>;

TIdentity IdentityOf(const struct stat& info)
{
    return {info.st_dev, info.st_ino};
}

struct TTree {
    std::string Root;           // absolute, links resolved
    int ListFd = -1;            // the playlist's folder
    std::set<TIdentity> Listed; // the files in the playlist's folder, at any depth
    std::set<TIdentity> All;    // and the one beside it
    TPlaylistLineResolver* Plain = nullptr;
    TPlaylistLineResolver* Legacy = nullptr;
};

void MakeFile(TTree& tree, const std::string& relative, bool listed)
{
    const std::string name = tree.Root + "/" + relative;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0);
    Check(::write(fd, relative.data(), relative.size()) == static_cast<ssize_t>(relative.size()));
    struct stat info {};
    Check(::fstat(fd, &info) == 0);
    ::close(fd);
    tree.All.insert(IdentityOf(info));
    if (listed)
        tree.Listed.insert(IdentityOf(info));
}

std::string RemovedAtExit;

void RemoveTree()
{
    std::error_code ignored;
    std::filesystem::remove_all(RemovedAtExit, ignored);
}

const TTree& Tree()
{
    static TTree tree = [] {
        TTree made;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pendrel-fuzz-lines-XXXXXX";
        Check(::mkdtemp(pattern.data()) != nullptr);
        char* real = ::realpath(pattern.c_str(), nullptr);
        Check(real != nullptr);
        made.Root = real;
        std::free(real);
        RemovedAtExit = made.Root;
        std::atexit(RemoveTree);
        for (const char* folder : {"list", "list/Папка", "list/sub dir", "list/folder.mp3"})
            Check(::mkdir((made.Root + "/" + folder).c_str(), 0700) == 0);
        for (const char* file : {"list/Song.mp3", "list/Трек.mp3", "list/Dup.mp3", "list/dUP.mp3",
                                 "list/Папка/Inner.MP3", "list/sub dir/ÉTÉ.mp3", "list/ß.mp3"})
            MakeFile(made, file, true);
        MakeFile(made, "outside.mp3", false);
        Check(::mkfifo((made.Root + "/list/fifo").c_str(), 0600) == 0);
        made.ListFd = ::open((made.Root + "/list").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        Check(made.ListFd >= 0);
        made.Plain = new TPlaylistLineResolver(made.ListFd, made.Root + "/list", "");
        made.Legacy = new TPlaylistLineResolver(made.ListFd, made.Root + "/list", "WINDOWS-1251");
        return made;
    }();
    return tree;
}

// The lowest free descriptor: a call that leaves one open moves it.
int LowestFreeDescriptor()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    Check(fd >= 0);
    ::close(fd);
    return fd;
}

// What the resolver takes for a URL: "scheme://", the scheme a letter and then
// letters, digits, "+", "-" or ".".
bool IsUrl(std::string_view line)
{
    const std::size_t colon = line.find("://");
    return colon != std::string_view::npos && colon > 0 && IsAsciiLetter(line.front()) &&
           line.substr(0, colon).find_first_not_of(
               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") == std::string_view::npos;
}

bool ClimbsOut(const std::string& slashed)
{
    std::size_t at = 0;
    while (true) {
        const std::size_t end = slashed.find('/', at);
        if (slashed.compare(at, end == std::string::npos ? std::string::npos : end - at, "..") == 0)
            return true;
        if (end == std::string::npos)
            return false;
        at = end + 1;
    }
}

// Whether every name the rest of the line could make (escapes decoded, "\" as "/")
// stays inside the tree: a line that reaches the system's own files is no test of the
// resolver, and opening a device (a watchdog, a tape) is not harmless. Counted by the
// names alone, which the tree's folders (no links) make safe: ".." from the playlist's
// folder reaches the tree's root and no further. underRoot: the rest follows the
// tree's absolute name.
bool StaysInTree(std::string_view rest, bool underRoot)
{
    if (!underRoot && IsUrl(rest))
        return !SameText(rest.substr(0, rest.find(':')), "file");
    std::string name;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const int high = rest[i] == '%' && i + 2 < rest.size() ? HexDigitValue(rest[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(rest[i + 2]) : -1;
        if (low >= 0) {
            name += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            name += rest[i];
        }
    }
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!underRoot && !name.empty() && name.front() == '/')
        return false;
    int depth = underRoot ? -1 : 0;
    for (std::size_t at = 0; at <= name.size();) {
        const std::size_t end = std::min(name.find('/', at), name.size());
        const std::string_view part = std::string_view(name).substr(at, end - at);
        if (part == "..")
            --depth;
        else if (!part.empty() && part != ".")
            ++depth;
        if (depth < -1)
            return false;
        at = end + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const TTree& tree = Tree();
    const std::uint8_t mode = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    rest = rest.substr(0, rest.find('\n'));
    const std::size_t prefix = (mode >> 1) & 3;
    if (!StaysInTree(rest, prefix != 0))
        return 0;
    static constexpr std::string_view Prefixes[] = {"", "", "file://", "FILE://LocalHost"};
    std::string line(Prefixes[prefix]);
    if (prefix != 0)
        line += tree.Root + "/";
    line += rest;
    const TPlaylistLineResolver& resolver = (mode & 1) != 0 ? *tree.Legacy : *tree.Plain;

    const int freeBefore = LowestFreeDescriptor();
    TOpenedLine opened = resolver.Open(line);
    const bool namesNoFile = line.empty() || line.front() == '#';
    Check((opened.Kind == TLineKind::NoFile) == namesNoFile);
    if (opened.Kind == TLineKind::Failed)
        Check(opened.Error != 0 && !opened.File.Valid());

    if (opened.Kind == TLineKind::Opened) {
        Check(opened.File.Valid());
        struct stat info {};
        Check(::fstat(opened.File.Fd(), &info) == 0 && S_ISREG(info.st_mode));
        const TIdentity identity = IdentityOf(info);
        Check(identity == IdentityOf(opened.Info));
        const bool url = IsUrl(line);
        const std::string& name = opened.Name.empty() ? line : opened.Name;
        Check(name.find('\0') == std::string::npos);
        if (url)
            Check(!opened.Name.empty() && opened.Name.front() == '/');

        std::string slashed = line;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        if (!url && !opened.Name.empty())
            Check(std::count(opened.Name.begin(), opened.Name.end(), '/') ==
                  std::count(slashed.begin(), slashed.end(), '/'));
        if (!url && slashed.front() != '/' && !ClimbsOut(slashed))
            Check(tree.Listed.count(identity) == 1);

        // Nothing outside the tree opens, and there nothing changes between calls: the
        // names must name what the kernel finds under them now.
        Check(tree.All.count(identity) == 1);
        struct stat named {};
        Check(::fstatat(tree.ListFd, name.c_str(), &named, 0) == 0 && IdentityOf(named) == identity);
        const std::string full = resolver.FullPath(opened, line);
        Check(!full.empty() && full.front() == '/');
        Check(::stat(full.c_str(), &named) == 0 && IdentityOf(named) == identity);
        TOpenedLine again = resolver.Open(line);
        Check(again.Kind == TLineKind::Opened && IdentityOf(again.Info) == identity && again.Name == opened.Name);
        // Two entries that differ only in case: a line that names neither exactly
        // opens neither (a URL's may be spelled with escapes: not checked).
        if (!url && tree.Listed.count(identity) == 1) {
            struct stat dup {};
            for (const char* entry : {"Dup.mp3", "dUP.mp3"}) {
                if (::fstatat(tree.ListFd, entry, &dup, 0) == 0 && IdentityOf(dup) == identity)
                    Check(slashed.ends_with(entry));
            }
        }
    }
    opened.File = TFileHandle();
    Check(LowestFreeDescriptor() == freeBefore);
    return 0;
}
