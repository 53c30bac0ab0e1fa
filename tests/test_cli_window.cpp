// The entry's choice between the window and the command line, and the window made
// for "--window PLAYLIST" (the desktop entry's way to open a playlist): the playlist
// given wins over the remembered one, and everything else is as remembered. The
// windows are made without widgets; no display is needed.
#include "CommandLine.h"
#include "TagRead.h"
#include "forms/Application.h"
#include "forms/TextControls.h"
#include "rtl/FileNames.h"
#include "rtl/FileRoutines.h"
#include "support/Mp3Fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

std::optional<TWindowRequest> Request(std::vector<std::string> args)
{
    std::string program = "pendrel";
    std::vector<char*> argv{program.data()};
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return WindowRequest(static_cast<int>(argv.size()) - 1, argv.data());
}

TEST(WindowRequest, OnlyNoArgumentsOrWindowWithAtMostOnePlaylist)
{
    ASSERT_TRUE(Request({}));
    EXPECT_FALSE(Request({})->Playlist);
    ASSERT_TRUE(Request({"--window"}));
    EXPECT_FALSE(Request({"--window"})->Playlist);
    ASSERT_TRUE(Request({"--window", "/music/a b.m3u"}));
    EXPECT_EQ(Request({"--window", "/music/a b.m3u"})->Playlist, "/music/a b.m3u");

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"list.m3u"}, {"--window", "a.m3u", "b.m3u"}, {"-q", "--window"}, {"--help"}})
        EXPECT_FALSE(Request(args)) << args.front();
}

class MainWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store names its file after the running program, here this suite.
        WriteFileBytes(Config / ChangeFileExt(ExtractFileName(RunningExeName()), ".INI"),
                       "[TMainForm]\r\nInputFile.Text=''remembered.m3u''\r\n"
                       "OutputFile.Text=''remembered.txt''\r\n");
    }

    TScopedConfigHome Config;
};

TEST_F(MainWindows, PlaylistGivenReplacesTheRememberedOneAfterTheRestore)
{
    TApplication application;
    TMainForm* form = CreateMainWindows(application, TWindowRequest{"/music/party.m3u"});
    EXPECT_EQ(form->InputFile()->Text(), "/music/party.m3u");
    EXPECT_EQ(form->OutputFile()->Text(), "remembered.txt");
    EXPECT_EQ(application.MainForm(), form);
    EXPECT_EQ(application.ComponentCount(), 2);
}

TEST_F(MainWindows, RelativePlaylistGivenIsFilledInAsItsFullName)
{
    TApplication application;
    TMainForm* form = CreateMainWindows(application, TWindowRequest{"sub/../party.m3u"});
    EXPECT_EQ(form->InputFile()->Text(), GetCurrentDir() + "/party.m3u");
}

TEST_F(MainWindows, WithoutAPlaylistTheRememberedOneStays)
{
    TApplication application;
    TMainForm* form = CreateMainWindows(application, TWindowRequest{});
    EXPECT_EQ(form->InputFile()->Text(), "remembered.m3u");
}

} // namespace
