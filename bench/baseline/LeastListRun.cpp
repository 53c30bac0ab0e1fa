// `pendrel_bench_least_run JOBS PLAYLIST OUTPUT`: the least a process does for
// `pendrel -q -y -o OUTPUT PLAYLIST` over small tagged files, on JOBS reader threads
// besides its own: start, read the playlist, read each listed file's last 128 bytes
// (its own thread reading any file no reader has taken yet while it waits), write
// "artist - title" for each tagged file in the playlist's order into a temporary
// file beside the output, flush it, put it in the output's place and flush the
// folder. Relative names only, no checks, no settings, no text decoding.
//
// Built with the package's flags and, like the program, linked to the C library
// alone (the C++ library is linked in), it tells how
// much of the command-line benchmark's ratio (bench_cli) the machine leaves to any
// program: on a virtual machine whose host is busy, starting a process and waking
// idle cores cost several times what they cost on a quiet one, and the serial loop
// pays for neither.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TItem {
    const char* Name = nullptr;
    char Tag[128];
    bool Tagged = false;
    std::atomic<bool> Done{false};
};

TItem* Items = nullptr;
std::size_t ItemCount = 0;
std::atomic<std::size_t> NextItem{0};

void Read(TItem& item)
{
    const int fd = ::open(item.Name, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info {};
        item.Tagged = ::fstat(fd, &info) == 0 && info.st_size >= 128 &&
                      ::pread(fd, item.Tag, sizeof item.Tag, info.st_size - 128) == 128 &&
                      std::memcmp(item.Tag, "TAG", 3) == 0;
        ::close(fd);
    }
    item.Done.store(true, std::memory_order_release);
}

// Takes the next item nobody has taken; false at the end.
bool ReadNext()
{
    const std::size_t at = NextItem.fetch_add(1, std::memory_order_relaxed);
    if (at >= ItemCount)
        return false;
    Read(Items[at]);
    return true;
}

void* Reader(void*)
{
    while (ReadNext()) {}
    return nullptr;
}

void AppendField(std::string& line, const char* field, std::size_t width)
{
    std::size_t length = 0;
    while (length < width && field[length] != '\0')
        ++length;
    while (length > 0 && field[length - 1] == ' ')
        --length;
    line.append(field, length);
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + written, text.size() - written);
        if (wrote <= 0)
            return false;
        written += static_cast<std::size_t>(wrote);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const int jobs = std::atoi(argv[1]);
    const std::string output = argv[3];

    std::string playlist;
    const int in = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return 1;
    char buffer[65536];
    for (ssize_t got; (got = ::read(in, buffer, sizeof buffer)) > 0;)
        playlist.append(buffer, static_cast<std::size_t>(got));
    ::close(in);

    // Each line ends in place, so that the items name their files without copies.
    std::vector<TItem> items(static_cast<std::size_t>(std::count(playlist.begin(), playlist.end(), '\n')) + 1);
    for (std::size_t start = 0; start < playlist.size();) {
        std::size_t end = playlist.find('\n', start);
        if (end == std::string::npos)
            end = playlist.size();
        std::size_t last = end;
        if (last > start && playlist[last - 1] == '\r')
            --last;
        if (last > start && playlist[start] != '#') {
            playlist[last] = '\0';
            items[ItemCount++].Name = playlist.data() + start;
        }
        start = end + 1;
    }
    Items = items.data();

    const std::string temporary = "." + output + ".least";
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0)
        return 1;

    std::vector<pthread_t> readers(static_cast<std::size_t>(jobs > 0 ? jobs : 0));
    pthread_attr_t small;
    ::pthread_attr_init(&small);
    ::pthread_attr_setstacksize(&small, 64 * 1024);
    std::size_t started = 0;
    for (pthread_t& reader : readers)
        if (::pthread_create(&reader, &small, Reader, nullptr) == 0)
            ++started;
    readers.resize(started);

    std::string text;
    for (std::size_t i = 0; i < ItemCount; ++i) {
        TItem& item = Items[i];
        while (!item.Done.load(std::memory_order_acquire))
            if (!ReadNext())
                while (!item.Done.load(std::memory_order_acquire)) {}
        if (item.Tagged) {
            AppendField(text, item.Tag + 33, 30);
            text += " - ";
            AppendField(text, item.Tag + 3, 30);
            text += '\n';
        }
    }
    for (const pthread_t reader : readers)
        ::pthread_join(reader, nullptr);

    if (!WriteAll(out, text) || ::fsync(out) != 0 || ::close(out) != 0 ||
        ::rename(temporary.c_str(), output.c_str()) != 0)
        return 1;
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::fsync(folder) != 0)
        return 1;
    ::close(folder);
    return 0;
}
