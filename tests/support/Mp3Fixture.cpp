/*
 * Generates the files that playlist tests run on. Audio, tags and playlists are first built as
 * strings and then go through one writer, which turns a failed write into an exception, so that a
 * test does not go on with an incomplete file. For the same audio length, a tagged file is the
 * untagged one with the tag appended.
 */
#include "support/Mp3Fixture.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void AppendField(std::string& tag, const std::string& value, std::size_t width)
{
    std::string field = value.substr(0, width);
    // The cut and the padding together give exactly width bytes, which keeps the fields that
    // follow at their fixed offsets.
    field.resize(width, '\0');
    tag += field;
}

std::string Audio(std::size_t bytes)
{
    // An MPEG frame header now and then, so the file looks like what it plays.
    std::string audio(bytes, '\x55');
    // The condition leaves room for both header bytes. The default 300 bytes get headers at 0, 104
    // and 208.
    for (std::size_t i = 0; i + 1 < bytes; i += 104) {
        audio[i] = '\xFF';
        audio[i + 1] = '\xFB';
    }
    return audio;
}

} // namespace

std::string Id3v1Tag(const TTagFieldsSpec& fields)
{
    std::string tag = "TAG";
    AppendField(tag, fields.Title, 30);
    AppendField(tag, fields.Artist, 30);
    AppendField(tag, fields.Album, 30);
    AppendField(tag, fields.Year, 4);
    AppendField(tag, fields.Comment, 30);
    tag += '\xFF';
    return tag;
}

void WriteFileBytes(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out a write error that the stream's destructor would swallow.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteMp3(const std::string& path, const TTagFieldsSpec& fields, std::size_t audioBytes)
{
    WriteFileBytes(path, Audio(audioBytes) + Id3v1Tag(fields));
}

void WriteUntaggedMp3(const std::string& path, std::size_t audioBytes)
{
    WriteFileBytes(path, Audio(audioBytes));
}

void WritePlaylist(const std::string& path, const std::vector<std::string>& lines, std::string_view lineEnd)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += lineEnd;
    }
    WriteFileBytes(path, text);
}

std::string LyingSysFile()
{
    for (const char* name :
         {"/sys/devices/system/cpu/online", "/sys/kernel/mm/transparent_hugepage/enabled", "/sys/power/state"}) {
        struct stat info {};
        // The reported size must have room for a whole 128-byte tag, or a reader could rule the
        // tag out by size alone.
        if (::stat(name, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 128 && ::access(name, R_OK) == 0)
            return name;
    }
    return {};
}
