// The writer's spellings, checked against exact texts.

#include "test_textform_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// One row of the spelling table: Setup changes a fresh control, and Expected holds what the writer
// must then print for it, less the lines common to all controls. An empty Expected means that
// nothing else is printed.
struct TSpellingCase {
    const char* Name;
    std::function<void(TSampleControl&)> Setup;
    // Needs the four-space indent of a control one level inside the form, and its lines in the
    // order the writer prints them, because the whole text is compared at once.
    const char* Expected; // the control's property lines, "\n" for CR LF
};

class WriterSpelling : public testing::TestWithParam<TSpellingCase> {};

// Builds a form with a single control, lets the row's Setup alter it, writes the form and compares
// what is left after filtering. A row therefore lists just the lines its own Setup brings about.
TEST_P(WriterSpelling, WritesExactly)
{
    TSampleForm form(nullptr);
    form.SetName("Form1");
    // The form is passed as owner and the test never deletes the control. Ownership alone does not
    // nest it; SetParentComponent below makes it a child of the form.
    auto* control = new TSampleControl(&form);
    control->SetName("C");
    control->SetParentComponent(&form);
    GetParam().Setup(*control);
    // Lines every control writes whatever the case sets up are taken out first.
    const std::vector<std::string> always = {"    Left = 0",          "    Font.Color = clWindowText",
                                             "    Font.Height = -11", "    Font.Name = 'MS Sans Serif'",
                                             "    Font.Style = []",   "    Items = <>"};
    const std::string text = WriteComponentText(&form);
    std::string lines;
    // The step of 2 skips the CR LF that ended the previous line. `end` has no value until the
    // body sets it, which happens before the increment reads it.
    for (std::size_t start = 0, end; start < text.size(); start = end + 2) {
        end = text.find("\r\n", start);
        // Has to be an ASSERT, which leaves the test: with `end` at npos, end + 2 would wrap round
        // to 1 and the loop would start over without end.
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        std::string line = text.substr(start, end - start);
        // Whole lines are matched, indent and value included. "    Left = 0" is dropped but "
        // Left = -12" stays, and so does a deeper "SubItems = <>". A row that changes one of these
        // properties must therefore list its line in Expected.
        if (std::find(always.begin(), always.end(), line) == always.end())
            lines += line + "\n";
    }
    // The object headers and both "end" lines are added here, so the rows need not repeat them.
    EXPECT_EQ(lines, std::string("object Form1: TSampleForm\n  object C: TSampleControl\n") + GetParam().Expected +
                         "  end\nend\n");
}

// Exactly the longest text that stays on one line, so a single character more forces the split
// form. At namespace scope the lambdas below can use it without a capture.
const std::string S64(64, 'x');

INSTANTIATE_TEST_SUITE_P(
    Spellings, WriterSpelling,
    testing::Values(TSpellingCase{"DefaultsLeftOut", [](TSampleControl&) {}, ""},
                    TSpellingCase{"IntegersAndIdents",
                                  [](TSampleControl& c) {
                                      // Differs from the 0 in the filtered list, so this Left line
                                      // survives and has to be expected.
                                      c.SetLeft(-12);
                                      c.SetWidth(355);
                                      c.SetColor(clBtnFace);
                                      c.SetCursor(crHandPoint);
                                  },
                                  "    Left = -12\n    Width = 355\n    Color = clBtnFace\n    Cursor = crHandPoint\n"},
                    TSpellingCase{"ColourWithoutIdentIsDecimal",
                                  [](TSampleControl& c) {
                                      // 0x123456 is 18 * 65536 + 13398 = 1193046, which is printed
                                      // without a hex prefix.
                                      c.SetColor(0x123456);
                                  },
                                  "    Color = 1193046\n"},
                    TSpellingCase{"BooleanEnumSetNotStored",
                                  [](TSampleControl& c) {
                                      // False has to be written because it is not the default: the
                                      // DefaultsLeftOut row shows that an untouched control gets
                                      // no Visible line.
                                      c.SetVisible(false);
                                      c.SetState(ssMixed);
                                      c.SetOptions({soFirst, soThird});
                                  },
                                  "    Visible = False\n    State = ssMixed\n    Options = [soFirst, soThird]\n"},
                    TSpellingCase{"CheckedIsWrittenAsState",
                                  [](TSampleControl& c) {
                                      // Setting Checked shows up through State alone; no Checked
                                      // line may appear beside it, or the exact comparison fails.
                                      c.SetChecked(true);
                                  },
                                  "    State = ssOn\n"},
                    TSpellingCase{"CharAndFloat",
                                  [](TSampleControl& c) {
                                      c.SetPasswordChar('*');
                                      c.SetRatio(1.25);
                                  },
                                  "    PasswordChar = '*'\n    Ratio = 1.25\n"},
                    TSpellingCase{"WholeFloatKeepsItsPoint",
                                  [](TSampleControl& c) {
                                      // A double near 1.2e19 can hold only multiples of 2048, so
                                      // the literal is rounded to 12345678901234567168. All its
                                      // digits are printed, and the ".0" marks it as a float
                                      // rather than an integer.
                                      c.SetRatio(12345678901234567890.0);
                                  },
                                  "    Ratio = 12345678901234567168.0\n"},
                    TSpellingCase{"ApostropheAndControlCodes",
                                  [](TSampleControl& c) {
                                      // An apostrophe is not doubled: the quoted run is closed,
                                      // #39 is written and a new run is opened. The text ends in
                                      // control codes, so no empty quotes follow #9.
                                      c.SetText("Rock'n'Roll\r\n\t");
                                  },
                                  "    Text = 'Rock'#39'n'#39'Roll'#13#10#9\n"},
                    TSpellingCase{"StringOf64StaysOnItsLine",
                                  [](TSampleControl& c) {
                                      c.SetText(S64);
                                  },
                                  "    Text = 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'\n"},
                    TSpellingCase{"StringOf65GoesOnPieceLines",
                                  [](TSampleControl& c) {
                                      // The 65th character starts a second piece. The value then
                                      // moves below the property line, which keeps its space after
                                      // "=", and " +" joins the pieces. An apostrophe alone in the
                                      // last piece gives a bare #39 with no quotes round it.
                                      c.SetText(S64 + "'");
                                  },
                                  "    Text = \n"
                                  "      'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' +\n"
                                  "      #39\n"},
                    TSpellingCase{"NestedObjectAsDottedPaths",
                                  [](TSampleControl& c) {
                                      // Font.Height and Font.Name keep their defaults and are
                                      // filtered out, while the two changed lines no longer match
                                      // the list and remain.
                                      c.Font()->SetColor(clRed);
                                      c.Font()->SetStyle({fsBold});
                                  },
                                  "    Font.Color = clRed\n    Font.Style = [fsBold]\n"},
                    TSpellingCase{"ListWithLongItem",
                                  [](TSampleControl& c) {
                                      // An empty item still needs its pair of quotes, or it would
                                      // vanish from the list.
                                      c.Lines()->Add("");
                                      // At 66 characters the item splits into 64 and 2. Its own
                                      // line is left with nothing but the indent, its pieces sit
                                      // two spaces deeper, and the closing parenthesis follows the
                                      // last piece directly.
                                      c.Lines()->Add(S64 + "yz");
                                  },
                                  "    Lines.Strings = (\n"
                                  "      ''\n"
                                  "      \n"
                                  "        'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' +\n"
                                  "        'yz')\n"},
                    TSpellingCase{"BinaryUnder32Bytes",
                                  [](TSampleControl& c) {
                                      c.Glyph()->SetData("\x0a\x1b");
                                  },
                                  "    Glyph.Data = {0A1B}\n"},
                    TSpellingCase{"BinaryOver32Bytes",
                                  [](TSampleControl& c) {
                                      // These 33 bytes give one full row of 32 bytes, or 64 hex
                                      // digits, and a second row with the remaining 01 and the
                                      // closing brace.
                                      c.Glyph()->SetData(std::string(32, '\xff') + "\x01");
                                  },
                                  "    Glyph.Data = {\n"
                                  "      FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\n"
                                  "      01}\n"},
                    TSpellingCase{"BinaryOfExactly32Bytes",
                                  [](TSampleControl& c) {
                                      // The row form already begins at 32 bytes, unlike strings,
                                      // which stay on their line at the full 64 characters.
                                      c.Glyph()->SetData(std::string(32, '\0'));
                                  },
                                  "    Glyph.Data = {\n"
                                  "      0000000000000000000000000000000000000000000000000000000000000000}\n"},
                    TSpellingCase{"CollectionNestedAndEmpty",
                                  [](TSampleControl& c) {
                                      // Add is cast down to reach the item's own setters. The cast
                                      // is unchecked, so it relies on the collection creating
                                      // TSampleItem objects.
                                      auto* first = static_cast<TSampleItem*>(c.Items()->Add());
                                      first->SetCaption("a");
                                      // The inner item has a SubItems collection of its own, so
                                      // even the deepest level prints an empty "<>".
                                      static_cast<TSampleItem*>(first->SubItems()->Add())->SetValue(2);
                                      auto* second = static_cast<TSampleItem*>(c.Items()->Add());
                                      // Setting the index turns the header into "item [3]"; the
                                      // items left without one print a plain "item". The ">"
                                      // closes the collection on the last item's "end" line.
                                      second->SetOwnIndex(3);
                                  },
                                  "    Items = <\n"
                                  "      item\n"
                                  "        Caption = 'a'\n"
                                  "        SubItems = <\n"
                                  "          item\n"
                                  "            Value = 2\n"
                                  "            SubItems = <>\n"
                                  "          end>\n"
                                  "      end\n"
                                  "      item [3]\n"
                                  "        SubItems = <>\n"
                                  "      end>\n"}),
    [](const testing::TestParamInfo<TSpellingCase>& info) {
        // Becomes part of the test's name, so Name must be unique in the table and use only
        // letters, digits or underscores, as GoogleTest requires.
        return info.param.Name;
    });

// Compares a whole form without filtering, so the common lines show up at both depths. It covers
// nesting by parent, the order of children against other components, references by name and event
// handlers.
TEST(Writer, ChildrenThenOtherComponentsReferencesAndHandlers)
{
    TSampleForm form(nullptr);
    form.SetName("MainForm");
    form.SetCaption("Pendrel");
    form.SetOnCreate(TNotifyEvent::Make<&TSampleForm::FormCreate>(&form));
    // Has the form as owner but no parent. It is created before Box and still has to be written
    // after it, since child controls come first.
    auto* other = new TComponent(&form);
    other->SetName("Store");
    auto* box = new TSampleControl(&form);
    box->SetName("Box");
    box->SetParentComponent(&form);
    auto* inner = new TSampleControl(&form);
    inner->SetName("Inner");
    // Box is the parent while the form is the owner, and the output nests by parent: Inner appears
    // inside Box, after Box's own properties.
    inner->SetParentComponent(box);
    inner->SetFocusControl(box);
    inner->SetOnClick(TNotifyEvent::Make<&TSampleForm::ButtonClick>(&form));
    // A handler of another object has no name in the root's table: left out.
    TSampleForm stranger(nullptr);
    // The stranger has the root's class and the method exists there too, so the object alone
    // decides that no OnCloseQuery line is written.
    inner->SetOnCloseQuery(TCloseQueryEvent::Make<&TSampleForm::FormCloseQuery>(&stranger));
    // Its header is just "object TComponent", with neither name nor colon.
    new TComponent(&form); // nameless

    EXPECT_EQ(WriteComponentText(&form), Crlf("object MainForm: TSampleForm\n"
                                              "  Caption = 'Pendrel'\n"
                                              "  OnCreate = FormCreate\n"
                                              "  object Box: TSampleControl\n"
                                              "    Left = 0\n"
                                              "    Font.Color = clWindowText\n"
                                              "    Font.Height = -11\n"
                                              "    Font.Name = 'MS Sans Serif'\n"
                                              "    Font.Style = []\n"
                                              "    Items = <>\n"
                                              "    object Inner: TSampleControl\n"
                                              "      Left = 0\n"
                                              "      Font.Color = clWindowText\n"
                                              "      Font.Height = -11\n"
                                              "      Font.Name = 'MS Sans Serif'\n"
                                              "      Font.Style = []\n"
                                              "      Items = <>\n"
                                              "      FocusControl = Box\n"
                                              "      OnClick = ButtonClick\n"
                                              "    end\n"
                                              "  end\n"
                                              "  object Store: TComponent\n"
                                              "  end\n"
                                              "  object TComponent\n"
                                              "  end\n"
                                              "end\n"));
}

} // namespace
