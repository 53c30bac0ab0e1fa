/*
 * Ends the process through exit in sanitized builds, and through a flush and _exit in others.
 */
#include "ProgramEnd.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PENDREL_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PENDREL_SANITIZED_BUILD 1
#endif

void EndProgram(int status)
{
#ifdef PENDREL_SANITIZED_BUILD
    std::exit(status);
#else
    // _exit does not flush stdio, so output still buffered would be lost here.
    std::fflush(nullptr);
    ::_exit(status);
#endif
}
