#include "Id3v2Tag.h"

#include "ByteBudget.h"
#include "Id3v2Module.h"
#include "TagText.h"
#include "rtl/FileRoutines.h"
#include "rtl/Utf8.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Header bytes: "ID3", major version, revision, flags, four size bytes of 7 bits.
constexpr std::size_t HeaderSize = 10;
constexpr std::string_view Identifier = "ID3";
constexpr std::size_t MajorVersionOffset = 3;
constexpr std::size_t RevisionOffset = 4;
constexpr std::size_t FlagsOffset = 5;
constexpr std::size_t SizeOffset = 6;
constexpr std::size_t SizeBytes = 4;
// In 2.2 the bit that 2.3 took for the extended header meant a compression that was
// never defined: such a tag cannot be read.
constexpr unsigned char Id3v22CompressionFlag = 0x40;
// A footer is a second header after the frames. The reader takes the flag in every
// version, as the tag's complete size does here.
constexpr unsigned char FooterFlag = 0x10;
constexpr std::int64_t FooterSize = 10;

// Reading a tag takes about twelve times its bytes at its peak (the tag is copied as
// it is parsed, and TagLib holds a text frame's characters as wide ones), so reader
// threads that each took a tag near MaxId3v2TagSize would together take gigabytes.
// Tags from LargeTagSize on take their size from the run's budget while they are
// read; the others, nearly all, take nothing from it.
constexpr std::int64_t LargeTagSize = std::int64_t{1} << 20;

bool IsHeader(const unsigned char* bytes)
{
    if (std::memcmp(bytes, Identifier.data(), Identifier.size()) != 0)
        return false;
    const unsigned version = bytes[MajorVersionOffset];
    if (version < 2 || version > 4 || bytes[RevisionOffset] == 0xFF)
        return false;
    if (version == 2 && (bytes[FlagsOffset] & Id3v22CompressionFlag) != 0)
        return false;
    for (std::size_t i = SizeOffset; i < SizeOffset + SizeBytes; ++i) {
        if ((bytes[i] & 0x80) != 0)
            return false;
    }
    return true;
}

// The frames' size: 28 bits, 7 in each size byte.
std::int64_t TagSize(const unsigned char* header)
{
    std::int64_t size = 0;
    for (std::size_t i = SizeOffset; i < SizeOffset + SizeBytes; ++i)
        size = (size << 7) | header[i];
    return size;
}

// The fields the module handed over, given back to it whatever happens.
class TFields {
public:
    explicit TFields(const TId3v2Module& module) : FModule(module) {}
    ~TFields() { FModule.ReleaseFields(&FFields); }
    TFields(const TFields&) = delete;
    TFields& operator=(const TFields&) = delete;

    TId3v2Fields* Get() { return &FFields; }
    const TId3v2Field& operator[](TId3v2FieldIndex index) const { return FFields.Fields[index]; }

private:
    const TId3v2Module& FModule;
    TId3v2Fields FFields{};
};

// A field the lines do not show is left empty: a huge one would otherwise be held,
// decoded, until its line is written.
void PutText(const TId3v2Field& field, int arg, TTagTextDecoder& decoder, std::string& out)
{
    if (field.Found == 0 || (decoder.Fields() & TagArgBit(arg)) == 0) {
        out.clear();
        return;
    }
    const std::string_view bytes(field.Bytes, field.Size);
    if (field.Encoding == Id3v2Latin1) {
        decoder.DecodeField(bytes, false, out);
        return;
    }
    out.assign(bytes);
    // A UTF-16 frame may hold a lone surrogate, which TagLib passes on as it stands.
    ReplaceInvalidUtf8(out);
    NulsToSpaces(out);
}

} // namespace

bool ReadId3v2Tag(int fd, std::int64_t fileSize, TTagTextDecoder& decoder, TTagText& text, TByteBudgetClaim* claim)
{
    if (fileSize < static_cast<std::int64_t>(HeaderSize))
        return false;
    unsigned char header[HeaderSize];
    ReadAt(fd, header, HeaderSize, 0);
    if (!IsHeader(header))
        return false;
    const std::int64_t tagSize = TagSize(header);
    const std::int64_t completeSize =
        static_cast<std::int64_t>(HeaderSize) + tagSize + ((header[FlagsOffset] & FooterFlag) != 0 ? FooterSize : 0);
    if (tagSize == 0 || tagSize > MaxId3v2TagSize || completeSize > fileSize)
        return false;

    const TId3v2Module& module = Id3v2Module();
    if (claim && completeSize >= LargeTagSize)
        claim->Hold(completeSize);
    std::vector<unsigned char> tag(static_cast<std::size_t>(completeSize));
    std::memcpy(tag.data(), header, HeaderSize);
    ReadAt(fd, tag.data() + HeaderSize, tag.size() - HeaderSize, static_cast<std::int64_t>(HeaderSize));
    TFields fields(module);
    const int status = module.ReadFields(tag.data(), tag.size(), fields.Get());
    if (status == ENOMEM)
        throw std::bad_alloc();
    if (status != 0)
        return false;

    text.Raw = decoder.Raw();
    PutText(fields[Id3v2Title], ArgTitle, decoder, text.Title);
    PutText(fields[Id3v2Artist], ArgArtist, decoder, text.Artist);
    PutText(fields[Id3v2Album], ArgAlbum, decoder, text.Album);
    PutText(fields[Id3v2Year], ArgYear, decoder, text.Year);
    PutText(fields[Id3v2Comment], ArgComment, decoder, text.Comment);
    return true;
}
