#include "Id3v2Tag.h"

#include "TagText.h"
#include "rtl/FileRoutines.h"
#include "rtl/Utf8.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <string>
#include <vector>

#include <taglib/commentsframe.h>
#include <taglib/id3v2extendedheader.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2synchdata.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfile.h>
#include <taglib/tiostream.h>

namespace {

using TagLib::ByteVector;

constexpr std::int64_t HeaderSize = 10;
constexpr std::string_view Identifier = "ID3";

// Header bytes: "ID3", major version, revision, flags, four size bytes of 7 bits.
constexpr std::size_t MajorVersionOffset = 3;
constexpr std::size_t RevisionOffset = 4;
constexpr std::size_t FlagsOffset = 5;
constexpr std::size_t SizeOffset = 6;
// In 2.2 the bit that 2.3 took for the extended header meant a compression that was
// never defined: such a tag cannot be read.
constexpr unsigned char Id3v22CompressionFlag = 0x40;

// A read-only window [0, length) of an open descriptor, as TagLib reads files. Reads
// past the window give nothing, so TagLib sees the tag and never the audio after it.
// A read that fails is kept and raised once TagLib has returned: no exception goes
// through TagLib's own code.
class TDescriptorStream final : public TagLib::IOStream {
public:
    TDescriptorStream(int fd, long length) : FFd(fd), FLength(length) {}

    TagLib::FileName name() const override { return ""; }

    ByteVector readBlock(unsigned long length) override
    {
        if (FError || FPosition >= FLength)
            return ByteVector();
        const auto count = static_cast<unsigned int>(std::min<unsigned long>(length, FLength - FPosition));
        ByteVector data(count, 0);
        try {
            ReadAt(FFd, data.data(), count, FPosition);
        } catch (...) {
            FError = std::current_exception();
            return ByteVector();
        }
        FPosition += count;
        return data;
    }

    void writeBlock(const ByteVector&) override {}
    void insert(const ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }

    void seek(long offset, Position from) override
    {
        const long base = from == Beginning ? 0 : from == Current ? FPosition : FLength;
        FPosition = std::max(0L, base + offset);
    }
    long tell() const override { return FPosition; }
    long length() override { return FLength; }
    void truncate(long) override {}

    void RaiseReadError() const
    {
        if (FError)
            std::rethrow_exception(FError);
    }

private:
    int FFd;
    long FLength;
    long FPosition = 0;
    std::exception_ptr FError;
};

// TagLib's tag reader wants a file; this one is the stream and nothing else.
class TStreamFile final : public TagLib::File {
public:
    explicit TStreamFile(TagLib::IOStream* stream) : TagLib::File(stream) {}
    TagLib::Tag* tag() const override { return nullptr; }
    TagLib::AudioProperties* audioProperties() const override { return nullptr; }
    bool save() override { return false; }
};

bool IsHeader(const ByteVector& bytes)
{
    if (bytes.size() < HeaderSize || !bytes.startsWith(Identifier.data()))
        return false;
    const unsigned version = static_cast<unsigned char>(bytes[MajorVersionOffset]);
    if (version < 2 || version > 4 || static_cast<unsigned char>(bytes[RevisionOffset]) == 0xFF)
        return false;
    if (version == 2 && (static_cast<unsigned char>(bytes[FlagsOffset]) & Id3v22CompressionFlag) != 0)
        return false;
    for (std::size_t i = SizeOffset; i < SizeOffset + 4; ++i) {
        if ((static_cast<unsigned char>(bytes[i]) & 0x80) != 0)
            return false;
    }
    return true;
}

// TagLib keeps its frame header reader for frames and their kin; a kin lends it here,
// so that the layout is read exactly as TagLib reads it.
struct TFrameHeaderAccess : TagLib::ID3v2::Frame {
    using Header = TagLib::ID3v2::Frame::Header;
};
using TFrameHeader = TFrameHeaderAccess::Header;

bool IsFrameIdCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The frames' layout, walked the way TagLib walks it, since TagLib stops quietly
// at the first frame it cannot take and keeps what came before: here that is a
// damaged tag. Gives the frames that are compressed (their ids as stored), whose
// inflating only TagLib can tell.
bool FramesFit(const TagLib::ID3v2::Header& header, ByteVector data, std::vector<ByteVector>& compressed)
{
    const unsigned version = header.majorVersion();
    // 2.4 unsynchronises frame by frame, inside sizes that are already right.
    if (version <= 3 && header.unsynchronisation())
        data = TagLib::ID3v2::SynchData::decode(data);
    unsigned position = 0;
    unsigned length = data.size();
    if (header.extendedHeader()) {
        TagLib::ID3v2::ExtendedHeader extended;
        extended.setData(data);
        if (extended.size() > length)
            return false;
        position += extended.size();
    }
    if (header.footerPresent() && length >= TagLib::ID3v2::Header::size())
        length -= TagLib::ID3v2::Header::size();
    const unsigned frameHeaderSize = TagLib::ID3v2::Frame::headerSize(version);
    while (position + frameHeaderSize < length) {
        if (data[position] == 0)
            return true; // padding
        const TFrameHeader frame(data.mid(position, frameHeaderSize), version);
        const ByteVector id = frame.frameID();
        const unsigned idLength = version < 3 ? 3 : 4;
        if (id.size() != idLength)
            return false;
        for (unsigned i = 0; i < idLength; ++i) {
            // 2.3 tags of one writer hold 2.2 frames, their ids ended by a zero.
            const bool shortId = version == 3 && i == 3 && id[i] == '\0';
            if (!IsFrameIdCharacter(id[i]) && !shortId)
                return false;
        }
        const unsigned size = frame.frameSize();
        const unsigned least = frame.dataLengthIndicator() ? 4 : 0;
        if (size <= least || size > length - position - frameHeaderSize)
            return false;
        if (frame.compression())
            compressed.push_back(id);
        position += frameHeaderSize + size;
    }
    return true;
}

struct TFrameText {
    TagLib::String Text;
    TagLib::String::Type Encoding = TagLib::String::Latin1;
    bool Found = false;
    bool FromCompressed = false;
};

TFrameText FirstFrameText(const TagLib::ID3v2::Tag& tag, const char* id, const std::vector<ByteVector>& compressed,
                          const char* storedId23 = nullptr)
{
    TFrameText result;
    const TagLib::ID3v2::FrameList& frames = tag.frameList(id);
    if (frames.isEmpty())
        return result;
    const TagLib::ID3v2::Frame* frame = frames.front();
    // Taken as a number: TagLib keeps a frame's encoding byte as it was stored, so a
    // damaged frame can carry a value that is none of the four encodings.
    int encoding = 0;
    if (const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frame)) {
        result.Text = text->toString();
        encoding = static_cast<int>(text->textEncoding());
    } else if (const auto* comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(frame)) {
        result.Text = comment->text();
        encoding = static_cast<int>(comment->textEncoding());
    } else {
        return result;
    }
    if (encoding < static_cast<int>(TagLib::String::Latin1) || encoding > static_cast<int>(TagLib::String::UTF16LE))
        return result;
    result.Encoding = static_cast<TagLib::String::Type>(encoding);
    result.Found = true;
    for (const ByteVector& stored : compressed) {
        if (stored == ByteVector(id) || (storedId23 != nullptr && stored == ByteVector(storedId23)))
            result.FromCompressed = true;
    }
    return result;
}

void PutText(const TFrameText& frame, TTagTextDecoder& decoder, std::string& out)
{
    if (!frame.Found) {
        out.clear();
        return;
    }
    if (frame.Encoding == TagLib::String::Latin1) {
        // TagLib took each stored byte for a Latin-1 character, so the bytes come back
        // as they were stored.
        decoder.DecodeField(frame.Text.to8Bit(false), false, out);
        return;
    }
    out = frame.Text.to8Bit(true);
    // A UTF-16 frame may hold a lone surrogate, which TagLib passes on as it stands.
    ReplaceInvalidUtf8(out);
    NulsToSpaces(out);
}

} // namespace

bool ReadId3v2Tag(int fd, std::int64_t fileSize, TTagTextDecoder& decoder, TTagText& text)
{
    if (fileSize < HeaderSize)
        return false;
    ByteVector headerBytes(static_cast<unsigned int>(HeaderSize), 0);
    ReadAt(fd, headerBytes.data(), static_cast<std::size_t>(HeaderSize), 0);
    if (!IsHeader(headerBytes))
        return false;
    const TagLib::ID3v2::Header header(headerBytes);
    const std::int64_t tagSize = header.tagSize();
    const std::int64_t completeSize = header.completeTagSize();
    if (tagSize == 0 || tagSize > MaxId3v2TagSize || completeSize > fileSize)
        return false;

    TDescriptorStream stream(fd, static_cast<long>(completeSize));
    stream.seek(HeaderSize, TagLib::IOStream::Beginning);
    const ByteVector frameData = stream.readBlock(static_cast<unsigned long>(tagSize));
    stream.RaiseReadError();
    std::vector<ByteVector> compressed;
    if (!FramesFit(header, frameData, compressed))
        return false;

    stream.seek(0, TagLib::IOStream::Beginning);
    TStreamFile file(&stream);
    const TagLib::ID3v2::Tag tag(&file, 0);
    stream.RaiseReadError();

    const TFrameText title = FirstFrameText(tag, "TIT2", compressed);
    const TFrameText artist = FirstFrameText(tag, "TPE1", compressed);
    const TFrameText album = FirstFrameText(tag, "TALB", compressed);
    TFrameText year = FirstFrameText(tag, "TDRC", compressed, "TYER");
    const TFrameText comment = FirstFrameText(tag, "COMM", compressed);
    // A compressed frame that inflates to nothing did not inflate at all.
    for (const TFrameText* frame : std::initializer_list<const TFrameText*>{&title, &artist, &album, &year, &comment}) {
        if (frame->FromCompressed && frame->Text.isEmpty())
            return false;
    }
    year.Text = year.Text.substr(0, 4);

    text.Raw = decoder.Raw();
    PutText(title, decoder, text.Title);
    PutText(artist, decoder, text.Artist);
    PutText(album, decoder, text.Album);
    PutText(year, decoder, text.Year);
    PutText(comment, decoder, text.Comment);
    return true;
}
