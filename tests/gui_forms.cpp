// Forms on the offscreen display: showing, focus and tab order, Enter and Esc, the
// close query and the modal show.
#include "core/ClassBuilder.h"
#include "forms/Application.h"
#include "forms/ButtonControls.h"
#include "forms/Containers.h"
#include "forms/Forms.h"
#include "forms/OpenDialog.h"
#include "forms/TextControls.h"
#include "qt/QtPeers.h"
#include "support/MainWindowDescription.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Filled by the form handlers below and read by the tests, which clear it just before the action
// they measure and then compare the whole list, so a missing, doubled or misplaced event fails. It
// lives at file scope because forms of two classes write to it, and it outlives a test, so a test
// that skips the clearing would start with the entries of an earlier one. Events that Qt delivers
// later reach it after Settle, so comparing sooner could miss them.
std::vector<std::string> Log;

// A null sender, or one that is no component, fails the cast and is logged as "?" instead of
// crashing the handler.
std::string NameOf(TObject* sender)
{
    auto* component = dynamic_cast<TComponent*>(sender);
    return component != nullptr ? component->Name() : "?";
}

// Its handlers write to Log. They are bound by the names published in StaticClass, which is how
// the text of ProbeDescription reaches them.
class TProbeForm : public TForm {
    PUBLISHED_CLASS(TProbeForm, TForm);

public:
    explicit TProbeForm(TComponent* owner) : TForm(owner) {}

    void Activated(TObject*) { Log.push_back("activate"); }
    void Changed(TObject* sender) { Log.push_back("change " + NameOf(sender)); }
    void Clicked(TObject* sender) { Log.push_back("click " + NameOf(sender)); }
    void Entered(TObject* sender) { Log.push_back("enter " + NameOf(sender)); }
    // The query is logged before the answer is given, so a refused close leaves an entry too. The
    // answer goes back through the reference.
    void Asked(TObject*, bool& canClose)
    {
        Log.push_back("close query");
        canClose = AllowClose;
    }
    // True by default, so a close or a modal run can end unless a test forbids it.
    bool AllowClose = true;
};

// The class record is built on the first call and kept for later ones. The quoted names must match
// the handler names in ProbeDescription, such as "OnCloseQuery = Asked", because the text is bound
// by string and the compiler cannot check it.
const TClassInfo& TProbeForm::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TProbeForm>()
            .Method<&TProbeForm::Activated>("Activated")
            .Method<&TProbeForm::Changed>("Changed")
            .Method<&TProbeForm::Clicked>("Clicked")
            .Method<&TProbeForm::Entered>("Entered")
            .Method<&TProbeForm::Asked>("Asked");
    });
    return info;
}

// The tests rely on details of this text. Tab order counts within a parent: Name1, Pick and Check1
// are 0 to 2 in the box, Go, Quit and Ok are 1 to 3 on the form. Legend has TabStop off, Go is the
// default button and Quit the cancel button. Quit and Ok carry modal results 2 and 1, which the
// tests read as mrCancel and mrOk. Ok has no OnClick, so pressing it leaves no "click" entry.
const char* const ProbeDescription = R"(object ProbeForm: TProbeForm
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Probe'
  ClientHeight = 160
  ClientWidth = 300
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Position = poScreenCenter
  OnActivate = Activated
  OnCloseQuery = Asked
  object Box1: TGroupBox
    Left = 8
    Top = 8
    Width = 200
    Height = 120
    Caption = ' Box '
    TabOrder = 0
    object Name1: TEdit
      Left = 10
      Top = 20
      Width = 150
      Height = 21
      TabOrder = 0
      OnChange = Changed
      OnEnter = Entered
    end
    object Pick: TBitBtn
      Left = 162
      Top = 20
      Width = 22
      Height = 21
      Hint = 'Pick a file|'
      ParentShowHint = False
      ShowHint = True
      TabOrder = 1
      OnClick = Clicked
      OnEnter = Entered
    end
    object Check1: TCheckBox
      Left = 10
      Top = 50
      Width = 150
      Height = 17
      Caption = '&Check'
      State = cbChecked
      TabOrder = 2
      OnClick = Clicked
      OnEnter = Entered
    end
    object Legend: TRichEdit
      Left = 10
      Top = 72
      Width = 150
      Height = 40
      TabStop = False
      BorderStyle = bsNone
      Color = clBtnFace
      Lines.Strings = (
        'first line'
        'second line')
      ReadOnly = True
      TabOrder = 3
    end
  end
  object Go: TButton
    Left = 220
    Top = 10
    Width = 70
    Height = 25
    Caption = '&Go'
    Default = True
    TabOrder = 1
    OnClick = Clicked
    OnEnter = Entered
  end
  object Quit: TButton
    Left = 220
    Top = 40
    Width = 70
    Height = 25
    Cancel = True
    Caption = 'Quit'
    ModalResult = 2
    TabOrder = 2
    OnClick = Clicked
    OnEnter = Entered
  end
  object Ok: TButton
    Left = 220
    Top = 70
    Width = 70
    Height = 25
    Caption = 'OK'
    ModalResult = 1
    TabOrder = 3
    OnEnter = Entered
  end
  object Status: TPanel
    Left = 0
    Top = 144
    Width = 300
    Height = 16
    Align = alBottom
    BevelOuter = bvLowered
    TabOrder = 4
    object Line: TLabel
      Left = 1
      Top = 1
      Width = 298
      Height = 14
      Align = alClient
      Caption = '&Text'
    end
  end
end
)";

// Handling one event may post another, as activation and focus changes do, so a single pass may
// stop too early. The fixed count keeps the wait bounded.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The key goes straight to the focused widget, and sendEvent returns when it has been handled. An
// edit inserts the event's text, not its key code, so typing a letter needs the third argument.
// Without a focused widget the assertion leaves this helper but not the test that called it.
void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
    Settle();
}

// A fresh application for each test. The form is the first one it creates, which makes it the main
// form, and closing it therefore ends the application.
class Forms : public testing::Test {
protected:
    // The form is described but not shown, and has no window yet, which the first test depends on.
    void SetUp() override
    {
        Log.clear();
        form = application.CreateForm<TProbeForm>();
        form->ReadDescription(ProbeDescription);
    }

    // A wrong class fails like a missing name. The check is an EXPECT because gtest's ASSERT
    // macros cannot be used in a function that returns a value, so the caller goes on with a null
    // pointer.
    template <class T>
    T* Find(const std::string& name)
    {
        auto* found = dynamic_cast<T*>(form->FindComponent(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Showing logs "activate" and "enter Name1". Dropping them here lets a test see just the
    // entries of its own steps, starting with the focus on Name1.
    void ShowAndSettle()
    {
        form->Show();
        Settle();
        Log.clear();
    }

    TApplication application;
    // Owned by the application, so the tests do not delete it.
    TProbeForm* form = nullptr;
};

TEST_F(Forms, CreatesItsWindowOnRequestWithoutShowingIt)
{
    // Has to come before the Handle call, which creates the window as a side effect.
    EXPECT_FALSE(form->HandleAllocated());
    EXPECT_NE(form->Handle(), 0u);
    // Asking for the form's handle creates the windows of its children as well, down to Line,
    // which sits two levels deep inside Status.
    EXPECT_TRUE(Find<TEdit>("Name1")->HandleAllocated());
    EXPECT_TRUE(Find<TLabel>("Line")->HandleAllocated());
    EXPECT_FALSE(WidgetOf(form)->isVisible());
    EXPECT_EQ(WidgetOf(form)->windowTitle(), QString("Probe"));
    EXPECT_EQ(WidgetOf(form)->size(), QSize(300, 160));
    // The position is relative to the group box: 10, 20 as written in the description, not 18, 28
    // as measured from the form.
    EXPECT_EQ(WidgetOf(Find<TEdit>("Name1"))->geometry(), QRect(10, 20, 150, 21));
}

TEST_F(Forms, ShowingActivatesAndFocusesTheFirstTabStop)
{
    form->Show();
    Settle();
    EXPECT_TRUE(WidgetOf(form)->isVisible());
    // Activation comes before the focus entry. Name1 is found by going down the tab order: Box1 is
    // 0 on the form and Name1 is 0 in the box.
    EXPECT_EQ(Log, (std::vector<std::string>{"activate", "enter Name1"}));
    EXPECT_EQ(form->ActiveControl(), Find<TEdit>("Name1"));

    // The picture is not compared with anything. The check is that the window can be painted and
    // saved.
    const QString path = QDir::temp().filePath("pendrel-probe-form.png");
    EXPECT_TRUE(WidgetOf(form)->grab().save(path));
}

TEST_F(Forms, TabWalksTheTabOrderOfEachParentAndFiresFocusEnterEvents)
{
    ShowAndSettle();
    // Six presses from Name1 make a full round: Pick, Check1, Go, Quit, Ok and Name1 again.
    for (int i = 0; i < 6; ++i)
        PressKey(Qt::Key_Tab);
    // The group box's controls first (the legend is no tab stop), then the form's.
    EXPECT_EQ(Log, (std::vector<std::string>{"enter Pick", "enter Check1", "enter Go", "enter Quit", "enter Ok",
                                             "enter Name1"}));
    Log.clear();
    // From Name1, the first stop, going backwards wraps round to the last one.
    PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Log, (std::vector<std::string>{"enter Ok"}));

    // Focus coming back to the same control is no new entry.
    Log.clear();
    // Ok already has the focus from the Backtab above, so this call must not log a second "enter
    // Ok".
    Find<TButton>("Ok")->SetFocus();
    Settle();
    EXPECT_TRUE(Log.empty());
}

TEST_F(Forms, EnterPressesTheFocusedButtonElseTheDefaultAndEscTheCancelButton)
{
    struct Case {
        const char* focus;
        int key;
        const char* pressed;
    };
    // Qt has separate codes for the main Enter key (Key_Return) and the keypad one (Key_Enter),
    // hence two rows for Check1. A focused button takes Enter itself, while Esc goes to Quit even
    // when another button has the focus.
    const Case cases[] = {
        {"Name1", Qt::Key_Return, "click Go"},  {"Check1", Qt::Key_Return, "click Go"},
        {"Check1", Qt::Key_Enter, "click Go"},  {"Pick", Qt::Key_Return, "click Pick"},
        {"Quit", Qt::Key_Return, "click Quit"}, {"Name1", Qt::Key_Escape, "click Quit"},
        {"Go", Qt::Key_Escape, "click Quit"},
    };
    ShowAndSettle();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + " " + std::to_string(c.key));
        Find<TWinControl>(c.focus)->SetFocus();
        Settle();
        // Cleared after the focus move, since SetFocus logs an "enter" entry of its own.
        Log.clear();
        PressKey(c.key);
        // The exact list also shows that Quit's modal result closes nothing in a form opened with
        // Show: no "close query" follows, and the form stays usable for the next row.
        EXPECT_EQ(Log, (std::vector<std::string>{c.pressed}));
    }
    // A disabled default button is not pressed.
    Find<TButton>("Go")->SetEnabled(false);
    // The last row left the focus on Go, which has just been disabled, so the focus is put on a
    // control that would hand Enter to the default button.
    Find<TEdit>("Name1")->SetFocus();
    Settle();
    Log.clear();
    PressKey(Qt::Key_Return);
    // Nor does Enter fall through to another button.
    EXPECT_TRUE(Log.empty());
}

TEST_F(Forms, UserInputRunsTheSameEventsAsCode)
{
    ShowAndSettle();
    auto* edit = Find<TEdit>("Name1");
    auto* check = Find<TCheckBox>("Check1");
    edit->SetFocus();
    Settle();
    Log.clear();
    PressKey(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_EQ(edit->Text(), "a");
    // Goes in through the widget, as a mouse click would. The box starts checked, so the click
    // clears it.
    static_cast<QCheckBox*>(WidgetOf(check))->click();
    EXPECT_FALSE(check->Checked());
    EXPECT_EQ(Log, (std::vector<std::string>{"change Name1", "click Check1"}));

    // Code reaches the widget and runs the events once.
    Log.clear();
    // The widget's own change signal, set off by this call, must not come back as a second event.
    edit->SetText("from code");
    // The click above cleared the box, so this is a real change and runs OnClick although nobody
    // clicked.
    check->SetChecked(true);
    EXPECT_EQ(static_cast<QLineEdit*>(WidgetOf(edit))->text(), QString("from code"));
    EXPECT_TRUE(static_cast<QCheckBox*>(WidgetOf(check))->isChecked());
    EXPECT_EQ(Log, (std::vector<std::string>{"change Name1", "click Check1"}));
}

TEST_F(Forms, CloseAsksTheCloseQueryAndEndsTheApplicationForTheMainForm)
{
    ShowAndSettle();
    // The refusal comes first, while the form is still open to be asked again.
    form->AllowClose = false;
    form->Close();
    EXPECT_TRUE(form->Visible());
    EXPECT_FALSE(application.Terminated());

    form->AllowClose = true;
    WidgetOf(form)->close(); // as the window's close button does
    Settle();
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(WidgetOf(form)->isVisible());
    EXPECT_TRUE(application.Terminated());
    // One query per attempt: a close from code and one from the window system take the same path.
    EXPECT_EQ(Log, (std::vector<std::string>{"close query", "close query"}));
}

TEST_F(Forms, ShowModalEndsWithTheModalResultOfTheButtonPressed)
{
    // A second form of the class, so that the main form stays out of it.
    auto owned = std::make_unique<TProbeForm>(nullptr);
    // A plain pointer for the lambdas to capture. The unique_ptr keeps the form alive through the
    // four runs.
    TProbeForm* second = owned.get();
    second->ReadDescription(ProbeDescription);
    // Through the seam, the answer presses a button of the shown form.
    application.Seams().ShowModal = [](TCustomForm& shown) {
        EXPECT_TRUE(shown.Visible());
        EXPECT_TRUE(shown.Modal());
        dynamic_cast<TButton*>(shown.FindComponent("Ok"))->Click();
    };
    EXPECT_EQ(second->ShowModal(), mrOk);
    EXPECT_FALSE(second->Visible());

    // A close without a button gives mrCancel. The form is the one that just returned mrOk, so
    // this also shows that an old result does not carry over.
    application.Seams().ShowModal = [](TCustomForm& shown) {
        shown.Close();
    };
    EXPECT_EQ(second->ShowModal(), mrCancel);

    // The real modal run, ended by a press from inside the event loop.
    application.Seams().ShowModal = nullptr;
    // Queued before ShowModal because that call blocks. The timer fires once the modal loop runs.
    QTimer::singleShot(0, [second] {
        dynamic_cast<TButton*>(second->FindComponent("Ok"))->Click();
    });
    EXPECT_EQ(second->ShowModal(), mrOk);
    // The window is modal just for the run and must be an ordinary one again afterwards.
    EXPECT_EQ(WidgetOf(second)->windowModality(), Qt::NonModal);
    EXPECT_FALSE(WidgetOf(second)->isVisible());

    // Esc presses the cancel button, whose modal result ends the run. (A run that
    // failed to end is ended with mrAbort, so the suite cannot hang.)
    QTimer::singleShot(0, [second] {
        // Sent to the form's window rather than to a focused control, so the form itself has to
        // find the cancel button.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(WidgetOf(second), &escape);
    });
    // The widget is the timer's context: if it is destroyed before the five seconds are over, Qt
    // drops the call and the lambda does not touch a dead form.
    QTimer::singleShot(5000, WidgetOf(second), [second] {
        second->SetModalResult(mrAbort);
    });
    Log.clear();
    EXPECT_EQ(second->ShowModal(), mrCancel);
    // A modal result passes through the close query too, after the button's own click event.
    EXPECT_EQ(Log, (std::vector<std::string>{"click Quit", "close query"}));
}

// A modal window, like the open dialog and the message box, has no owner: when it
// closes, the window that was active before is made active again, with its
// focused control, so the keyboard keeps working where the user left it.
TEST_F(Forms, ClosedModalWindowsGiveTheFocusBack)
{
    ShowAndSettle();
    // Deliberately not the first tab stop. If the focus were merely set afresh on return it would
    // land on Name1 and the test would fail.
    Find<TCheckBox>("Check1")->SetFocus();
    Settle();
    // The precondition of the test: without an active window here there would be nothing to give
    // back.
    ASSERT_EQ(QApplication::activeWindow(), WidgetOf(form));
    auto owned = std::make_unique<TProbeForm>(nullptr);
    TProbeForm* second = owned.get();
    second->ReadDescription(ProbeDescription);
    QTimer::singleShot(0, [second] {
        // Lets the modal window become active and take the focus first. Closed sooner, it might
        // not have taken anything from the main form.
        Settle();
        dynamic_cast<TButton*>(second->FindComponent("Ok"))->Click();
    });
    QTimer::singleShot(5000, WidgetOf(second), [second] {
        second->SetModalResult(mrAbort);
    });
    EXPECT_EQ(second->ShowModal(), mrOk);
    Settle();
    EXPECT_EQ(QApplication::activeWindow(), WidgetOf(form));
    EXPECT_EQ(QApplication::focusWidget(), WidgetOf(Find<TCheckBox>("Check1")));

    // No OpenDialog seam is set in this fixture, so Execute runs a real dialog, which the timer
    // finds as the active modal widget and cancels.
    TOpenDialog dialog(nullptr);
    QTimer::singleShot(0, [] {
        Settle();
        if (auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            shown->reject();
    });
    // A way out if the first timer found no dialog. It looks the widget up when it fires, so it
    // holds no pointer that could go stale.
    QTimer::singleShot(5000, [] {
        if (QWidget* stuck = QApplication::activeModalWidget())
            stuck->close();
    });
    EXPECT_FALSE(dialog.Execute());
    Settle();
    EXPECT_EQ(QApplication::activeWindow(), WidgetOf(form));
    EXPECT_EQ(QApplication::focusWidget(), WidgetOf(Find<TCheckBox>("Check1")));
}

TEST_F(Forms, AFocusedControlCanBeDestroyedAtRunTime)
{
    ShowAndSettle();
    // One the form owns, and one that nothing owns, so that only its parent knows.
    Find<TEdit>("Name1")->SetFocus();
    Settle();
    // Deleted while focused, so the form must drop it from its components, from its parent's
    // controls and as its active control.
    delete Find<TEdit>("Name1");
    auto* loose = new TEdit(nullptr);
    // With no owner, the form can learn of it only through its parent, yet it must still become
    // the active control.
    loose->SetParent(Find<TGroupBox>("Box1"));
    loose->SetFocus();
    Settle();
    EXPECT_EQ(form->ActiveControl(), loose);
    delete Find<TGroupBox>("Box1"); // with the controls it still holds
    // The test deletes this one after its parent, so the box has to let go of it without
    // destroying it.
    delete loose;
    Settle();
    EXPECT_EQ(form->FindComponent("Name1"), nullptr);
    Find<TButton>("Go")->SetFocus();
    Settle();
    PressKey(Qt::Key_Tab);
    // The focus still moves on in tab order from Go to Quit, now that the box and its controls are
    // gone.
    EXPECT_EQ(form->ActiveControl(), Find<TButton>("Quit"));
}

TEST_F(Forms, OnDestroyRunsWhileTheFormIsWhole)
{
    struct TDestroyProbe {
        TCustomForm* form;
        std::string seen;
        void Destroyed(TObject*)
        {
            // Both halves need a whole form: the class name needs the derived part, and the text
            // needs the child control. A handler run from a base destructor would miss the first,
            // since virtual calls no longer reach the derived class there.
            seen = form->ClassName() + " " + dynamic_cast<TEdit*>(form->FindComponent("Name1"))->Text();
        }
    };
    auto* doomed = new TProbeForm(nullptr);
    doomed->ReadDescription(ProbeDescription);
    doomed->Show();
    Settle();
    // A text set at run time, so the handler proves it reads the live control and not the
    // description.
    dynamic_cast<TEdit*>(doomed->FindComponent("Name1"))->SetText("still here");
    TDestroyProbe probe{doomed, {}};
    doomed->SetOnDestroy(TNotifyEvent::Make<&TDestroyProbe::Destroyed>(&probe));
    // Deleted as a plain component, as an owner deletes it: the handler still sees
    // the derived class (a property store names its section after it).
    delete static_cast<TComponent*>(doomed);
    EXPECT_EQ(probe.seen, "TProbeForm still here");
}

TEST(FormsOwnedByTheApplication, AreDestroyedWithIt)
{
    // Declared outside the block that holds the application, because the handlers write to it
    // while the application is being destroyed.
    struct TDestroyProbe {
        int count = 0;
        void Destroyed(TObject*) { ++count; }
    } probe;
    {
        TApplication application;
        for (int i = 0; i < 2; ++i) {
            auto* form = application.CreateForm<TProbeForm>();
            form->ReadDescription(ProbeDescription);
            form->SetName("Form" + std::to_string(i));
            form->SetOnDestroy(TNotifyEvent::Make<&TDestroyProbe::Destroyed>(&probe));
            form->Show();
        }
        // The first form created is the main one. Creating the second does not change that.
        EXPECT_EQ(application.MainForm()->Name(), "Form0");
        Settle();
    }
    // One call for each form: none was skipped and none destroyed twice.
    EXPECT_EQ(probe.count, 2);
    // The global pointer is cleared along with the object it pointed to.
    EXPECT_EQ(Application, nullptr);
}

} // namespace

namespace {

// The program's own main window description, shown through a stand-in that
// publishes its handler names: every focus entry is logged by the control's name.
class TMainFormStandIn : public TForm {
    PUBLISHED_CLASS(TMainFormStandIn, TForm);

public:
    explicit TMainFormStandIn(TComponent* owner) : TForm(owner) {}
    void Ignored(TObject*) {}
    // Logs the sender's name, not the handler's, so controls that share a handler can still be
    // told apart.
    void Entered(TObject* sender) { Log.push_back(NameOf(sender)); }
};

const TClassInfo& TMainFormStandIn::StaticClass()
{
    static const TClassInfo info = BuildClass(
        [] {
            TClassBuilder<TMainFormStandIn> b;
            for (const char* name : {"ShowExemple", "FormCreate", "InputButtonClick", "OutputButtonClick",
                                     "ThenViewClick", "GetListButtonClick", "CloseButtonClick", "QButtonClick"})
                b.Method<&TMainFormStandIn::Ignored>(name);
            // OutButton has no name of its own here, yet it appears in the expected log: its entry
            // arrives through a handler it shares with another control.
            for (const char* name : {"InputFileEnter", "InButtonEnter", "OutputFileEnter", "FmtTitleEnter",
                                     "DelSpacesEnter", "GetListButtonEnter", "CloseButtonEnter", "QButtonEnter"})
                b.Method<&TMainFormStandIn::Entered>(name);
            return b;
        },
        "TMainForm");
    return info;
}

TEST(MainWindowDescription, TakesTheFocusInTabOrderAcrossItsGroupBoxes)
{
    TApplication application;
    // This test has no fixture to clear the log for it.
    Log.clear();
    auto* form = application.CreateForm<TMainFormStandIn>();
    form->ReadDescription(MainWindowDescriptionWithoutStore());
    form->Show();
    Settle();
    // Ten presses make a full round. InputFile is logged when the form shows, the stop at ThenView
    // is silent, and the other nine presses add the remaining nine entries.
    for (int i = 0; i < 10; ++i)
        PressKey(Qt::Key_Tab);
    // ThenView has no focus handler; the legends and the preview are no tab stops.
    EXPECT_EQ(Log, (std::vector<std::string>{"InputFile", "InButton", "OutputFile", "OutButton", "FmtTitle",
                                             "DelSpaces", "GetListButton", "CloseButton", "QButton", "InputFile"}));
    EXPECT_EQ(WidgetOf(form)->size(), QSize(378, 427));
    EXPECT_TRUE(WidgetOf(form)->grab().save(QDir::temp().filePath("pendrel-main-window.png")));
}

} // namespace
