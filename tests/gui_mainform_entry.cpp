// The built program started for its window where there is no display: one line
// that points to the command line, and a failing status, never the toolkit's abort.
#include "support/Mp3Fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace {

struct TRunResult {
    std::string Output;
    int Status = -1; // the exit status, or -1 when the program did not exit by itself
};

TRunResult RunProgram(const std::string& environment)
{
    const TTempDir config;
    const std::string command = "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + environment +
                                " LC_ALL=C.UTF-8 LANGUAGE= XDG_CONFIG_HOME='" + config.Path() + "' '" + PENDREL_BINARY +
                                "' 2>&1 </dev/null";
    TRunResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[512];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.Output.append(buffer, got);
    const int status = ::pclose(pipe);
    if (WIFEXITED(status))
        result.Status = WEXITSTATUS(status);
    return result;
}

TEST(Entry, WithoutADisplayItSaysSoInOneLine)
{
    const char* environments[] = {
        "-u DISPLAY",      // nothing to connect to
        "DISPLAY=:987654", // a display that is not there
    };
    for (const char* environment : environments) {
        SCOPED_TRACE(environment);
        const TRunResult run = RunProgram(environment);
        EXPECT_EQ(run.Status, 1);
        ASSERT_FALSE(run.Output.empty());
        EXPECT_EQ(run.Output.find('\n'), run.Output.size() - 1) << run.Output;
        EXPECT_EQ(run.Output.rfind("pendrel: ", 0), 0u) << run.Output;
        EXPECT_NE(run.Output.find("display"), std::string::npos) << run.Output;
        EXPECT_NE(run.Output.find("command line (pendrel --help)"), std::string::npos) << run.Output;
    }
}

} // namespace
