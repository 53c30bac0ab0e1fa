// The program itself remembers its window's fields: started twice on a virtual X
// display (Xvfb) against a temporary settings folder, its window closed as a
// window manager closes it. Skipped where Xvfb or the X library is missing.

#include "support/FileText.h"
#include "support/Mp3Fixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: the X headers define macros (None, Bool, Status) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The few X calls the test needs, taken from the X library at run time so that
// the suite needs no link option of its own.
struct TXLib {
    void* Handle = dlopen("libX11.so.6", RTLD_NOW);
    template <class F>
    F Get(const char* name) const
    {
        return Handle != nullptr ? reinterpret_cast<F>(dlsym(Handle, name)) : nullptr;
    }
    decltype(&XOpenDisplay) OpenDisplay = Get<decltype(&XOpenDisplay)>("XOpenDisplay");
    decltype(&XCloseDisplay) CloseDisplay = Get<decltype(&XCloseDisplay)>("XCloseDisplay");
    decltype(&XQueryTree) QueryTree = Get<decltype(&XQueryTree)>("XQueryTree");
    decltype(&XFetchName) FetchName = Get<decltype(&XFetchName)>("XFetchName");
    decltype(&XGetWindowAttributes) GetWindowAttributes = Get<decltype(&XGetWindowAttributes)>("XGetWindowAttributes");
    decltype(&XInternAtom) InternAtom = Get<decltype(&XInternAtom)>("XInternAtom");
    decltype(&XSendEvent) SendEvent = Get<decltype(&XSendEvent)>("XSendEvent");
    decltype(&XFlush) Flush = Get<decltype(&XFlush)>("XFlush");
    decltype(&XFree) Free = Get<decltype(&XFree)>("XFree");
    bool Usable() const
    {
        return OpenDisplay && CloseDisplay && QueryTree && FetchName && GetWindowAttributes && InternAtom &&
               SendEvent && Flush && Free;
    }
};

// With closedStreams, the program starts without descriptors 0 to 2.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, bool closedStreams = false)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    for (const std::string& e : env)
        putenv(strdup(e.c_str()));
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (closedStreams)
        close_range(0, 2, 0);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// The exit status, or -1 when the process has not ended in time (it is then killed).
int WaitFor(pid_t pid, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

class ProgramRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/Xvfb", X_OK) != 0 || !X.Usable())
            GTEST_SKIP() << "needs Xvfb and libX11";
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        XServer = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(channel[1]), "-nolisten", "tcp", "-screen", "0",
                         "800x600x24"},
                        {});
        close(channel[1]);
        std::string number;
        char c;
        while (read(channel[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(channel[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
        DisplayName = ":" + number;
        Dpy = X.OpenDisplay(DisplayName.c_str());
        ASSERT_NE(Dpy, nullptr);
    }
    void TearDown() override
    {
        if (Dpy != nullptr)
            X.CloseDisplay(Dpy);
        if (XServer > 0) {
            kill(XServer, SIGTERM);
            WaitFor(XServer, 5s);
        }
    }

    // The mapped top-level window of that title, or 0.
    Window FindWindow(const std::string& title)
    {
        Window root = DefaultRootWindow(Dpy), parent = 0, *children = nullptr, found = 0;
        unsigned count = 0;
        if (X.QueryTree(Dpy, root, &root, &parent, &children, &count) == 0)
            return 0;
        for (unsigned i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes;
            if (X.FetchName(Dpy, children[i], &name) != 0 && name != nullptr) {
                if (title == name && X.GetWindowAttributes(Dpy, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable)
                    found = children[i];
                X.Free(name);
            }
        }
        if (children != nullptr)
            X.Free(children);
        return found;
    }

    // Starts the program, waits for its window and closes it as a window manager
    // would; gives the program's exit status. whileOpen sees the program's process
    // while its window is up.
    int RunAndClose(const std::vector<std::string>& args, std::vector<std::string> env = {}, bool closedStreams = false,
                    const std::function<void(pid_t)>& whileOpen = {})
    {
        std::vector<std::string> command = {PENDREL_BINARY};
        command.insert(command.end(), args.begin(), args.end());
        env.insert(env.end(), {"DISPLAY=" + DisplayName, "QT_QPA_PLATFORM=xcb",
                               "XDG_CONFIG_HOME=" + (Folder / "config").string()});
        const pid_t program = Spawn(command, env, closedStreams);
        Window window = 0;
        for (int tries = 0; tries < 300 && window == 0; ++tries) {
            std::this_thread::sleep_for(50ms);
            window = FindWindow("Pendrel");
        }
        if (window == 0) {
            WaitFor(program, 0ms);
            return -3;
        }
        std::this_thread::sleep_for(200ms); // into its message loop
        if (whileOpen)
            whileOpen(program);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = X.InternAtom(Dpy, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(X.InternAtom(Dpy, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        X.SendEvent(Dpy, window, False, NoEventMask, &event);
        X.Flush(Dpy);
        return WaitFor(program, 15s);
    }

    TXLib X;
    TTempDir Temp;
    fs::path Folder{Temp.Path()};
    pid_t XServer = 0;
    std::string DisplayName;
    Display* Dpy = nullptr;
};

TEST_F(ProgramRuns, ClosedWindowWritesTheSettingsFileTheNextStartPutsThemBack)
{
    const fs::path ini = Folder / "config" / "pendrel.INI";
    const std::string playlist = (Folder / "Rock'n'Roll.m3u").string();
    std::string spelled;
    for (char c : playlist)
        spelled += c == '\'' ? std::string("'#39'") : std::string(1, c);
    const std::string expected = "[TMainForm]\nInputFile.Text=''" + spelled +
                                 "''\nFmtTitle.Text=''%4d. %1:s - %2:s''\nDelSpaces.Checked=True\n"
                                 "ThenView.Checked=True\n";

    // A fresh account: no settings folder yet. The playlist is typed in for us.
    ASSERT_EQ(RunAndClose({"--window", playlist}), 0);
    EXPECT_EQ(Slurp(ini), expected);

    // The second start shows the remembered playlist, which its close writes again.
    std::ofstream(ini, std::ios::app) << "OutputFile.Text=''by hand.txt''\n";
    ASSERT_EQ(RunAndClose({}), 0);
    EXPECT_EQ(Slurp(ini), "[TMainForm]\nInputFile.Text=''" + spelled +
                              "''\nOutputFile.Text=''by hand.txt''\n"
                              "FmtTitle.Text=''%4d. %1:s - %2:s''\nDelSpaces.Checked=True\nThenView.Checked=True\n");
}

// Started without standard descriptors, the window keeps 0 to 2 on /dev/null: its
// display connection and files take other numbers, and what it would write to the
// standard error cannot land in them. Its settings come out whole.
TEST_F(ProgramRuns, StartedWithoutStandardDescriptorsTheWindowHoldsThemOnNothing)
{
    std::vector<std::string> standard;
    ASSERT_EQ(RunAndClose({"--window", "list.m3u"}, {"XDG_RUNTIME_DIR="}, true,
                          [&standard](pid_t program) {
                              for (int fd = 0; fd <= 2; ++fd) {
                                  std::error_code error;
                                  standard.push_back(
                                      fs::read_symlink("/proc/" + std::to_string(program) + "/fd/" + std::to_string(fd),
                                                       error)
                                          .string());
                              }
                          }),
              0);
    EXPECT_EQ(standard, (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
    EXPECT_EQ(Slurp(Folder / "config" / "pendrel.INI").rfind("[TMainForm]\nInputFile.Text=''", 0), 0u);
}

// A settings line naming an event is data like any other: loading the window runs
// no list and starts no viewer, and the close writes the fields back without it.
TEST_F(ProgramRuns, AnEventLineInTheSettingsFileRunsNothing)
{
    const fs::path ini = Folder / "config" / "pendrel.INI";
    fs::create_directories(Folder / "config");
    fs::create_directories(Folder / "bin");
    const std::string viewer = (Folder / "bin" / "xdg-open").string();
    WriteFileBytes(viewer, "#!/bin/sh\necho called > \"$0.got\"\n");
    ASSERT_EQ(chmod(viewer.c_str(), 0700), 0);
    WriteMp3((Folder / "a.mp3").string(), {"Title", "Artist", "", "", ""});
    const std::string playlist = (Folder / "list.m3u").string();
    WritePlaylist(playlist, {"a.mp3"});
    const std::string list = (Folder / "list.txt").string();
    const std::string fields = "InputFile.Text=''" + playlist + "''\nOutputFile.Text=''" + list + "''\n";
    Put(ini.string(), "[TMainForm]\n" + fields +
                          "DelSpaces.OnClick=GetListButtonClick\nDelSpaces.Checked=False\n"
                          "ThenView.OnClick=GetListButtonClick\nThenView.Checked=True\n"
                          "MainForm.OnActivate=GetListButtonClick\nGetListButton.OnClick=GetListButtonClick\n");

    ASSERT_EQ(RunAndClose({}, {"PATH=" + (Folder / "bin").string() + ":/usr/bin:/bin"}), 0);
    EXPECT_FALSE(fs::exists(list));
    EXPECT_FALSE(fs::exists(viewer + ".got"));
    EXPECT_EQ(Slurp(ini), "[TMainForm]\n" + fields +
                              "FmtTitle.Text=''%4d. %1:s - %2:s''\nDelSpaces.Checked=False\nThenView.Checked=True\n");
}

} // namespace
