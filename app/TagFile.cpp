/*
 * Reads one file's tag through an open descriptor, trying version 1, version 2 or both in the
 * order the source gives and taking the first one found. The decoder turns version 1 bytes into
 * the fields of text and is handed on to the version 2 reader. A budget claim, when passed, is
 * afterwards sized to the large storage those fields keep; the same threshold decides that count
 * and the later release.
 */
#include "TagFile.h"

#include "ByteBudget.h"
#include "Id3v2Module.h"
#include "Id3v2Tag.h"
#include "TagText.h"
#include "rtl/FileRoutines.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

namespace {

constexpr std::size_t TagBytesRead = 127; // the genre byte at the very end is never read
constexpr std::int64_t TagSize = 128;
constexpr std::string_view TagMark = "TAG";

} // namespace

bool ReadId3v1Tag(int fd, std::int64_t fileSize, TTagTextDecoder& decoder, TTagText& text)
{
    // A file shorter than the tag cannot hold one.
    if (fileSize < TagSize)
        return false;
    char tag[TagBytesRead];
    // For a file of 1000 bytes this reads from offset 872, up to and including byte 998.
    ReadAt(fd, tag, TagBytesRead, fileSize - TagSize);
    if (std::memcmp(tag, TagMark.data(), TagMark.size()) != 0)
        return false;
    decoder.DecodeBlock(std::string_view(tag + TagMark.size(), TagBytesRead - TagMark.size()), text);
    return true;
}

namespace {

bool ReadSourceTag(int fd, std::int64_t size, TTagSource source, TTagTextDecoder& decoder, TTagText& text,
                   TByteBudgetClaim* claim)
{
    switch (source) {
    case TTagSource::V1:
        return ReadId3v1Tag(fd, size, decoder, text);
    case TTagSource::V2:
        return ReadId3v2Tag(fd, size, decoder, text, claim);
    case TTagSource::V2ThenV1:
        // The second reader runs only when the first returns false. An exception from the first
        // goes to the caller without the other being tried.
        return ReadId3v2Tag(fd, size, decoder, text, claim) || ReadId3v1Tag(fd, size, decoder, text);
    case TTagSource::V1ThenV2:
        return ReadId3v1Tag(fd, size, decoder, text) || ReadId3v2Tag(fd, size, decoder, text, claim);
    }
    return false;
}

} // namespace

bool ReadFileTag(int fd, const struct stat& info, TTagSource source, TTagTextDecoder& decoder, TTagText& text,
                 TByteBudgetClaim* claim)
{
    if (!claim)
        return ReadSourceTag(fd, info.st_size, source, decoder, text, nullptr);
    bool tagged = false;
    try {
        tagged = ReadSourceTag(fd, info.st_size, source, decoder, text, claim);
    } catch (...) {
        // The claim is adjusted on failure too, since text may have grown before the exception.
        claim->HoldAtMost(static_cast<std::int64_t>(LargeStorageSize(text)));
        throw;
    }
    // From the tag's size while it was read to what its text keeps until its line is
    // written: this may wait while other items hold the budget.
    claim->Hold(static_cast<std::int64_t>(LargeStorageSize(text)));
    return tagged;
}

void PrepareTagSource(TTagSource source)
{
    if (source != TTagSource::V1)
        Id3v2Module();
}

void ReleaseLargeStorage(std::string& text) noexcept
{
    // Swapping with a temporary frees the buffer, where clear() would keep the capacity. The
    // contents go with it, while a smaller string keeps its own.
    if (text.capacity() >= LargeTextStorage)
        std::string().swap(text);
}

void ReleaseLargeStorage(TTagText& text) noexcept
{
    for (std::string* field : {&text.Title, &text.Artist, &text.Album, &text.Year, &text.Comment})
        ReleaseLargeStorage(*field);
}

std::size_t LargeStorageSize(const TTagText& text) noexcept
{
    std::size_t size = 0;
    for (const std::string* field : {&text.Title, &text.Artist, &text.Album, &text.Year, &text.Comment}) {
        // Capacity counts, not length: fields with capacities 70000 and 100 add up to 70000, the
        // second being under the 65536 threshold.
        if (field->capacity() >= LargeTextStorage)
            size += field->capacity();
    }
    return size;
}
