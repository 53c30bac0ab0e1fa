#pragma once
// The message a call raises, for tests that check the system's own texts, taken in
// this process or in a child process under limits a test cannot set for itself.

#include <functional>
#include <string>

#include <sys/resource.h>

// The message of the framework exception the action raises; "no error" when it
// raises none.
std::string ErrorOf(const std::function<void()>& action);

struct TChildLimits {
    bool Unprivileged = false;          // run as "nobody" when the tests run as root
    rlim_t MaxFileSize = RLIM_INFINITY; // files may not grow past it, as on a full disk
};

// ErrorOf the action, run in a child process under the limits.
std::string ErrorInChild(TChildLimits limits, const std::function<void()>& action);

// What the action returns, run in a child process under the limits: for checks of
// more than one error, which the action sums up in one text for the parent to test.
// Unprivileged, the child reaches only what is open to all.
std::string TextInChild(TChildLimits limits, const std::function<std::string()>& action);
