// The least a process does for `pendrel -o OUT PLAYLIST` on an empty playlist: start,
// read the playlist to its end, make the output, end. Built with the package's flags
// and linked to the C library alone, it is the start-up benchmark's baseline
// (bench_cli_start).
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int playlist = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (playlist < 0)
        return 1;
    char buffer[4096];
    while (::read(playlist, buffer, sizeof buffer) > 0) {}
    ::close(playlist);
    const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        return 1;
    return ::close(out) == 0 ? 0 : 1;
}
