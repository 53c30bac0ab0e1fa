// The version 2 tag reader module: TagLib behind the plain interface of Id3v2Abi.h.
// Everything but the two entries is hidden, so nothing of TagLib or of this C++
// run-time is seen by the program that loads it.
#include "Id3v2Abi.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include <taglib/commentsframe.h>
#include <taglib/id3v2extendedheader.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2synchdata.h>
#include <taglib/id3v2tag.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfile.h>

namespace {

using TagLib::ByteVector;

// TagLib's tag reader wants a file; this one is the tag's bytes and nothing else.
class TStreamFile final : public TagLib::File {
public:
    explicit TStreamFile(TagLib::IOStream* stream) : TagLib::File(stream) {}
    TagLib::Tag* tag() const override { return nullptr; }
    TagLib::AudioProperties* audioProperties() const override { return nullptr; }
    bool save() override { return false; }
};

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

static_assert(static_cast<int>(TagLib::String::Latin1) == Id3v2Latin1 &&
              static_cast<int>(TagLib::String::UTF16) == Id3v2Utf16 &&
              static_cast<int>(TagLib::String::UTF16BE) == Id3v2Utf16BE &&
              static_cast<int>(TagLib::String::UTF8) == Id3v2Utf8);

void ReleaseFields(TId3v2Fields& fields)
{
    for (TId3v2Field& field : fields.Fields) {
        std::free(field.Bytes);
        field = TId3v2Field{};
    }
}

// False when out of memory.
bool PutField(const TFrameText& frame, TId3v2Field& field)
{
    field = TId3v2Field{};
    if (!frame.Found)
        return true;
    // TagLib took each stored byte of a Latin-1 frame for a Latin-1 character, so
    // those bytes come back as they were stored.
    const std::string bytes = frame.Text.to8Bit(frame.Encoding != TagLib::String::Latin1);
    field.Found = 1;
    field.Encoding = static_cast<unsigned char>(frame.Encoding);
    field.Size = bytes.size();
    field.Bytes = static_cast<char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (field.Bytes == nullptr)
        return false;
    std::memcpy(field.Bytes, bytes.data(), bytes.size());
    return true;
}

int ReadFields(const unsigned char* bytes, std::size_t size, TId3v2Fields& fields)
{
    if (size < TagLib::ID3v2::Header::size())
        return ENODATA;
    const ByteVector whole(reinterpret_cast<const char*>(bytes), static_cast<unsigned int>(size));
    const TagLib::ID3v2::Header header(whole.mid(0, TagLib::ID3v2::Header::size()));
    std::vector<ByteVector> compressed;
    if (!FramesFit(header, whole.mid(TagLib::ID3v2::Header::size(), header.tagSize()), compressed))
        return ENODATA;

    TagLib::ByteVectorStream stream(whole);
    TStreamFile file(&stream);
    const TagLib::ID3v2::Tag tag(&file, 0);

    TFrameText frames[Id3v2FieldCount];
    frames[Id3v2Title] = FirstFrameText(tag, "TIT2", compressed);
    frames[Id3v2Artist] = FirstFrameText(tag, "TPE1", compressed);
    frames[Id3v2Album] = FirstFrameText(tag, "TALB", compressed);
    frames[Id3v2Year] = FirstFrameText(tag, "TDRC", compressed, "TYER");
    frames[Id3v2Comment] = FirstFrameText(tag, "COMM", compressed);
    // A compressed frame that inflates to nothing did not inflate at all.
    for (const TFrameText& frame : frames) {
        if (frame.FromCompressed && frame.Text.isEmpty())
            return ENODATA;
    }
    frames[Id3v2Year].Text = frames[Id3v2Year].Text.substr(0, 4);

    for (int i = 0; i < Id3v2FieldCount; ++i) {
        if (!PutField(frames[i], fields.Fields[i])) {
            ReleaseFields(fields);
            return ENOMEM;
        }
    }
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int pendrel_id3v2_read_fields_1(const unsigned char* tag, size_t size,
                                                                                  TId3v2Fields* fields)
{
    *fields = TId3v2Fields{};
    // No exception leaves the module: TagLib's own allocations are the only ones
    // that can fail.
    try {
        return ReadFields(tag, size, *fields);
    } catch (...) {
        ReleaseFields(*fields);
        return ENOMEM;
    }
}

extern "C" __attribute__((visibility("default"))) void pendrel_id3v2_release_fields_1(TId3v2Fields* fields)
{
    ReleaseFields(*fields);
}

static_assert(std::is_same_v<decltype(&pendrel_id3v2_read_fields_1), TId3v2ReadFields>);
static_assert(std::is_same_v<decltype(&pendrel_id3v2_release_fields_1), TId3v2ReleaseFields>);
