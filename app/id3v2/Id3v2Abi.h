#pragma once
// The interface between the program and its version 2 tag reader, a module of its own
// (id3v2.so in the program's library folder, Id3v2Module.h) so that a run of version
// 1 tags never loads TagLib. Plain C: no C++ object, exception or allocator crosses
// it, so the program and the module may each have a C++ run-time of their own.
//
// The reader takes the whole tag -- header, frames and footer, as stored -- and gives
// the first frame of each of the five fields. It decodes nothing that the program's
// tag encoding decides: a Latin-1 frame comes back as its stored bytes (many such
// tags hold Windows-1251 under that label); the other three encodings come back as
// UTF-8, which may still hold a lone surrogate's bytes or NULs.

#include <stddef.h>

extern "C" {

enum TId3v2FieldIndex {
    Id3v2Title,
    Id3v2Artist,
    Id3v2Album,
    Id3v2Year, // at most its first four characters
    Id3v2Comment,
    Id3v2FieldCount
};

// The encoding byte of a frame as the tag stores it.
enum TId3v2Encoding { Id3v2Latin1 = 0, Id3v2Utf16 = 1, Id3v2Utf16BE = 2, Id3v2Utf8 = 3 };

struct TId3v2Field {
    int Found;              // 0: no such frame (nothing else is set)
    unsigned char Encoding; // a TId3v2Encoding
    char* Bytes;            // Size bytes owned by the module; not NUL-ended
    size_t Size;
};

struct TId3v2Fields {
    TId3v2Field Fields[Id3v2FieldCount];
};

// Reads the tag of size bytes at tag (size is the tag's complete size from its header).
// 0: fields are set, and stay set until Id3v2ReleaseFields; ENODATA: the tag is
// damaged (a frame that does not fit or names no frame, a compressed frame that does
// not inflate) and counts as none; ENOMEM: out of memory. On any result but 0,
// fields holds nothing to release. Safe to call from several threads at once.
typedef int (*TId3v2ReadFields)(const unsigned char* tag, size_t size, TId3v2Fields* fields);
typedef void (*TId3v2ReleaseFields)(TId3v2Fields* fields);

} // extern "C"

// The names the module exports them by; a new interface takes new names, so a module
// of another build is refused at its load instead of misread.
inline constexpr const char* Id3v2ReadFieldsName = "pendrel_id3v2_read_fields_1";
inline constexpr const char* Id3v2ReleaseFieldsName = "pendrel_id3v2_release_fields_1";
