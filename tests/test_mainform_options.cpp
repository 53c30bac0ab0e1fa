// The window's [Options]: read when it loads and at each run, never written, a bad
// value reported once and never while the window loads.
#include "TagRead.h"
#include "forms/Application.h"
#include "forms/TextControls.h"
#include "support/FileText.h"
#include "support/Mp3Fixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class MainFormOptions : public ::testing::Test {
protected:
    TScopedConfigHome Home;
    std::unique_ptr<TApplication> FApplication;
    std::vector<std::string> Boxes;
    TMainForm* Form = nullptr;

    // The settings file the window's store names: the program's name with ".INI".
    std::string SettingsFile() const { return Home / "test_mainform_options.INI"; }

    void Load()
    {
        FApplication = std::make_unique<TApplication>();
        FApplication->Seams().MessageBox = [this](const TMessageBoxRequest& request) {
            Boxes.push_back(request.Text);
            return IDOK;
        };
        Form = FApplication->CreateForm<TMainForm>();
    }
    void TearDown() override { FApplication.reset(); }
};

} // namespace

TEST_F(MainFormOptions, ReadAtLoadAndAtEachRunAndFollowedByThePreview)
{
    Put(SettingsFile(), "[Options]\nTagEncoding=raw\nTags=v2,v1\n");
    Load();
    EXPECT_EQ(Form->RunOptions().TagEncoding.Mode, TTagEncodingMode::Raw);
    EXPECT_EQ(Form->RunOptions().Tags, TTagSource::V2ThenV1);
    const std::string block = Id3v1Tag({"Ёж", "", "", "", ""}).substr(3, 124);
    Form->FmtTitle()->SetText("[%2:4s]");
    EXPECT_EQ(Form->BuildTagLine(block, 1, "/a.mp3"), "[Ёж]"); // four bytes
    EXPECT_EQ(Form->Exemple()->Text(), "[Fields of gold]");

    Put(SettingsFile(), "[Options]\nTagEncoding=auto\n");
    Form->GetListButtonClick(Form); // no input: the run stops at once, the options are read
    EXPECT_EQ(Form->RunOptions().TagEncoding.Mode, TTagEncodingMode::Auto);
    EXPECT_EQ(Form->RunOptions().Tags, TTagSource::V1);
    EXPECT_EQ(Form->BuildTagLine(block, 1, "/a.mp3"), "[  Ёж]");
    EXPECT_EQ(Boxes, std::vector<std::string>{"Не задан входной файл!"});
    FApplication.reset();
    // The store wrote its own section; [Options] is as the user left it.
    EXPECT_NE(Slurp(SettingsFile()).find("[Options]\nTagEncoding=auto\n"), std::string::npos);
}

TEST_F(MainFormOptions, ABadValueIsReportedOnceWhenTheWindowIsActive)
{
    Put(SettingsFile(), "[Options]\nTagEncoding=KLINGON\n");
    Load();
    EXPECT_TRUE(Boxes.empty()); // nothing while loading
    EXPECT_EQ(Form->RunOptions().TagEncoding.Mode, TTagEncodingMode::Auto);
    const std::string report =
        SettingsFile() + ", section [Options], key TagEncoding: unknown charset 'KLINGON'; auto is used.";
    Form->ShowExemple(Form); // the window's activation
    Form->ShowExemple(Form);
    Form->GetListButtonClick(Form);
    EXPECT_EQ(Boxes, (std::vector<std::string>{report, "Не задан входной файл!"}));
}
