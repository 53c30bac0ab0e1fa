// Stored property lines: the owner's property text to stored lines and back.

#include "test_storedlines_fixture.h"

#include "aprstore/StoredLines.h"
#include "core/TextForm.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

// GoogleTest finds this through the argument's type, which is why it stands outside the unnamed
// namespace. A failed comparison then prints a group as A: [x=1] [y=2].
void PrintTo(const TStoredGroup& g, std::ostream* os)
{
    *os << g.Name << ":";
    for (const std::string& l : g.Lines)
        *os << " [" << l << "]";
}

namespace {

using TLines = std::vector<std::string>;

// The longest text that stays on one line; one more character makes the save use piece lines.
const std::string X64(64, 'x');

// Runs the whole save path: the form is written as text, the text is split into lines, and those
// that the store's entries name become stored lines. Long binary data goes out through the store's
// writer and is found in store.Binary afterwards.
TLines Save(TGadgetForm& form, TFakeStore& store)
{
    return SaveStoredLines(form.Form, SplitTextLines(WriteComponentText(form.Form)), store.Props(), store.Writer());
}

// One form state and the lines it must give. The same case drives the save and the restore that
// follows it.
struct TSaveCase {
    const char* Name;
    std::function<void(TGadgetForm&)> Values;
    // Run twice, for the original and for the fresh form, since an entry is tied to a component of
    // one particular form.
    std::function<void(TGadgetForm&, TFakeStore&)> Entries;
    TLines Stored;
    // Prepares the fresh form that the lines are restored into.
    std::function<void(TGadgetForm& fresh)> Before;
    // What the restored form must hold; by default it saves the same lines again.
    std::function<void(TGadgetForm& restored)> Check;
};

// The table is built at the first call, during a test, when X64 has long been initialised.
const std::vector<TSaveCase>& SaveCases()
{
    static const std::vector<TSaveCase> cases = {
        {"text of 64 characters stays on one line",
         [](TGadgetForm& f) {
             f.G1()->SetText(X64);
         },
         [](TGadgetForm& f, TFakeStore& s) {
             s.Entry(f.G1(), {"Text"});
         },
         {"G1.Text='" + X64 + "'"},
         nullptr,
         nullptr},
        {"text of 65 characters takes piece lines",
         [](TGadgetForm& f) {
             // The 65th character turns the value into a lone @. The pieces follow under the name
             // with @ in front and a number from 1 behind, and each piece except the last ends in
             // a plus sign.
             f.G1()->SetText(X64 + "y");
         },
         [](TGadgetForm& f, TFakeStore& s) {
             s.Entry(f.G1(), {"Text"});
         },
         {"G1.Text=@", "G1.@Text1='" + X64 + "' +", "G1.@Text2='y'"},
         nullptr,
         nullptr},
        {"65th character an apostrophe",
         [](TGadgetForm& f) {
             // The second piece consists of the apostrophe alone and is written by its character
             // code, #39.
             f.G1()->SetText(X64 + "'");
         },
         [](TGadgetForm& f, TFakeStore& s) {
             s.Entry(f.G1(), {"Text"});
         },
         {"G1.Text=@", "G1.@Text1='" + X64 + "' +", "G1.@Text2=#39"},
         nullptr,
         nullptr},
        {"two lists in a row",
         [](TGadgetForm& f) {
             // The index starts again at 0 for Notes, so the end of the first list has to be
             // noticed.
             f.G1()->Lines()->SetStrings({"a", "b"});
             f.G1()->Notes()->SetStrings({"c"});
         },
         [](TGadgetForm& f, TFakeStore& s) {
             s.Entry(f.G1(), {"Lines", "Notes"});
         },
         {"G1.Lines.Strings(0)='a'", "G1.Lines.Strings(1)='b'", "G1.Notes.Strings(0)='c'"},
         nullptr,
         nullptr},
        {"a list, then a value holding \"(\"",
         [](TGadgetForm& f) {
             // The bracket ends a list item and also stands inside the next value. Neither may be
             // taken for the start of another list.
             f.G1()->Lines()->SetStrings({"a("});
             f.G1()->SetFileName("x(y)");
         },
         [](TGadgetForm& f, TFakeStore& s) {
             s.Entry(f.G1(), {"Lines", "FileName"});
         },
         {"G1.Lines.Strings(0)='a('", "G1.FileName='x(y)'"},
         nullptr,
         nullptr},
        {"two collections with names of the same length",
         [](TGadgetForm& f) {
             // Items and Extra both have five letters, so a change of collection cannot be told by
             // the length of the name. The item number must go back to 0 for Extra.
             f.G1()->AddItem(f.G1()->Items(), "a");
             f.G1()->AddItem(f.G1()->Items(), "b")->SetCount(2);
             f.G1()->AddItem(f.G1()->Extra(), "c");
         },
         [](TGadgetForm& f, TFakeStore& s) {
             s.Entry(f.G1(), {"Items", "Extra"});
         },
         {"G1.Items<item(0)>.Caption='a'", "G1.Items<item(0)>.SubItems=<>", "G1.Items<item(1)>.Caption='b'",
          "G1.Items<item(1)>.Count=2", "G1.Items<item(1)>.SubItems=<>", "G1.Extra<item(0)>.Caption='c'",
          "G1.Extra<item(0)>.SubItems=<>"},
         nullptr,
         nullptr},
        {"nested collection, long caption inside an item",
         [](TGadgetForm& f) {
             // The @ goes before the last name only, after the item path:
             // Items<item(0)>.@Caption1. A nested item adds a part of its own to the path, and an
             // empty SubItems leaves a line ending in <>.
             TGadgetItem* item = f.G1()->AddItem(f.G1()->Items(), X64 + "z");
             f.G1()->AddItem(item->SubItems(), "s0");
             f.G1()->AddItem(item->SubItems(), "s1");
         },
         [](TGadgetForm& f, TFakeStore& s) {
             s.Entry(f.G1(), {"Items"});
         },
         {"G1.Items<item(0)>.Caption=@", "G1.Items<item(0)>.@Caption1='" + X64 + "' +",
          "G1.Items<item(0)>.@Caption2='z'", "G1.Items<item(0)>.SubItems<item(0)>.Caption='s0'",
          "G1.Items<item(0)>.SubItems<item(0)>.SubItems=<>", "G1.Items<item(0)>.SubItems<item(1)>.Caption='s1'",
          "G1.Items<item(0)>.SubItems<item(1)>.SubItems=<>"},
         nullptr,
         nullptr},
        {"a property after multi-line ones the entry leaves out",
         [](TGadgetForm& f) {
             // Text, Lines and Glyph each spread over several lines of the form's text. All of
             // these must be skipped, without storing anything, to arrive at Count.
             f.G1()->SetText(X64 + X64);
             f.G1()->Lines()->SetStrings({"a", "b"});
             f.G1()->Glyph()->SetData(std::string(40, '\x5A'));
             f.G1()->SetCount(7);
         },
         [](TGadgetForm& f, TFakeStore& s) {
             s.Entry(f.G1(), {"Count"});
         },
         {"G1.Count=7"},
         nullptr,
         nullptr},
        {"the owner's own lines, a child after a multi-line property",
         [](TGadgetForm& f) {
             // The form's own properties come before its children in the text. G3 sits inside P1,
             // yet its line begins with G3 alone: the parent is not part of a stored name.
             f.Form->Lines()->SetStrings({"m0", "m1"});
             f.Form->SetFileName("form");
             f.G1()->SetFileName("child");
             f.G3()->SetText("inside");
         },
         [](TGadgetForm& f, TFakeStore& s) {
             s.Entry(f.Form, {"FileName"});
             s.Entry(f.G1(), {"FileName"});
             s.Entry(f.G3(), {"Text"});
         },
         {"MainForm.FileName='form'", "G1.FileName='child'", "G3.Text='inside'"},
         nullptr,
         nullptr},
        {"Font stores every Font. line, Font.Color matches nothing",
         [](TGadgetForm& f) {
             // The entry Font covers the lines that begin with Font and a dot. An entry that
             // itself names a sub-property matches no line, so G2 stores nothing.
             f.G1()->Font()->SetColor(clRed);
             f.G2()->Font()->SetColor(clRed);
         },
         [](TGadgetForm& f, TFakeStore& s) {
             s.Entry(f.G1(), {"Font"});
             s.Entry(f.G2(), {"Font.Color"});
         },
         {"G1.Font.Color=clRed", "G1.Font.Height=-11", "G1.Font.Name='MS Sans Serif'", "G1.Font.Style=[]"},
         nullptr,
         nullptr},
        {"an emptied collection is <> and leaves the items on restore",
         [](TGadgetForm&) {},
         [](TGadgetForm& f, TFakeStore& s) {
             s.Entry(f.G1(), {"Items"});
         },
         {"G1.Items=<>"},
         [](TGadgetForm& fresh) {
             // The fresh form gets an item first, to show that a stored <> does not empty the
             // collection.
             fresh.G1()->AddItem(fresh.G1()->Items(), "kept");
         },
         [](TGadgetForm& r) {
             // The default check cannot serve here: saving this form again would give the kept
             // item's caption instead of <>.
             ASSERT_EQ(r.G1()->Items()->Count(), 1);
             EXPECT_EQ(r.G1()->Item(0)->Caption(), "kept");
         }},
        {"the word object inside a value",
         [](TGadgetForm& f) {
             // Only the start of a text line may open a component. If the word were looked for
             // anywhere, this value would end G1's lines and the two properties after it would be
             // lost.
             f.G1()->SetText("object X: TGadget");
             f.G1()->SetFileName("/home/u/objects/list.m3u");
             f.G1()->SetMode(gmThree);
         },
         [](TGadgetForm& f, TFakeStore& s) {
             s.Entry(f.G1(), {"Text", "FileName", "Mode"});
         },
         {"G1.Text='object X: TGadget'", "G1.FileName='/home/u/objects/list.m3u'", "G1.Mode=gmThree"},
         nullptr,
         nullptr},
        {"a list item over 64 characters",
         [](TGadgetForm& f) {
             // The list is stored by its text lines, not its items. The 68 characters take an
             // empty first line and two pieces, so two items become the indexes 0 to 3. Put
             // together again in that order, they read as two items.
             f.G1()->Lines()->SetStrings({X64 + "tail", "b"});
         },
         [](TGadgetForm& f, TFakeStore& s) {
             s.Entry(f.G1(), {"Lines"});
         },
         {"G1.Lines.Strings(0)=", "G1.Lines.Strings(1)='" + X64 + "' +", "G1.Lines.Strings(2)='tail'",
          "G1.Lines.Strings(3)='b'"},
         nullptr,
         nullptr},
        {"enumerations the text leaves out come from their value, as listed",
         [](TGadgetForm& f) {
             // No text line exists for these two, so the stored line takes the entry's spelling
             // and the entries' order: checked, then MODE. Count is no enumeration, Nope does not
             // exist and the last name is empty, so these three give no line.
             f.G1()->SetChecked(true);
         },
         [](TGadgetForm& f, TFakeStore& s) {
             s.Entry(f.G1(), {"checked", "MODE", "Count", "Nope", ""});
         },
         {"G1.checked=True", "G1.MODE=gmOne"},
         nullptr,
         nullptr},
        {"binary data: owner path, digits in the binary data file",
         [](TGadgetForm& f) {
             // 33 bytes are too many for one line, so the stored line only holds the name of the
             // section with the digits. The two bytes of G1 fit between braces in the line itself.
             f.G3()->Glyph()->SetData(std::string(33, '\x01'));
             f.G1()->Glyph()->SetData("\x0A\x1B");
         },
         [](TGadgetForm& f, TFakeStore& s) {
             s.Entry(f.G1(), {"Glyph"});
             s.Entry(f.G3(), {"Glyph"});
         },
         {"G1.Glyph.Data={0A1B}", "G3.Glyph.Data{}=MainForm.G3.Glyph.Data"},
         nullptr,
         nullptr},
        {"names compared without regard to case, the text's spelling kept",
         [](TGadgetForm& f) {
             // Here the line comes from the text and keeps its spelling, Text, whereas the
             // enumerations above take that of the entry.
             f.G2()->SetText("t");
         },
         [](TGadgetForm& f, TFakeStore& s) {
             s.Entry(f.G2(), {"TEXT"});
         },
         {"G2.Text='t'"},
         nullptr,
         nullptr},
    };
    return cases;
}

TEST(StoredLinesSave, CasesGiveExactLinesAndRestoreEqual)
{
    for (const TSaveCase& c : SaveCases()) {
        SCOPED_TRACE(c.Name);
        TGadgetForm original;
        TFakeStore store;
        c.Values(original);
        c.Entries(original, store);
        const TLines stored = Save(original, store);
        EXPECT_EQ(stored, c.Stored);

        TGadgetForm restored;
        // The fresh form needs its own entries, but the binary digits lie in the first store. The
        // restore therefore takes Props from again and Reader from store.
        TFakeStore again;
        c.Entries(restored, again);
        if (c.Before)
            c.Before(restored);
        EXPECT_EQ(RestoreStoredLines(restored.Form, stored, again.Props(), store.Reader()),
                  std::vector<TRestoreFailure>{});
        if (c.Check)
            c.Check(restored);
        else
            EXPECT_EQ(Save(restored, again), c.Stored);
    }
}

TEST(StoredLinesSave, BinaryDigitsGoToTheOwnerPathsSection)
{
    TGadgetForm form;
    TFakeStore store;
    // 33 bytes make one full line of 64 digits and a second line with the remaining 01.
    form.Form->Glyph()->SetData(std::string(32, '\xAB') + "\x01");
    store.Entry(form.Form, {"Glyph"});
    EXPECT_EQ(Save(form, store), (TLines{"MainForm.Glyph.Data{}=MainForm.Glyph.Data"}));
    std::string digits;
    for (int i = 0; i < 32; ++i)
        digits += "AB";
    EXPECT_EQ(store.Binary["MainForm.Glyph.Data"], (TLines{digits, "01"}));

    // Without an owner above the window, the path starts at the control.
    TGadget lone(nullptr);
    auto* child = new TGadget(&lone);
    child->SetName("C");
    // 32 bytes, one full line of digits, are already enough to go to the binary section.
    child->Glyph()->SetData(std::string(32, '\0'));
    TFakeStore loneStore;
    loneStore.Entry(child, {"Glyph"});
    EXPECT_EQ(SaveStoredLines(&lone, SplitTextLines(WriteComponentText(&lone)), loneStore.Props(), loneStore.Writer()),
              (TLines{"C.Glyph.Data{}=C.Glyph.Data"}));
}

// Owner texts the writer never gives, to pin the line rules themselves.
TEST(StoredLinesSave, LineRules)
{
    TGadgetForm form;
    TFakeStore store;
    store.Entry(form.G1(), {"Text", "Lines"});
    // Only Text = 'a' may come out. The line objection ends G1's lines, so the Lines entry finds
    // nothing, and the Text of the unnamed object belongs to no component.
    const TLines text = {
        "object MainForm: TGadget",
        "  object G1: TGadget",
        "    Text = 'a'",
        "    objection = 1", // begins with "object": ends G1's lines, names nothing
        "    Lines.Strings = (",
        "      'x')",
        "  end",
        "  object TGadget", // unnamed
        "    Text = 'b'",
        "  end",
        "  object g2: TGadget", // the text's spelling, found without regard to case
        "  end",
        "end",
    };
    store.Entry(form.G2(), {"Text"});
    EXPECT_EQ(SaveStoredLines(form.Form, text, store.Props(), store.Writer()), (TLines{"G1.Text='a'"}));
    // The component is named G2, but the stored line begins with g2, as in the text.
    const TLines text2 = {"object g2: TGadget", "  Text = 'c'", "end"};
    EXPECT_EQ(SaveStoredLines(form.Form, text2, store.Props(), store.Writer()), (TLines{"g2.Text='c'"}));
}

TEST(StoredLinesSave, TextLinesSplitAtEveryLineEnd)
{
    // CR LF counts as one line end, and a lone CR or LF as one each. A line end at the very end
    // adds no empty line, while an empty line in the middle is kept.
    EXPECT_EQ(SplitTextLines("a\r\nb\rc\nd\r\n"), (TLines{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitTextLines("a\n\nb"), (TLines{"a", "", "b"}));
    EXPECT_EQ(SplitTextLines(""), TLines{});
}

TEST(StoredLinesFind, ComponentsBeforeTheOwnerByExactName)
{
    TGadgetForm form;
    // Children are found without regard to case, but the owner answers only to its exact name.
    EXPECT_EQ(FindStoredComponent(form.Form, "g1"), form.G1());
    EXPECT_EQ(FindStoredComponent(form.Form, "MainForm"), form.Form);
    EXPECT_EQ(FindStoredComponent(form.Form, "mainform"), nullptr);
    EXPECT_EQ(FindStoredComponent(form.Form, ""), nullptr);
    EXPECT_EQ(FindStoredComponent(nullptr, "G1"), nullptr);
    TGadget* g2 = form.G2();
    // The child now matches MainForm apart from case. It is found although the owner matches
    // exactly, because the children are searched first.
    g2->SetName("MAINFORM");
    EXPECT_EQ(FindStoredComponent(form.Form, "MainForm"), g2);
}

// Stored lines and the groups they must fall into, in the order of the lines.
struct TGroupCase {
    const char* Name;
    TLines Stored;
    std::vector<TStoredGroup> Groups;
};

TEST(StoredLinesRestore, Groups)
{
    // A line without a dot closes the group, and its name stays closed until another name comes:
    // after nodot, A.y and A.z are lost, B opens a group, and only then does A.v start a new one
    // for A. The name is compared trimmed, but the rest is cut from the untrimmed line by the
    // length of name and dot: two characters off " A .z=3" leave " .z=3".
    const std::vector<TGroupCase> cases = {
        {"consecutive lines of one name", {"A.x=1", "A.y=2", "B.z=3"}, {{"A", {"x=1", "y=2"}}, {"B", {"z=3"}}}},
        {"A.x, a key without \".\", A.y: only A.x", {"A.x=1", "nodot=2", "A.y=3"}, {{"A", {"x=1"}}}},
        {"the same name after a line without \".\" is passed over up to the next name",
         {"A.x=1", "nodot", "A.y=2", "A.z=3", "B.w=4", "A.v=5"},
         {{"A", {"x=1"}}, {"B", {"w=4"}}, {"A", {"v=5"}}}},
        {"lines without \".\" before the first group", {"x", "y", "A.x=1"}, {{"A", {"x=1"}}}},
        {"names compared exactly, trimmed", {"a.x=1", "A.y=2", " A .z=3"}, {{"a", {"x=1"}}, {"A", {"y=2", " .z=3"}}}},
        {"empty component parts are passed over",
         {".x=1", "A.y=2", " .z=3", "B.v=4"},
         {{"A", {"y=2"}}, {"B", {"v=4"}}}},
        {"blank lines after the name are left out", {"A.", "A.  ", "A.x=1"}, {{"A", {"x=1"}}}},
        {"lines cut at 255 characters after the name",
         {"A." + std::string(300, 'q')},
         {{"A", {std::string(255, 'q')}}}},
        {"nothing", {}, {}},
    };
    for (const TGroupCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(GroupStoredLines(c.Stored), c.Groups);
    }
}

TEST(StoredLinesRestore, PieceTexts)
{
    TGadgetForm form;
    TFakeStore store;
    // Two lines of digits, which must come back as two lines between the braces.
    store.Binary["MainForm.G1.Glyph.Data"] = {"0A0B", "0C"};
    // Lines holds one component's stored lines without its name, Text the exact text built from
    // them for the form reader. Collections lists the collections in the order they are opened,
    // again for each reopening.
    struct TCase {
        TLines Lines;
        std::string Text;
        TLines Collections;
    };
    // An item number only tells items apart and does not set a position: item(2) right after
    // item(0) gives the second item, with no empty one between. Going back to Items after Extra
    // opens a new block, so Items is listed twice. The closing bracket of a list, of data or of a
    // collection is put at the end of its last line, and a binary section that does not exist
    // gives {}.
    const std::vector<TCase> cases = {
        {{"Text='%4d. %1:s - %2:s'"}, "object G1: TGadget\r\n  Text='%4d. %1:s - %2:s'\r\nend\r\n", {}},
        {{"Text=@", "@Text1='" + X64 + "' +", "@Text2='rest'", "Count=1"},
         "object G1: TGadget\r\n  Text=\r\n    '" + X64 + "' +\r\n    'rest'\r\n  Count=1\r\nend\r\n",
         {}},
        {{"Lines.Strings(0)='a'", "Lines.Strings(1)='b('", "Notes.Strings(0)='c'", "FileName='x(y'"},
         "object G1: TGadget\r\n  Lines.Strings = (\r\n    'a'\r\n    'b(')\r\n  Notes.Strings = (\r\n    'c')\r\n"
         "  FileName='x(y'\r\nend\r\n",
         {}},
        {{"Glyph.Data{}=MainForm.G1.Glyph.Data", "Font.Data{}=nowhere"},
         "object G1: TGadget\r\n  Glyph.Data= {\r\n    0A0B\r\n    0C}\r\n  Font.Data= {}\r\nend\r\n",
         {}},
        {{"Items<item(0)>.Caption=@", "Items<item(0)>.@Caption1='x' +", "Items<item(0)>.@Caption2='y'",
          "Items<item(0)>.SubItems<item(1)>.Caption='s'", "Items<item(2)>.Count=2", "Extra<item(0)>.Count=3",
          "Items<item(0)>.Count=4"},
         "object G1: TGadget\r\n"
         "  Items = <\r\n"
         "    item\r\n"
         "      Caption=\r\n"
         "        'x' +\r\n"
         "        'y'\r\n"
         "      SubItems = <\r\n"
         "        item\r\n"
         "          Caption='s'\r\n"
         "        end>\r\n"
         "    end\r\n"
         "    item\r\n"
         "      Count=2\r\n"
         "    end>\r\n"
         "  Extra = <\r\n"
         "    item\r\n"
         "      Count=3\r\n"
         "    end>\r\n"
         "  Items = <\r\n"
         "    item\r\n"
         "      Count=4\r\n"
         "    end>\r\n"
         "end\r\n",
         {"Items", "Extra", "Items"}},
    };
    for (const TCase& c : cases) {
        const TComponentPiece piece = BuildComponentPiece(form.G1(), c.Lines, store.Reader());
        EXPECT_EQ(piece.Text, c.Text);
        EXPECT_EQ(piece.Collections, c.Collections);
    }
}

TEST(StoredLinesRestore, CollectionsEmptiedOnlyAlongTheirPath)
{
    TGadgetForm form;
    TGadget* g = form.G1();
    g->AddItem(g->Items(), "i");
    g->AddItem(g->Extra(), "e");
    g->Lines()->SetStrings({"l"});
    // None of these paths leads to a collection: Lines is a list of strings, Items.Count goes on
    // past one, and the rest are unknown, plain or empty names. Nothing may be emptied and nothing
    // may fail.
    EmptyStoredCollections(g, {"Lines", "Nope", "Font.Color", "Font.Nope", "Text", "", "Items.Count"});
    EXPECT_EQ(g->Items()->Count(), 1);
    EXPECT_EQ(g->Lines()->Count(), 1);
    // The name is matched without regard to case, and Extra beside it keeps its item.
    EmptyStoredCollections(g, {"items"});
    EXPECT_EQ(g->Items()->Count(), 0);
    EXPECT_EQ(g->Extra()->Count(), 1);
}

TEST(StoredLinesRestore, NewItemsReplaceTheOldOnes)
{
    TGadgetForm form;
    TFakeStore store;
    for (const char* c : {"a", "b", "c"})
        form.G1()->AddItem(form.G1()->Items(), c);
    store.Entry(form.G1(), {"Items"});
    // Only the count of one item is stored. The three old items have to go first: a single item
    // with an empty caption remains, not the old a with a new count.
    RestoreStoredLines(form.Form, {"G1.Items<item(0)>.Count=5"}, store.Props(), store.Reader());
    ASSERT_EQ(form.G1()->Items()->Count(), 1);
    EXPECT_EQ(form.G1()->Item(0)->Count(), 5);
    EXPECT_EQ(form.G1()->Item(0)->Caption(), "");
}

TEST(StoredLinesRestore, OwnerChildrenParentAndUnknownNames)
{
    TGadgetForm form;
    TFakeStore store;
    store.Entry(form.Form, {"Text", "FileName"});
    store.Entry(form.G3(), {"Text"});
    store.Entry(form.G1(), {"Mode"});
    // The names show each way of looking up a component: the owner by its exact name, a child in
    // another case, and a name nobody has. The line for mainform finds nothing, so FileName stays
    // empty.
    RestoreStoredLines(
        form.Form,
        {"MainForm.Text='form'", "g3.Text='three'", "Missing.Text='x'", "mainform.FileName='no'", "G1.Mode=gmTwo"},
        store.Props(), store.Reader());
    EXPECT_EQ(form.Form->Text(), "form");
    EXPECT_EQ(form.Form->FileName(), "");
    EXPECT_EQ(form.G3()->Text(), "three");
    // Restoring G3 under the form's text must not move it out of P1.
    EXPECT_EQ(form.G3()->GetParentComponent(), form.P1());
    EXPECT_EQ(form.G1()->Mode(), gmTwo);
    // No component may be created for Missing or for the lower-case g3.
    EXPECT_EQ(form.Form->ComponentCount(), 4);
}

TEST(StoredLinesRestore, AValueTheReaderRefusesCostsOnlyItsOwnProperty)
{
    struct Case {
        const char* bad;
        // The property's path without its value, then the reader's own message.
        TRestoreFailure failure;
    };
    const Case cases[] = {
        {"G2.Nope=1", {"G2.Nope", "Property Nope does not exist"}},
        {"G2.Mode=gmNine", {"G2.Mode", "Invalid value for property Mode"}},
        {"G2.Text='unclosed", {"G2.Text", "Unterminated string"}},
        {"G2.Lines<item(0)>.Caption='x'", {"G2.Lines<item(0)>.Caption", "Invalid value for property Lines"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        TGadgetForm form;
        TFakeStore store;
        // Nope is named too, so that the refusal comes from the reader and not from the filter on
        // entries.
        for (TGadget* g : {form.G1(), form.G2(), form.G3()})
            store.Entry(g, {"Text", "Nope", "Mode", "Lines", "FileName"});
        form.G2()->Lines()->SetStrings({"kept"});
        form.G2()->SetText("kept");
        // The bad line has good ones before it, after it in the same component, and in a later
        // component. All of these must still be set.
        const TLines lines = {"G1.Text='a'", c.bad, "G2.FileName='b'", "G3.Text='c'"};
        EXPECT_EQ(RestoreStoredLines(form.Form, lines, store.Props(), store.Reader()),
                  std::vector<TRestoreFailure>{c.failure});
        EXPECT_EQ(form.G1()->Text(), "a");
        EXPECT_EQ(form.G2()->FileName(), "b");
        EXPECT_EQ(form.G3()->Text(), "c");
        EXPECT_EQ(form.G2()->Text(), "kept");
        // The third and fourth bad values aim at properties that already hold something. A refusal
        // must leave the old contents, so the list may not be emptied beforehand.
        EXPECT_EQ(form.G2()->Lines()->Count(), 1);
    }
}

TEST(StoredLinesRestore, OnlyThePropertiesTheEntriesNameAreSet)
{
    TGadgetForm form;
    TFakeStore store;
    // Only these three properties may change. G3 has no entry at all, and G2 has one for a
    // property other than Text.
    store.Entry(form.G1(), {"Text", "Lines"});
    store.Entry(form.G2(), {"Items"});
    const TLines lines = {
        "G1.FileName='not named'",
        "G1.Text=@",
        "G1.@Text1='long' +",
        "G1.@Text2=' text'",
        "G1.Mode=gmTwo",
        "G1.Lines.Strings(0)='one'",
        "G1.Lines.Strings(1)='two'",
        "G1.Font.Color=clRed",
        // A value that the reader's tokens would take for a second property.
        "G1.Text='smuggled' FileName='x'",
        "G2.Text='no entry'",
        "G3.Text='no entry'",
        "G2.Items<item(0)>.Caption='c'",
    };
    // Lines that no entry names are left out silently and do not count as failures.
    EXPECT_EQ(RestoreStoredLines(form.Form, lines, store.Props(), store.Reader()), std::vector<TRestoreFailure>{});
    // The later Text line replaces the long one, and only its first value is taken; the FileName
    // behind it must not reach the property.
    EXPECT_EQ(form.G1()->Text(), "smuggled");
    EXPECT_EQ(form.G1()->FileName(), "");
    // Compared with a new gadget, so the test does not depend on what the default mode is.
    EXPECT_EQ(form.G1()->Mode(), TGadget(nullptr).Mode());
    EXPECT_EQ(form.G1()->Lines()->Count(), 2);
    EXPECT_EQ(form.G1()->Font()->Color(), TGadget(nullptr).Font()->Color());
    EXPECT_EQ(form.G2()->Text(), "");
    EXPECT_EQ(form.G3()->Text(), "");
    ASSERT_EQ(form.G2()->Items()->Count(), 1);
    EXPECT_EQ(form.G2()->Item(0)->Caption(), "c");
}

// Random values of every kind, saved and restored into a fresh form.
TEST(StoredLinesRoundTrip, RandomValues)
{
    // The seed is fixed, so with the same standard library a failing round comes back on the next
    // run.
    std::mt19937 random(20261220);
    auto number = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Any byte may occur, so apostrophes, line ends, nul and broken UTF-8 all pass through the
    // quoting. The length may be 0.
    auto text = [&](int maxLength) {
        std::string s(static_cast<std::size_t>(number(0, maxLength)), '\0');
        for (char& c : s)
            c = static_cast<char>(number(0, 255));
        return s;
    };
    // The maximum lengths lie above the limits of 64 characters and 32 bytes, so values fall on
    // both sides of each. Lists and collections may be empty too.
    auto fill = [&](TGadget* g) {
        g->SetText(text(200));
        g->SetFileName(text(70));
        TLines lines;
        for (int n = number(0, 6); n > 0; --n)
            lines.push_back(text(150));
        g->Lines()->SetStrings(lines);
        for (int n = number(0, 3); n > 0; --n) {
            // An item without a stored property leaves no line to restore it from.
            TGadgetItem* item = g->AddItem(g->Items(), "c" + text(100));
            item->SetCount(number(-5, 5));
            for (int k = number(0, 2); k > 0; --k)
                g->AddItem(item->SubItems(), "s" + text(90));
        }
        g->Glyph()->SetData(text(100));
        g->SetMode(static_cast<TGadgetMode>(number(0, 2)));
        g->SetChecked(number(0, 1) == 1);
        g->Font()->SetColor(number(0, 0xFFFFFF));
    };
    const std::vector<std::string> all = {"Text", "FileName", "Lines", "Items", "Glyph", "Mode", "Checked", "Font"};
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        TGadgetForm original;
        TFakeStore store;
        // G2 and P1 get neither values nor entries and must end up alike in both forms.
        for (TGadget* g : {original.Form, original.G1(), original.G3()}) {
            fill(g);
            store.Entry(g, all);
        }
        const TLines stored = Save(original, store);
        // The INI file and the registry give back at most 255 characters of a value, so a line
        // within that length loses nothing there.
        for (const std::string& line : stored)
            ASSERT_LE(line.size(), 255u) << line;

        TGadgetForm restored;
        TFakeStore again;
        for (TGadget* g : {restored.Form, restored.G1(), restored.G3()})
            again.Entry(g, all);
        // The entries belong to the restored form, the binary digits to the store that was saved
        // into.
        EXPECT_EQ(RestoreStoredLines(restored.Form, stored, again.Props(), store.Reader()),
                  std::vector<TRestoreFailure>{});
        for (const char* name : {"MainForm", "G1", "G3"}) {
            auto* a = static_cast<TGadget*>(FindStoredComponent(original.Form, name));
            auto* b = static_cast<TGadget*>(FindStoredComponent(restored.Form, name));
            // Checked does not appear in the written text, so a difference would go unseen in the
            // comparison after the loop.
            EXPECT_EQ(b->Checked(), a->Checked());
            // Everything else is in the text: compare the written forms.
            a->SetChecked(false);
            b->SetChecked(false);
        }
        // Compares the two forms whole, including properties and components for which no line was
        // stored.
        EXPECT_EQ(WriteComponentText(restored.Form), WriteComponentText(original.Form));
    }
}

} // namespace
