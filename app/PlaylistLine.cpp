#include "PlaylistLine.h"

#include "rtl/AsciiText.h"
#include "rtl/FileNames.h"
#include "rtl/SpoolFile.h"
#include "rtl/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

namespace {

// Folder listings kept for the case-insensitive match: enough for the folders of a
// large collection, small beside the program whatever the playlist holds. A folder
// whose listing alone passes the byte bound is matched by reading it through.
constexpr std::size_t MaxCachedFolders = 64;
constexpr std::size_t MaxCachedBytes = 16 * 1024 * 1024;

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// A name that names nothing here. A name written on Windows is one long part on
// this system, and a part past 255 bytes is "too long" before it is "missing".
bool IsMissing(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
}

// "E:\…", "E:/…" and "\\server\share\…" name places on another system; turning
// their separators round would name a file here that the line never meant.
bool NamesAnotherSystem(std::string_view name)
{
    const bool drive =
        name.size() >= 3 && IsAsciiLetter(name[0]) && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
    return drive || name.starts_with("\\\\");
}

enum class TUrlForm { NotUrl, File, Malformed, Foreign };

// A line "scheme://…" is a URL; only the local file URLs name a file here.
TUrlForm ParseUrl(const std::string& line, std::string& path)
{
    if (line.empty() || !IsAsciiLetter(line[0]))
        return TUrlForm::NotUrl;
    std::size_t end = 1;
    while (end < line.size() && IsUrlSchemeChar(line[end]))
        ++end;
    // Byte by byte: a compare here is a library call for every line of a playlist.
    if (line.size() - end < 3 || line[end] != ':' || line[end + 1] != '/' || line[end + 2] != '/')
        return TUrlForm::NotUrl;
    if (!SameText(line.substr(0, end), "file"))
        return TUrlForm::Foreign;
    const std::size_t hostStart = end + 3;
    const std::size_t pathStart = line.find('/', hostStart);
    if (pathStart == std::string::npos)
        return TUrlForm::Malformed;
    if (pathStart != hostStart && !SameText(line.substr(hostStart, pathStart - hostStart), "localhost"))
        return TUrlForm::Foreign;
    path.clear();
    path.reserve(line.size() - pathStart);
    for (std::size_t i = pathStart; i < line.size(); ++i) {
        if (line[i] != '%') {
            path += line[i];
            continue;
        }
        const int high = i + 2 < line.size() ? HexDigitValue(line[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(line[i + 2]) : -1;
        if (low < 0)
            return TUrlForm::Malformed;
        const char byte = static_cast<char>(high * 16 + low);
        if (byte == '\0' || byte == '/')
            return TUrlForm::Malformed;
        path += byte;
        i += 2;
    }
    return TUrlForm::File;
}

// The bytes read in the charset, as UTF-8; false when any byte does not decode.
bool DecodeFromCharset(const std::string& bytes, const std::string& charset, std::string& text)
{
    const iconv_t converter = ::iconv_open("UTF-8", charset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    text.assign(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = text.data();
    std::size_t outLeft = text.size();
    bool done = ::iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
                ::iconv(converter, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(converter);
    text.resize(text.size() - outLeft);
    return done && inLeft == 0;
}

// A folder entry matched without regard to case: an exact entry first, else the
// only entry with the same folded name.
class TCaseMatch {
public:
    TCaseMatch(std::string_view part, std::string key) : FPart(part), FKey(std::move(key)) {}

    void Offer(std::string_view name, std::string_view key)
    {
        if (key != FKey)
            return;
        if (name == FPart)
            FExact = true;
        else if (++FOthers == 1)
            FOther.assign(name);
    }
    bool Result(std::string& entry) const
    {
        if (FExact)
            entry.assign(FPart);
        else if (FOthers == 1)
            entry = FOther;
        return FExact || FOthers == 1;
    }
    const std::string& Key() const { return FKey; }

private:
    std::string_view FPart;
    std::string FKey;
    bool FExact = false;
    int FOthers = 0;
    std::string FOther;
};

// A folder's entries sorted by folded name, in one block of text.
class TFolderListing {
public:
    void Add(std::string_view name, std::string_view key)
    {
        FEntries.push_back({static_cast<std::uint32_t>(FText.size()), static_cast<std::uint32_t>(key.size()),
                            static_cast<std::uint32_t>(FText.size() + key.size()),
                            static_cast<std::uint32_t>(name.size())});
        FText.append(key);
        FText.append(name);
    }
    void Sort()
    {
        std::sort(FEntries.begin(), FEntries.end(), [this](const TEntry& a, const TEntry& b) {
            return Key(a) < Key(b);
        });
    }
    std::size_t Bytes() const { return FText.capacity() + FEntries.capacity() * sizeof(TEntry); }

    void Match(TCaseMatch& match) const
    {
        const auto range = std::equal_range(FEntries.begin(), FEntries.end(), match.Key(), TCompare{this});
        for (auto it = range.first; it != range.second; ++it)
            match.Offer(Name(*it), Key(*it));
    }

private:
    struct TEntry {
        std::uint32_t KeyOffset, KeyLength, NameOffset, NameLength;
    };
    struct TCompare {
        const TFolderListing* Listing;
        bool operator()(const TEntry& a, std::string_view key) const { return Listing->Key(a) < key; }
        bool operator()(std::string_view key, const TEntry& a) const { return key < Listing->Key(a); }
    };
    std::string_view Key(const TEntry& e) const { return std::string_view(FText).substr(e.KeyOffset, e.KeyLength); }
    std::string_view Name(const TEntry& e) const { return std::string_view(FText).substr(e.NameOffset, e.NameLength); }

    std::string FText;
    std::vector<TEntry> FEntries;
};

bool SameFolder(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

class TFolderListingCache {
public:
    std::shared_ptr<const TFolderListing> Find(const struct stat& folder)
    {
        std::lock_guard<std::mutex> lock(FLock);
        for (auto it = FSlots.begin(); it != FSlots.end(); ++it) {
            if (SameFolder(it->Folder, folder)) {
                FSlots.splice(FSlots.begin(), FSlots, it);
                return it->Listing;
            }
        }
        return nullptr;
    }
    void Keep(const struct stat& folder, std::shared_ptr<const TFolderListing> listing)
    {
        std::lock_guard<std::mutex> lock(FLock);
        for (const TSlot& slot : FSlots) {
            if (SameFolder(slot.Folder, folder))
                return; // another thread read it meanwhile
        }
        FBytes += listing->Bytes();
        FSlots.push_front({folder, std::move(listing)});
        while (FSlots.size() > MaxCachedFolders || FBytes > MaxCachedBytes) {
            FBytes -= FSlots.back().Listing->Bytes();
            FSlots.pop_back();
        }
    }

private:
    struct TSlot {
        struct stat Folder;
        std::shared_ptr<const TFolderListing> Listing;
    };
    std::mutex FLock;
    std::list<TSlot> FSlots; // most recently used first
    std::size_t FBytes = 0;
};

namespace {

// Matches part among the entries of the folder dirFd (an O_PATH descriptor will do),
// from the cache or by reading the folder once; a listing small enough is kept.
bool MatchInFolder(TFolderListingCache& cache, int dirFd, std::string_view part, std::string& entry)
{
    // "." rather than fstat: dirFd may be AT_FDCWD, the playlist's folder when it is the current one.
    struct stat folder {};
    if (::fstatat(dirFd, ".", &folder, 0) != 0)
        return false;
    TCaseMatch match(part, FoldCase(part));
    if (const auto listing = cache.Find(folder)) {
        listing->Match(match);
        return match.Result(entry);
    }
    const int readable = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (readable < 0)
        return false;
    DIR* dir = ::fdopendir(readable);
    if (dir == nullptr) {
        ::close(readable);
        return false;
    }
    auto listing = std::make_shared<TFolderListing>();
    bool complete = true;
    while (true) {
        errno = 0;
        const dirent* item = ::readdir(dir);
        if (item == nullptr) {
            // A listing cut short by a read error is not kept; the match so far stands.
            complete = errno == 0;
            break;
        }
        const std::string_view name(item->d_name);
        if (name == "." || name == "..")
            continue;
        const std::string key = FoldCase(name);
        match.Offer(name, key);
        if (listing) {
            listing->Add(name, key);
            if (listing->Bytes() > MaxCachedBytes)
                listing.reset(); // matched by reading through, kept nowhere
        }
    }
    ::closedir(dir);
    if (listing && complete) {
        listing->Sort();
        cache.Keep(folder, std::move(listing));
    }
    return match.Result(entry);
}

} // namespace

TPlaylistLineResolver::TPlaylistLineResolver(int folderFd, std::string baseDir, std::string legacyCodePage)
    : FFolderFd(folderFd), FBaseDir(std::move(baseDir)), FLegacyCodePage(std::move(legacyCodePage)),
      FCache(std::make_unique<TFolderListingCache>())
{
}

TPlaylistLineResolver::~TPlaylistLineResolver() = default;

TOpenedLine TPlaylistLineResolver::Open(const std::string& line) const
{
    TOpenedLine opened;
    if (NamesNoFile(line))
        return opened;
    opened.Kind = TLineKind::Failed;

    std::string urlPath;
    const TUrlForm form = ParseUrl(line, urlPath);
    if (form == TUrlForm::Malformed || form == TUrlForm::Foreign) {
        opened.Error = form == TUrlForm::Malformed ? EINVAL : EPROTONOSUPPORT;
        return opened;
    }
    const bool isUrl = form == TUrlForm::File;
    const std::string& asRead = isUrl ? urlPath : line;

    // True when the chain ends: the name opened, or names a file that cannot be read.
    const auto tryName = [this, &opened](const std::string& name) {
        opened.File = OpenRegularFile(FFolderFd, name, opened.Info);
        if (opened.File.Valid()) {
            opened.Kind = TLineKind::Opened;
            return true;
        }
        return !IsMissing(errno);
    };
    if (tryName(asRead)) {
        if (isUrl && opened.Kind == TLineKind::Opened)
            opened.Name = urlPath;
        opened.Error = opened.Kind == TLineKind::Opened ? 0 : errno;
        return opened;
    }
    opened.Error = errno;
    if (!IsUsableFileName(asRead) || NamesAnotherSystem(asRead))
        return opened;

    std::string name = asRead;
    // Each fallback works on the name the one before left; one that changes
    // nothing costs no open.
    const auto tryFallback = [&](std::string candidate) {
        if (candidate == name)
            return false;
        name = std::move(candidate);
        return tryName(name);
    };
    bool ended = false;
    if (!isUrl && name.find('\\') != std::string::npos) {
        std::string slashed = name;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        ended = tryFallback(std::move(slashed));
    }
    std::string decoded;
    if (!ended && !FLegacyCodePage.empty() && !IsValidUtf8(name) && DecodeFromCharset(name, FLegacyCodePage, decoded))
        ended = tryFallback(std::move(decoded));
    std::string matched;
    if (!ended && MatchCase(name, matched))
        tryFallback(std::move(matched));
    if (opened.Kind == TLineKind::Opened)
        opened.Name = std::move(name);
    return opened;
}

bool TPlaylistLineResolver::MatchCase(const std::string& name, std::string& matched) const
{
    matched.clear();
    TFileHandle current;
    int currentFd = FFolderFd;
    std::size_t pos = 0;
    if (IsAbsolutePath(name)) {
        current = TFileHandle(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!current.Valid())
            return false;
        currentFd = current.Fd();
        matched = "/";
        pos = 1;
    }
    while (true) {
        std::size_t next = name.find('/', pos);
        const bool last = next == std::string::npos;
        if (last)
            next = name.size();
        const std::string part = name.substr(pos, next - pos);
        const bool literal = part.empty() || part == "." || part == "..";
        std::string entry = part;
        if (last) {
            struct stat info {};
            if (!literal && ::fstatat(currentFd, part.c_str(), &info, 0) != 0 &&
                (errno != ENOENT || !MatchInFolder(*FCache, currentFd, part, entry)))
                return false;
            matched += entry;
            return true;
        }
        if (!part.empty()) {
            TFileHandle child(::openat(currentFd, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!child.Valid()) {
                if (literal || !IsMissing(errno) || !MatchInFolder(*FCache, currentFd, part, entry))
                    return false;
                child = TFileHandle(::openat(currentFd, entry.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!child.Valid())
                    return false;
            }
            current = std::move(child);
            currentFd = current.Fd();
        }
        matched += entry;
        matched += '/';
        pos = next + 1;
    }
}

std::string TPlaylistLineResolver::FullPath(const TOpenedLine& opened, std::string_view line) const
{
    return ExpandFileName(opened.Name.empty() ? line : std::string_view(opened.Name), FBaseDir);
}

bool IsUtf8PlaylistName(std::string_view name)
{
    return SameText(ExtractFileExt(name), ".m3u8");
}

void StripByteOrderMark(std::string& line)
{
    if (std::string_view(line).starts_with(ByteOrderMark))
        line.erase(0, ByteOrderMark.size());
}

TFileHandle OpenPlaylistStream(int fd, struct stat& identity)
{
    if (::fstat(fd, &identity) != 0)
        return TFileHandle();
    return SpoolToUnnamedFile(fd);
}
