#pragma once
// One listed file's tag: from the descriptor the run opened to the fields of its line,
// the tag chosen by the tag source. The version 1 path reads 127 bytes and touches
// nothing else; TagLib is used only when the source asks for version 2.
//
// Pure: no state is shared between calls but a budget claim's budget, so reader
// threads may call it at once, each with its own decoder (an iconv descriptor is not
// to be shared) and claim.

#include "RunOptions.h"
#include "TagFormat.h"

#include <cstddef>
#include <string>

#include <sys/stat.h>

class TByteBudgetClaim;
class TTagTextDecoder;

// The tag the source chooses, into text; false when the file has none of it (it is
// then skipped like an untagged file). A read that fails raises EInOutError.
//
// With a claim, a large version 2 tag is read under its size (Id3v2Tag.h), and the
// claim is left holding text's large storage (LargeStorageSize), waiting for it when
// it holds less: the caller gives it back with that storage once the line is written.
bool ReadFileTag(int fd, const struct stat& info, TTagSource source, TTagTextDecoder& decoder, TTagText& text,
                 TByteBudgetClaim* claim = nullptr);

// The ID3 version 1 tag alone: the 127 bytes at size - 128 when they begin with "TAG".
bool ReadId3v1Tag(int fd, std::int64_t fileSize, TTagTextDecoder& decoder, TTagText& text);

// Loads what reading the source's tags takes: nothing for version 1; the version 2
// tag reader module for the others (Id3v2Module.h), raising Exception when it cannot
// be loaded. A run calls it before it opens anything, so such a run writes nothing.
void PrepareTagSource(TTagSource source);

// Text storage from this size on is given back once its line is written: a slot of
// the run's read-ahead keeps its strings for the next file it takes, and a window of
// slots that each kept a version 2 field or a playlist line of megabytes would hold
// all of them at once.
inline constexpr std::size_t LargeTextStorage = std::size_t{64} << 10;

// Gives back the storage of text when it is LargeTextStorage or more; smaller storage
// is kept for the next text.
void ReleaseLargeStorage(std::string& text) noexcept;
void ReleaseLargeStorage(TTagText& text) noexcept;
// The storage of text's fields that ReleaseLargeStorage would give back.
std::size_t LargeStorageSize(const TTagText& text) noexcept;
