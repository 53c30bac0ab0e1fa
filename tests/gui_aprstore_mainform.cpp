// The main window remembers its five fields in the settings file between runs.

#include "TagRead.h"

#include "aprstore/aprstore.h"
#include "forms/Application.h"
#include "forms/ButtonControls.h"
#include "forms/OpenDialog.h"
#include "forms/TextControls.h"
#include "qt/ScreenDialogs.h"
#include "rtl/FileNames.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFileDialog>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// These tests run the real main window against a temporary settings folder: start it, change
// fields, close or just delete it, compare the whole settings file, and often start it again to
// see the values return. SetUp registers the store class, creates the application and collects
// message boxes in Reports. Some tests plant a file first, to see how the window copes with
// hand-written or foreign content.
class MainWindowStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program links the store in through its command line; this suite
        // names the class itself.
        RegisterClasses<TAutoPropertiesStore>();
        // Created here and not as a plain member, so that the store class is registered first.
        App = std::make_unique<TApplication>();
        App->Seams().MessageBox = [this](const TMessageBoxRequest& r) {
            Reports.push_back(r.Text);
            return IDOK;
        };
        // pendrel.INI for the program; the suite's own name here.
        Ini = Config / (ExtractFileName(App->ExeName()) + ".INI");
    }
    // The message box handler writes to Reports, which is declared after App and would be
    // destroyed before it. Resetting App here ends it while Reports still exists.
    void TearDown() override { App.reset(); }

    // One run of the window: created, used, closed by the user, destroyed.
    TMainForm* Start() { return new TMainForm(App.get()); }
    // Closing leaves the window object in place, so it still has to be deleted.
    void CloseAndDestroy(TMainForm* form)
    {
        form->Close();
        delete form;
    }

    // A fresh account: the settings folder itself does not exist yet.
    TScopedConfigHome ConfigHome{"config"};
    // Tests that plant a file must create this folder first, because a file stream does not make
    // folders. The others leave that to the first save.
    fs::path Config{ConfigHome.Path()};
    fs::path Ini;
    std::unique_ptr<TApplication> App;
    std::vector<std::string> Reports;
};

TEST_F(MainWindowStore, FirstCloseWritesTheSectionNextStartShowsTheValues)
{
    TMainForm* form = Start();
    // With no settings file yet, the window shows its design format, which is then saved like the
    // typed values.
    EXPECT_EQ(form->FmtTitle()->Text(), "%4d. %1:s - %2:s");
    form->InputFile()->SetText("C:\\MP3\\Rock.m3u");
    form->OutputFile()->SetText("C:\\MP3\\Rock.txt");
    form->DelSpaces()->SetChecked(true);
    form->ThenView()->SetChecked(false);
    CloseAndDestroy(form);
    EXPECT_EQ(Slurp(Ini), "[TMainForm]\nInputFile.Text=''C:\\MP3\\Rock.m3u''\nOutputFile.Text=''C:\\MP3\\Rock.txt''\n"
                          "FmtTitle.Text=''%4d. %1:s - %2:s''\nDelSpaces.Checked=True\nThenView.Checked=False\n");

    // A second window reads the file just written. It is deleted without a close, and even that
    // must bring no message.
    form = Start();
    EXPECT_EQ(form->InputFile()->Text(), "C:\\MP3\\Rock.m3u");
    EXPECT_EQ(form->OutputFile()->Text(), "C:\\MP3\\Rock.txt");
    EXPECT_TRUE(form->DelSpaces()->Checked());
    EXPECT_FALSE(form->ThenView()->Checked());
    delete form;
    EXPECT_TRUE(Reports.empty());
}

TEST_F(MainWindowStore, ApostrophesLongFormatAndEmptiedFormat)
{
    // The format is 5 + 70 + 5 = 80 characters long, which is too long to be stored in one piece.
    const std::string format = "%0:d|" + std::string(70, '-') + "|%2:s";
    TMainForm* form = Start();
    form->InputFile()->SetText("C:\\Rock'n'Roll.m3u");
    form->FmtTitle()->SetText(format);
    CloseAndDestroy(form);
    // Apostrophes inside a text are written as #39 between closing and reopening quotes. The long
    // format gets @ as its value and follows in numbered pieces: the first 64 characters with a
    // trailing plus sign, then the other 16. OutputFile was left alone and has no line.
    EXPECT_EQ(Slurp(Ini), "[TMainForm]\nInputFile.Text=''C:\\Rock'#39'n'#39'Roll.m3u''\nFmtTitle.Text=@\n"
                          "FmtTitle.@Text1=''" +
                              format.substr(0, 64) + "' +'\nFmtTitle.@Text2=''" + format.substr(64) +
                              "''\nDelSpaces.Checked=True\nThenView.Checked=True\n");

    form = Start();
    EXPECT_EQ(form->InputFile()->Text(), "C:\\Rock'n'Roll.m3u");
    EXPECT_EQ(form->FmtTitle()->Text(), format);
    form->ShowExemple(form); // as the activation draws it
    // The sample line fills %0:d with 34 and %2:s with the title, which shows that the joined
    // format works as well as compares equal.
    EXPECT_EQ(form->Exemple()->Text(), "34|" + std::string(70, '-') + "|Fields of gold");

    // An emptied format is not stored: the next start shows the design text.
    form->FmtTitle()->SetText("");
    CloseAndDestroy(form);
    // The search finds no FmtTitle at all, so the numbered pieces of the earlier long value must
    // be gone too.
    EXPECT_EQ(Slurp(Ini).find("FmtTitle"), std::string::npos);
    form = Start();
    EXPECT_EQ(form->FmtTitle()->Text(), "%4d. %1:s - %2:s");
    delete form;
}

TEST_F(MainWindowStore, HandEditedFileCannotKeepTheWindowDown)
{
    fs::create_directories(Config);
    std::ofstream(Ini) << "[TMainForm]\ninputfile.Text=''typed by hand''\nNoSuchControl.Text=''x''\n"
                          "OutputFile.Text=\nDelSpaces.Checked=Maybe\nThenView.Checked=False\n";
    TMainForm* form = Start();
    EXPECT_EQ(form->InputFile()->Text(), "typed by hand");
    EXPECT_EQ(Reports, std::vector<std::string>{Ini.string() +
                                                ", line 5, section [TMainForm], key DelSpaces.Checked: Invalid value "
                                                "for property Checked."});
    EXPECT_TRUE(form->DelSpaces()->Checked()); // the design value stays
    EXPECT_FALSE(form->ThenView()->Checked()); // after the error: restored all the same
    // The sample field exists, so the window was built to the end despite the message.
    EXPECT_NE(form->Exemple(), nullptr);
    delete form;
}

TEST_F(MainWindowStore, AHandEditedEventLineRunsNothing)
{
    fs::create_directories(Config);
    const fs::path list = ConfigHome.Folder().Path() + "/list.txt";
    // Real input and output paths are planted along with the event lines, so that a run of the
    // handler could leave a trace in list.txt or in the shell counter. DelSpaces is stored as
    // False so that checking it later is a real change.
    const std::string text = "[TMainForm]\nInputFile.Text=''" + ConfigHome.Folder().Path() +
                             "/a.m3u''\nOutputFile.Text=''" + list.string() +
                             "''\nDelSpaces.OnClick=GetListButtonClick\nInButton.OnClick=GetListButtonClick\n"
                             "DelSpaces.Checked=False\nThenView.Checked=True\n";
    std::ofstream(Ini) << text;
    std::ofstream(ConfigHome.Folder().Path() + "/a.m3u") << "";
    int shellCalls = 0;
    // The comma expression counts the call and then answers true, so a caller would see success.
    App->Seams().Shell = [&](const TShellRequest&) {
        return ++shellCalls, true;
    };
    TMainForm* form = Start();
    // The Checked line was applied, so the file was read; the OnClick line beside it changed
    // nothing, and the window's own handler is still there.
    EXPECT_FALSE(form->DelSpaces()->Checked());
    EXPECT_EQ(form->DelSpaces()->OnClick(), TNotifyEvent::Make<&TMainForm::ShowExemple>(form));
    form->DelSpaces()->SetChecked(true); // a click from code, as the user's would be
    delete form;
    EXPECT_FALSE(fs::exists(list));
    EXPECT_EQ(shellCalls, 0);
    EXPECT_TRUE(Reports.empty());
}

TEST_F(MainWindowStore, DestroyedWithoutACloseSavesUnderItsOwnClass)
{
    TMainForm* form = Start();
    form->InputFile()->SetText("at destruction");
    delete form;
    // While base destructors run, a C++ object counts as its base class. The section must still
    // carry the name TMainForm, even when the save happens during destruction.
    EXPECT_EQ(Slurp(Ini), "[TMainForm]\nInputFile.Text=''at destruction''\nFmtTitle.Text=''%4d. %1:s - %2:s''\n"
                          "DelSpaces.Checked=True\nThenView.Checked=True\n");
}

TEST_F(MainWindowStore, TwoWindowsClosedOneAfterTheOtherLastCloseWins)
{
    fs::create_directories(Config);
    std::ofstream(Ini) << "[Other]\nkept=1\n";
    // Both windows start before either closes, so the second never sees the values of the first.
    TMainForm* first = Start();
    // This one has no owner, so only the delete in CloseAndDestroy frees it.
    TMainForm* second = new TMainForm(nullptr); // as another run of the program would make it
    first->InputFile()->SetText("first.m3u");
    second->InputFile()->SetText("second.m3u");
    second->ThenView()->SetChecked(false);
    CloseAndDestroy(first);
    CloseAndDestroy(second);
    // The second save replaces the values of the first, while the foreign section stays and is
    // parted from the new one by an empty line.
    EXPECT_EQ(Slurp(Ini), "[Other]\nkept=1\n\n[TMainForm]\nInputFile.Text=''second.m3u''\n"
                          "FmtTitle.Text=''%4d. %1:s - %2:s''\nDelSpaces.Checked=True\nThenView.Checked=False\n");
}

TEST_F(MainWindowStore, TheFileDialogLeavesNothingInTheSettingsFolder)
{
    fs::create_directories(Config);
    TOpenDialogRequest request;
    request.Title = "x";
    request.InitialDir = ConfigHome.Folder().Path();
    // The dialog is built and dropped at once, without being shown. Qt's own file dialog can save
    // its state among the user's settings, and that must not happen here.
    MakeScreenOpenDialog(request).reset();
    TMainForm* form = Start();
    CloseAndDestroy(form);
    std::vector<std::string> names;
    // The walk starts one level above the settings folder, so stray files beside it are found as
    // well. A folder is listed before its contents, which gives the order expected below.
    for (const auto& entry : fs::recursive_directory_iterator(ConfigHome.Folder().Path()))
        names.push_back(fs::relative(entry.path(), ConfigHome.Folder().Path()).string());
    EXPECT_EQ(names, (std::vector<std::string>{"config", "config/" + Ini.filename().string()}));
}

} // namespace
