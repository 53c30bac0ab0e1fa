// Forms loaded, changed and written with no display: no QApplication exists in this
// suite, so any widget the framework tried to make would abort it.
#include "core/ClassBuilder.h"
#include "core/TextForm.h"
#include "forms/Application.h"
#include "forms/ButtonControls.h"
#include "forms/Containers.h"
#include "forms/Forms.h"
#include "forms/OpenDialog.h"
#include "forms/Shapes.h"
#include "forms/TextControls.h"
#include "support/MainWindowDescription.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Shared by the probe classes below, whose handlers and Loaded override add an entry at each call,
// so the order of entries is the order of calls. An entry is a verb and a component name, such as
// "change Name1". The fixture empties it before it loads a form, and a test that cares only for
// later events empties it again.
std::vector<std::string> Log;

// Turns an event's sender into text for Log. The cast gives null both for a null sender and for an
// object that is no component, so either is logged as "?" and the handler does not crash.
std::string NameOf(TObject* sender)
{
    auto* component = dynamic_cast<TComponent*>(sender);
    return component != nullptr ? component->Name() : "?";
}

// An edit that tells when its Loaded runs, to see the order of Loaded and OnCreate.
class TProbeEdit : public TEdit {
    // The macro declares StaticClass, which is then defined outside the class, and ties the class
    // to its parent. The name given here is the one the description uses in "object Name1:
    // TProbeEdit".
    PUBLISHED_CLASS(TProbeEdit, TEdit);

public:
    explicit TProbeEdit(TComponent* owner) : TEdit(owner) {}
    void Loaded() override
    {
        // The base runs first, so the entry is made only once TEdit has finished its own part of
        // loading.
        TEdit::Loaded();
        Log.push_back("loaded " + Name());
    }
};

const TClassInfo& TProbeEdit::StaticClass()
{
    // A function-local static is built at the first call and then shared, so the address of the
    // class info stays the same for the whole run. The identity test relies on that when it
    // compares parent links by address.
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TProbeEdit>();
    });
    return info;
}

// The form under test. Its handlers do nothing but write to Log, so a test can tell which event
// fired, for which component and in what order.
class TProbeForm : public TForm {
    PUBLISHED_CLASS(TProbeForm, TForm);

public:
    explicit TProbeForm(TComponent* owner) : TForm(owner) {}

    // The sender is ignored because only the form binds this handler, so the entry is the bare
    // word "create".
    void FormCreate(TObject*) { Log.push_back("create"); }
    void Changed(TObject* sender) { Log.push_back("change " + NameOf(sender)); }
    void Clicked(TObject* sender) { Log.push_back("click " + NameOf(sender)); }
    void Entered(TObject* sender) { Log.push_back("enter " + NameOf(sender)); }
};

const TClassInfo& TProbeForm::StaticClass()
{
    // Publishes each handler under the text by which a description refers to it: "OnClick =
    // Clicked" is bound through the string "Clicked". Renaming a handler therefore means changing
    // the method, the string here and the lines in ProbeDescription together.
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TProbeForm>()
            .Method<&TProbeForm::FormCreate>("FormCreate")
            .Method<&TProbeForm::Changed>("Changed")
            .Method<&TProbeForm::Clicked>("Clicked")
            .Method<&TProbeForm::Entered>("Entered");
    });
    return info;
}

// A form class that leaves out its own declaration: it would answer with
// TProbeForm's identity and save under TProbeForm's settings section.
class TUndeclaredForm : public TProbeForm {
public:
    using TProbeForm::TProbeForm;
};

// True when the call RegisterClasses<T>() is well formed. Inside the requires expression a refused
// call gives false and not a compile error, which lets a test assert that a class is refused. This
// works only while the refusal is a constraint on the declaration, since an error inside the
// function's body would still stop the build.
template <class T>
constexpr bool Registrable = requires
{
    RegisterClasses<T>();
};
// The same question for CreateForm. The application parameter is never evaluated, so no
// TApplication has to exist to ask it.
template <class T>
constexpr bool Creatable = requires(TApplication& application)
{
    application.CreateForm<T>();
};

// The handlers come before the values they would report, so a framework that fired
// events while loading would be caught.
const char* const ProbeDescription = R"(object ProbeForm: TProbeForm
  BorderStyle = bsSingle
  Caption = 'Probe'
  ClientHeight = 200
  ClientWidth = 300
  Font.Height = -12
  Font.Name = 'MS Sans Serif'
  Position = poScreenCenter
  OnCreate = FormCreate
  object Box1: TGroupBox
    Left = 8
    Top = 8
    Width = 200
    Height = 100
    Caption = ' Box '
    TabOrder = 1
    object Name1: TProbeEdit
      Left = 10
      Top = 20
      Width = 150
      Height = 21
      OnChange = Changed
      Text = 'initial'
      TabOrder = 1
      OnEnter = Entered
    end
    object Check1: TCheckBox
      Left = 10
      Top = 50
      Width = 150
      Height = 17
      OnClick = Clicked
      Caption = '&Check'
      State = cbChecked
      TabOrder = 0
    end
  end
  object Go: TButton
    Left = 220
    Top = 10
    Width = 70
    Height = 25
    Caption = '&Go'
    Default = True
    TabOrder = 0
    OnClick = Clicked
  end
  object Quit: TButton
    Left = 220
    Top = 40
    Width = 70
    Height = 25
    Cancel = True
    Caption = 'Quit'
    TabOrder = 2
  end
  object Status: TPanel
    Left = 0
    Top = 184
    Width = 300
    Height = 16
    Align = alBottom
    BevelOuter = bvLowered
    TabOrder = 3
    object Line: TLabel
      Left = 1
      Top = 1
      Width = 298
      Height = 14
      Align = alClient
      Caption = 'Text'
    end
    object Meter: TGauge
      Left = 1
      Top = 1
      Width = 298
      Height = 14
      Align = alClient
      BorderStyle = bsNone
      ForeColor = clNavy
      Progress = 0
      Visible = False
    end
  end
  object Picker: TOpenDialog
    Filter = 'Text (*.txt)|*.txt|All (*.*)|*.*'
    Options = [ofHideReadOnly, ofNoChangeDir]
    Title = 'Pick'
  end
end
)";

// Gives each test its own TProbeForm, loaded from ProbeDescription and with nothing changed yet.
class HeadlessForm : public testing::Test {
protected:
    void SetUp() override
    {
        // QApplication derives from QCoreApplication, so a null instance rules out both. The fatal
        // form of the check matters: when SetUp fails this way, the test body is not run.
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
        // SetUp runs once for each test, but the initialiser of a static runs once in the process,
        // so the class is registered a single time. It must happen before ReadDescription, because
        // the description knows TProbeEdit only by its name in text.
        static const bool registered = [] {
            RegisterClasses<TProbeEdit>();
            return true;
        }();
        (void)registered;
        // Emptied before the form is loaded and not after, so at the start of a test Log holds
        // exactly what loading produced. The test of the loading order reads it in that state.
        Log.clear();
        form = std::make_unique<TProbeForm>(nullptr);
        form->ReadDescription(ProbeDescription);
    }

    // Looks a component up by name and checks its type as well. A wrong name or type is reported
    // and gives null. The check is EXPECT because the ASSERT macros return without a value and
    // cannot be used in a function that returns one. T may be a base class: Find<TEdit>("Name1")
    // finds the TProbeEdit.
    template <class T>
    T* Find(const std::string& name)
    {
        auto* found = dynamic_cast<T*>(form->FindComponent(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    std::unique_ptr<TProbeForm> form;
};

TEST(FormIdentity, OnlyAClassThatDeclaresItsOwnIdentityIsRegisteredOrCreated)
{
    // Checked while compiling, so a change that breaks one of these rules stops the build before a
    // test can run. The accepted class is asserted beside the refused one, otherwise a concept
    // that was false for all classes would pass unnoticed.
    static_assert(Registrable<TProbeForm> && Creatable<TProbeForm>);
    static_assert(!Registrable<TUndeclaredForm> && !Creatable<TUndeclaredForm>);
    static_assert(!ClassDeclaresIdentity<TUndeclaredForm> && ClassDeclaresIdentity<TPersistent>);

    // The name and the parent link come from the declaration, whatever the pointer.
    TProbeForm form(nullptr);
    // Asked through a reference to the base, so the answer has to come from the object's real
    // class and not from the type of the reference.
    const TPersistent& asRoot = form;
    EXPECT_EQ(asRoot.ClassName(), "TProbeForm");
    EXPECT_EQ(TProbeForm::StaticClass().Parent(), &TForm::StaticClass());

    // Made with new all the same, it is never written or stored under its base's name.
    TUndeclaredForm undeclared(nullptr);
    // The message holds the full C++ name with its namespace, so renaming TUndeclaredForm or
    // moving it out of the anonymous namespace changes the expected text.
    const std::string refusal = "Class (anonymous namespace)::TUndeclaredForm declares no identity of its own";
    // Two ways to reach the name, asking for it directly and writing the whole component, must
    // both be refused with the same message. std::function gives the two lambdas, which have
    // different types, one type to loop over.
    for (const std::function<void()>& write :
         std::initializer_list<std::function<void()>>{[&] {
                                                          undeclared.ClassName();
                                                      },
                                                      [&] {
                                                          WriteComponentText(&undeclared);
                                                      }}) {
        // Caught by hand and not with EXPECT_THROW, so that the message can be compared too. If
        // nothing is thrown, the failure text shows the name the object went under.
        try {
            write();
            ADD_FAILURE() << "written as " << undeclared.ClassType().Name();
        } catch (const EClassNotFound& e) {
            EXPECT_EQ(std::string(e.what()), refusal);
        }
    }
}

TEST_F(HeadlessForm, BuildsTheTreeAndBindsTheEvents)
{
    auto* box = Find<TGroupBox>("Box1");
    auto* edit = Find<TProbeEdit>("name1"); // names are found without regard to case
    auto* check = Find<TCheckBox>("Check1");
    auto* go = Find<TButton>("Go");
    auto* status = Find<TPanel>("Status");
    auto* line = Find<TLabel>("Line");
    auto* picker = Find<TOpenDialog>("Picker");
    // Stops here if one of them was not found, since the lines below use the pointers.
    ASSERT_TRUE(box && edit && check && go && status && line && picker);

    // Nested components count too, because the form owns them all: Box1, Name1, Check1, Go, Quit,
    // Status, Line, Meter and Picker make nine. Box1's ControlCount is a different number and
    // covers only the two controls placed directly in it.
    EXPECT_EQ(form->ComponentCount(), 9);
    EXPECT_EQ(box->Parent(), form.get());
    // Parent and owner differ for a nested control. Name1 is placed in Box1, yet its owner is the
    // form, which is why the form's FindComponent reaches it.
    EXPECT_EQ(edit->Parent(), box);
    EXPECT_EQ(edit->Owner(), form.get());
    EXPECT_EQ(line->Parent(), status);
    EXPECT_EQ(box->ControlCount(), 2);

    EXPECT_EQ(form->Caption(), "Probe");
    EXPECT_EQ(form->ClientWidth(), 300);
    EXPECT_EQ(form->BorderStyle(), bsSingle);
    EXPECT_EQ(form->Position(), poScreenCenter);
    EXPECT_EQ(edit->Text(), "initial");
    EXPECT_TRUE(check->Checked());
    EXPECT_TRUE(go->Default());
    EXPECT_EQ(picker->Options(), (TOpenOptions{ofHideReadOnly, ofNoChangeDir}));
    EXPECT_EQ(picker->Title(), "Pick");

    // Two events are equal when they hold the same method on the same object, so these lines prove
    // that the names in the text were bound to this form and not merely that some handler is set.
    EXPECT_EQ(go->OnClick(), TNotifyEvent::Make<&TProbeForm::Clicked>(form.get()));
    EXPECT_EQ(edit->OnChange(), TNotifyEvent::Make<&TProbeForm::Changed>(form.get()));
    EXPECT_EQ(form->OnCreate(), TNotifyEvent::Make<&TProbeForm::FormCreate>(form.get()));

    // Controls without a font of their own take their parent's.
    EXPECT_EQ(line->Font()->Height(), -12);
    EXPECT_TRUE(line->ParentFont());
}

TEST_F(HeadlessForm, RunsOnCreateAfterEveryLoadedAndFiresNothingWhileLoading)
{
    // The whole log is compared, so an extra entry fails as well as a missing one. Setting Text to
    // 'initial' or State to cbChecked with the handlers already bound would add a "change" or a
    // "click". Only Name1 reports its Loaded, being the one TProbeEdit on the form.
    EXPECT_EQ(Log, (std::vector<std::string>{"loaded Name1", "create"}));
}

TEST_F(HeadlessForm, FiresOnChangeAndOnClickWhenCodeChangesAValue)
{
    auto* edit = Find<TEdit>("Name1");
    auto* check = Find<TCheckBox>("Check1");
    // Drops the two entries left by loading, so that the lists below hold only what this test
    // causes.
    Log.clear();

    edit->SetText("typed");
    edit->SetText("typed"); // the same text is no change
    // Check1 was loaded checked, so the first call is a change and logs a click, while the second
    // finds it already unchecked and logs nothing. Going on to cbGrayed is a change again, which
    // makes two clicks in all, and a grayed box does not count as checked.
    check->SetChecked(false);
    check->SetChecked(false);
    check->SetState(cbGrayed);
    EXPECT_EQ(Log, (std::vector<std::string>{"change Name1", "click Check1", "click Check1"}));
    EXPECT_FALSE(check->Checked());

    // A value put back into a loaded control (as a restore does) is a change like
    // any other.
    Log.clear();
    // Here the root of the text is an existing control, not a form. Check1 goes from grayed to
    // checked and so logs a click. Unlike the first load, this one does fire events.
    ReadComponentText("object Check1: TCheckBox\r\n  State = cbChecked\r\nend\r\n", check, form.get());
    // The text says TEdit although the object is a TProbeEdit, and it is still accepted. Loaded
    // runs again at the end of the read, after the change has been reported, hence the order of
    // the last two entries.
    ReadComponentText("object Name1: TEdit\r\n  Text = 'restored'\r\nend\r\n", edit, form.get());
    EXPECT_EQ(Log, (std::vector<std::string>{"click Check1", "change Name1", "loaded Name1"}));
    EXPECT_TRUE(check->Checked());
}

TEST_F(HeadlessForm, OrdersTabStopsByTheDescriptionAndRenumbersOnAMove)
{
    std::vector<TWinControl*> order;
    form->GetTabOrderList(order);
    std::vector<std::string> names;
    for (TWinControl* control : order)
        names.push_back(control->Name());
    // A container comes before its own children, and siblings follow their TabOrder: Go is 0, Box1
    // is 1 and is followed by Check1 (0) and Name1 (1), then come Quit (2) and Status (3). The
    // description creates Box1 before Go and Name1 before Check1, so a list in order of creation
    // would fail here.
    EXPECT_EQ(names, (std::vector<std::string>{"Go", "Box1", "Check1", "Name1", "Quit", "Status"}));

    auto* quit = Find<TButton>("Quit");
    auto* go = Find<TButton>("Go");
    auto* status = Find<TPanel>("Status");
    // Moving Quit from 2 to 0 pushes Go from 0 to 1 and Box1 from 1 to 2. Status was already
    // behind Quit and keeps 3, so the numbers stay without gaps or duplicates.
    quit->SetTabOrder(0);
    EXPECT_EQ(quit->TabOrder(), 0);
    EXPECT_EQ(go->TabOrder(), 1);
    EXPECT_EQ(status->TabOrder(), 3);
    // The form has four siblings with a tab order, numbered 0 to 3, so 99 is brought down to 3.
    quit->SetTabOrder(99); // past the end: last
    EXPECT_EQ(quit->TabOrder(), 3);
}

TEST_F(HeadlessForm, AlignsToTheBottomAndFillsThePanelInsideItsBevel)
{
    auto* status = Find<TPanel>("Status");
    auto* line = Find<TLabel>("Line");
    auto* meter = Find<TGauge>("Meter");

    form->SetClientHeight(250);
    form->SetClientWidth(320);
    EXPECT_EQ((std::vector<int>{status->Left(), status->Top(), status->Width(), status->Height()}),
              (std::vector<int>{0, 234, 320, 16}));
    EXPECT_EQ((std::vector<int>{line->Left(), line->Top(), line->Width(), line->Height()}),
              (std::vector<int>{1, 1, 318, 14}));
    // The hidden gauge covers the same place once shown.
    meter->Show();
    EXPECT_EQ((std::vector<int>{meter->Left(), meter->Top(), meter->Width(), meter->Height()}),
              (std::vector<int>{1, 1, 318, 14}));
}

TEST_F(HeadlessForm, WritesItsPropertyTextWithoutMakingAWidget)
{
    // Three values are changed first, so the text has to come from the live objects. An echo of
    // the description that was read would not match.
    Find<TEdit>("Name1")->SetText("changed");
    Find<TCheckBox>("Check1")->SetChecked(false);
    Find<TGauge>("Meter")->SetProgress(40);
    const std::string text = WriteComponentText(form.get());

    // The writer has its own order of properties: Name1's Text comes before OnChange here, though
    // the description has them the other way round. Font.Color and Font.Style appear though the
    // description does not give them. Check1 has no State line once it is unchecked. Lines end in
    // CR LF, so a comparison with plain line feeds would fail.
    const std::string expected = "object ProbeForm: TProbeForm\r\n"
                                 "  BorderStyle = bsSingle\r\n"
                                 "  Caption = 'Probe'\r\n"
                                 "  ClientHeight = 200\r\n"
                                 "  ClientWidth = 300\r\n"
                                 "  Font.Color = clWindowText\r\n"
                                 "  Font.Height = -12\r\n"
                                 "  Font.Name = 'MS Sans Serif'\r\n"
                                 "  Font.Style = []\r\n"
                                 "  Position = poScreenCenter\r\n"
                                 "  OnCreate = FormCreate\r\n"
                                 "  object Box1: TGroupBox\r\n"
                                 "    Left = 8\r\n"
                                 "    Top = 8\r\n"
                                 "    Width = 200\r\n"
                                 "    Height = 100\r\n"
                                 "    Caption = ' Box '\r\n"
                                 "    TabOrder = 1\r\n"
                                 "    object Name1: TProbeEdit\r\n"
                                 "      Left = 10\r\n"
                                 "      Top = 20\r\n"
                                 "      Width = 150\r\n"
                                 "      Height = 21\r\n"
                                 "      TabOrder = 1\r\n"
                                 "      Text = 'changed'\r\n"
                                 "      OnChange = Changed\r\n"
                                 "      OnEnter = Entered\r\n"
                                 "    end\r\n"
                                 "    object Check1: TCheckBox\r\n"
                                 "      Left = 10\r\n"
                                 "      Top = 50\r\n"
                                 "      Width = 150\r\n"
                                 "      Height = 17\r\n"
                                 "      Caption = '&Check'\r\n"
                                 "      TabOrder = 0\r\n"
                                 "      OnClick = Clicked\r\n"
                                 "    end\r\n"
                                 "  end\r\n"
                                 "  object Go: TButton\r\n"
                                 "    Left = 220\r\n"
                                 "    Top = 10\r\n"
                                 "    Width = 70\r\n"
                                 "    Height = 25\r\n"
                                 "    Caption = '&Go'\r\n"
                                 "    Default = True\r\n"
                                 "    TabOrder = 0\r\n"
                                 "    OnClick = Clicked\r\n"
                                 "  end\r\n"
                                 "  object Quit: TButton\r\n"
                                 "    Left = 220\r\n"
                                 "    Top = 40\r\n"
                                 "    Width = 70\r\n"
                                 "    Height = 25\r\n"
                                 "    Cancel = True\r\n"
                                 "    Caption = 'Quit'\r\n"
                                 "    TabOrder = 2\r\n"
                                 "  end\r\n"
                                 "  object Status: TPanel\r\n"
                                 "    Left = 0\r\n"
                                 "    Top = 184\r\n"
                                 "    Width = 300\r\n"
                                 "    Height = 16\r\n"
                                 "    Align = alBottom\r\n"
                                 "    BevelOuter = bvLowered\r\n"
                                 "    TabOrder = 3\r\n"
                                 "    object Line: TLabel\r\n"
                                 "      Left = 1\r\n"
                                 "      Top = 1\r\n"
                                 "      Width = 298\r\n"
                                 "      Height = 14\r\n"
                                 "      Align = alClient\r\n"
                                 "      Caption = 'Text'\r\n"
                                 "    end\r\n"
                                 "    object Meter: TGauge\r\n"
                                 "      Left = 1\r\n"
                                 "      Top = 1\r\n"
                                 "      Width = 298\r\n"
                                 "      Height = 14\r\n"
                                 "      Align = alClient\r\n"
                                 "      BorderStyle = bsNone\r\n"
                                 "      ForeColor = clNavy\r\n"
                                 "      Progress = 40\r\n"
                                 "      Visible = False\r\n"
                                 "    end\r\n"
                                 "  end\r\n"
                                 "  object Picker: TOpenDialog\r\n"
                                 "    Filter = 'Text (*.txt)|*.txt|All (*.*)|*.*'\r\n"
                                 "    Options = [ofHideReadOnly, ofNoChangeDir]\r\n"
                                 "    Title = 'Pick'\r\n"
                                 "  end\r\n"
                                 "end\r\n";
    EXPECT_EQ(text, expected);

    // Read back into a fresh form, the text writes the same again.
    TProbeForm copy(nullptr);
    // Reading and writing must reach a fixed point: the values survive the round trip, and so do
    // the order of properties and the event bindings, which refer this time to the handlers of
    // copy.
    copy.ReadDescription(text);
    EXPECT_EQ(WriteComponentText(&copy), text);

    // Checked after the reading, changing and writing above, so a handle made by one of those
    // steps would show up here. Components that are not controls are skipped by the cast.
    for (int i = 0; i < form->ComponentCount(); ++i) {
        if (auto* control = dynamic_cast<TControl*>(form->Components(i))) {
            EXPECT_FALSE(control->HandleAllocated()) << control->Name();
        }
    }
}

TEST_F(HeadlessForm, ShowsNothingAndAsksNobodyWithoutADisplay)
{
    TApplication application;
    // Asking for the handle is the request that would make a widget. With no display the answer is
    // 0, and the form still counts as having no handle after Show.
    EXPECT_EQ(form->Handle(), 0u);
    form->Show();
    EXPECT_FALSE(form->HandleAllocated());
    form->Hide();
    // Must return at once with the result of a cancelled dialog, since nobody could ever close the
    // form.
    EXPECT_EQ(form->ShowModal(), mrCancel);
    // Without anyone to answer, a question is answered with its safe button.
    testing::internal::CaptureStderr();
    // A yes-or-no question is answered with No, so an overwrite is refused. The second call passes
    // only an icon and no choice of buttons, so its answer is OK.
    EXPECT_EQ(application.MessageBox("Overwrite?", "Question", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(application.MessageBox("Failed", "Error", MB_ICONERROR), IDOK);
    // Each message goes to stderr as title, colon and text, in the order of the calls. Reading the
    // captured text also ends the capture, so it has to come after both calls.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Question: Overwrite?\nError: Failed\n");
    EXPECT_FALSE(Find<TOpenDialog>("Picker")->Execute());
}

// The program's own main window description, read into a stand-in that publishes
// the handler names it binds.
class TMainFormStandIn : public TForm {
    PUBLISHED_CLASS(TMainFormStandIn, TForm);

public:
    explicit TMainFormStandIn(TComponent* owner) : TForm(owner) {}
    // One empty method stands behind all the published names. The test needs the names to be
    // found, not the handlers to do anything.
    void Handler(TObject*) {}
};

const TClassInfo& TMainFormStandIn::StaticClass()
{
    // The builder is kept in a variable here because the names are added in a loop. The list has
    // to keep up with the handler names that the main window's description binds. The last
    // argument gives the class the name TMainForm in place of its C++ name.
    static const TClassInfo info = BuildClass(
        [] {
            TClassBuilder<TMainFormStandIn> b;
            for (const char* name :
                 {"ShowExemple", "FormCreate", "InputFileEnter", "InButtonEnter", "InputButtonClick", "OutputFileEnter",
                  "OutputButtonClick", "FmtTitleEnter", "DelSpacesEnter", "ThenViewClick", "GetListButtonClick",
                  "GetListButtonEnter", "CloseButtonClick", "CloseButtonEnter", "QButtonClick", "QButtonEnter"})
                b.Method<&TMainFormStandIn::Handler>(name);
            return b;
        },
        "TMainForm");
    return info;
}

TEST(HeadlessMainWindow, LoadsTheProgramsDescriptionWithItsDesignedSettings)
{
    TMainFormStandIn form(nullptr);
    form.ReadDescription(MainWindowDescriptionWithoutStore());

    const auto tabOrder = [&](const char* name) {
        return dynamic_cast<TWinControl*>(form.FindComponent(name))->TabOrder();
    };
    // Compared as one list, so a failure shows all six numbers at once and a swap of two controls
    // is easy to see.
    EXPECT_EQ((std::vector<int>{tabOrder("FmtTitle"), tabOrder("DelSpaces"), tabOrder("Exemple"), tabOrder("RichEdit1"),
                                tabOrder("RichEdit2"), tabOrder("ThenView")}),
              (std::vector<int>{0, 1, 2, 3, 4, 5}));
    auto* legend = dynamic_cast<TRichEdit*>(form.FindComponent("RichEdit2"));
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->Lines()->Count(), 5);
    // The two spaces at the end belong to the text and must survive loading, as must the Cyrillic
    // letters.
    EXPECT_EQ(legend->Lines()->Get(3), "%xd - Нумеровать  ");
    EXPECT_FALSE(legend->Enabled());
    EXPECT_EQ(legend->BorderStyle(), bsNone);
    EXPECT_EQ(form.BorderIcons(), (TBorderIcons{biSystemMenu, biMinimize}));
    auto* status = dynamic_cast<TLabel*>(form.FindComponent("Text"));
    EXPECT_EQ((std::vector<int>{status->Left(), status->Top(), status->Width(), status->Height()}),
              (std::vector<int>{1, 1, 376, 14}));
    EXPECT_FALSE(form.FindComponent("ProgressBar1") == nullptr);
    EXPECT_TRUE(dynamic_cast<TCheckBox*>(form.FindComponent("ThenView"))->Checked());
}

} // namespace
