#pragma once
// The ID3 version 2 tag (2.2, 2.3, 2.4) at the start of a file. Its bytes are read
// once, from a descriptor that is already open, and handed whole to the version 2
// tag reader (Id3v2Module.h, TagLib's): nothing opens a name, so the run's rules for
// what it reads (regular files only, never blocking, never the output) hold for this
// tag too.
//
// The same five fields as version 1: artist TPE1, title TIT2, album TALB, the year as
// the first four characters of the recording date (TDRC; 2.3's TYER and 2.2's TYE
// are read as that), and the comment as the text of the first comment frame. They are
// not cut to 30 characters. A frame stored as Latin-1 holds 8-bit text of the tag
// encoding's rule (many such tags are Windows-1251 bytes under that label); UTF-16
// and UTF-8 frames are decoded as they say. As for version 1, a field outside the
// decoder's Fields is left empty.
//
// A tag that is damaged -- a header that is not one, a size past the file's end, a
// frame that does not fit or names no frame, a compressed frame that does not inflate
// -- or that is larger than MaxId3v2TagSize counts as no tag: TagLib is never handed
// more than the tag's own bytes, so nothing it reads can grow past them.
//
// The first call loads the reader; when it cannot be loaded, the call raises
// Exception (Id3v2Module).
//
// Reader threads may call it at once, each with its own decoder. A large tag (from
// 1 MiB) is read under the claim, when one is given, of its size on the run's budget
// (ByteBudget.h), so that it waits while other items of the run hold that much: what
// the readers hold at once stays near one largest tag, not one per reader. The claim
// is left holding the tag's size: the caller sets it to what the text keeps.

#include "TagFormat.h"

#include <cstdint>

class TByteBudgetClaim;
class TTagTextDecoder;

inline constexpr std::int64_t MaxId3v2TagSize = std::int64_t{64} << 20;

// Reads the tag of the open file of fileSize bytes into text. False when the file has
// no version 2 tag (or a damaged one). A read that fails raises EInOutError.
bool ReadId3v2Tag(int fd, std::int64_t fileSize, TTagTextDecoder& decoder, TTagText& text,
                  TByteBudgetClaim* claim = nullptr);
