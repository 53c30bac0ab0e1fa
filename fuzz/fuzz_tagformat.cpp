// Feeds the formatter arbitrary formats, blocks, paths, numbers and trim choices,
// and checks that the run's way of building a line (the fields and path the format
// does not show never read, one reused buffer) gives the line built from everything.
// Input layout: [flags][number: 4 bytes][block length][path length] block path format;
// flags: bit 0 trim, bit 1 count characters; every part may hold any byte, and
// lengths past the end take what is there.
#include "TagFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

std::string_view TakeBytes(std::string_view& rest, std::size_t count)
{
    const std::string_view part = rest.substr(0, count);
    rest.remove_prefix(part.size());
    return part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t HeaderSize = 7;
    if (size < HeaderSize)
        return 0;
    const bool trim = (data[0] & 1) != 0;
    std::uint32_t bits;
    std::memcpy(&bits, data + 1, sizeof bits);
    const std::int32_t number = static_cast<std::int32_t>(bits);
    std::string_view rest(reinterpret_cast<const char*>(data) + HeaderSize, size - HeaderSize);
    const std::string_view block = TakeBytes(rest, data[5]);
    const std::string_view path = TakeBytes(rest, data[6]);
    const std::string_view format = rest;

    const std::string line = FormatTagLine(format, block, number, path, trim);
    if (line != FailedLine && line.size() > MaxLineLength)
        std::abort();

    const TTagFields fields = SplitTagBlock(block);
    TTagText whole{std::string(fields.Title), std::string(fields.Artist),  std::string(fields.Album),
                   std::string(fields.Year),  std::string(fields.Comment), (data[0] & 2) == 0};
    const TTagLineFormat lineFormat(format, trim);
    TTagText shown = whole;
    constexpr std::string_view Junk = "%s\xFF junk";
    std::string* texts[] = {nullptr, &shown.Artist, &shown.Title, &shown.Album, &shown.Year, &shown.Comment};
    for (int arg = ArgArtist; arg <= ArgComment; ++arg) {
        if ((lineFormat.Args() & TagArgBit(arg)) == 0)
            *texts[arg] = Junk;
    }
    static std::string reused;
    lineFormat.Build(shown, number, lineFormat.UsesPath() ? path : Junk, reused);
    if (reused != FormatTagLine(format, whole, number, path, trim))
        std::abort();
    if (whole.Raw && reused != line)
        std::abort();
    return 0;
}
