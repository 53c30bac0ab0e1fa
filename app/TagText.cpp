#include "TagText.h"

#include "rtl/Utf8.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <iconv.h>

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";
const iconv_t NoDescriptor = reinterpret_cast<iconv_t>(-1);

// The ID3 version 1.1 track number: the comment's last two bytes, a zero and the
// number, counting from 0 inside the 30-byte comment.
constexpr std::size_t TrackMarkOffset = 28;
constexpr std::size_t TrackNumberOffset = 29;

bool IsTrackNumberComment(std::string_view comment)
{
    return comment.size() > TrackNumberOffset && comment[TrackMarkOffset] == '\0' && comment[TrackNumberOffset] != '\0';
}

// Eight bytes at a time: a tag field is 30 bytes, most of it padding. A text shorter
// than a word is taken byte by byte; a longer one ends with the word that ends at its
// last byte, which may overlap the one before.
constexpr std::size_t WordSize = sizeof(std::uint64_t);

std::uint64_t LoadWord(const char* p) noexcept
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// True for a field of ASCII alone: most tags are, and such a field is valid UTF-8
// with no character cut at its end.
bool IsAscii(std::string_view bytes) noexcept
{
    const std::size_t size = bytes.size();
    std::uint64_t seen = 0;
    if (size < WordSize) {
        for (const char c : bytes)
            seen |= static_cast<unsigned char>(c);
    } else {
        for (std::size_t pos = 0; pos < size - WordSize; pos += WordSize)
            seen |= LoadWord(bytes.data() + pos);
        seen |= LoadWord(bytes.data() + size - WordSize);
    }
    return (seen & 0x8080808080808080u) == 0;
}

// The word with each NUL byte a space: 0x80 marks a zero byte exactly (its low seven
// bits added to 0x7F carry into its top bit unless they are all zero, and no byte
// carries into the next), and 0x80 >> 2 is a space.
std::uint64_t NulsAsSpaces(std::uint64_t word) noexcept
{
    constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7Fu;
    const std::uint64_t zeros = ~(((word & Low7) + Low7) | word | Low7);
    return word | (zeros >> 2);
}

// The bytes into out, NUL bytes as spaces, in one pass.
void CopyNulsAsSpaces(std::string_view bytes, std::string& out)
{
    const std::size_t size = bytes.size();
    out.resize(size);
    char* const to = out.data();
    if (size < WordSize) {
        for (std::size_t i = 0; i < size; ++i)
            to[i] = bytes[i] == '\0' ? ' ' : bytes[i];
        return;
    }
    const auto put = [&](std::size_t pos) {
        const std::uint64_t word = NulsAsSpaces(LoadWord(bytes.data() + pos));
        std::memcpy(to + pos, &word, sizeof word);
    };
    for (std::size_t pos = 0; pos < size - WordSize; pos += WordSize)
        put(pos);
    put(size - WordSize);
}

void Reset(iconv_t descriptor)
{
    ::iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

void NulsToSpaces(std::string& text) noexcept
{
    // Most fields hold no NUL at all, and a padded one holds them from its first on.
    const auto first = static_cast<char*>(std::memchr(text.data(), '\0', text.size()));
    if (first == nullptr)
        return;
    // The end is taken once: a store through a char may otherwise change the text's
    // own size as far as the compiler knows, which reloads it for every byte.
    char* const end = text.data() + text.size();
    for (char* p = first; p != end; ++p)
        *p = *p == '\0' ? ' ' : *p;
}

TCharsetDecoder::TCharsetDecoder(const std::string& charset) : FDescriptor(nullptr)
{
    if (!IsKnownCharset(charset))
        return;
    const iconv_t descriptor = ::iconv_open("UTF-8", charset.c_str());
    if (descriptor != NoDescriptor)
        FDescriptor = descriptor;
}

TCharsetDecoder::~TCharsetDecoder()
{
    if (FDescriptor != nullptr)
        ::iconv_close(static_cast<iconv_t>(FDescriptor));
}

void TCharsetDecoder::Decode(std::string_view bytes, std::string& out)
{
    out.clear();
    if (FDescriptor == nullptr) {
        for (const char c : bytes) {
            if (static_cast<unsigned char>(c) < 0x80)
                out += c;
            else
                out += ReplacementCharacter;
        }
        return;
    }
    const iconv_t descriptor = static_cast<iconv_t>(FDescriptor);
    Reset(descriptor);
    char* in = const_cast<char*>(bytes.data()); // iconv's signature; it only reads
    std::size_t inLeft = bytes.size();
    char buffer[256];
    while (inLeft > 0) {
        char* next = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = ::iconv(descriptor, &in, &inLeft, &next, &room);
        const int error = done == static_cast<std::size_t>(-1) ? errno : 0;
        out.append(buffer, static_cast<std::size_t>(next - buffer));
        if (error != 0 && error != E2BIG && inLeft > 0) {
            // EILSEQ (a byte the charset does not map) or EINVAL (a sequence cut at the
            // end): that byte is lost, what follows is still read.
            out += ReplacementCharacter;
            ++in;
            --inLeft;
            Reset(descriptor);
        }
    }
    // A stateful charset may still owe the bytes that return it to its initial state.
    char* next = buffer;
    std::size_t room = sizeof buffer;
    ::iconv(descriptor, nullptr, nullptr, &next, &room);
    out.append(buffer, static_cast<std::size_t>(next - buffer));
}

TTagTextDecoder::TTagTextDecoder(const TTagEncoding& encoding, TTagArgSet fields) : FEncoding(encoding), FFields(fields)
{
}

TTagTextDecoder::~TTagTextDecoder() = default;

TCharsetDecoder& TTagTextDecoder::Charset()
{
    if (!FCharset)
        FCharset = std::make_unique<TCharsetDecoder>(FEncoding.Charset);
    return *FCharset;
}

void TTagTextDecoder::DecodeField(std::string_view bytes, bool filledWidth, std::string& out)
{
    switch (FEncoding.Mode) {
    case TTagEncodingMode::Raw:
        out.assign(bytes);
        return;
    case TTagEncodingMode::Auto: {
        if (IsAscii(bytes)) {
            CopyNulsAsSpaces(bytes, out);
            return;
        }
        const std::string_view whole = filledWidth ? bytes.substr(0, Utf8LengthWithoutCutTail(bytes)) : bytes;
        if (IsValidUtf8(whole)) {
            out.assign(whole);
            break;
        }
        Charset().Decode(bytes, out);
        break;
    }
    case TTagEncodingMode::Charset:
        Charset().Decode(bytes, out);
        break;
    }
    NulsToSpaces(out);
}

void TTagTextDecoder::DecodeBlock(std::string_view block, TTagText& text)
{
    const TTagFields fields = SplitTagBlock(block);
    text.Raw = Raw();
    const auto decode = [&](int arg, std::string_view field, std::string& out) {
        if (Wanted(arg))
            DecodeField(field, true, out);
        else
            out.clear();
    };
    decode(ArgTitle, fields.Title, text.Title);
    decode(ArgArtist, fields.Artist, text.Artist);
    decode(ArgAlbum, fields.Album, text.Album);
    decode(ArgYear, fields.Year, text.Year);
    if (!Wanted(ArgComment)) {
        text.Comment.clear();
    } else if (!Raw() && IsTrackNumberComment(fields.Comment)) {
        std::string comment(fields.Comment);
        comment[TrackMarkOffset] = ' ';
        comment[TrackNumberOffset] = ' ';
        DecodeField(comment, false, text.Comment);
    } else {
        DecodeField(fields.Comment, true, text.Comment);
    }
}
