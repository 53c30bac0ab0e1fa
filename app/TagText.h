#pragma once
// Tag text as the list shows it. A tag stores 8-bit text of whatever code page its
// writer used; the list is a UTF-8 text file. Each field is decoded on its own, after
// it has been cut from the tag, by the rule of the tag encoding (RunOptions.h):
//
//   auto     a field that is valid UTF-8 is kept; when the field fills its fixed
//            width, a character cut at its very end is dropped first and does not
//            make the field invalid. Any other field is read in the legacy code page.
//   charset  every field is read in that charset.
//   raw      the stored bytes, unchanged.
//
// When decoding, a byte that the charset cannot map becomes U+FFFD, and every NUL
// byte becomes a space, so a field keeps its width and the list never holds NUL. In
// an ID3 version 1.1 tag (comment byte 29, from 1, zero and byte 30 not) the two
// bytes become spaces: byte 30 is the track number, never text. Raw keeps them.
//
// Decoders hold an iconv(3) descriptor, which keeps conversion state: each thread
// (each call site) uses its own decoder.

#include "RunOptions.h"
#include "TagFormat.h"

#include <memory>
#include <string>
#include <string_view>

// One charset into UTF-8. The descriptor is opened at construction; a charset that
// iconv does not know turns every byte above 127 into U+FFFD and keeps ASCII.
class TCharsetDecoder {
public:
    explicit TCharsetDecoder(const std::string& charset);
    ~TCharsetDecoder();
    TCharsetDecoder(const TCharsetDecoder&) = delete;
    TCharsetDecoder& operator=(const TCharsetDecoder&) = delete;

    // The bytes decoded, replacing out. A byte that cannot be read (unmappable, or the
    // start of a sequence cut at the end) gives U+FFFD and decoding goes on after it.
    void Decode(std::string_view bytes, std::string& out);

private:
    void* FDescriptor; // iconv_t, or null when the charset is unknown
};

class TTagTextDecoder {
public:
    // fields: the arguments (TagFormat.h) whose fields DecodeBlock decodes; the lines
    // of a run need only those its format shows.
    explicit TTagTextDecoder(const TTagEncoding& encoding, TTagArgSet fields = AllTagArgs);
    ~TTagTextDecoder();
    TTagTextDecoder(const TTagTextDecoder&) = delete;
    TTagTextDecoder& operator=(const TTagTextDecoder&) = delete;

    const TTagEncoding& Encoding() const { return FEncoding; }
    TTagArgSet Fields() const { return FFields; }
    // Other fields from now on; the charset's converter, once opened, stays.
    void SetFields(TTagArgSet fields) noexcept { FFields = fields; }
    bool Raw() const { return FEncoding.Mode == TTagEncodingMode::Raw; }

    // One field's 8-bit text (a version 1 field, a version 2 frame stored as
    // Latin-1), replacing out. filledWidth: the field was cut to a fixed width, so a
    // character may have been cut at its end.
    void DecodeField(std::string_view bytes, bool filledWidth, std::string& out);

    // The fields of a version 1 block (the bytes after "TAG"), cut and decoded; a
    // field outside Fields is left empty.
    void DecodeBlock(std::string_view block, TTagText& text);

private:
    TCharsetDecoder& Charset();
    bool Wanted(int arg) const { return (FFields & TagArgBit(arg)) != 0; }

    TTagEncoding FEncoding;
    TTagArgSet FFields;
    // Opened at the first field that needs it: ASCII and UTF-8 tags never do.
    std::unique_ptr<TCharsetDecoder> FCharset;
};

// Every NUL byte of the text a space.
void NulsToSpaces(std::string& text) noexcept;
