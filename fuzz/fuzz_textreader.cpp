// The playlist's line reader, fed the input as a file through every buffer size, must
// give the lines of a plain model of its line ends; the full names made from those
// lines (the first line standing for the playlist's folder) must be those of a plain
// model of name resolving.
#include "rtl/FileRoutines.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// CR LF, CR and LF each end a line; Ctrl-Z ends the text; a last line counts when it
// holds anything.
std::vector<std::string> ModelLines(std::string_view text)
{
    text = text.substr(0, text.find('\x1a'));
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            line += text[i];
            continue;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

// The parts of the joined name on a stack: ".." takes the last one off, "." and empty
// parts go; a trailing separator stays.
std::string ModelExpand(std::string_view name, std::string_view baseDir)
{
    std::string joined;
    if (name.empty() || name.front() != '/')
        joined = std::string(baseDir) + "/";
    joined += name;
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 0; i <= joined.size(); ++i) {
        if (i < joined.size() && joined[i] != '/') {
            part += joined[i];
            continue;
        }
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    }
    std::string full;
    for (const std::string& p : parts)
        full += "/" + p;
    if (full.empty() || joined.back() == '/')
        full += "/";
    return full;
}

std::vector<std::string> ReadAll(TTextReader& reader)
{
    std::vector<std::string> lines;
    for (std::string line; reader.ReadLine(line);)
        lines.push_back(line);
    return lines;
}

void CheckReader(int fd, std::size_t bufferSize, const std::vector<std::string>& expected)
{
    Check(::lseek(fd, 0, SEEK_SET) == 0);
    TTextReader reader(fd, bufferSize);
    Check(ReadAll(reader) == expected);
    std::string line;
    Check(!reader.ReadLine(line) && line.empty());

    // Counting by skipping, then reading every other line, from the start again.
    reader.Rewind();
    std::size_t count = 0;
    while (reader.SkipLine())
        ++count;
    Check(count == expected.size());
    reader.Rewind();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i % 2 == 0) {
            Check(reader.SkipLine());
        } else {
            Check(reader.ReadLine(line));
            Check(line == expected[i]);
        }
    }
    Check(!reader.SkipLine());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int fd = ::memfd_create("fuzz_textreader", MFD_CLOEXEC);
    Check(fd >= 0);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check(::ftruncate(fd, 0) == 0);
    Check(::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()));

    const std::vector<std::string> expected = ModelLines(text);
    // Every size up to one past the text on short inputs; on long ones the sizes that
    // cut lines at every place a short input would, and the reader's own.
    if (size <= 128) {
        for (std::size_t bufferSize = 1; bufferSize <= size + 1; ++bufferSize)
            CheckReader(fd, bufferSize, expected);
    } else {
        for (const std::size_t bufferSize : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                             std::size_t{64}, size - 1, size, size + 1})
            CheckReader(fd, bufferSize, expected);
    }
    CheckReader(fd, 64 * 1024, expected);

    if (expected.empty())
        return 0;
    const std::string& baseDir = expected.front();
    Check(ExpandFileName(baseDir, "/") == ModelExpand(baseDir, "/"));
    for (std::size_t i = 1; i < expected.size(); ++i) {
        const std::string full = ExpandFileName(expected[i], baseDir);
        Check(full == ModelExpand(expected[i], baseDir));
        // A full name is its own expansion, wherever it is taken from.
        Check(ExpandFileName(full, baseDir) == full);
    }
    return 0;
}
