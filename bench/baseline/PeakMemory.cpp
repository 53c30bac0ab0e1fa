// `pendrel_bench_peak PROGRAM ARGS...`: runs the program with its standard streams on
// /dev/null and prints its peak resident size (ru_maxrss, KiB) and exit status.
//
// A process's ru_maxrss counts what it held before its exec too: a child of fork
// starts with its parent's private pages, a child of vfork or posix_spawn with all
// of its parent. Measured from a large parent, a small program looks as large as the
// parent; started from this small one, it is measured as itself.
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0)
            ::_exit(126);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[1], argv + 1);
        ::_exit(127);
    }
    if (pid < 0)
        return 1;
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    std::printf("%ld %d\n", usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
