// The main window as loaded from its description and shown offscreen: its
// controls, focus texts, preview, keys, pickers and hints.
#include "About.h"
#include "TagRead.h"
#include "support/Mp3Fixture.h"

#include "forms/Application.h"
#include "forms/ButtonControls.h"
#include "forms/Containers.h"
#include "forms/OpenDialog.h"
#include "forms/Shapes.h"
#include "forms/TextControls.h"
#include "qt/QtPaint.h"
#include "qt/QtPeers.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A window with an application object, its settings in a temporary folder, and
// every message box and dialog answered by the test.
class MainFormTest : public ::testing::Test {
protected:
    // The seams are set before the form is created, so a message or file dialog is answered by the
    // test from the start and cannot block the run. The form is left hidden: some tests look at it
    // first, and some never need a window. Requests pile up in Boxes and Dialogs for the tests to
    // inspect.
    void SetUp() override
    {
        FApplication = std::make_unique<TApplication>();
        FApplication->Seams().MessageBox = [this](const TMessageBoxRequest& request) {
            Boxes.push_back(request);
            return IDOK;
        };
        // An empty DialogAnswer stands for a cancelled dialog: the result is false and name is
        // left alone. Otherwise name receives the answer, as if the user had picked it.
        FApplication->Seams().OpenDialog = [this](const TOpenDialogRequest& request, std::string& name) {
            Dialogs.push_back(request);
            if (DialogAnswer.empty())
                return false;
            name = DialogAnswer;
            return true;
        };
        Form = FApplication->CreateForm<TMainForm>();
    }

    // Destroys the application, and the form with it, while the other members still exist. Left to
    // the destructor it would come later: members go in reverse order, so Boxes and Dialogs, which
    // the seams write to, would be gone first.
    void TearDown() override { FApplication.reset(); }

    // Activation and the first focus entry arrive as events, so the status text and the preview
    // are settled after this call.
    void ShowForm()
    {
        Form->Show();
        QApplication::processEvents();
    }

    // Reports a missing name or a wrong class but still returns null, as a gtest ASSERT cannot be
    // used in a function with a result.
    template <class T>
    T* Get(const std::string& name)
    {
        T* control = dynamic_cast<T*>(Form->FindComponent(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    std::string Status() { return Form->StatusLabel()->Caption(); }

    // A key as the user presses it on the focused widget.
    static void PressKey(int key)
    {
        // Sent directly, so whatever the key sets off, such as a message box request, has happened
        // by the time the call returns. The event carries no text, so this helper presses keys but
        // does not type.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }

    // Declared first and so destroyed last: the temporary settings folder outlives the application
    // and the form.
    TScopedConfigHome FConfig;
    std::unique_ptr<TApplication> FApplication;
    // Owned by the application and not valid after TearDown.
    TMainForm* Form = nullptr;
    std::vector<TMessageBoxRequest> Boxes;
    std::vector<TOpenDialogRequest> Dialogs;
    // Stays in force for later dialogs until a test changes or clears it.
    std::string DialogAnswer;
};

TEST_F(MainFormTest, WindowSettings)
{
    EXPECT_EQ(Form->Name(), "MainForm");
    EXPECT_EQ(Form->Caption(), "Pendrel");
    EXPECT_EQ(Form->ClientWidth(), 378);
    EXPECT_EQ(Form->ClientHeight(), 427);
    EXPECT_EQ(Form->BorderStyle(), bsSingle);
    EXPECT_EQ(Form->BorderIcons(), (TBorderIcons{biSystemMenu, biMinimize}));
    EXPECT_EQ(Form->Position(), poScreenCenter);
    EXPECT_EQ(Form->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(Form->Font()->Height(), -10);
    // Compares addresses: the name must lead to the very class record of the form, not to an equal
    // one.
    EXPECT_EQ(GetClass("TMainForm"), &TMainForm::StaticClass());

    ShowForm();
    QWidget* window = WidgetOf(Form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(378, 427));
    // Qt has no "fixed size" flag here to test. A window whose smallest and largest sizes agree
    // cannot be resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the window is not sizeable";
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->windowTitle().toStdString(), "Pendrel");
}

// Name, class, parent, bounds, tab order (-1: no focus) and caption of every control.
struct TControlRow {
    const char* Name;
    const char* Class;
    const char* Parent;
    // Left and Top count from the parent, so 18, 37 for InputFile is a place inside GroupBox1.
    int Left, Top, Width, Height;
    // The number is the place within the parent, so it starts at 0 again in each group box.
    int Tab;
    // Null means the caption is not compared, while "" demands an empty one. Exemple has null
    // because the program writes its text.
    const char* Caption;
};

// For an edit the caption is its text, hence the format in FmtTitle's row. Text and ProgressBar1
// have the same bounds on purpose: they share the status bar, and the test below checks that the
// gauge starts hidden.
const TControlRow ControlTable[] = {
    {"GroupBox1", "TGroupBox", "MainForm", 12, 7, 355, 124, 0, " Ввод-вывод "},
    {"Label1", "TLabel", "GroupBox1", 18, 22, 116, 13, -1, "Имя файла плэй-листа"},
    {"InputFile", "TEdit", "GroupBox1", 18, 37, 293, 21, 0, ""},
    {"InButton", "TBitBtn", "GroupBox1", 313, 37, 22, 21, 1, ""},
    {"Label2", "TLabel", "GroupBox1", 18, 67, 174, 13, -1, "Имя выходного текстового файла"},
    {"OutputFile", "TEdit", "GroupBox1", 18, 82, 293, 21, 2, ""},
    {"OutButton", "TBitBtn", "GroupBox1", 313, 82, 22, 21, 3, ""},
    {"GroupBox2", "TGroupBox", "MainForm", 12, 137, 355, 224, 1, " Параметры "},
    {"Label3", "TLabel", "GroupBox2", 16, 21, 80, 13, -1, "Формат строки"},
    {"FmtTitle", "TEdit", "GroupBox2", 16, 37, 323, 21, 0, "%4d. %1:s - %2:s"},
    {"RichEdit1", "TRichEdit", "GroupBox2", 40, 66, 101, 69, 3, ""},
    {"RichEdit2", "TRichEdit", "GroupBox2", 199, 66, 119, 69, 4, ""},
    {"DelSpaces", "TCheckBox", "GroupBox2", 15, 142, 157, 17, 1, "Удалять лишние пробелы"},
    {"ThenView", "TCheckBox", "GroupBox2", 185, 142, 154, 17, 5, "Просмотр по завершению"},
    {"Bevel1", "TBevel", "GroupBox2", 10, 164, 334, 51, -1, ""},
    {"Label4", "TLabel", "GroupBox2", 14, 170, 44, 13, -1, "Образец"},
    {"Exemple", "TEdit", "GroupBox2", 13, 186, 328, 21, 2, nullptr},
    {"GetListButton", "TButton", "MainForm", 40, 372, 130, 27, 2, "Получить &список"},
    {"CloseButton", "TButton", "MainForm", 201, 372, 88, 27, 3, "&Закрыть"},
    {"QButton", "TButton", "MainForm", 314, 372, 29, 27, 4, "&?"},
    {"StatusBar", "TPanel", "MainForm", 0, 411, 378, 16, 5, ""},
    {"Text", "TLabel", "StatusBar", 1, 1, 376, 14, -1, "Text"},
    {"ProgressBar1", "TGauge", "StatusBar", 1, 1, 376, 14, -1, ""},
};

TEST_F(MainFormTest, ControlTable)
{
    for (const TControlRow& row : ControlTable) {
        SCOPED_TRACE(row.Name);
        auto* control = dynamic_cast<TControl*>(Form->FindComponent(row.Name));
        // Stops the test at a missing control, because the lines below use the pointer.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->ClassName(), row.Class);
        ASSERT_NE(control->Parent(), nullptr);
        EXPECT_EQ(control->Parent()->Name(), row.Parent);
        EXPECT_EQ(control->Left(), row.Left);
        EXPECT_EQ(control->Top(), row.Top);
        EXPECT_EQ(control->Width(), row.Width);
        EXPECT_EQ(control->Height(), row.Height);
        // A tab order exists just for controls with a window. The others, such as labels and the
        // bevel, must have -1 in their row, which keeps the table honest.
        if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
            EXPECT_EQ(windowed->TabOrder(), row.Tab);
        } else {
            EXPECT_EQ(row.Tab, -1);
        }
        if (row.Caption != nullptr) {
            EXPECT_EQ(control->Caption(), row.Caption);
        }
    }
    for (const char* bold : {"GroupBox1", "GroupBox2", "GetListButton", "CloseButton", "QButton"})
        EXPECT_TRUE(Get<TControl>(bold)->Font()->Style().Contains(fsBold)) << bold;
    // Label1 lies in a bold group box, so this shows that the box's bold font does not pass down
    // to it.
    EXPECT_FALSE(Get<TControl>("Label1")->Font()->Style().Contains(fsBold));

    auto* gauge = Get<TGauge>("ProgressBar1");
    // A visible gauge would cover the status text, which lies in the same rectangle.
    EXPECT_FALSE(gauge->Visible());
    EXPECT_EQ(gauge->ForeColor(), clNavy);
    EXPECT_EQ(gauge->BorderStyle(), bsNone);
    EXPECT_EQ(gauge->Progress(), 0);
    EXPECT_EQ(Get<TPanel>("StatusBar")->BevelOuter(), bvLowered);
    EXPECT_EQ(Get<TBevel>("Bevel1")->Shape(), bsTopLine);
}

TEST_F(MainFormTest, EditsLegendsAndButtons)
{
    auto* exemple = Get<TEdit>("Exemple");
    EXPECT_TRUE(exemple->ReadOnly());
    EXPECT_FALSE(exemple->TabStop());
    EXPECT_EQ(exemple->Color(), clInactiveCaptionText);

    // The legends are rich edits used as plain labels: disabled, read only, without border or tab
    // stop and in the colour of the form, so they neither take the focus nor look editable.
    auto* legend1 = Get<TRichEdit>("RichEdit1");
    EXPECT_EQ(legend1->Lines()->ToVector(),
              (std::vector<std::string>{"%1:s - ID3 Artist", "%2:s - ID3 Title", "%3:s - ID3 Album", "%4:s - ID3 Year",
                                        "%5:s - ID3 Comment"}));
    EXPECT_FALSE(legend1->Enabled());
    EXPECT_TRUE(legend1->ReadOnly());
    EXPECT_FALSE(legend1->TabStop());
    EXPECT_EQ(legend1->BorderStyle(), bsNone);
    EXPECT_EQ(legend1->Color(), clBtnFace);
    auto* legend2 = Get<TRichEdit>("RichEdit2");
    EXPECT_EQ(legend2->Lines()->ToVector(), (std::vector<std::string>{"%7:s - File Name", "%8:s - File Path", "",
                                                                      "%xd - Нумеровать  ", "   x - число знакомест"}));
    EXPECT_FALSE(legend2->Enabled());
    EXPECT_EQ(legend2->BorderStyle(), bsNone);

    EXPECT_TRUE(Get<TCheckBox>("DelSpaces")->Checked());
    EXPECT_TRUE(Get<TCheckBox>("ThenView")->Checked());
    EXPECT_TRUE(Get<TButton>("GetListButton")->Default());
    EXPECT_TRUE(Get<TButton>("CloseButton")->Cancel());
    for (const char* name : {"InButton", "OutButton"}) {
        auto* picker = Get<TBitBtn>(name);
        EXPECT_EQ(picker->NumGlyphs(), 2) << name;
        EXPECT_FALSE(picker->Glyph()->Empty()) << name;
        // The bar splits a hint into a short part for the tooltip and a long part for the status
        // line. Nothing follows it here, so these buttons have no long part.
        EXPECT_EQ(picker->Hint(), "Выбор файла|") << name;
        // The effective value is the one that counts, since a control may take this setting from
        // its parent.
        EXPECT_TRUE(picker->EffectiveShowHint()) << name;
    }

    auto* open1 = Get<TOpenDialog>("OpenDialog1");
    EXPECT_EQ(open1->Title(), "Выбор плэй-листа");
    EXPECT_EQ(open1->Filter(), "MP3-playlists (*.m3u, *.m3u8)|*.m3u;*.m3u8");
    // The sets are compared whole, so an extra option fails as well as a missing one.
    EXPECT_EQ(open1->Options(), (TOpenOptions{ofHideReadOnly, ofNoChangeDir}));
    auto* open2 = Get<TOpenDialog>("OpenDialog2");
    EXPECT_EQ(open2->Title(), "Выбор выходного файла");
    EXPECT_EQ(open2->Filter(), "Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*");
    EXPECT_EQ(open2->Options(), (TOpenOptions{ofHideReadOnly, ofNoChangeDir}));
}

TEST_F(MainFormTest, FocusTextsFollowTheFocus)
{
    // Before the window shows, no control has been entered and the label still has its caption
    // from the description.
    EXPECT_EQ(Status(), "Text");
    ShowForm();
    // The first control in tab order takes the focus as the window shows.
    EXPECT_EQ(Form->ActiveControl(), Form->InputFile());
    EXPECT_EQ(Status(), "Введите имя входного файла - плэй-листа");

    // The order matters. InputFile already has the focus, so it comes last, as focusing it first
    // would be no new entry. InButton and OutButton share a text and are kept apart by
    // GetListButton, or a status line that failed to change would pass unnoticed.
    const std::pair<const char*, const char*> texts[] = {
        {"OutputFile", "Введите имя выходного файла - любого текстового файла"},
        {"FmtTitle", "Введите формат строки. Что из этого получится - см. Образец"},
        {"DelSpaces", "Если выбрано, то удаляются лидирующие и оконечные пробелы"},
        {"InButton", "Выбор файла"},
        {"GetListButton", "Получение списка"},
        {"OutButton", "Выбор файла"},
        {"CloseButton", "Выход из программы"},
        {"QButton", "&О программе"},
        {"InputFile", "Введите имя входного файла - плэй-листа"},
    };
    for (const auto& [name, text] : texts) {
        Get<TWinControl>(name)->SetFocus();
        QApplication::processEvents();
        EXPECT_EQ(Status(), text) << name;
    }

    // ThenView has no focus text of its own: its click explains it.
    Get<TWinControl>("ThenView")->SetFocus();
    QApplication::processEvents();
    // The text of the last row above, left standing because entering ThenView writes nothing.
    EXPECT_EQ(Status(), "Введите имя входного файла - плэй-листа");
    // The box starts checked, so this is a change and runs its click handler.
    Form->ThenView()->SetChecked(false);
    EXPECT_EQ(Status(), "Если выбрано, то после получения списка он будет открыт");

    // The "&" of the About text marks an underlined letter, as in every label.
    EXPECT_TRUE(Form->StatusLabel()->ShowAccelChar());
}

TEST_F(MainFormTest, HintsNeverReachTheStatusLine)
{
    ShowForm();
    const std::string before = Status();
    for (const char* name : {"InButton", "OutButton", "FmtTitle", "GroupBox1"}) {
        QWidget* widget = WidgetOf(Get<TControl>(name));
        ASSERT_NE(widget, nullptr);
        // Made by hand because the offscreen run has no mouse. These events are what a pointer
        // crossing the control would cause.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(widget, &enter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
    EXPECT_EQ(Status(), before);
    // The tooltip shows the part before the bar, without the bar itself.
    EXPECT_EQ(WidgetOf(Get<TControl>("InButton"))->toolTip().toStdString(), "Выбор файла");

    // A hint with a long part does reach it, through the handler FormCreate installed.
    Application->SetHint("short|long part");
    // The long part goes to the status line and the short one does not.
    EXPECT_EQ(Status(), "long part");
}

// The preview: the sample tag (number 34, "E:\SONGS\fieldofgold") through the format.
struct TPreviewCase {
    const char* Format;
    // The state of DelSpaces under which the line is expected.
    bool Trim;
    std::string Line;
};

TEST_F(MainFormTest, PreviewFollowsFormatAndTrim)
{
    ShowForm();
    // The format comes from the description and nothing has been typed, so the activation of the
    // window must have filled the preview.
    EXPECT_EQ(Form->Exemple()->Text(), "  34. KELDO - Fields of gold") << "drawn when the window activates";

    // The sample tag keeps its text fields at 30 characters, so untrimmed "KELDO" has 25 spaces
    // after it and "Fields of gold" has 16. "%s" gives "***" because the first argument is the
    // number, not a text. "[%6:5s]" shows argument 6 as empty, padded to 5 places. "%*s" takes its
    // width from the first argument, 34, and then prints the artist: 4 spaces in front of the
    // 30-character field.
    const TPreviewCase cases[] = {
        {"%4d. %1:s - %2:s", true, "  34. KELDO - Fields of gold"},
        {"%4d. %1:s - %2:s", false, "  34. KELDO" + std::string(25, ' ') + " - Fields of gold" + std::string(16, ' ')},
        {"%s", true, "***"},
        {"[%6:5s] %8:s%7:s", true, "[     ] E:\\SONGS\\fieldofgold"},
        {"%3:s (%4:s) %5:s", true, "Romantic Collection V.2 (1997) Quorvel"},
        {"%*s", false, "    KELDO" + std::string(25, ' ')},
        {"Трек %d: %1:s", true, "Трек 34: KELDO"},
        {"", true, ""},
    };
    for (const TPreviewCase& c : cases) {
        SCOPED_TRACE(c.Format);
        // Either change redraws the preview at once: the text and the trim box.
        Form->DelSpaces()->SetChecked(c.Trim);
        Form->FmtTitle()->SetText(c.Format);
        EXPECT_EQ(Form->Exemple()->Text(), c.Line);
        // Away and back again: the format is unchanged, so the line can only come back right if
        // the box redraws the preview by itself.
        Form->DelSpaces()->SetChecked(!c.Trim);
        Form->DelSpaces()->SetChecked(c.Trim);
        EXPECT_EQ(Form->Exemple()->Text(), c.Line);
    }

    // Typed keys reach the preview at each keystroke, Cyrillic as it stands.
    Form->FmtTitle()->SetText("");
    Form->FmtTitle()->SetFocus();
    QApplication::processEvents();
    // The format grows as "Ж", "Ж%", "Ж%d". In the middle step the lone "%" is an unfinished
    // field: it adds nothing to the preview and does not turn it into "***".
    const std::pair<QString, std::string> keys[] = {{QStringLiteral("Ж"), "Ж"}, {"%", "Ж"}, {"d", "Ж34"}};
    for (const auto& [key, preview] : keys) {
        // Key code 0 will do, since the edit takes the character from the event's text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(WidgetOf(Form->FmtTitle()), &press);
        EXPECT_EQ(Form->Exemple()->Text(), preview);
    }
    EXPECT_EQ(Form->FmtTitle()->Text(), "Ж%d");
}

TEST_F(MainFormTest, BuildTagLineReadsTheFieldsAtEachCall)
{
    // An ID3v1 tag has 128 bytes. Leaving out the 3 bytes of the "TAG" mark and taking 124 keeps
    // the title, artist, album, year and comment and drops the last byte, the genre.
    const std::string block = Id3v1Tag({"Title", "Artist", "", "2001", ""}).substr(3, 124);
    Form->FmtTitle()->SetText("%d|%1:s|%2:s|%7:s|%8:s");
    // The fixture lists the title first, but field 1 is the artist and field 2 the title. The path
    // is split after its last slash, so field 8 keeps the slash. The form has not been shown, so
    // the call needs no window.
    EXPECT_EQ(Form->BuildTagLine(block, 7, "/music/a.mp3"), "7|Artist|Title|a.mp3|/music/");
    Form->DelSpaces()->SetChecked(false);
    // The same call with nothing changed but the box: the fields come back at their full 30
    // characters, 6 + 24 for the artist and 5 + 25 for the title.
    EXPECT_EQ(Form->BuildTagLine(block, 7, "/music/a.mp3"),
              "7|Artist" + std::string(24, ' ') + "|Title" + std::string(25, ' ') + "|a.mp3|/music/");
}

TEST_F(MainFormTest, EnterPressesTheDefaultButtonUnlessAButtonHasTheFocus)
{
    ShowForm();
    // From an edit or a check box, Enter starts the list run: with no input name
    // that is its first message.
    for (const char* name : {"InputFile", "FmtTitle", "DelSpaces", "ThenView"}) {
        SCOPED_TRACE(name);
        Boxes.clear();
        Get<TWinControl>(name)->SetFocus();
        QApplication::processEvents();
        PressKey(Qt::Key_Return);
        // An ASSERT, because the next lines index the list. Exactly one box also shows that the
        // run stopped at its first message.
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, "Не задан входной файл!");
        EXPECT_EQ(Boxes[0].Caption, "Ошибка");
        EXPECT_EQ(Boxes[0].Flags, MB_ICONERROR);
    }

    // A focused picker button takes Enter itself.
    Boxes.clear();
    Get<TWinControl>("OutButton")->SetFocus();
    QApplication::processEvents();
    PressKey(Qt::Key_Return);
    // No message box means the default button was not pressed as well.
    EXPECT_TRUE(Boxes.empty());
    // DialogAnswer is empty, so the dialog was asked for once and cancelled.
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Title, "Выбор выходного файла");

    // "&?" takes it too, and shows the About box modally.
    TAboutBox* about = FApplication->CreateForm<TAboutBox>();
    int modalShows = 0;
    // Returning at once ends the modal show, so nothing has to press a button in the About box.
    FApplication->Seams().ShowModal = [&](TCustomForm& form) {
        // The form shown must be the one created above, not a second About box made by the click.
        EXPECT_EQ(&form, about);
        ++modalShows;
    };
    Get<TWinControl>("QButton")->SetFocus();
    QApplication::processEvents();
    PressKey(Qt::Key_Enter);
    EXPECT_EQ(modalShows, 1);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(MainFormTest, EscClosesTheWindow)
{
    ShowForm();
    Get<TWinControl>("FmtTitle")->SetFocus();
    QApplication::processEvents();
    // Esc presses CloseButton, the cancel button, although an edit has the focus. Closing the main
    // form then ends the application.
    PressKey(Qt::Key_Escape);
    EXPECT_FALSE(Form->Visible());
    EXPECT_TRUE(FApplication->Terminated());
}

TEST_F(MainFormTest, PlaylistPickerTakesTheFolderOfAnExistingFile)
{
    TTempDir music;
    const std::string playlist = music / "list.m3u";
    // A list without entries is enough, as the test needs the file to exist and nothing more.
    WritePlaylist(playlist, {});

    // No file named: no folder is set, and a cancel leaves the text.
    Form->InputFile()->SetText(music / "missing.m3u");
    // The handler is called directly, without showing the form or pressing the button, and gets by
    // without a sender.
    Form->InputButtonClick(nullptr);
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].InitialDir, "");
    EXPECT_EQ(Dialogs[0].Title, "Выбор плэй-листа");
    EXPECT_EQ(Form->InputFile()->Text(), music / "missing.m3u");

    // An existing file gives its folder, without the closing slash.
    Form->InputFile()->SetText(playlist);
    // This file does not exist either: the picked name is taken as the dialog gives it.
    DialogAnswer = music / "other.m3u";
    Form->InputButtonClick(nullptr);
    ASSERT_EQ(Dialogs.size(), 2u);
    EXPECT_EQ(Dialogs[1].InitialDir, music.Path());
    EXPECT_EQ(Form->InputFile()->Text(), music / "other.m3u");

    // A name of no file keeps the folder the earlier click gave.
    Form->InputFile()->SetText("nowhere/at/all.m3u");
    DialogAnswer.clear();
    Form->InputButtonClick(nullptr);
    ASSERT_EQ(Dialogs.size(), 3u);
    // The folder stays set on the dialog component between clicks. A name without a file does not
    // reset it to "".
    EXPECT_EQ(Dialogs[2].InitialDir, music.Path());
    EXPECT_EQ(Form->InputFile()->Text(), "nowhere/at/all.m3u");
}

TEST_F(MainFormTest, OutputPickerSetsNoFolderAndTakesANewName)
{
    TTempDir out;
    Form->OutputFile()->SetText(out / "old.txt");
    // The file is there, so an empty folder in the request below is the picker's own behaviour and
    // not the result of a missing file, unlike the playlist picker, which would pass the folder.
    WriteFileBytes(out / "old.txt", "x");
    // A name with a space and no extension: it must arrive unchanged, with no ".txt" added.
    DialogAnswer = out / "new list";
    Form->OutputButtonClick(nullptr);
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].InitialDir, "");
    EXPECT_EQ(Form->OutputFile()->Text(), out / "new list");
    // "Все файлы (*.*)" matches names without an extension too.
    ASSERT_EQ(Dialogs[0].Filters.size(), 2u);
    EXPECT_EQ(Dialogs[0].Filters[1].Description, "Все файлы (*.*)");
    // The pattern "*.*" is passed on as "*", because in a plain wildcard match the dot would be
    // required and a name such as "new list" would be left out.
    EXPECT_EQ(Dialogs[0].Filters[1].Patterns, (std::vector<std::string>{"*"}));

    DialogAnswer.clear();
    Form->OutputButtonClick(nullptr);
    // The second click was cancelled, so the name from the first one stays.
    EXPECT_EQ(Form->OutputFile()->Text(), out / "new list");
}

// Every control lies inside its parent, and every label is wide and high enough for
// its text in the font the desktop gives it.
TEST_F(MainFormTest, NothingIsClipped)
{
    // The widgets, their fonts and the layout of the legends have to exist before they can be
    // measured.
    ShowForm();
    for (int i = 0; i < Form->ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(Form->Components(i));
        // Skips components that are no controls, such as the two open dialogs, and controls
        // without a widget.
        if (control == nullptr || WidgetOf(control) == nullptr)
            continue;
        SCOPED_TRACE(control->Name());
        QWidget* widget = WidgetOf(control);
        // Both rectangles are in the parent's coordinates, so no conversion is needed.
        EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry()));
        if (auto* label = dynamic_cast<TLabel*>(control)) {
            // The huge rectangle puts no limit on the text, so the result is the room it really
            // needs. The flags are the ones made for drawing the label, so "&" marks and line
            // breaks are measured as they are drawn.
            const QRect needed = widget->fontMetrics().boundingRect(
                QRect(0, 0, 32767, 32767), LabelDrawTextFlags(*label), QString::fromStdString(label->Caption()));
            EXPECT_GE(widget->width(), needed.width());
            EXPECT_GE(widget->height(), needed.height());
        }
        if (dynamic_cast<TCheckBox*>(control) != nullptr) {
            // The size hint covers the tick box and the gap beside it as well as the text.
            EXPECT_GE(widget->width(), widget->sizeHint().width());
        }
        // A legend shows every line whole: none wraps, and all fit the height.
        if (auto* legend = qobject_cast<QPlainTextEdit*>(widget)) {
            const QTextDocument* document = legend->document();
            int shownLines = 0;
            // A block is one line of the source text and its layout counts the rows it takes on
            // screen. A wrapped line counts 2 or more, so for a legend of 5 lines a total of 6
            // would show that one had wrapped.
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                shownLines += block.layout()->lineCount();
            EXPECT_EQ(shownLines, document->blockCount());
            // The viewport is the inner area without the frame. A line beyond it would be cut off,
            // since a disabled legend is not meant to be scrolled.
            EXPECT_LE(legend->fontMetrics().lineSpacing() * document->blockCount(), legend->viewport()->height());
        }
    }
    // A picture of the window for the documentation, when asked for.
    if (const char* folder = std::getenv("PENDREL_SCREENSHOT_DIR")) {
        // The folder must exist already. Saving does not create it, and the failure would show up
        // here.
        EXPECT_TRUE(WidgetOf(Form)->grab().save(QString::fromStdString(std::string(folder) + "/mainwindow.png")));
    }
}

TEST_F(MainFormTest, CloseButtonEndsTheProgram)
{
    ShowForm();
    // Runs the button's click handler from code, which closes the form. As this is the main form,
    // the application ends with it.
    Get<TButton>("CloseButton")->Click();
    EXPECT_FALSE(Form->Visible());
    EXPECT_TRUE(FApplication->Terminated());
}

} // namespace
