// Feeds our use of TagLib (the version 2 tag reader module) arbitrary files: the
// input is the whole file, read from a descriptor as a run reads it, with each tag
// source and a tag encoding chosen by the first byte. Whatever the bytes, a read ends
// without a crash, a hang or growing memory, and decoded text is UTF-8 without NUL
// bytes.
#include "Id3v2Tag.h"
#include "TagFile.h"
#include "TagText.h"
#include "rtl/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file in memory, so that a run costs no disk.
int MemoryFile(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::memfd_create("fuzz_id3v2", MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    return fd;
}

void CheckText(const TTagText& text)
{
    if (text.Raw)
        return;
    for (const std::string* field : {&text.Title, &text.Artist, &text.Album, &text.Year, &text.Comment}) {
        if (!IsValidUtf8(*field) || field->find('\0') != std::string::npos)
            std::abort();
    }
}

} // namespace

// The version 2 tag reader is a module of its own: loaded before the first input, its
// coverage counts from the first input on.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareTagSource(TTagSource::V2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    TTagEncoding encoding;
    switch (data[0] % 4) {
    case 0:
        break;
    case 1:
        encoding.Mode = TTagEncodingMode::Raw;
        break;
    case 2:
        encoding.Mode = TTagEncodingMode::Charset;
        encoding.Charset = "KOI8-R";
        break;
    default:
        encoding.Mode = TTagEncodingMode::Charset;
        encoding.Charset = "UTF-16";
        break;
    }
    const int fd = MemoryFile(data + 1, size - 1);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        std::abort();
    TTagTextDecoder decoder(encoding);
    for (const TTagSource source : {TTagSource::V2, TTagSource::V1ThenV2}) {
        TTagText text;
        try {
            if (ReadFileTag(fd, info, source, decoder, text))
                CheckText(text);
        } catch (const std::exception&) {
            // A read error of the descriptor itself; memory files have none.
            std::abort();
        }
    }
    ::close(fd);
    return 0;
}
