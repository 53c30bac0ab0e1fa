// The command line as a user meets it: the built program run as a process on small
// generated playlists, with no display, no controlling terminal unless a test gives
// it a pseudo-terminal, and a settings folder of its own.
#include "CommandLine.h"
#include "Id3v2Module.h"
#include "WindowProgram.h"
#include "support/Id3v2Fixture.h"
#include "support/Locales.h"
#include "support/Mp3Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TInvocation {
    std::vector<std::string> Args;
    std::string Dir;
    std::map<std::string, std::string> Env;
    std::string StdoutPath; // empty: collected
    // Set: the program runs with a pseudo-terminal as its controlling terminal, its
    // standard input and its standard error, and this text is typed on it.
    std::optional<std::string> Typed;
    // With Typed: the standard output is that terminal too.
    bool StdoutOnTerminal = false;
    // With Typed: the terminal's width in columns (0: none set, as a bare pseudo-terminal).
    unsigned short Columns = 0;
    // Without Typed: the standard input is this file, or a pipe that this text is
    // written into (else /dev/null).
    std::string StdinPath;
    std::optional<std::string> Piped;
    // The program file run; empty: the built program.
    std::string Program;
    // The standard descriptors closed before the program starts.
    std::vector<int> Closed;
};

struct TOutcome {
    int Status = -1;
    std::string Out;
    std::string Err; // with a terminal: everything the terminal showed
};

TOutcome RunProcess(const TTempDir& scratch, const TInvocation& call)
{
    const std::string outPath = call.StdoutPath.empty() ? scratch / "run.out" : call.StdoutPath;
    const std::string errPath = scratch / "run.err";
    int master = -1;
    std::string slaveName;
    if (call.Typed) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            throw std::runtime_error("no pseudo-terminal");
        slaveName = ::ptsname(master);
        const winsize size{24, call.Columns, 0, 0};
        if (call.Columns != 0 && ::ioctl(master, TIOCSWINSZ, &size) != 0)
            throw std::runtime_error("cannot size the pseudo-terminal");
    }
    int pipeEnds[2] = {-1, -1};
    if (call.Piped && ::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A session of its own: no controlling terminal, unless the pseudo-terminal
        // opened below becomes it.
        ::setsid();
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = -1;
        int in = -1;
        if (call.Typed) {
            in = ::open(slaveName.c_str(), O_RDWR);
            err = in;
            if (call.StdoutOnTerminal)
                out = in;
        } else {
            in = call.Piped ? ::dup(pipeEnds[0])
                            : ::open(call.StdinPath.empty() ? "/dev/null" : call.StdinPath.c_str(), O_RDONLY);
            err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        if (out < 0 || err < 0 || in < 0 || (!call.Dir.empty() && ::chdir(call.Dir.c_str()) != 0))
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (const int fd : call.Closed)
            ::close(fd);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        for (const auto& [name, value] : call.Env)
            ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        std::string program = call.Program.empty() ? std::string(PENDREL_BINARY) : call.Program;
        argv.push_back(program.data());
        std::vector<std::string> args = call.Args;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    TOutcome outcome;
    if (call.Piped) {
        ::close(pipeEnds[0]);
        // A program that stops reading early must not end the test with SIGPIPE.
        ::signal(SIGPIPE, SIG_IGN);
        for (std::string_view rest = *call.Piped; !rest.empty();) {
            const ssize_t put = ::write(pipeEnds[1], rest.data(), rest.size());
            if (put <= 0)
                break;
            rest.remove_prefix(static_cast<std::size_t>(put));
        }
        ::close(pipeEnds[1]);
    }
    if (call.Typed) {
        if (!call.Typed->empty() && ::write(master, call.Typed->data(), call.Typed->size()) < 0)
            throw std::runtime_error("cannot type on the pseudo-terminal");
        // Read while the program runs, so that it never waits on a full terminal.
        char buffer[4096];
        for (;;) {
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0) {
                const ssize_t got = ::read(master, buffer, sizeof buffer);
                if (got > 0) {
                    outcome.Err.append(buffer, static_cast<std::size_t>(got));
                    continue;
                }
                break; // EIO: the program has closed the terminal
            }
            if (::waitpid(pid, &outcome.Status, WNOHANG) == pid) {
                outcome.Status = WIFEXITED(outcome.Status) ? WEXITSTATUS(outcome.Status) : -1;
                ::close(master);
                return outcome;
            }
        }
        ::close(master);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (call.StdoutPath.empty())
        outcome.Out = ReadFileBytes(outPath);
    if (!call.Typed)
        outcome.Err = ReadFileBytes(errPath);
    return outcome;
}

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir((Dir / "config").c_str(), 0700);
        ::mkdir((Dir / "music").c_str(), 0700);
        WriteMp3(Dir / "music/a.mp3", {"Fields of gold", "KELDO", "", "1997", ""});
        WriteUntaggedMp3(Dir / "music/b.mp3");
        WriteMp3(Dir / "music/c.mp3", {"  Padded  ", " Band ", "", "", ""});
        WritePlaylist(Dir / "music/list.m3u", {"a.mp3", "b.mp3", "c.mp3"});
    }

    TOutcome Pendrel(std::vector<std::string> args, TInvocation call = {})
    {
        call.Args = std::move(args);
        if (call.Dir.empty())
            call.Dir = Dir.Path();
        call.Env.emplace("XDG_CONFIG_HOME", Dir / "config");
        call.Env.emplace("HOME", Dir.Path());
        // English messages unless a test asks for another language.
        call.Env.emplace("LC_ALL", "C.UTF-8");
        call.Env.emplace("LANGUAGE", "");
        return RunProcess(Scratch, call);
    }

    bool Exists(const std::string& name) const { return ::access((Dir / name).c_str(), F_OK) == 0; }

    TTempDir Dir;
    TTempDir Scratch;
};

constexpr const char* DefaultLines = "   1. KELDO - Fields of gold\r\n   2. Band - Padded\r\n";

TEST_F(CommandLine, WritesTheListByTheWindowsRulesWithNoDisplay)
{
    // A relative output is made in the current folder, completed with ".txt"; the
    // playlist's lines are taken relative to the playlist's folder.
    const TOutcome run = Pendrel({"-o", "list", "music/list.m3u"});
    EXPECT_EQ(run.Status, ExitAllRead) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(ReadFileBytes(Dir / "list.txt"), DefaultLines);
    EXPECT_FALSE(Exists("list"));
    EXPECT_FALSE(Exists("music/list.txt"));

    // A name with an extension is taken as it stands.
    EXPECT_EQ(Pendrel({"-qyo", "out.lst", "music/list.m3u"}).Status, ExitAllRead);
    EXPECT_EQ(ReadFileBytes(Dir / "out.lst"), DefaultLines);
}

TEST_F(CommandLine, StandardOutputIsAStreamWithFormatAndSpaces)
{
    WriteFileBytes(Dir / "-.txt", "kept");
    const TOutcome run = Pendrel({"--output=-", "--keep-spaces", "-f", "%d|%2:s|%7:s|%8:s", "music/list.m3u"});
    EXPECT_EQ(run.Status, ExitAllRead) << run.Err;
    const std::string folder = Dir / "music/";
    // Untrimmed fields keep their padding, NUL bytes as spaces: a text list holds no NUL.
    EXPECT_EQ(run.Out, "1|Fields of gold" + std::string(16, ' ') + "|a.mp3|" + folder + "\r\n" + "2|  Padded  " +
                           std::string(20, ' ') + "|c.mp3|" + folder + "\r\n");
    EXPECT_EQ(ReadFileBytes(Dir / "-.txt"), "kept");
    EXPECT_FALSE(Exists("-"));

    // A format that fails is "***" for each tagged file, as in the window.
    EXPECT_EQ(Pendrel({"-o", "-", "-f", "%s", "music/list.m3u"}).Out, "***\r\n***\r\n");

    // No output named and none remembered: standard output, here with LF line ends.
    const TOutcome unnamed = Pendrel({"music/list.m3u", "--line-end=lf"});
    EXPECT_EQ(unnamed.Status, ExitAllRead) << unnamed.Err;
    EXPECT_EQ(unnamed.Out, "   1. KELDO - Fields of gold\n   2. Band - Padded\n");
    EXPECT_FALSE(Exists(".txt"));
}

// Standard output redirected to a file, named as shells name it: the list goes down
// that descriptor as with "-o -", never to a file of that name completed with ".txt"
// (which for /dev/stdout would be made in /dev).
TEST_F(CommandLine, TheNamesOfItsOwnDescriptorsAreThoseDescriptors)
{
    const bool strayBefore = ::access("/dev/stdout.txt", F_OK) == 0;
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        const TOutcome run = Pendrel({"-o", name, "music/list.m3u"});
        EXPECT_EQ(run.Status, ExitAllRead) << name << ": " << run.Err;
        EXPECT_EQ(run.Out, DefaultLines) << name;
    }
    const TOutcome toErrors = Pendrel({"-q", "-o", "/dev/stderr", "music/list.m3u"});
    EXPECT_EQ(toErrors.Status, ExitAllRead);
    EXPECT_EQ(toErrors.Err, DefaultLines);
    EXPECT_EQ(toErrors.Out, "");
    // A descriptor that is not open is refused by its own name, never completed into
    // a file name.
    const TOutcome closed = Pendrel({"-o", "/dev/fd/987", "music/list.m3u"});
    EXPECT_EQ(closed.Status, ExitFailed);
    EXPECT_EQ(closed.Err, "pendrel: Cannot write the list to \"/dev/fd/987\": descriptor 987 is not open\n");
    if (!strayBefore && ::access("/dev/stdout.txt", F_OK) == 0) {
        ADD_FAILURE() << "a list was made as /dev/stdout.txt";
        ::unlink("/dev/stdout.txt");
    }
}

// Started without a standard descriptor, the program still knows it had none: the
// playlist it opens must not take the descriptor's number and pass for the output.
TEST_F(CommandLine, AClosedStandardDescriptorIsSaidToBeClosed)
{
    const struct {
        std::vector<std::string> Args;
        std::vector<int> Closed;
        const char* Err;
    } cases[] = {
        {{"-o", "-", "music/list.m3u"}, {1}, "pendrel: Cannot write the list: standard output is closed\n"},
        {{"music/list.m3u"}, {1}, "pendrel: Cannot write the list: standard output is closed\n"},
        {{"-o", "/dev/stdout", "music/list.m3u"},
         {1},
         "pendrel: Cannot write the list to \"/dev/stdout\": descriptor 1 is not open\n"},
        {{"-o", "/dev/fd/0", "music/list.m3u"},
         {0},
         "pendrel: Cannot write the list to \"/dev/fd/0\": descriptor 0 is not open\n"},
        {{"-o", "-", "-"}, {0}, "pendrel: Cannot read the playlist: standard input is closed\n"},
        // Open, but for reading only: here standard input, /dev/null.
        {{"-o", "/dev/fd/0", "music/list.m3u"},
         {},
         "pendrel: Cannot write the list to \"/dev/fd/0\": descriptor 0 is open for reading only\n"},
    };
    for (const auto& c : cases) {
        TInvocation call;
        call.Closed = c.Closed;
        const TOutcome run = Pendrel(c.Args, call);
        EXPECT_EQ(run.Status, ExitFailed) << c.Err;
        EXPECT_EQ(run.Err, c.Err);
    }

    // Without standard input and error, the playlist and the list would take their
    // numbers, and the message about a missing file would be written into the list.
    WritePlaylist(Dir / "music/holes.m3u", {"a.mp3", "gone.mp3"});
    TInvocation noErrors;
    noErrors.Closed = {0, 2};
    EXPECT_EQ(Pendrel({"-o", "out.txt", "music/holes.m3u"}, noErrors).Status, ExitSomeUnread);
    EXPECT_EQ(ReadFileBytes(Dir / "out.txt"), "   1. KELDO - Fields of gold\r\n");
}

TEST_F(CommandLine, ExitStatusesAndMessages)
{
    WritePlaylist(Dir / "music/holes.m3u", {"a.mp3", "gone.mp3", "#EXTM3U"});
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        std::string Err;
    };
    const std::vector<TCase> cases = {
        {{"-o", "-", "music/holes.m3u"},
         ExitSomeUnread,
         "pendrel: Cannot open file \"gone.mp3\": No such file or directory\n"},
        {{"-o", "x.txt", "music/none.m3u"}, ExitFailed, "pendrel: File \"music/none.m3u\" not found!\n"},
        {{"-o", "x.txt", ""}, ExitFailed, "pendrel: No input file given!\n"},
        {{"-o", "", "music/list.m3u"}, ExitFailed, "pendrel: No output file given!\n"},
        {{"-o", "nofolder/x.txt", "music/list.m3u"},
         ExitFailed,
         "pendrel: Cannot open file \"nofolder/x.txt\": No such file or directory\n"},
        {{"-o", "music/list.m3u", "-y", "music/list.m3u"},
         ExitFailed,
         "pendrel: Cannot open file \"music/list.m3u\": Device or resource busy\n"},
    };
    for (const TCase& c : cases) {
        const TOutcome run = Pendrel(c.Args);
        EXPECT_EQ(run.Status, c.Status) << c.Args.back();
        EXPECT_EQ(run.Err, c.Err) << c.Args.back();
    }
    EXPECT_EQ(ReadFileBytes(Dir / "music/list.m3u"), "a.mp3\r\nb.mp3\r\nc.mp3\r\n");
    EXPECT_FALSE(Exists("x.txt"));
}

TEST_F(CommandLine, UsageErrorsAreStatusTwoAndRunNothing)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus", "music/list.m3u"},
        {"-x", "music/list.m3u"},
        {"-o"},
        {"-qo"},
        {"-o", "out.txt"},
        {"music/list.m3u", "music/list.m3u"},
        {"--yes=no", "music/list.m3u"},
        {"-q", "--window", "music/list.m3u"},
        {"--window", "a.m3u", "b.m3u"},
    };
    for (const auto& args : cases) {
        const TOutcome run = Pendrel(args);
        EXPECT_EQ(run.Status, ExitUsage) << args.front();
        EXPECT_NE(run.Err.find("Try 'pendrel --help'"), std::string::npos) << args.front();
        EXPECT_EQ(run.Out, "");
    }
    EXPECT_FALSE(Exists("out.txt"));
}

TEST_F(CommandLine, HelpAndVersion)
{
    const TOutcome help = Pendrel({"-h"});
    EXPECT_EQ(help.Status, ExitAllRead);
    EXPECT_EQ(help.Out, CommandLineHelp());
    for (const char* status : {"\n  0  ", "\n  1  ", "\n  2  ", "\n  3  "})
        EXPECT_NE(help.Out.find(status), std::string::npos) << status;
    const TOutcome version = Pendrel({"--version"});
    EXPECT_EQ(version.Status, ExitAllRead);
    // The version is the project's, as the build declares it.
    const std::string project = ReadFileBytes(std::string(PENDREL_SOURCE_DIR) + "/CMakeLists.txt");
    const std::size_t at = project.find("project(pendrel VERSION ");
    ASSERT_NE(at, std::string::npos);
    const std::size_t from = at + std::string_view("project(pendrel VERSION ").size();
    EXPECT_EQ(version.Out, "pendrel " + project.substr(from, project.find(' ', from) - from) + "\n");
}

TEST_F(CommandLine, ExistingOutputWithoutATerminalIsRefusedUnlessYes)
{
    WriteFileBytes(Dir / "list.txt", "old");
    const TOutcome refused = Pendrel({"-o", "list", "music/list.m3u"});
    EXPECT_EQ(refused.Status, ExitFailed);
    EXPECT_EQ(refused.Err, "pendrel: File \"list.txt\" exists. Overwrite?\n"
                           "pendrel: No terminal to answer on: give --yes to overwrite.\n");
    EXPECT_EQ(ReadFileBytes(Dir / "list.txt"), "old");

    const TOutcome forced = Pendrel({"--yes", "-o", "list", "music/list.m3u"});
    EXPECT_EQ(forced.Status, ExitAllRead) << forced.Err;
    EXPECT_EQ(ReadFileBytes(Dir / "list.txt"), DefaultLines);
}

TEST_F(CommandLine, OverwriteQuestionIsAskedOnTheTerminal)
{
    WriteFileBytes(Dir / "list.txt", "old");
    TInvocation no;
    no.Typed = "n\n";
    const TOutcome kept = Pendrel({"-o", "list.txt", "music/list.m3u"}, no);
    EXPECT_EQ(kept.Status, ExitFailed);
    EXPECT_NE(kept.Err.find("pendrel: File \"list.txt\" exists. Overwrite? (y/n) "), std::string::npos) << kept.Err;
    EXPECT_EQ(ReadFileBytes(Dir / "list.txt"), "old");

    TInvocation yes;
    yes.Typed = "yes\n";
    const TOutcome replaced = Pendrel({"-q", "-o", "list.txt", "music/list.m3u"}, yes);
    EXPECT_EQ(replaced.Status, ExitAllRead) << replaced.Err;
    EXPECT_EQ(ReadFileBytes(Dir / "list.txt"), DefaultLines);
}

TEST_F(CommandLine, ProgressBarOnlyOnATerminalAndNotWhenQuiet)
{
    TInvocation terminal;
    terminal.Typed = "";
    const TOutcome shown = Pendrel({"-o", "list.txt", "music/list.m3u"}, terminal);
    EXPECT_EQ(shown.Status, ExitAllRead);
    EXPECT_NE(shown.Err.find("]   0%"), std::string::npos) << shown.Err;
    // The bar is taken away at the end, so the terminal's last line is blank again.
    EXPECT_EQ(shown.Err.back(), '\r');

    const TOutcome quiet = Pendrel({"-q", "-y", "-o", "list.txt", "music/list.m3u"}, terminal);
    EXPECT_EQ(quiet.Status, ExitAllRead);
    EXPECT_EQ(quiet.Err, "");

    // Not a terminal: no bar, even without -q (the other tests' empty stderr).
    EXPECT_EQ(Pendrel({"-y", "-o", "list.txt", "music/list.m3u"}).Err, "");

    // The list itself shown on the terminal: a bar there would run into its lines.
    terminal.StdoutOnTerminal = true;
    const TOutcome listed = Pendrel({"-o", "-", "music/list.m3u"}, terminal);
    EXPECT_EQ(listed.Status, ExitAllRead);
    EXPECT_EQ(listed.Err, "   1. KELDO - Fields of gold\r\r\n   2. Band - Padded\r\r\n")
        << "the terminal adds a CR to each LF";
}

// Each redraw goes back to the start of the terminal's line: a bar wider than the
// terminal would wrap and leave a new line behind at every step.
TEST_F(CommandLine, ProgressBarFitsTheTerminalsWidth)
{
    const struct {
        unsigned short columns;
        std::size_t widest; // of the texts between carriage returns
        bool drawn;
    } cases[] = {{80, 47, true}, {30, 29, true}, {9, 8, true}, {8, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        TInvocation terminal;
        terminal.Typed = "";
        terminal.Columns = c.columns;
        const TOutcome run = Pendrel({"-y", "-o", "list.txt", "music/list.m3u"}, terminal);
        EXPECT_EQ(run.Status, ExitAllRead);
        EXPECT_EQ(run.Err.find("%") != std::string::npos, c.drawn) << run.Err;
        std::size_t widest = 0;
        for (std::size_t from = 0; from < run.Err.size();) {
            const std::size_t end = std::min(run.Err.find('\r', from), run.Err.size());
            widest = std::max(widest, end - from);
            from = end + 1;
        }
        EXPECT_EQ(widest, c.widest) << run.Err;
    }
}

TEST_F(CommandLine, OutputErrorEndsTheRunWithTheRunTimesMessage)
{
    TInvocation full;
    full.StdoutPath = "/dev/full";
    const TOutcome run = Pendrel({"-o", "-", "music/list.m3u"}, full);
    EXPECT_EQ(run.Status, ExitFailed);
    EXPECT_EQ(run.Err, "pendrel: Disk full.\n");
}

TEST_F(CommandLine, ARunEndedByAnErrorStillWritesTheLinesBeforeItToAStream)
{
    const std::string lying = LyingSysFile();
    if (lying.empty())
        GTEST_SKIP() << "no /sys file whose size lies";
    WritePlaylist(Dir / "music/broken.m3u", {"a.mp3", "c.mp3", lying, "a.mp3"});
    for (const int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        const TOutcome run = Pendrel({"-o", "-", "--jobs", std::to_string(jobs), "music/broken.m3u"});
        EXPECT_EQ(run.Status, ExitFailed);
        EXPECT_EQ(run.Out, DefaultLines);
        EXPECT_EQ(run.Err, "pendrel: Read beyond end of file.\n");
    }
}

TEST_F(CommandLine, ViewOpensTheListWithTheDesktopsHandler)
{
    // A stand-in for the desktop's handler on the PATH, recording what it was given.
    ::mkdir((Dir / "bin").c_str(), 0700);
    const std::string handler = Dir / "bin/xdg-open";
    WriteFileBytes(handler, "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.got\"\nexit ${PENDREL_TEST_HANDLER_STATUS:-0}\n");
    ::chmod(handler.c_str(), 0700);
    TInvocation call;
    call.Env["PATH"] = Dir / "bin:/usr/bin:/bin";

    const TOutcome viewed = Pendrel({"--view", "-o", "list", "music/list.m3u"}, call);
    EXPECT_EQ(viewed.Status, ExitAllRead) << viewed.Err;
    EXPECT_EQ(ReadFileBytes(handler + ".got"), "file://" + (Dir / "list.txt"));

    call.Env["PENDREL_TEST_HANDLER_STATUS"] = "4";
    const TOutcome failed = Pendrel({"--view", "-y", "-o", "list", "music/list.m3u"}, call);
    EXPECT_EQ(failed.Status, ExitFailed);
    EXPECT_EQ(failed.Err, "pendrel: Cannot open the output file for viewing!\n");
    EXPECT_EQ(ReadFileBytes(Dir / "list.txt"), DefaultLines);
}

TEST_F(CommandLine, DefaultsComeFromTheWindowsSettingsWhichStayUntouched)
{
    const std::string settings = Dir / "config/pendrel.INI";
    const std::string text = "[TMainForm]\r\nInputFile.Text=''elsewhere.m3u''\r\nOutputFile.Text=''remembered''\r\n"
                             "FmtTitle.Text=''%d %2:.6s''\r\nDelSpaces.Checked=False\r\nThenView.Checked=True\r\n";
    WriteFileBytes(settings, text);
    const TOutcome run = Pendrel({"music/list.m3u"});
    EXPECT_EQ(run.Status, ExitAllRead) << run.Err;
    EXPECT_EQ(run.Err, "");
    // Untrimmed, as remembered; and ThenView is no default for --view.
    EXPECT_EQ(ReadFileBytes(Dir / "remembered.txt"), "1 Fields\r\n2   Padd\r\n");

    // Options win over the remembered values.
    EXPECT_EQ(Pendrel({"--trim", "-f", "%2:.6s", "-o", "-", "music/list.m3u"}).Out, "Fields\r\nPadded\r\n");
    EXPECT_EQ(ReadFileBytes(settings), text);
}

TEST_F(CommandLine, NoSettingsFileIsCreated)
{
    EXPECT_EQ(Pendrel({"-o", "list", "music/list.m3u"}).Status, ExitAllRead);
    EXPECT_FALSE(Exists("config/pendrel.INI"));
    EXPECT_EQ(ReadFileBytes(Dir / "list.txt"), DefaultLines);
}

TEST_F(CommandLine, ADamagedValueGivesAWarningAndItsBuiltInDefault)
{
    const std::string settings = Dir / "config/pendrel.INI";
    const std::string text = "[TMainForm]\r\nOutputFile.Text=''remembered''\r\nFmtTitle.Text=''%d''broken\r\n"
                             "DelSpaces.Checked=True\r\n";
    WriteFileBytes(settings, text);
    const TOutcome run = Pendrel({"music/list.m3u"});
    EXPECT_EQ(run.Status, ExitAllRead);
    EXPECT_EQ(run.Err, "pendrel: warning: " + settings +
                           ", line 3, section [TMainForm], key FmtTitle.Text: "
                           "Invalid character in text (the built-in default is used instead)\n");
    EXPECT_EQ(ReadFileBytes(Dir / "remembered.txt"), DefaultLines);
    EXPECT_EQ(ReadFileBytes(settings), text);
}

TEST_F(CommandLine, AnEventLineInTheSettingsFileRunsNothing)
{
    ::mkdir((Dir / "bin").c_str(), 0700);
    const std::string handler = Dir / "bin/xdg-open";
    WriteFileBytes(handler, "#!/bin/sh\necho called > \"$0.got\"\n");
    ::chmod(handler.c_str(), 0700);
    const std::string settings = Dir / "config/pendrel.INI";
    const std::string text = "[TMainForm]\nInputFile.Text=''music/list.m3u''\nOutputFile.Text=''remembered''\n"
                             "DelSpaces.OnClick=GetListButtonClick\nDelSpaces.Checked=False\n"
                             "ThenView.OnClick=GetListButtonClick\nThenView.Checked=True\n";
    WriteFileBytes(settings, text);
    TInvocation call;
    call.Env["PATH"] = Dir / "bin:/usr/bin:/bin";
    const TOutcome run = Pendrel({"-o", "-", "--trim", "music/list.m3u"}, call);
    EXPECT_EQ(run.Status, ExitAllRead) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, DefaultLines);
    EXPECT_FALSE(Exists("remembered.txt"));
    EXPECT_FALSE(Exists("music/remembered.txt"));
    EXPECT_FALSE(Exists("bin/xdg-open.got"));
    EXPECT_EQ(ReadFileBytes(settings), text);
}

TEST_F(CommandLine, ASettingsFileThatCannotBeReadGivesAWarning)
{
    const std::string settings = Dir / "config/pendrel.INI";
    std::filesystem::create_directories(settings);
    const TOutcome run = Pendrel({"-o", "list", "music/list.m3u"});
    EXPECT_EQ(run.Status, ExitAllRead);
    EXPECT_EQ(run.Err, "pendrel: warning: Unable to read " + settings + " (the built-in default is used instead)\n");
    EXPECT_EQ(ReadFileBytes(Dir / "list.txt"), DefaultLines);
}

TEST_F(CommandLine, RunsAndRestoresItsFieldsWithNoToolkitAnywhere)
{
    // The program file alone, without the window program that comes with it: the
    // dynamic loader itself reports every library the run loads, and none is Qt.
    ::mkdir((Dir / "bin").c_str(), 0700);
    const std::string program = Dir / "bin/pendrel";
    WriteFileBytes(program, ReadFileBytes(PENDREL_BINARY));
    ASSERT_EQ(::chmod(program.c_str(), 0700), 0);
    WriteFileBytes(Dir / "config/pendrel.INI", "[TMainForm]\r\nFmtTitle.Text=''%d %2:.6s''\r\n");
    TInvocation call;
    call.Program = program;
    call.Env.emplace("LD_DEBUG", "libs");
    const TOutcome run = Pendrel({"-o", "-", "music/list.m3u"}, call);
    EXPECT_EQ(run.Status, ExitAllRead) << run.Err;
    EXPECT_EQ(run.Out, "1 Fields\r\n2 Padded\r\n");
    EXPECT_NE(run.Err.find("libc.so.6"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find("libQt"), std::string::npos) << run.Err;

    // A window cannot open there, and says so instead of starting half a program.
    call.Env.clear();
    const TOutcome window = Pendrel({"--window"}, call);
    EXPECT_EQ(window.Status, 1);
    EXPECT_EQ(window.Err.rfind("pendrel: cannot open the window (" + Dir / "bin/../libexec/pendrel/pendrel", 0), 0u)
        << window.Err;
}

// TagLib is the version 2 tag reader's, a module beside the program: a version 1 run
// goes without it, a version 2 run without it stops before it writes anything, and the
// window program, two folders down, finds the module as the program does.
TEST_F(CommandLine, OnlyAVersionTwoRunLoadsTheTagReaderModule)
{
    ::mkdir((Dir / "bin").c_str(), 0700);
    const std::string program = Dir / "bin/pendrel";
    WriteFileBytes(program, ReadFileBytes(PENDREL_BINARY));
    ASSERT_EQ(::chmod(program.c_str(), 0700), 0);
    WriteFileBytes(Dir / "music/v2.mp3", Id3v2Tag(4, {Id3v2Frame(4, "TIT2", TextBody(Id3Utf8, "Два"))}) +
                                             std::string(300, '\x55') + Id3v1Tag({"One", "", "", "", ""}));
    WritePlaylist(Dir / "music/tags.m3u", {"v2.mp3", "a.mp3"});
    TInvocation call;
    call.Program = program;
    call.Env.emplace("LD_DEBUG", "libs");
    const TOutcome v1 = Pendrel({"--tags=v1", "-f", "%2:s", "-o", "-", "music/tags.m3u"}, call);
    EXPECT_EQ(v1.Status, ExitAllRead) << v1.Err;
    EXPECT_EQ(v1.Out, "One\r\nFields of gold\r\n");
    EXPECT_NE(v1.Err.find("libc.so.6"), std::string::npos) << v1.Err;
    EXPECT_EQ(v1.Err.find("libtag"), std::string::npos) << v1.Err;
    EXPECT_EQ(v1.Err.find("id3v2"), std::string::npos) << v1.Err;

    call.Env.clear();
    const std::string module = Dir / "bin/../" PENDREL_MODULEDIR "/id3v2.so";
    for (const char* tags : {"--tags=v2", "--tags=v1,v2"}) {
        const TOutcome v2 = Pendrel({tags, "-o", "out.txt", "music/tags.m3u"}, call);
        EXPECT_EQ(v2.Status, 1) << tags;
        EXPECT_EQ(v2.Out, "") << tags;
        EXPECT_EQ(v2.Err, "pendrel: cannot load the version 2 tag reader " + module +
                              ": cannot open shared object file: No such file or directory.\n")
            << tags;
        EXPECT_FALSE(Exists("out.txt")) << tags;
    }
    // A file in its place that is no module: the loader's reason, and nothing written.
    ASSERT_EQ(std::system(("mkdir -p \"$(dirname '" + module + "')\"").c_str()), 0);
    WriteFileBytes(module, "not a module");
    const TOutcome wrong = Pendrel({"--tags=v2", "-o", "-", "music/tags.m3u"}, call);
    EXPECT_EQ(wrong.Status, 1);
    EXPECT_EQ(wrong.Out, "");
    EXPECT_EQ(wrong.Err, "pendrel: cannot load the version 2 tag reader " + module + ": file too short.\n");

    TInvocation window;
    window.Program = WindowProgramPath(PENDREL_BINARY);
    const TOutcome v2 = Pendrel({"--tags=v2,v1", "-f", "%2:s", "-o", "-", "music/tags.m3u"}, window);
    EXPECT_EQ(v2.Status, ExitAllRead) << v2.Err;
    EXPECT_EQ(v2.Out, "Два\r\nFields of gold\r\n");
}

// The window program and the tag reader module are found from the executable's own
// file; when the system cannot tell it (no /proc), a folder made up from nothing would
// be the working folder, and a playlist's folder could hold a planted module.
TEST(ProgramTree, OnlyAnAbsoluteExecutableHasATreeBesideIt)
{
    EXPECT_EQ(WindowProgramPath("/opt/p/bin/pendrel"), "/opt/p/bin/../libexec/pendrel/pendrel");
    EXPECT_EQ(Id3v2ModulePath("/opt/p/bin/pendrel"), "/opt/p/bin/../" PENDREL_MODULEDIR "/id3v2.so");
    for (const char* exe : {"", "pendrel", "bin/pendrel", "./pendrel"}) {
        EXPECT_EQ(WindowProgramPath(exe), "") << exe;
        EXPECT_EQ(Id3v2ModulePath(exe), "") << exe;
    }
}

// The same seen from outside: with /proc hidden from it (a mount namespace of its own,
// so root only), a run neither loads a module nor starts a program that lies where the
// working folder would put them.
TEST_F(CommandLine, WithoutItsOwnFileTheProgramStartsNothingFromTheWorkingFolder)
{
    if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0)
        GTEST_SKIP() << "hiding /proc takes root and unshare";
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's run-time learns the stack's bounds from /proc: without it
    // the program reports overflows that are not there before it does anything.
    GTEST_SKIP() << "a sanitized program cannot run without /proc";
#endif
    const std::string planted = Dir / "planted";
    ASSERT_EQ(std::system(("mkdir -p '" + Dir / PENDREL_MODULEDIR "' '" + Dir / "libexec/pendrel" + "'").c_str()), 0);
    WriteFileBytes(Dir / "libexec/pendrel/pendrel", "#!/bin/sh\ntouch '" + planted + "'\n");
    ASSERT_EQ(::chmod((Dir / "libexec/pendrel/pendrel").c_str(), 0700), 0);
    // Not a module at all: loading it would be refused, but only after it was opened.
    WriteFileBytes(Dir / PENDREL_MODULEDIR "/id3v2.so", "planted");
    WriteFileBytes(Dir / "music/v2.mp3",
                   Id3v2Tag(4, {Id3v2Frame(4, "TIT2", TextBody(Id3Utf8, "Два"))}) + std::string(300, '\x55'));
    WritePlaylist(Dir / "music/tags.m3u", {"v2.mp3"});

    TInvocation hidden;
    hidden.Program = "/usr/bin/unshare";
    hidden.Dir = Dir / "music";
    const std::vector<std::string> prefix = {
        "-m", "--propagation", "private", "sh", "-c", "umount -l /proc || exit 77; exec \"$0\" \"$@\"", PENDREL_BINARY};
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), prefix.begin(), prefix.end());
        return Pendrel(args, hidden);
    };
    const TOutcome v2 = run({"--tags=v2", "-o", "out.txt", "tags.m3u"});
    if (v2.Status == 77)
        GTEST_SKIP() << "/proc cannot be hidden here: " << v2.Err;
    EXPECT_EQ(v2.Status, 1);
    EXPECT_EQ(v2.Err, "pendrel: cannot load the version 2 tag reader: the program's own file is unknown "
                      "(/proc/self/exe).\n");
    EXPECT_FALSE(Exists("music/out.txt"));

    const TOutcome window = run({"--window"});
    EXPECT_EQ(window.Status, 1);
    EXPECT_EQ(window.Err, "pendrel: cannot open the window: the program's own file is unknown (/proc/self/exe)\n");
    EXPECT_FALSE(Exists("planted"));
}

TEST_F(CommandLine, UnderARussianLocaleTheMessagesAreTheWindowsTexts)
{
    WritePlaylist(Dir / "music/holes.m3u", {"a.mp3", "gone.mp3"});
    WriteFileBytes(Dir / "list.txt", "old");
    // The program file alone, in a folder whose name would drive a terminal, beside
    // the build's translations but with neither its window program nor its tag
    // reader module.
    const std::string folder = Dir / "b\x1b[2Jin";
    ::mkdir(folder.c_str(), 0700);
    const std::string alone = folder + "/pendrel";
    WriteFileBytes(alone, ReadFileBytes(PENDREL_BINARY));
    ASSERT_EQ(::chmod(alone.c_str(), 0700), 0);
    std::filesystem::create_directory_symlink(std::filesystem::path(PENDREL_BINARY).parent_path() / "../share",
                                              Dir / "share");
    const std::string shownFolder = Dir / "b\\x1b[2Jin";
    const std::string hostileName = Dir / "pen\x1b[2Jdrel";
    ASSERT_EQ(::symlink(PENDREL_BINARY, hostileName.c_str()), 0);
    const std::string settings = Dir / "config/pendrel.INI";
    // The window program, a folder deeper in the build tree as when installed, runs the
    // command line with the same translations.
    const std::string window = WindowProgramPath(PENDREL_BINARY);
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        std::string Err;
        std::string Settings = {}; // empty: no settings file
        std::string Program = {};  // empty: the built program
    };
    const TCase cases[] = {
        // The system's reason comes from the C library, in its own Russian.
        {{"-o", "-", "music/holes.m3u"},
         ExitSomeUnread,
         "pendrel: Ошибка открытия файла \"gone.mp3\": Нет такого файла или каталога\n"},
        {{"-o", "x", "music/none.m3u"}, ExitFailed, "pendrel: Файл \"music/none.m3u\" не найден!\n"},
        {{"-o", "x", ""}, ExitFailed, "pendrel: Не задан входной файл!\n"},
        {{"-o", "x", ""}, ExitFailed, "pendrel: Не задан входной файл!\n", "", window},
        {{"-o", "", "music/list.m3u"}, ExitFailed, "pendrel: Не задан выходной файл!\n"},
        {{"-o", "list", "music/list.m3u"},
         ExitFailed,
         "pendrel: Файл \"list.txt\" существует. Перезаписать?\n"
         "pendrel: Нет терминала для ответа: укажите --yes, чтобы перезаписать.\n"},
        {{"--line-end=cr", "music/list.m3u"},
         ExitUsage,
         "pendrel: неверный конец строки «cr» (crlf или lf)\nПодробности: «pendrel --help».\n"},
        // An option the command line does not know: the C library's own words.
        {{"--bogus", "music/list.m3u"},
         ExitUsage,
         "pendrel: нераспознанный параметр «--bogus»\nПодробности: «pendrel --help».\n"},
        // Each warning of the settings file; a remembered field's reason is the
        // window's own, in the window's words.
        {{"-o", "-", "music/list.m3u"},
         ExitAllRead,
         "pendrel: предупреждение: " + settings +
             ", раздел [Options], ключ Tags: неизвестный выбор тега «v9» (v1, v2, v2,v1 или v1,v2); взято v1\n"
             "pendrel: предупреждение: " +
             settings +
             ", раздел [Options], ключ Jobs: неверное число потоков «0» (auto или от 1 до 256); взято auto\n",
         "[Options]\r\nTags=v9\r\nJobs=0\r\n"},
        {{"-o", "-", "music/list.m3u"},
         ExitAllRead,
         "pendrel: предупреждение: " + settings +
             ", line 2, section [TMainForm], key DelSpaces.Checked: Invalid value for property Checked "
             "(вместо него взято встроенное значение)\n",
         "[TMainForm]\r\nDelSpaces.Checked=maybe\r\n"},
        // Names the program makes of its own folder are escaped as the playlist's are.
        {{"--tags=v2", "-o", "-", "music/list.m3u"},
         ExitFailed,
         "pendrel: не удалось загрузить модуль чтения тегов версии 2 " + shownFolder +
             "/../" PENDREL_MODULEDIR
             "/id3v2.so: невозможно открыть разделяемый объектный файл: Нет такого файла или каталога.\n",
         "",
         alone},
        {{"--window"},
         ExitFailed,
         "pendrel: не удалось открыть окно (" + shownFolder +
             "/../libexec/pendrel/pendrel: Нет такого файла или каталога)\n",
         "",
         alone},
        // Started by a name that would drive a terminal, the window program names
        // itself escaped.
        {{},
         ExitFailed,
         "pen\\x1b[2Jdrel: нет дисплея, чтобы открыть на нём окно (DISPLAY не задан); чтобы получить список без окна, "
         "задайте pendrel плэй-лист в командной строке (pendrel --help)\n",
         "",
         hostileName},
    };
    for (const TCase& c : cases) {
        if (c.Settings.empty())
            ::unlink(settings.c_str());
        else
            WriteFileBytes(settings, c.Settings);
        TInvocation russian;
        russian.Env["LANGUAGE"] = "ru";
        russian.Program = c.Program;
        const TOutcome run = Pendrel(c.Args, russian);
        EXPECT_EQ(run.Status, c.Status) << c.Err;
        EXPECT_EQ(run.Err, c.Err);
    }
    // The list itself never changes with the language.
    ::unlink(settings.c_str());
    TInvocation russian;
    russian.Env["LANGUAGE"] = "ru";
    EXPECT_EQ(Pendrel({"-o", "-", "music/list.m3u"}, russian).Out, DefaultLines);
}

TEST_F(CommandLine, UnderARussianLocaleHelpIsRussianAndListsTheSameOptions)
{
    TInvocation russian;
    russian.Env["LANGUAGE"] = "ru";
    const TOutcome help = Pendrel({"--help"}, russian);
    EXPECT_EQ(help.Status, ExitAllRead);
    const std::string english = CommandLineHelp();
    std::vector<std::string> englishLines;
    for (std::size_t at = 0; at < english.size();) {
        const std::size_t end = english.find('\n', at);
        englishLines.push_back(english.substr(at, end - at));
        at = end + 1;
    }
    // Every text is translated: a line as in English is blank or an option's
    // spelling alone (one too long to have its text beside it).
    for (std::size_t at = 0; at < help.Out.size();) {
        const std::size_t end = help.Out.find('\n', at);
        const std::string line = help.Out.substr(at, end - at);
        at = end + 1;
        const bool same = std::find(englishLines.begin(), englishLines.end(), line) != englishLines.end();
        const std::size_t text = line.find_first_not_of(' ');
        const bool spellingAlone =
            text != std::string::npos && line[text] == '-' && line.find(' ', text) == std::string::npos;
        EXPECT_TRUE(!same || line.empty() || spellingAlone) << line;
    }
    // The options' spellings stay, each at the start of its line.
    for (const std::string& line : englishLines) {
        if (line.starts_with("  -") || line.starts_with("      --")) {
            const std::string spelling = line.substr(0, line.find(' ', line.find('-')));
            EXPECT_NE(help.Out.find("\n" + spelling), std::string::npos) << spelling;
        }
    }
}

TEST_F(CommandLine, TheOverwriteQuestionTakesTheKeysOfTheLocaleAndOfTheQuestion)
{
    const std::string locales = Dir / "locales";
    const bool haveRussian = MakeLocale(locales, "ru_RU.UTF-8");
    struct TCase {
        const char* Locale; // LC_ALL; "ru" alone: C.UTF-8 with LANGUAGE=ru
        const char* Typed;
        bool Replaced;
    };
    const TCase cases[] = {
        {"ru_RU.UTF-8", "д\n", true},  {"ru_RU.UTF-8", "  Да \n", true},
        {"ru_RU.UTF-8", "Y\n", true},  {"ru_RU.UTF-8", "н\n", false},
        {"ru_RU.UTF-8", "n\n", false}, {"ru_RU.UTF-8", "нет\n", false},
        {"ru_RU.UTF-8", "\n", false},  {"ru", "д\n", true},
        {"ru", "y\n", true},           {"ru", "н\n", false},
        {"C.UTF-8", "д\n", false},     {"C.UTF-8", "Yes\n", true},
    };
    for (const TCase& c : cases) {
        const std::string locale = c.Locale;
        if (locale == "ru_RU.UTF-8" && !haveRussian)
            continue;
        WriteFileBytes(Dir / "list.txt", "old");
        TInvocation call;
        call.Typed = c.Typed;
        if (locale == "ru") {
            call.Env["LANGUAGE"] = "ru";
        } else {
            call.Env["LC_ALL"] = locale;
            call.Env["LOCPATH"] = locales;
        }
        const TOutcome run = Pendrel({"-q", "-o", "list.txt", "music/list.m3u"}, call);
        const std::string asked = locale == "C.UTF-8" ? "File \"list.txt\" exists. Overwrite? (y/n) "
                                                      : "Файл \"list.txt\" существует. Перезаписать? (д/н) ";
        EXPECT_NE(run.Err.find("pendrel: " + asked), std::string::npos) << locale << ": " << run.Err;
        EXPECT_EQ(run.Status, c.Replaced ? ExitAllRead : ExitFailed) << locale << " " << c.Typed;
        EXPECT_EQ(ReadFileBytes(Dir / "list.txt"), c.Replaced ? DefaultLines : "old") << locale << " " << c.Typed;
    }
    if (!haveRussian)
        GTEST_SKIP() << "localedef cannot make ru_RU.UTF-8 here; its cases were left out";
}

TEST_F(CommandLine, AnEightBitRussianLocaleGetsItsOwnCodeset)
{
    // A locale of its own, made here: the machine's may have none but C.
    const std::string locales = Dir / "locales";
    if (!MakeLocale(locales, "ru_RU.KOI8-R"))
        GTEST_SKIP() << "localedef cannot make ru_RU.KOI8-R here";
    TInvocation koi8;
    koi8.Env["LC_ALL"] = "ru_RU.KOI8-R";
    koi8.Env["LOCPATH"] = locales;
    // "Файл", "не найден!" in KOI8-R; the name is printed as its bytes.
    EXPECT_EQ(Pendrel({"-o", "x", "music/ё.m3u"}, koi8).Err,
              "pendrel: \xe6\xc1\xca\xcc \"music/ё.m3u\" \xce\xc5 \xce\xc1\xca\xc4\xc5\xce!\n");
}

TEST_F(CommandLine, HostileNamesAndLinesReachTheTerminalEscaped)
{
    const std::string hostile = "\x1b]0;owned\x07\x1b[2J\xc2\x9b"
                                "1m\x9b"
                                "2J\\x";
    WriteMp3(Dir / "music/d.mp3", {"Ti\x1b[31mtle", "Art\xc2\x9bist", "", "", ""});
    WritePlaylist(Dir / "music/hostile.m3u", {hostile, "d.mp3"});
    TInvocation terminal;
    terminal.Typed = "";
    terminal.StdoutOnTerminal = true;
    const TOutcome run = Pendrel({"-o", "-", "music/hostile.m3u"}, terminal);
    EXPECT_EQ(run.Status, ExitSomeUnread);
    EXPECT_NE(run.Err.find("pendrel: Cannot open file \"\\x1b]0;owned\\x07\\x1b[2J\\xc2\\x9b1m\\x9b2J\\x\": "
                           "No such file or directory"),
              std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("   1. Art\\xc2\\x9bist - Ti\\x1b[31mtle\r\r\n"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.Err.find("\xc2\x9b"), std::string::npos);

    // The terminal named as the output file is a terminal all the same: lines escaped,
    // and no bar drawn into them although standard error is that terminal too.
    terminal.StdoutOnTerminal = false;
    const TOutcome named = Pendrel({"-o", "/dev/tty", "music/hostile.m3u"}, terminal);
    EXPECT_EQ(named.Status, ExitSomeUnread) << named.Err;
    EXPECT_NE(named.Err.find("   1. Art\\xc2\\x9bist - Ti\\x1b[31mtle\r\r\n"), std::string::npos) << named.Err;
    EXPECT_EQ(named.Err.find('\x1b'), std::string::npos) << named.Err;
    EXPECT_EQ(named.Err.find("%"), std::string::npos) << named.Err;
    EXPECT_EQ(named.Out, "");

    // Into a file, the list keeps its bytes; the messages are escaped wherever they go.
    const TOutcome piped = Pendrel({"-o", "-", "music/hostile.m3u"});
    EXPECT_EQ(piped.Out, "   1. Art\xc2\x9bist - Ti\x1b[31mtle\r\n");
    EXPECT_EQ(piped.Err.find('\x1b'), std::string::npos) << piped.Err;
}

TEST_F(CommandLine, NamesPastThePathLimitArePrintedCut)
{
    const std::string longName(100'000, 'n');
    WritePlaylist(Dir / "music/long.m3u", {longName, "a.mp3"});
    const TOutcome run = Pendrel({"-o", "-", "music/long.m3u"});
    EXPECT_EQ(run.Status, ExitSomeUnread);
    EXPECT_EQ(run.Err, "pendrel: Cannot open file \"" + longName.substr(0, PATH_MAX - 1) + "…\": File name too long\n");
}

TEST(CommandLineParse, EverySpellingOfAnOption)
{
    struct TCase {
        std::vector<std::string> Args;
        std::string Playlist;
        std::string Output;
        bool Yes;
        bool Quiet;
    };
    const std::vector<TCase> cases = {
        {{"-qyoout", "p"}, "p", "out", true, true},           {{"-yq", "-o", "-", "p"}, "p", "-", true, true},
        {{"--output", "-q", "p"}, "p", "-q", false, false},   {{"--output=x", "p"}, "p", "x", false, false},
        {{"--out", "x", "--ye", "p"}, "p", "x", true, false}, {{"--o=x", "p", "--qu"}, "p", "x", false, true},
        {{"p", "-y", "-o", "x"}, "p", "x", true, false},      {{"--", "-o"}, "-o", "", false, false},
        {{"-y", "--", "-q"}, "-q", "", true, false},          {{"-", "-o=x"}, "-", "=x", false, false},
    };
    // Options after the playlist whatever the environment asks of getopt.
    for (const bool posix : {false, true}) {
        if (posix)
            ::setenv("POSIXLY_CORRECT", "1", 1);
        for (const TCase& c : cases) {
            TCommandLineOptions options;
            std::string error;
            ASSERT_TRUE(ParseCommandLine(c.Args, options, error)) << c.Args.front() << ": " << error;
            EXPECT_EQ(options.Playlist, c.Playlist) << c.Args.front();
            EXPECT_EQ(options.Output.value_or(""), c.Output) << c.Args.front();
            EXPECT_EQ(options.Yes, c.Yes) << c.Args.front();
            EXPECT_EQ(options.Quiet, c.Quiet) << c.Args.front();
        }
    }
    ::unsetenv("POSIXLY_CORRECT");

    TCommandLineOptions last;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"--keep-spaces", "--trim", "-f", "", "p"}, last, error));
    EXPECT_EQ(last.Trim, true);
    EXPECT_EQ(last.Format, "");
    EXPECT_EQ(last.LineEnd, "\r\n");
    for (const auto& [args, lineEnd] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--line-end=lf", "p"}, "\n"}, {{"--line", "lf", "--line-end=crlf", "p"}, "\r\n"}}) {
        TCommandLineOptions options;
        ASSERT_TRUE(ParseCommandLine(args, options, error)) << error;
        EXPECT_EQ(options.LineEnd, lineEnd) << args.front();
    }
}

TEST_F(CommandLine, DashReadsThePlaylistFromStandardInputOnce)
{
    // More than one buffer of comments through a pipe, which can be read only once:
    // both passes see every line, and relative names start from the current folder.
    TInvocation piped;
    piped.Piped = "#EXTM3U\n" + std::string(200000, '#') + "\nmusic/a.mp3\n#EXTINF:1,x\nmusic/c.mp3\nmusic/gone.mp3\n";
    const TOutcome run = Pendrel({"-o", "-", "-f", "%d|%7:s", "-"}, piped);
    EXPECT_EQ(run.Status, ExitSomeUnread);
    EXPECT_EQ(run.Out, "1|a.mp3\r\n2|c.mp3\r\n");
    EXPECT_EQ(run.Err, "pendrel: Cannot open file \"music/gone.mp3\": No such file or directory\n");

    // The output is compared with standard input's own file, not with its copy.
    TInvocation fromFile;
    fromFile.StdinPath = Dir / "music/list.m3u";
    const std::string before = ReadFileBytes(Dir / "music/list.m3u");
    const TOutcome same = Pendrel({"-y", "-o", "music/list.m3u", "-"}, fromFile);
    EXPECT_EQ(same.Status, ExitFailed);
    EXPECT_EQ(same.Err, "pendrel: Cannot open file \"music/list.m3u\": Device or resource busy\n");
    EXPECT_EQ(ReadFileBytes(Dir / "music/list.m3u"), before);
}

TEST(CommandLineParse, UsageErrorsAreTheCLibrarysDiagnostics)
{
    // The suite runs in the C locale, so the C library speaks English.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--bogus", "p"}, "unrecognized option '--bogus'"},
        {{"--bogus=1", "p"}, "unrecognized option '--bogus=1'"},
        {{"-x", "p"}, "invalid option -- 'x'"},
        {{"p", "-o"}, "option requires an argument -- 'o'"},
        {{"p", "--output"}, "option '--output' requires an argument"},
        {{"--yes=no", "p"}, "option '--yes' doesn't allow an argument"},
        {{"--v", "p"}, "option '--v' is ambiguous; possibilities: '--view' '--version'"},
        {{"--line-end=cr", "p"}, "invalid line end 'cr' (crlf or lf)"},
        {{"--tag-encoding=KLINGON", "p"}, "invalid tag encoding 'KLINGON' (auto, auto:CHARSET, CHARSET or raw)"},
        {{"--tags", "v3", "p"}, "invalid tag source 'v3' (v1, v2, v2,v1 or v1,v2)"},
        {{"p", "q"}, "more than one playlist given"},
        {{"-y"}, "no playlist given"},
        {{"p", "--window"}, "--window opens the window and takes nothing but one playlist"},
    };
    for (const auto& [args, reason] : cases) {
        TCommandLineOptions options;
        std::string error;
        EXPECT_FALSE(ParseCommandLine(args, options, error)) << args.front();
        EXPECT_EQ(error, reason) << args.front();
    }
    // A usage error is no reason to give up on a later, good call.
    TCommandLineOptions options;
    std::string error;
    EXPECT_TRUE(ParseCommandLine({"-h"}, options, error)) << error;
    EXPECT_TRUE(options.Help);
}

TEST(CommandLineParse, JobsTakeACountOrAuto)
{
    for (const auto& [args, jobs] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"-j4", "p"}, 4}, {{"--jobs", "1", "p"}, 1}, {{"p", "--jobs=auto"}, 0}, {{"-j", "256", "p"}, 256}}) {
        TCommandLineOptions options;
        std::string error;
        ASSERT_TRUE(ParseCommandLine(args, options, error)) << error;
        EXPECT_EQ(options.Jobs, jobs) << args.front();
    }
    for (const char* bad : {"0", "257", "x", ""}) {
        TCommandLineOptions options;
        std::string error;
        EXPECT_FALSE(ParseCommandLine({"--jobs", bad, "p"}, options, error)) << bad;
        EXPECT_EQ(error, std::string("invalid number of jobs '") + bad + "' (auto, or 1 to 256)");
    }
}

TEST_F(CommandLine, AnyNumberOfJobsGivesTheSerialRunsListMessagesAndStatus)
{
    // Every kind of line, many times over, so that the readers run well ahead.
    ::mkdir((Dir / "music/folder").c_str(), 0700);
    ::mkfifo((Dir / "music/fifo.mp3").c_str(), 0600);
    WriteFileBytes(Dir / "music/short.mp3", "TAG");
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) {
        for (const char* line : {"a.mp3", "b.mp3", "missing.mp3", "c.mp3", "folder", "fifo.mp3", "short.mp3",
                                 "#EXTINF:1,x", "out.txt", "list.m3u"})
            lines.push_back(line);
    }
    WritePlaylist(Dir / "music/list.m3u", lines);
    const auto run = [this](const std::string& jobs) {
        ::unlink((Dir / "music/out.txt").c_str());
        return Pendrel({"-q", "--jobs", jobs, "-o", "music/out.txt", "music/list.m3u"});
    };
    const TOutcome serial = run("1");
    EXPECT_EQ(serial.Status, ExitSomeUnread);
    const std::string list = ReadFileBytes(Dir / "music/out.txt");
    const std::string start = "   1. KELDO - Fields of gold\r\n   2. Band - Padded\r\n   3. KELDO";
    EXPECT_EQ(list.substr(0, start.size()), start);
    for (const char* jobs : {"2", "8", "auto"}) {
        const TOutcome parallel = run(jobs);
        EXPECT_EQ(parallel.Status, serial.Status) << jobs;
        EXPECT_EQ(parallel.Err, serial.Err) << jobs;
        EXPECT_EQ(parallel.Out, serial.Out) << jobs;
        EXPECT_EQ(ReadFileBytes(Dir / "music/out.txt"), list) << jobs;
    }

    // The default comes from [Options]; a value it cannot use is said and passed over.
    for (const char* key : {"4", "many"}) {
        WriteFileBytes(Dir / "config/pendrel.INI", std::string("[Options]\nJobs=") + key + "\n");
        ::unlink((Dir / "music/out.txt").c_str());
        const TOutcome configured = Pendrel({"-q", "-o", "music/out.txt", "music/list.m3u"});
        EXPECT_EQ(configured.Status, serial.Status) << key;
        const std::string warning = std::string(key) == "many"
                                        ? "pendrel: warning: " + Dir / "config/pendrel.INI" +
                                              ", section [Options], key Jobs: not a number of jobs 'many' (auto, or "
                                              "1 to 256); auto is used\n"
                                        : "";
        EXPECT_EQ(configured.Err, warning + serial.Err) << key;
        EXPECT_EQ(ReadFileBytes(Dir / "music/out.txt"), list) << key;
    }
}

} // namespace

TEST_F(CommandLine, TagOptionsOverrideTheSettingsFileWhoseBadValuesOnlyWarn)
{
    const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2"; // "Привет"
    WriteFileBytes(Dir / "music/v2.mp3", Id3v2Tag(3, {Id3v2Frame(3, "TIT2", TextBody(Id3Latin1, "Two"))}) +
                                             std::string(300, '\x55') + Id3v1Tag({cp1251, "", "", "", ""}));
    WritePlaylist(Dir / "music/tags.m3u", {"v2.mp3"});
    const std::vector<std::string> base = {"-o", "-", "-f", "%d|%2:s", "music/tags.m3u"};
    auto with = [&base](std::vector<std::string> more) {
        more.insert(more.end(), base.begin(), base.end());
        return more;
    };

    EXPECT_EQ(Pendrel(base).Out, "1|Привет\r\n");
    EXPECT_EQ(Pendrel(with({"--tags=v2,v1"})).Out, "1|Two\r\n");
    EXPECT_EQ(Pendrel(with({"--tag-encoding", "raw"})).Out, "1|" + cp1251 + "\r\n");

    WriteFileBytes(Dir / "config/pendrel.INI", "[Options]\nTags=v2\nTagEncoding=KOI8-R\n");
    EXPECT_EQ(Pendrel(base).Out, "1|Two\r\n");
    EXPECT_EQ(Pendrel(with({"--tags=v1"})).Out, "1|оПХБЕР\r\n"); // the bytes read as KOI8-R

    WriteFileBytes(Dir / "config/pendrel.INI", "[Options]\nTagEncoding=KLINGON\n");
    const TOutcome warned = Pendrel(base);
    EXPECT_EQ(warned.Status, ExitAllRead);
    EXPECT_EQ(warned.Out, "1|Привет\r\n");
    EXPECT_EQ(warned.Err, "pendrel: warning: " + Dir / "config/pendrel.INI" +
                              ", section [Options], key TagEncoding: unknown charset 'KLINGON'; auto is used\n");

    const TOutcome refused = Pendrel(with({"--tag-encoding=NO-SUCH"}));
    EXPECT_EQ(refused.Status, ExitUsage);
    EXPECT_EQ(refused.Out, "");
}

TEST_F(CommandLine, DevicesAndFifosAreWrittenAsNamedWithoutAQuestion)
{
    // Without a terminal an existing file would be refused with the question; these
    // are written directly, and nothing named "null.txt" or "pipe.txt" appears.
    const TOutcome null = Pendrel({"-o", "/dev/null", "music/list.m3u"});
    EXPECT_EQ(null.Status, ExitAllRead);
    EXPECT_EQ(null.Err, "");
    ASSERT_EQ(::mkfifo((Dir / "pipe").c_str(), 0600), 0);
    const int reader = ::open((Dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const TOutcome piped = Pendrel({"-o", "pipe", "music/list.m3u"});
    EXPECT_EQ(piped.Status, ExitAllRead);
    EXPECT_EQ(piped.Err, "");
    char got[4096];
    const ssize_t size = ::read(reader, got, sizeof got);
    EXPECT_EQ(std::string(got, static_cast<std::size_t>(std::max<ssize_t>(size, 0))), DefaultLines);
    ::close(reader);
    EXPECT_FALSE(Exists("pipe.txt"));
    // A FIFO nobody reads fails at once instead of waiting for a reader.
    EXPECT_EQ(Pendrel({"-o", "pipe", "music/list.m3u"}).Err,
              "pendrel: Cannot open file \"pipe\": No such device or address\n");
}

TEST_F(CommandLine, SettingsWarningsReachTheTerminalEscaped)
{
    // The warning names the settings file, here in a folder whose name is hostile.
    const std::string folder = Dir / "config\x1b[2J";
    ::mkdir(folder.c_str(), 0700);
    WriteFileBytes(folder + "/pendrel.INI", "[TMainForm]\r\nFmtTitle.Text=''%d''broken\r\n");
    TInvocation call;
    call.Env["XDG_CONFIG_HOME"] = folder;
    const TOutcome run = Pendrel({"-o", "-", "music/list.m3u"}, call);
    EXPECT_EQ(run.Status, ExitAllRead);
    EXPECT_NE(run.Err.find("config\\x1b[2J/pendrel.INI, line 2"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find('\x1b'), std::string::npos) << run.Err;
}
