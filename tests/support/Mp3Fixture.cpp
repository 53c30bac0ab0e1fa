#include "support/Mp3Fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TTempDir::TTempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pendrel-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    FPath = pattern;
}

TTempDir::~TTempDir()
{
    std::error_code ignored;
    // Tests may leave read-only files and folders behind; make them removable.
    for (auto it = std::filesystem::recursive_directory_iterator(FPath, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(FPath, ignored);
}

std::string TTempDir::operator/(std::string_view name) const
{
    return FPath + "/" + std::string(name);
}

namespace {

void AppendField(std::string& tag, const std::string& value, std::size_t width)
{
    std::string field = value.substr(0, width);
    field.resize(width, '\0');
    tag += field;
}

std::string Audio(std::size_t bytes)
{
    // An MPEG frame header now and then, so the file looks like what it plays.
    std::string audio(bytes, '\x55');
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

void WritePlaylist(const std::string& path, const std::vector<std::string>& lines,
                   std::string_view lineEnd)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += lineEnd;
    }
    WriteFileBytes(path, text);
}
