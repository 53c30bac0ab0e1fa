// The reader: round trips through the writer, the spellings it accepts, what it
// replaces and keeps, reference fix-ups, the loading protocol and its errors.

#include "test_textform_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// The test framework builds a new fixture object for each test, so FForm starts empty every time.
class Reader : public testing::Test {
protected:
    void SetUp() override { RegisterSampleClasses(); }

    // Reads `body` as the property lines of control C on a fresh form.
    TSampleControl* ReadControl(const std::string& body)
    {
        ReadRootText("object F: TSampleForm\n object C: TSampleControl\n" + body + "\n end\nend\n", &FForm);
        // The control belongs to FForm and lives until the test ends; callers must not delete it.
        return static_cast<TSampleControl*>(FForm.FindComponent("C"));
    }

    TSampleForm FForm{nullptr};
};

// A tree using every kind of property and every spelling of the writer.
void BuildFullTree(TSampleForm& form)
{
    form.SetName("MainForm");
    // Long text, a quote and two control characters: the quote has to be doubled or coded, and CR
    // and LF cannot stand bare inside quotes.
    form.SetCaption(std::string(150, 'c') + "'" + "\r\n");
    form.SetOnCreate(TNotifyEvent::Make<&TSampleForm::FormCreate>(&form));
    // The constructor's argument makes the form the owner, so the form frees the control. The
    // parent set below is a separate matter and decides where the control stands in the text.
    auto* box = new TSampleControl(&form);
    box->SetName("Box");
    box->SetParentComponent(&form);
    box->SetLeft(-3);
    box->SetWidth(100);
    box->SetColor(clBtnFace);
    box->SetCursor(crHandPoint);
    box->SetPasswordChar('\'');
    box->SetVisible(false);
    box->SetState(ssMixed);
    box->SetOptions({soSecond, soThird});
    box->SetRatio(-0.1);
    box->SetText(std::string(64, 'a'));
    box->Font()->SetColor(clNavy);
    box->Font()->SetStyle({fsBold, fsStrikeOut});
    box->Lines()->Add("%1:s - ID3 Artist");
    // An empty line must come back as an entry of its own, or the line after it would move up to
    // index 1.
    box->Lines()->Add("");
    // A "#" inside quotes is plain text, though outside them it starts a character code.
    box->Lines()->Add(std::string(130, 'L') + "#");
    // The length is given because the data begins with a NUL byte, at which a plain literal would
    // end.
    box->Glyph()->SetData(std::string("\x00\x01\x7f\x80\xff", 5) + std::string(40, 'g'));
    auto* item = static_cast<TSampleItem*>(box->Items()->Add());
    item->SetCaption("first");
    // The magnitude 2147483648 does not fit an int, so the sign has to be taken into account
    // before the range is checked.
    item->SetValue(INT32_MIN);
    auto* sub = static_cast<TSampleItem*>(item->SubItems()->Add());
    // The item stands at position 0 but has own index 4, so the index must be carried by the text
    // and cannot be counted back from the position.
    sub->SetOwnIndex(4);
    sub->SetCaption(std::string(70, 's'));
    auto* inner = new TSampleControl(&form);
    inner->SetName("Inner");
    // Owned by the form but placed in Box, so its block is nested in Box's block while
    // FindComponent on the form still finds it.
    inner->SetParentComponent(box);
    inner->SetFocusControl(box);
    inner->SetOnClick(TNotifyEvent::Make<&TSampleForm::ButtonClick>(&form));
    inner->SetOnCloseQuery(TCloseQueryEvent::Make<&TSampleForm::FormCloseQuery>(&form));
    inner->Glyph()->SetData("\x0a\x1b");
    // The item belongs to Box, whose properties come before the nested Inner block. On reading,
    // the name Inner is therefore met before that component exists, and the link has to wait.
    sub->SetLink(inner);
    // Not a sample control: it reaches the text through the base class part of the form's
    // GetChildren.
    auto* module = new TDataModule(&form);
    module->SetName("Module");
}

// Writes a tree, reads the text into a second form and writes that one again. Equal texts show
// that nothing the writer puts out is lost.
TEST_F(Reader, RoundTripOfEveryKindAndSpelling)
{
    TSampleForm original(nullptr);
    BuildFullTree(original);
    const std::string text = WriteComponentText(&original);

    TSampleForm copy(nullptr);
    ReadRootText(text, &copy);
    EXPECT_EQ(WriteComponentText(&copy), text);

    // The values themselves, where a wrong read could still write the same text.
    EXPECT_EQ(copy.Name(), "MainForm");
    // The components are named "Box" and "Inner", so these lookups also show that case does not
    // matter in a name.
    auto* box = static_cast<TSampleControl*>(copy.FindComponent("box"));
    auto* inner = static_cast<TSampleControl*>(copy.FindComponent("inner"));
    // Stops the test here if either is missing, because the lines below use both pointers.
    ASSERT_TRUE(box && inner);
    EXPECT_EQ(inner->GetParentComponent(), box);
    EXPECT_EQ(box->GetParentComponent(), &copy);
    EXPECT_EQ(inner->FocusControl(), box);
    EXPECT_EQ(box->Lines()->Get(2), std::string(130, 'L') + "#");
    EXPECT_EQ(box->Glyph()->Data(), static_cast<TSampleControl*>(original.FindComponent("Box"))->Glyph()->Data());
    auto* sub = static_cast<TSampleItem*>(static_cast<TSampleItem*>(box->Items()->Items(0))->SubItems()->Items(0));
    EXPECT_EQ(sub->OwnIndex(), 4);
    EXPECT_EQ(sub->Link(), inner);
    // The click must land in the copy's own list, which shows that the handler was bound to the
    // form being read and not to the original.
    inner->OnClick()(inner);
    ASSERT_EQ(copy.Clicks.size(), 1u);
    EXPECT_EQ(copy.Clicks[0], inner);
    // Starts as true, so the false expected below can only come from the handler.
    bool canClose = true;
    inner->OnCloseQuery()(inner, canClose);
    EXPECT_FALSE(canClose);
    // Shows that the component came back as its own class and not just as some component with that
    // name.
    EXPECT_TRUE(dynamic_cast<TDataModule*>(copy.FindComponent("Module")));
}

// What the build compiles in: the same description parsed ahead reads as its text does.
TEST_F(Reader, ADescriptionParsedAheadReadsAsItsText)
{
    TSampleForm original(nullptr);
    BuildFullTree(original);
    const std::string text = WriteComponentText(&original);

    TSampleForm copy(nullptr);
    ReadRootParsed(ParseDescription(text), &copy);
    EXPECT_EQ(WriteComponentText(&copy), text);
    EXPECT_EQ(copy.Name(), "MainForm");

    // The string is not closed on its line, and parsing alone reports this, before there is a form
    // to fill.
    EXPECT_THROW(ParseDescription("object F: TSampleForm\n  Caption = 'a\nend\n"), EReadError);
}

TEST_F(Reader, FloatsReadBackExactly)
{
    // Whole numbers past the integers' range, the extremes, and fractions with no
    // short decimal form.
    const double values[] = {1.25,
                             2,
                             -3,
                             0.1 + 0.2,
                             1e-7,
                             12345678901234567890.0,
                             9223372036854775808.0,
                             -1e300,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min()};
    // The value 2^63 is one more than the largest signed 64-bit integer, so a reader that takes
    // numbers without a point as integers must fall back to floating point. The smallest denormal,
    // at the other end, turns to zero with the slightest loss.
    for (const double value : values) {
        TSampleForm original(nullptr);
        auto* box = new TSampleControl(&original);
        box->SetName("Box");
        box->SetParentComponent(&original);
        box->SetRatio(value);
        const std::string text = WriteComponentText(&original);
        TSampleForm copy(nullptr);
        // ASSERT rather than EXPECT: after a failed read Box may not exist, and the next line uses
        // it without a test.
        ASSERT_NO_THROW(ReadRootText(text, &copy)) << text;
        // Compares for exact equality on purpose, as the text has to carry enough digits to
        // restore the same bits.
        EXPECT_EQ(static_cast<TSampleControl*>(copy.FindComponent("Box"))->Ratio(), value) << text;
    }
}

TEST_F(Reader, AcceptsAnyBlanksBetweenSymbols)
{
    // Line breaks fall inside a string sum, a list and a binary block, and some values touch the
    // next name without a blank. The code #39 is a quote, so the two string parts give abc'. The
    // hex digits 0A, 1b and C, 3 pair up across the break into three bytes, in either letter case.
    // The two items are closed by their own "end", and the whole number 2 is accepted for a
    // floating-point property.
    TSampleControl* c =
        ReadControl("Text='abc'+\n#39  Width=5 Options=[ soFirst ,soThird] Glyph.Data= {\n 0A\n1b C\n3 }\n"
                    "Lines.Strings=('x'\n'y')Items=<item Caption='i'end item end>Ratio=2");
    EXPECT_EQ(c->Text(), "abc'");
    EXPECT_EQ(c->Width(), 5);
    EXPECT_EQ(c->Options(), (TSampleOptions{soFirst, soThird}));
    EXPECT_EQ(c->Glyph()->Data(), "\x0a\x1b\xc3"); // a byte's digits on two lines too
    EXPECT_EQ(c->Lines()->ToVector(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(c->Items()->Count(), 2);
    EXPECT_EQ(c->Ratio(), 2.0);
}

TEST_F(Reader, SpellingsOfValues)
{
    // Values written in ways a person might choose: a number for a colour, names in another letter
    // case, a doubled quote, character codes and an empty set.
    TSampleControl* c = ReadControl("Color = 255\nCursor = CRHANDPOINT\nVisible = false\nText = 'it''s'#0'x'\n"
                                    "PasswordChar = #233\nState = ssOn\nFont.Style = []\nLeft = -2147483648");
    // The lowest byte of a colour is red, so 255 is full red and the bare number equals the named
    // constant.
    EXPECT_EQ(c->Color(), clRed);
    EXPECT_EQ(c->Cursor(), crHandPoint);
    EXPECT_FALSE(c->Visible());
    // The length 6 counts i, t, the quote, s, the NUL from #0 and x; without it the expected
    // string would end at the NUL.
    EXPECT_EQ(c->Text(), std::string("it's\0x", 6));
    EXPECT_EQ(c->PasswordChar(), '\xe9');
    // Where char is signed, 0xE9 is stored as -23. The ordinal must still be 233, the number
    // written in the text.
    EXPECT_EQ(GetOrdProp(c, "PasswordChar"), 233);
    EXPECT_EQ(c->Font()->Style(), TFontStyles{});
    EXPECT_EQ(c->Left(), INT32_MIN);
}

// Reads over a component that already has contents, to show which values are replaced and which
// are kept.
TEST_F(Reader, SetsNotStorableAndReplacesListButEmptyCollectionKeepsItems)
{
    // Owned by FForm, so it is released together with the form.
    auto* c = new TSampleControl(&FForm);
    c->SetName("C");
    c->Lines()->Add("old");
    c->Items()->Add();
    c->Items()->Add();
    // Checked is marked as not stored, yet a text that has it is still obeyed. The string list
    // loses "old", while the empty collection "<>" leaves both items in place.
    ReadComponentText("object C: TSampleControl\n  Checked = True\n  Lines.Strings = (\n    'new')\n"
                      "  Items = <>\nend\n",
                      c, &FForm);
    EXPECT_TRUE(c->Checked());
    EXPECT_EQ(c->Lines()->ToVector(), std::vector<std::string>{"new"});
    EXPECT_EQ(c->Items()->Count(), 2);

    // As soon as the text holds an item, the collection is replaced: two items become the one with
    // value 9, not three.
    ReadComponentText("object C: TSampleControl\n  Items = <\n    item\n      Value = 9\n    end>\nend\n", c, &FForm);
    ASSERT_EQ(c->Items()->Count(), 1);
    EXPECT_EQ(static_cast<TSampleItem*>(c->Items()->Items(0))->Value(), 9);
}

// A refers to B before B has been read, and B refers to the root by its name, so references can be
// settled only once the components exist.
TEST_F(Reader, ReferencesResolveAtTheEndAndReplacedItemsDropTheirs)
{
    // The second Items list replaces the first, whose items were waiting for links to B and A.
    // Those pending links must go with the items; otherwise settling them at the end would write
    // into destroyed objects.
    ReadRootText("object F: TSampleForm\n"
                 "  object A: TSampleControl\n"
                 "    FocusControl = b\n"
                 "    Items = <item Link = B end item Link = A end>\n"
                 "    Items = <item end>\n"
                 "  end\n"
                 "  object B: TSampleControl\n"
                 "    FocusControl = F\n"
                 "  end\n"
                 "end\n",
                 &FForm);
    auto* a = static_cast<TSampleControl*>(FForm.FindComponent("A"));
    auto* b = static_cast<TSampleControl*>(FForm.FindComponent("B"));
    EXPECT_EQ(a->FocusControl(), b);
    EXPECT_EQ(b->FocusControl(), &FForm);
    ASSERT_EQ(a->Items()->Count(), 1);
    // The surviving item asked for no link, so null shows that none of the dropped ones landed on
    // it.
    EXPECT_EQ(static_cast<TSampleItem*>(a->Items()->Items(0))->Link(), nullptr);
}

// Records the state marks seen while reading, and the order of Loaded.
std::vector<std::string> LoadLog;

// Adds a property whose setter logs the component's state marks at the moment it is called, which
// makes the order of the reading steps visible.
class TLoggedControl : public TSampleControl {
    PUBLISHED_CLASS(TLoggedControl, TSampleControl);

public:
    using TSampleControl::TSampleControl;
    // Keeps no value: the property exists for its setter, whose log entry is what the test reads.
    std::string Probe() const { return {}; }
    void SetProbe(const std::string& v)
    {
        bool loading = ComponentState() & csLoading;
        bool reading = ComponentState() & csReading;
        LoadLog.push_back(Name() + " set " + v + (loading ? " loading" : "") + (reading ? " reading" : ""));
    }
    void Loaded() override
    {
        // The base runs first, so the log line shows whether the loading mark is already gone when
        // a derived Loaded does its own work.
        TSampleControl::Loaded();
        LoadLog.push_back(Name() + " loaded" + ((ComponentState() & csLoading) ? " still loading" : ""));
    }
};

const TClassInfo& TLoggedControl::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TLoggedControl>().String<&TLoggedControl::Probe, &TLoggedControl::SetProbe>("Probe");
    });
    return info;
}

TEST_F(Reader, LoadedInReadingOrderAfterTheMarkedRead)
{
    // The fixture registers only the common sample classes, so this test adds its own and takes it
    // away at the end.
    RegisterClasses<TLoggedControl>();
    // The log is a global, so entries of an earlier run in the same process must go.
    LoadLog.clear();
    ReadRootText("object F: TSampleForm\n"
                 "  object P: TLoggedControl\n"
                 "    Probe = 'p'\n"
                 "    object Q: TLoggedControl\n"
                 "      Probe = 'q'\n"
                 "    end\n"
                 "  end\n"
                 "  object R: TLoggedControl\n"
                 "  end\n"
                 "end\n",
                 &FForm);
    // Both setters come before the first Loaded, and P is reported before Q although Q's block
    // ends first. The order is thus that of the opening lines, and no component sees Loaded while
    // another is still being read.
    EXPECT_EQ(LoadLog, (std::vector<std::string>{"P set p loading reading", "Q set q loading reading", "P loaded",
                                                 "Q loaded", "R loaded"}));
    // The root gets its Loaded call too, and just once, however many components it holds.
    EXPECT_EQ(FForm.LoadedCalls, 1);
    EXPECT_EQ(FForm.ComponentState() & (csLoading | csReading), 0u);

    // One component's text: parent kept, marks during the read, Loaded after.
    auto* q = static_cast<TLoggedControl*>(FForm.FindComponent("Q"));
    // The text read next does not say that Q lies in P, so the parent must be left as it was.
    TComponent* parent = q->GetParentComponent();
    LoadLog.clear();
    // Q already exists and is passed in, so the text updates it instead of creating a second Q,
    // and P and R get no new Loaded call.
    ReadComponentText("object Q: TLoggedControl\n  Probe = 'again'\nend\n", q, &FForm);
    EXPECT_EQ(q->GetParentComponent(), parent);
    EXPECT_EQ(LoadLog, (std::vector<std::string>{"Q set again loading reading", "Q loaded"}));
    // Returns the registry to what other tests in this process expect.
    UnRegisterClasses<TLoggedControl>();
}

// A child is created as part of a root; with none given, a nested block has to be refused.
TEST_F(Reader, WithoutRootNoChildIsCreated)
{
    TSampleControl lone(nullptr);
    EXPECT_THROW(
        ReadComponentText("object L: TSampleControl\n  object X: TSampleControl\n  end\nend\n", &lone, nullptr),
        EReadError);
    // The read failed halfway, yet the loading mark must be cleared, or the component would count
    // as loading for good.
    EXPECT_EQ(lone.ComponentState() & csLoading, 0u);
}

TEST_F(Reader, CreatesARootByItsClassName)
{
    // Declared as a plain component because it serves just as the owner, which also frees what is
    // created below.
    TComponent owner(nullptr);
    // Here no object is passed in: the class is looked up by the name in the text's first line, so
    // it must be registered.
    TComponent* made = CreateComponentFromText("object Made: TSampleForm\n  Caption = 'x'\nend\n", &owner);
    ASSERT_NE(dynamic_cast<TSampleForm*>(made), nullptr);
    EXPECT_EQ(made->Owner(), &owner);
    EXPECT_EQ(static_cast<TSampleForm*>(made)->Caption(), "x");
    // The class is known and the error comes at the property, so a component has been created by
    // then.
    EXPECT_THROW(CreateComponentFromText("object X: TSampleForm\n  Nope = 1\nend\n", &owner), EReadError);
    // The count is still 1: the half-read component was removed from the owner and not left
    // behind.
    EXPECT_EQ(owner.ComponentCount(), 1);
}

// One faulty text and the exact message expected for it, line number included.
struct TErrorCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the list.
    const char* Name;
    const char* Text;
    const char* Message;
};

class ReaderErrors : public testing::TestWithParam<TErrorCase> {};

// Does not derive from Reader, so it registers the classes itself and uses a form of its own.
TEST_P(ReaderErrors, NameTheLine)
{
    RegisterSampleClasses();
    TSampleForm form(nullptr);
    // A try block instead of EXPECT_THROW, because the message has to be compared and not just the
    // type.
    try {
        ReadRootText(GetParam().Text, &form);
        // FAIL leaves the test function at once, so the state checks below run just after a real
        // error.
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), GetParam().Message);
    }
    // A failed read leaves no component marked as loading.
    EXPECT_EQ(form.ComponentState() & (csLoading | csReading), 0u);
    // Looks at the components that the failed read left on the form; there may be none.
    for (int i = 0; i < form.ComponentCount(); ++i)
        EXPECT_EQ(form.Components(i)->ComponentState() & (csLoading | csReading), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderErrors,
    testing::Values(
        TErrorCase{"UnknownClass", "object F: TSampleForm\n  object X: TNothing\n  end\nend\n",
                   "Line 2: Class TNothing not found"},
        TErrorCase{"ClassThatIsNoComponent", "object F: TSampleForm\n\n  object X: TFont\n  end\nend\n",
                   "Line 3: Class TFont not found"},
        TErrorCase{"RootOfAnotherClass", "object F: TSampleControl\nend\n",
                   "Line 1: Class TSampleControl does not match TSampleForm"},
        TErrorCase{"UnknownProperty", "object F: TSampleForm\n  Caption = 'a'\n  Colour = 1\nend\n",
                   "Line 3: Property Colour does not exist"},
        TErrorCase{"UnknownNestedProperty",
                   "object F: TSampleForm\n  object C: TSampleControl\n    Font.Size = 8\n  end\nend\n",
                   "Line 3: Property Font.Size does not exist"},
        TErrorCase{"PathThroughNonObject",
                   "object F: TSampleForm\n  object C: TSampleControl\n    Left.X = 8\n  end\nend\n",
                   "Line 3: Property Left.X does not exist"},
        TErrorCase{"StringForInteger",
                   "object F: TSampleForm\n  object C: TSampleControl\n    Left = '8'\n  end\nend\n",
                   "Line 3: Invalid value for property Left"},
        TErrorCase{"IntegerOutOfRange",
                   "object F: TSampleForm\n  object C: TSampleControl\n    Left = 2147483648\n  end\nend\n",
                   "Line 3: Invalid value for property Left"},
        TErrorCase{"UnknownEnumName",
                   "object F: TSampleForm\n  object C: TSampleControl\n    State = ssHalf\n  end\nend\n",
                   "Line 3: Invalid value for property State"},
        TErrorCase{"UnknownSetMember",
                   "object F: TSampleForm\n  object C: TSampleControl\n    Options = [soFirst, soNone]\n  end\nend\n",
                   "Line 3: Invalid value for property Options"},
        TErrorCase{"UnknownColourIdent",
                   "object F: TSampleForm\n  object C: TSampleControl\n    Color = clPink\n  end\nend\n",
                   "Line 3: Invalid value for property Color"},
        TErrorCase{"LongCharValue",
                   "object F: TSampleForm\n  object C: TSampleControl\n    PasswordChar = 'ab'\n  end\nend\n",
                   "Line 3: Invalid value for property PasswordChar"},
        TErrorCase{"ListItemNotAString",
                   "object F: TSampleForm\n  object C: TSampleControl\n    Lines.Strings = (\n      'a'\n      "
                   "7)\n  end\nend\n",
                   "Line 5: Invalid value for property Strings"},
        TErrorCase{"MissingMethod",
                   "object F: TSampleForm\n  object C: TSampleControl\n    OnClick = Nothing\n  end\nend\n",
                   "Line 3: Method Nothing not found"},
        TErrorCase{"MethodOfAnotherSignature",
                   "object F: TSampleForm\n  object C: TSampleControl\n    OnClick = FormCloseQuery\n  end\nend\n",
                   "Line 3: Method FormCloseQuery does not fit event OnClick"},
        TErrorCase{"UnresolvedReference",
                   "object F: TSampleForm\n  object C: TSampleControl\n    FocusControl = Ghost\n  end\nend\n",
                   "Line 3: Component Ghost not found"},
        TErrorCase{"DuplicateName",
                   "object F: TSampleForm\n  object C: TSampleControl\n  end\n  object C: TSampleControl\n  "
                   "end\nend\n",
                   "Line 4: Component C is read twice"},
        TErrorCase{"MissingEquals", "object F: TSampleForm\n  Caption 'a'\nend\n", "Line 2: '=' expected"},
        TErrorCase{"MissingEnd", "object F: TSampleForm\n  Caption = 'a'\n", "Line 3: 'end' expected"},
        TErrorCase{"UnterminatedString", "object F: TSampleForm\n  Caption = 'a\nend\n", "Line 2: Unterminated string"},
        TErrorCase{"DanglingPlus", "object F: TSampleForm\n  Caption = 'a' +\nend\n", "Line 3: String expected"},
        TErrorCase{"OddBinary",
                   "object F: TSampleForm\n  object C: TSampleControl\n    Glyph.Data = {\n      ABC}\n  end\nend\n",
                   "Line 4: Invalid binary value"},
        TErrorCase{"BadCharacterCode", "object F: TSampleForm\n  Caption = #256\nend\n",
                   "Line 2: Invalid character code"},
        TErrorCase{"HugeNumber",
                   "object F: TSampleForm\n  object C: TSampleControl\n    Left = 99999999999999999999\n  end\nend\n",
                   "Line 3: Number out of range"},
        TErrorCase{"TrailingText", "object F: TSampleForm\nend\nend\n", "Line 3: End of text expected"},
        TErrorCase{"NotADescription", "", "Line 1: 'object' expected"},
        TErrorCase{"StrayCharacter", "object F: TSampleForm\n  Caption = ;\nend\n",
                   "Line 2: Invalid character in text"}),
    [](const testing::TestParamInfo<TErrorCase>& info) {
        return info.param.Name;
    });

// Deep nesting must end in an EReadError; a reader that calls itself for each level without a
// limit would run out of stack and take the test program down.
TEST(ReaderLimits, DeepNestingIsRefused)
{
    RegisterSampleClasses();
    TSampleForm form(nullptr);
    std::string text = "object F: TSampleForm\n  object C: TSampleControl\n    Lines.Strings = ";
    // The brackets are balanced, 100000 of each, so a missing one cannot be the cause of the
    // error.
    text += std::string(100000, '(') + std::string(100000, ')') + "\n  end\nend\n";
    EXPECT_THROW(ReadRootText(text, &form), EReadError);

    std::string blocks;
    // None of these blocks is closed, so each lies inside the one before it and the depth grows
    // with every line.
    for (int i = 0; i < 10000; ++i)
        blocks += "object C" + std::to_string(i) + ": TSampleControl\n";
    EXPECT_THROW(ReadRootText("object F: TSampleForm\n" + blocks, &form), EReadError);
}

} // namespace
