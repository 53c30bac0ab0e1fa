// The list run as the window drives it: its fields in and out, messages through
// the application's box, the gauge and wait cursor, the window's own format, the
// shell, and a run-time error reaching the standard report.
#include "TagRead.h"
#include "support/Mp3Fixture.h"

#include "forms/Application.h"
#include "forms/ButtonControls.h"
#include "forms/Screen.h"
#include "forms/Shapes.h"
#include "forms/TextControls.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Drives the list window through real runs, with the application's message box and shell replaced
// by handlers that record each request instead of showing or opening something. A test writes its
// files into Dir, fills the form's fields, presses the button and then reads Boxes, Shells, the
// status line and the output file. OnBox runs while the list run is still waiting on its message,
// so it can see state that is gone once the press returns. Answer and ShellWorks are read when a
// handler is called, so they must be set before the press.
class MainFormRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handlers are in place before the form exists, so a box raised while it is being
        // created would be recorded too.
        FApplication = std::make_unique<TApplication>();
        FApplication->Seams().MessageBox = [this](const TMessageBoxRequest& request) {
            Boxes.push_back(request);
            if (OnBox)
                OnBox(request);
            // Only a yes/no box gets Answer. MB_ICONQUESTION | MB_YESNO passes the mask, while
            // MB_ICONERROR alone does not and gets IDOK.
            return (request.Flags & MB_YESNO) == MB_YESNO ? Answer : IDOK;
        };
        FApplication->Seams().Shell = [this](const TShellRequest& request) {
            Shells.push_back(request);
            return ShellWorks;
        };
        Form = FApplication->CreateForm<TMainForm>();
        Form->Show();
        QApplication::processEvents();
    }

    // The handlers capture this, so the application goes while the members they write to still
    // exist.
    void TearDown() override { FApplication.reset(); }

    // The list button pressed, as the user does.
    void PressList() { dynamic_cast<TButton*>(Form->FindComponent("GetListButton"))->Click(); }

    std::string Status() { return Form->StatusLabel()->Caption(); }

    TScopedConfigHome FConfig;
    TTempDir Dir;
    std::unique_ptr<TApplication> FApplication;
    TMainForm* Form = nullptr;
    std::vector<TMessageBoxRequest> Boxes;
    std::function<void(const TMessageBoxRequest&)> OnBox;
    int Answer = IDYES;
    std::vector<TShellRequest> Shells;
    bool ShellWorks = true;
};

TEST_F(MainFormRun, ListIsWrittenWithTheWindowsFormatAndViewed)
{
    WriteMp3(Dir / "a.mp3", {"Fields of gold", "KELDO", "", "1997", ""});
    WriteMp3(Dir / "b.mp3", {"Рассвет", "Группа", "", "", ""});
    // One entry is relative, one is missing and one has a full path; the run has to go on past the
    // missing one.
    WritePlaylist(Dir / "list.m3u", {"a.mp3", "missing.mp3", Dir / "b.mp3"});
    Form->InputFile()->SetText(Dir / "list.m3u");
    Form->OutputFile()->SetText(Dir / "out");
    // The number before the colon picks an argument by position: for a.mp3, 1 gives KELDO, 2 gives
    // Fields of gold and 7 the file name.
    Form->FmtTitle()->SetText("%d|%1:s|%2:s|%7:s");

    // While a message shows in the middle of the run, the gauge covers the status
    // line at its place for that line, and the wait cursor is on.
    bool gaugeShown = false;
    int progress = -1;
    int waiting = -1;
    OnBox = [&](const TMessageBoxRequest&) {
        gaugeShown = Form->ProgressBar1()->Visible();
        progress = Form->ProgressBar1()->Progress();
        waiting = Screen->WaitCount();
    };
    PressList();

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Ошибка открытия файла \"missing.mp3\"");
    EXPECT_EQ(Boxes[0].Caption, "Ошибка");
    EXPECT_EQ(Boxes[0].Flags, MB_ICONERROR);
    EXPECT_TRUE(gaugeShown);
    // The second of three entries fails with one done, and 100 / 3 rounded down is 33.
    EXPECT_EQ(progress, 33);
    EXPECT_EQ(waiting, 1);

    EXPECT_EQ(Form->OutputFile()->Text(), Dir / "out.txt") << "the completed name is written back";
    // The missing entry uses up no number, so b.mp3 is 2, and its full path is cut to the bare
    // name.
    EXPECT_EQ(ReadFileBytes(Dir / "out.txt"), "1|KELDO|Fields of gold|a.mp3\r\n2|Группа|Рассвет|b.mp3\r\n");
    EXPECT_EQ(Status(), "Готово!");
    EXPECT_FALSE(Form->ProgressBar1()->Visible());
    EXPECT_EQ(Screen->WaitCount(), 0);

    ASSERT_EQ(Shells.size(), 1u);
    EXPECT_EQ(Shells[0].Verb, "");
    EXPECT_EQ(Shells[0].Target, Dir / "out.txt");
    EXPECT_EQ(Shells[0].ShowCommand, SW_SHOWNORMAL);
}

TEST_F(MainFormRun, NoToTheOverwriteQuestionKeepsTheFile)
{
    WriteMp3(Dir / "a.mp3", {"T", "A", "", "", ""});
    WritePlaylist(Dir / "list.m3u", {"a.mp3"});
    WriteFileBytes(Dir / "out.txt", "old");
    Form->InputFile()->SetText(Dir / "list.m3u");
    Form->OutputFile()->SetText(Dir / "out.txt");
    Answer = IDNO;
    PressList();

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Файл \"" + (Dir / "out.txt") + "\" существует. Перезаписать?");
    EXPECT_EQ(Boxes[0].Caption, "Подтверждение");
    EXPECT_EQ(Boxes[0].Flags, MB_ICONQUESTION | MB_YESNO);
    // The old bytes show that the file is not emptied before the question is answered.
    EXPECT_EQ(ReadFileBytes(Dir / "out.txt"), "old");
    EXPECT_EQ(Status(), "Введите имя входного файла - плэй-листа") << "a stopped run says nothing";
    EXPECT_TRUE(Shells.empty());
}

TEST_F(MainFormRun, ViewingThatFailsIsReportedAndWithoutViewNothingOpens)
{
    // An empty playlist still counts as a finished run, so viewing is tried and the status line
    // reports the end.
    WritePlaylist(Dir / "list.m3u", {});
    Form->InputFile()->SetText(Dir / "list.m3u");
    Form->OutputFile()->SetText(Dir / "out.txt");
    ShellWorks = false;
    PressList();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Ошибка открытия выходного файла для его просмотра!");
    EXPECT_EQ(Boxes[0].Caption, "Ошибка");
    EXPECT_EQ(Boxes[0].Flags, MB_ICONERROR);
    EXPECT_EQ(Status(), "Готово!");

    Boxes.clear();
    Shells.clear();
    Form->ThenView()->SetChecked(false);
    PressList();
    // The first run left out.txt behind, so the one box now is the overwrite question, answered
    // with the default IDYES.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Caption, "Подтверждение");
    EXPECT_TRUE(Shells.empty());
}

TEST_F(MainFormRun, RunTimeErrorGoesToTheStandardReportWithEverythingRestored)
{
    WriteMp3(Dir / "a.mp3", {"T", "A", "", "", ""});
    WritePlaylist(Dir / "list.m3u", {"a.mp3"});
    // /dev/full can be opened, but writes to it fail for lack of space, so the error comes up
    // during the run and not at the opening.
    ASSERT_EQ(::symlink("/dev/full", (Dir / "full.txt").c_str()), 0);
    Form->InputFile()->SetText(Dir / "list.m3u");
    Form->OutputFile()->SetText(Dir / "full.txt");
    PressList();

    // A device asks no overwrite question: the one box is the report.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Disk full.");
    // The window's own errors carry the caption "Ошибка"; the application's title shows that this
    // one came by the standard report.
    EXPECT_EQ(Boxes[0].Caption, FApplication->Title());
    EXPECT_EQ(Boxes[0].Flags, MB_ICONERROR);
    EXPECT_FALSE(Form->ProgressBar1()->Visible());
    EXPECT_EQ(Screen->WaitCount(), 0);
    EXPECT_NE(Status(), "Готово!");
    EXPECT_TRUE(Shells.empty());
}

TEST_F(MainFormRun, ExtendedPlaylistShowsNoMessageAndListsItsFiles)
{
    WriteMp3(Dir / "a.mp3", {"Fields of gold", "KELDO", "", "1997", ""});
    WriteMp3(Dir / "b.mp3", {"Рассвет", "Группа", "", "", ""});
    // The byte order mark, the # lines and the blank line must not count as entries, and B.MP3 has
    // to find b.mp3 on a file system that tells case apart.
    WriteFileBytes(Dir / "list.m3u8", "\xEF\xBB\xBF#EXTM3U\n#EXTINF:215,KELDO - Fields of gold\na.mp3\n\n"
                                      "#EXTINF:180,Группа - Рассвет\nB.MP3\n");
    Form->InputFile()->SetText(Dir / "list.m3u8");
    Form->OutputFile()->SetText(Dir / "out.txt");
    Form->FmtTitle()->SetText("%d|%2:s|%7:s");
    PressList();

    EXPECT_TRUE(Boxes.empty());
    // The name is written as it is on the disk, not as the playlist spells it.
    EXPECT_EQ(ReadFileBytes(Dir / "out.txt"), "1|Fields of gold|a.mp3\r\n2|Рассвет|b.mp3\r\n");
    EXPECT_EQ(Status(), "Готово!");
}

} // namespace
