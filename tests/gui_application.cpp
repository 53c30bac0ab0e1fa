// The application object: its title, the standard exception report, message boxes,
// the wait cursor, hints, the open dialog and the shell, answered through the seams.
#include "Utils.h"
#include "core/ClassBuilder.h"
#include "forms/Application.h"
#include "forms/ButtonControls.h"
#include "forms/FileFilter.h"
#include "forms/Forms.h"
#include "forms/OpenDialog.h"
#include "forms/Screen.h"
#include "forms/Shell.h"
#include "forms/TextControls.h"
#include "qt/QtPeers.h"
#include "rtl/Exceptions.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TRecordedBox {
    std::string Text;
    std::string Caption;
    int Flags;
};

// Replaces the message box on the screen with a recorder. Each request lands in boxes, in order,
// and the caller gets the current value of answer, so a test sets answer before the call that
// should receive it.
class ApplicationObject : public testing::Test {
protected:
    void SetUp() override
    {
        application.SetTitle("Pendrel");
        application.Seams().MessageBox = [this](const TMessageBoxRequest& request) {
            boxes.push_back({request.Text, request.Caption, request.Flags});
            return answer;
        };
    }

    TApplication application;
    std::vector<TRecordedBox> boxes;
    int answer = IDOK;
};

TEST(ApplicationTitle, IsTheProgramNameCutAtItsFirstDotWithOneCapital)
{
    // The folder goes first, with either kind of slash, so the dot in "/music.d/" does not cut the
    // name. Then "pendrel.old.exe" is cut at its first dot to "pendrel", and the case is set to
    // one capital and small letters. ".hidden" starts with its dot, so nothing is left.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/pendrel", "Pendrel"},
        {"/opt/x/PENDREL.EXE", "Pendrel"},
        {"C:\\Tools\\pendrel.old.exe", "Pendrel"},
        {"/music.d/tag-list", "Tag-list"},
        {"pendrel", "Pendrel"},
        {"/usr/bin/.hidden", ""},
    };
    for (const auto& [exe, title] : cases)
        EXPECT_EQ(TitleFromExeName(exe), title) << exe;
    EXPECT_EQ(TApplication().ExeName(), RunningExeName());
    // This is the test program's own file name, so renaming the build target means changing it
    // here too.
    EXPECT_EQ(RunningExeName().substr(RunningExeName().rfind('/') + 1), "gui_application");
}

// A button whose handler fails, clicked through Qt's own signal as a user would.
class TFailingButtonOwner {
public:
    // The message has no full stop; the report is expected to add one.
    void Fail(TObject*) { throw EInOutError(5, "File access denied"); }
    // Not an exception class at all, so there is no message to show and the report falls back to a
    // fixed text.
    void FailOther(TObject*) { throw 42; }
};

TEST_F(ApplicationObject, ReportsAnExceptionFromAHandlerAndKeepsTheLoopAlive)
{
    TForm form(nullptr);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    TFailingButtonOwner owner;
    button->SetOnClick(TNotifyEvent::Make<&TFailingButtonOwner::Fail>(&owner));
    // Creates the widgets without showing the form; WidgetOf needs them for the click below.
    form.HandleNeeded();

    // Qt's signal code must not have an exception pass through it, so the click handling has to
    // catch and report the failure before control returns to Qt. Reaching the next line is part of
    // the test.
    static_cast<QPushButton*>(WidgetOf(button))->click();
    button->SetOnClick(TNotifyEvent::Make<&TFailingButtonOwner::FailOther>(&owner));
    button->Click();
    // An assert, because the lines below index the vector.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, "File access denied.");
    EXPECT_EQ(boxes[0].Caption, "Pendrel");
    EXPECT_EQ(boxes[0].Flags, MB_ICONERROR);
    EXPECT_EQ(boxes[1].Text, "Unknown exception.");

    // A message that already ends with a full stop gets no second one.
    application.ShowException(Exception("Line 3: Identifier expected."));
    EXPECT_EQ(boxes.back().Text, "Line 3: Identifier expected.");
}

TEST_F(ApplicationObject, ErrorBoxShowsTheErrorCaptionAndIconAndReturnsTheAnswer)
{
    EXPECT_EQ(ErrorBox("Не задан входной файл!"), IDOK);
    answer = IDCANCEL;
    // Text that looks like markup must reach the box unchanged.
    EXPECT_EQ(ErrorBox("<b>x</b>"), IDCANCEL);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, "Не задан входной файл!");
    EXPECT_EQ(boxes[0].Caption, "Ошибка");
    // The number behind MB_ICONERROR, written out so that the constant's value is checked as well.
    EXPECT_EQ(boxes[0].Flags, 16);
    EXPECT_EQ(boxes[1].Text, "<b>x</b>");
}

// The one test that lets a real box come up: it is answered from inside its own
// event loop, and ended by force if that ever fails, so nothing waits on it.
TEST(ScreenMessageBox, IsModalOwnerlessPlainTextAndGivesTheButtonPressed)
{
    // What the timer saw inside the box's loop. The starting values differ from the ones expected
    // later, so a property that was never read cannot pass for a right one.
    struct Seen {
        bool found = false;
        Qt::TextFormat format = Qt::AutoText;
        Qt::WindowModality modality = Qt::NonModal;
        bool parentless = false;
        QString text;
        QString title;
        int buttons = 0;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    } seen;
    const auto answerWith = [&seen](QMessageBox::StandardButton button) {
        // Queued before the box exists and run by the box's own event loop, by which time the box
        // is the active modal widget.
        QTimer::singleShot(0, [&seen, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            seen.found = true;
            seen.format = box->textFormat();
            seen.modality = box->windowModality();
            seen.parentless = box->parentWidget() == nullptr;
            seen.text = box->text();
            seen.title = box->windowTitle();
            seen.buttons = static_cast<int>(box->standardButtons());
            seen.icon = box->icon();
            // The click ends the box, so it comes after everything has been read.
            box->button(button)->click();
        });
        // The way out if the first timer found no message box: closing the modal widget lets the
        // blocked call return, and the test then fails instead of hanging.
        QTimer::singleShot(5000, [] {
            if (QWidget* stuck = QApplication::activeModalWidget())
                stuck->close();
        });
    };

    // Has to come before the call below, which does not return until a button is pressed.
    answerWith(QMessageBox::No);
    EXPECT_EQ(ShowScreenMessageBox(
                  {"Файл \"<b>x</b>\" существует. Перезаписать?", "Подтверждение", MB_ICONQUESTION + MB_YESNO}),
              IDNO);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    EXPECT_TRUE(seen.parentless);
    EXPECT_EQ(seen.text, QString("Файл \"<b>x</b>\" существует. Перезаписать?"));
    EXPECT_EQ(seen.title, QString("Подтверждение"));
    EXPECT_EQ(seen.buttons, static_cast<int>(QMessageBox::Yes | QMessageBox::No));
    EXPECT_EQ(seen.icon, QMessageBox::Question);

    answerWith(QMessageBox::Yes);
    EXPECT_EQ(ShowScreenMessageBox({"?", "Подтверждение", MB_ICONQUESTION + MB_YESNO}), IDYES);
    answerWith(QMessageBox::Ok);
    // The flags name an icon and no buttons, which gives a single OK.
    EXPECT_EQ(ShowScreenMessageBox({"Готово", "Ошибка", MB_ICONERROR}), IDOK);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, static_cast<int>(QMessageBox::Ok));
}

TEST(WaitCursor, NestsAndRestoresOnlyAtTheOutermostStop)
{
    // Gives -1 when no override cursor is set, because Qt's shapes count from 0 and the plain
    // arrow is 0.
    const auto shape = [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor == nullptr ? -1 : static_cast<int>(cursor->shape());
    };
    // Screen and its count are shared by the whole program, so a wait left open by an earlier test
    // would upset the steps below.
    ASSERT_EQ(Screen->WaitCount(), 0);
    // Two starts need two stops: the count goes 2, 1, 0, and the cursor goes back just at 0.
    StartWait();
    StartWait();
    EXPECT_EQ(shape(), static_cast<int>(Qt::WaitCursor));
    StopWait();
    EXPECT_EQ(shape(), static_cast<int>(Qt::WaitCursor));
    StopWait();
    EXPECT_EQ(shape(), -1);
    StopWait(); // one stop too many changes nothing
    EXPECT_EQ(Screen->WaitCount(), 0);
    EXPECT_EQ(shape(), -1);

    // A run ended by an exception still gives the cursor back.
    try {
        // The guard's destructor stops the wait while the exception unwinds, before the handler
        // runs.
        TWaitCursor wait;
        EXPECT_EQ(shape(), static_cast<int>(Qt::WaitCursor));
        throw EInOutError(101, "Disk full");
    } catch (const EInOutError&) {
    }
    EXPECT_EQ(shape(), -1);

    // The cursor that was set before the wait comes back.
    Screen->SetCursor(crHandPoint);
    StartWait();
    StopWait();
    EXPECT_EQ(Screen->Cursor(), crHandPoint);
    EXPECT_EQ(shape(), static_cast<int>(Qt::PointingHandCursor));
    // Leaves the shared Screen as it was for the tests that follow.
    Screen->SetCursor(crDefault);
    EXPECT_EQ(shape(), -1);
}

// Writes down the application's hint at every OnHint event, so Seen gives both the texts and how
// often the event came.
class THintProbe {
public:
    void Hinted(TObject*) { Seen.push_back(Application->Hint()); }
    std::vector<std::string> Seen;
};

TEST_F(ApplicationObject, HintsGiveTheTooltipTheShortPartAndTheApplicationTheLongPart)
{
    TForm form(nullptr);
    auto* picker = new TBitBtn(&form);
    picker->SetParent(&form);
    // The part before the bar is the short hint for the tooltip, the part after it the long one
    // for the application. Here the long part is empty.
    picker->SetHint("Выбор файла|");
    picker->SetShowHint(true);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetHint("Name|The name of the playlist");
    auto* plain = new TLabel(&form);
    plain->SetParent(&form);
    form.HandleNeeded();
    THintProbe probe;
    application.SetOnHint(TNotifyEvent::Make<&THintProbe::Hinted>(&probe));

    EXPECT_EQ(WidgetOf(picker)->toolTip(), QString("Выбор файла"));
    EXPECT_EQ(WidgetOf(edit)->toolTip(), QString()); // ShowHint is off for the edit

    // Sends the enter event straight to the widget, so the real mouse pointer plays no part.
    const auto enter = [](TControl* control) {
        QEvent event(QEvent::Enter);
        QApplication::sendEvent(WidgetOf(control), &event);
    };
    enter(picker); // its long part is empty: no change, no event
    enter(edit);
    enter(plain); // no hint of its own nor on its form
    enter(edit);
    // Four enters give three events. The picker leaves the empty hint as it was, the edit sets its
    // long part though its tooltip is off, the label clears it, and the edit sets it again.
    EXPECT_EQ(probe.Seen, (std::vector<std::string>{"The name of the playlist", "", "The name of the playlist"}));
}

TEST(FileFilter, SplitsDescriptionsAndPatternsAndLetAllFilesMatchEveryName)
{
    // Descriptions and patterns take turns between the bars. "*.*" turns into "*", since as a
    // plain wildcard it would miss names without a dot.
    const std::vector<TFileFilter> filters = ParseFileFilter("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].Description, "Текстовые файлы (*.txt)");
    EXPECT_EQ(filters[0].Patterns, std::vector<std::string>{"*.txt"});
    EXPECT_EQ(filters[1].Description, "Все файлы (*.*)");
    EXPECT_EQ(filters[1].Patterns, std::vector<std::string>{"*"});

    // Patterns are split at the semicolon and lose the space around them. "Bare" is followed by an
    // empty pattern, which counts as every name.
    const std::vector<TFileFilter> several = ParseFileFilter("Lists|*.m3u; *.pls|Bare|");
    ASSERT_EQ(several.size(), 2u);
    EXPECT_EQ(several[0].Patterns, (std::vector<std::string>{"*.m3u", "*.pls"}));
    EXPECT_EQ(several[1].Patterns, std::vector<std::string>{"*"});
    EXPECT_TRUE(ParseFileFilter("").empty());
}

TEST_F(ApplicationObject, OpenDialogAsksTheSeamAndKeepsTheNameOnCancel)
{
    TOpenDialog dialog(nullptr);
    dialog.SetTitle("Выбор выходного файла");
    dialog.SetFilter("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*");
    dialog.SetInitialDir("/music");
    dialog.SetOptions(TOpenOptions{ofHideReadOnly, ofNoChangeDir});
    dialog.SetFileName("old.txt");

    std::vector<TOpenDialogRequest> asked;
    bool confirm = false;
    // Captures confirm by reference, so the same seam first cancels and then accepts. It writes a
    // name both times; on a cancel Execute has to drop that name and keep "old.txt".
    application.Seams().OpenDialog = [&](const TOpenDialogRequest& request, std::string& fileName) {
        asked.push_back(request);
        fileName = "/music/new list.txt";
        return confirm;
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), "old.txt");
    confirm = true;
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), "/music/new list.txt");
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, folder); // ofNoChangeDir

    // Without ofNoChangeDir the chosen file's folder becomes the current one.
    const TTempDir chosen;
    const std::string chosenFolder = chosen.Path();
    // This seam does not add to asked, so the count below stays at the two earlier calls.
    application.Seams().OpenDialog = [&](const TOpenDialogRequest&, std::string& fileName) {
        fileName = chosenFolder + "/x.m3u";
        return true;
    };
    dialog.SetOptions(TOpenOptions{ofHideReadOnly});
    EXPECT_TRUE(dialog.Execute());
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_EQ(after, chosenFolder);
    // The current folder belongs to the whole process, so it is put back for later tests.
    ASSERT_EQ(chdir(folder), 0);

    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Title, "Выбор выходного файла");
    EXPECT_EQ(asked[0].InitialDir, "/music");
    // The dialog's present name goes along with the request as the starting choice.
    EXPECT_EQ(asked[0].FileName, "old.txt");
    ASSERT_EQ(asked[0].Filters.size(), 2u);
    EXPECT_EQ(asked[0].Filters[1].Patterns, std::vector<std::string>{"*"});
    EXPECT_FALSE(asked[0].Options.Contains(ofFileMustExist));
}

// The real dialog, answered from inside its own event loop (and ended by force if
// that ever fails): its filters keep their texts, "All files" matches names
// without an extension, and a name that does not exist yet is accepted.
TEST(ScreenOpenDialog, KeepsTheFilterTextsAndAcceptsANewName)
{
    const TTempDir temp;
    const std::string folder = temp.Path();

    TApplication application;
    TOpenDialog dialog(nullptr);
    dialog.SetTitle("Выбор выходного файла");
    dialog.SetFilter("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*");
    // The index counts from 1, so 2 is the "All files" entry; the matching check below depends on
    // it.
    dialog.SetFilterIndex(2);
    dialog.SetInitialDir(folder);
    dialog.SetOptions(TOpenOptions{ofHideReadOnly, ofNoChangeDir});

    QStringList shownFilters;
    QStringList matching;
    QString title;
    // As with the message box, the timer is set before Execute blocks and fires within the
    // dialog's loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        title = box->windowTitle();
        // The object name Qt gives the type list in its own, non-native dialog. With a native
        // dialog nothing would be found, and the filter check would fail on an empty list.
        if (auto* types = box->findChild<QComboBox*>("fileTypeCombo")) {
            for (int i = 0; i < types->count(); ++i)
                shownFilters << types->itemText(i);
        }
        if (auto* model = box->findChild<QFileSystemModel*>())
            matching = model->nameFilters();
        box->selectFile(QString::fromStdString(folder + "/new list.txt"));
        // accept is protected in QFileDialog but public in QDialog. It is virtual, so the call
        // through the base still runs the file dialog's own version.
        static_cast<QDialog*>(box)->accept();
    });
    QTimer::singleShot(5000, [] {
        if (QWidget* stuck = QApplication::activeModalWidget())
            stuck->close();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), folder + "/new list.txt");
    EXPECT_EQ(title, QString("Выбор выходного файла"));
    EXPECT_EQ(shownFilters, (QStringList{"Текстовые файлы (*.txt)", "Все файлы (*.*)"}));
    EXPECT_EQ(matching, QStringList{"*"}); // the chosen "All files" entry
}

TEST(ShellLinks, TellLinksFromFileNamesAndGiveFilesAnEncodedUrl)
{
    // A colon alone does not make a link: a drive letter, "AC:DC.txt", a colon further along a
    // path and a bare "x:" are all file names. The case of the scheme does not matter.
    const std::pair<const char*, bool> cases[] = {
        {"mailto:pendrel@example.org", true}, {"MailTo:x@y", true}, {"http://example.org/", true}, {"AC:DC.txt", false},
        {"C:\\MP3\\Rock.txt", false},         {"list.txt", false},  {"/music/a:b", false},         {"x:", false},
    };
    for (const auto& [target, link] : cases)
        EXPECT_EQ(IsShellLink(target), link) << target;
    // Left as it is, "#" would begin a URL fragment and cut the name short, so it becomes %23.
    // Letters outside ASCII are encoded by their UTF-8 bytes, and a link passes unchanged.
    EXPECT_EQ(ShellTargetUrl("/music/Rock'n Roll #1.txt"), "file:///music/Rock%27n%20Roll%20%231.txt");
    EXPECT_EQ(ShellTargetUrl("/tmp/Ъ"), "file:///tmp/%D0%AA");
    EXPECT_EQ(ShellTargetUrl("mailto:a@b"), "mailto:a@b");
}

TEST_F(ApplicationObject, ShellRequestsGoToTheSeam)
{
    std::vector<TShellRequest> asked;
    application.Seams().Shell = [&](const TShellRequest& request) {
        asked.push_back(request);
        return false;
    };
    // The seam gets the relative name as given, and its false comes back as the result.
    EXPECT_FALSE(ShellOpen({"", "list.txt", SW_SHOWNORMAL}));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Verb, "");
    EXPECT_EQ(asked[0].Target, "list.txt");
    EXPECT_EQ(asked[0].ShowCommand, SW_SHOWNORMAL);
}

// The desktop's handler replaced by a script on PATH that records its arguments and
// ends as told.
class DesktopHandler : public testing::Test {
protected:
    void SetUp() override
    {
        const char* path = std::getenv("PATH");
        oldPath = path != nullptr ? path : "";
        // The test's folder comes first, so its xdg-open is found before a real one; the old path
        // stays behind it for the commands the script uses.
        setenv("PATH", (folder + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

    // Writes the script anew, replacing an earlier one. It records the number of arguments and the
    // first of them before running body, so the record exists however body ends.
    void Handler(const std::string& body)
    {
        const std::string script = folder + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << folder << "/args'\n" << body << "\n";
        // The lookup on PATH needs the execute bit. The stream above was a temporary, so the file
        // is already closed here.
        chmod(script.c_str(), 0755);
    }
    std::string Args() { return Slurp(folder + "/args"); }
    std::string File(const std::string& name)
    {
        const std::string path = folder + "/" + name;
        std::ofstream(path) << "list\r\n";
        return path;
    }

    TTempDir temp;
    // Initialised from temp, so it must stay declared after it.
    std::string folder{temp.Path()};
    std::string oldPath;
};

TEST_F(DesktopHandler, ReportsTheHandlersOwnVerdict)
{
    // A name a shell would expand arrives as one argument, untouched.
    const std::string list = File("a $(touch gotcha) b'.txt");
    Handler("exit 0");
    EXPECT_TRUE(ShellOpen({"", list, SW_SHOWNORMAL}));
    // The leading 1 is the argument count: a name with spaces was not split, and "$(" arrived as
    // %24%28 instead of being run.
    EXPECT_EQ(Args(), "1\nfile://" + folder + "/a%20%24%28touch%20gotcha%29%20b%27.txt\n");
    EXPECT_NE(access((folder + "/gotcha").c_str(), F_OK), 0);

    // A non-zero exit status is the handler saying no, and ShellOpen passes that on.
    Handler("exit 4");
    EXPECT_FALSE(ShellOpen({"", list, SW_SHOWNORMAL}));
    Handler("exit 0");
    // The verb "open" is accepted like the empty one, and a link is not looked for as a file.
    EXPECT_TRUE(ShellOpen({"open", "mailto:pendrel@example.org", SW_RESTORE}));
    EXPECT_EQ(Args(), "1\nmailto:pendrel@example.org\n");
}

TEST_F(DesktopHandler, TakesAHandlerStillRunningAsSuccessAndAMissingFileAsFailure)
{
    // Stands for a handler that stays open: no exit status yet is taken as success.
    Handler("sleep 5");
    EXPECT_TRUE(ShellOpen({"", File("slow.txt"), SW_SHOWNORMAL}));

    Handler("exit 0");
    // Clears the earlier record, so that the check at the end speaks for the two refused calls
    // alone.
    std::remove((folder + "/args").c_str());
    EXPECT_FALSE(ShellOpen({"", folder + "/missing.txt", SW_SHOWNORMAL}));
    // The file exists here, so it is the verb that is refused.
    EXPECT_FALSE(ShellOpen({"print", File("x.txt"), SW_SHOWNORMAL}));
    EXPECT_EQ(Args(), ""); // the handler never ran
}

} // namespace
