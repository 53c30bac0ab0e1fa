// The persistent classes: string lists, collections, fonts, pictures and Assign.

#include "core/ClassBuilder.h"
#include "core/Classes.h"
#include "core/Graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts change notifications.
struct TCounter : TComponent {
    TCounter() : TComponent(nullptr) {}
    // The sender is ignored, so the count rises by one for each event whoever raises it.
    void Changed(TObject*) { ++Changes; }
    int Changes = 0;
};

class TNamedItem : public TCollectionItem {
    PUBLISHED_CLASS(TNamedItem, TCollectionItem);

public:
    explicit TNamedItem(TCollection* collection) : TCollectionItem(collection) {}
    // A source that is a TNamedItem gives its caption. Any other source, null included since
    // dynamic_cast then yields null, goes to the base class.
    void Assign(TPersistent* source) override
    {
        if (auto* other = dynamic_cast<TNamedItem*>(source))
            FCaption = other->FCaption;
        else
            TCollectionItem::Assign(source);
    }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }

private:
    std::string FCaption;
};

const TClassInfo& TNamedItem::StaticClass()
{
    // Built on the first call and kept for the program's life, so the reference handed out stays
    // valid and each call returns the same object.
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TNamedItem>().String<&TNamedItem::Caption, &TNamedItem::SetCaption>("Caption");
    });
    return info;
}

TNamedItem* AddNamed(TCollection& c, const std::string& caption)
{
    // The cast is unchecked: the collection must have been made with TNamedItem::StaticClass(), or
    // using the result is undefined.
    auto* item = static_cast<TNamedItem*>(c.Add());
    item->SetCaption(caption);
    return item;
}

std::vector<std::string> Captions(const TCollection& c)
{
    std::vector<std::string> out;
    for (int i = 0; i < c.Count(); ++i)
        out.push_back(static_cast<TNamedItem*>(c.Items(i))->Caption());
    return out;
}

TEST(StringList, TextSplitsEveryLineEndAndJoinsWithLf)
{
    TStringList list;
    // CR LF counts as one line end, a lone CR or LF as one each, so the doubled LF yields the
    // empty fourth line. Text() ends every line with LF, the last too, which is why "d" gains one.
    list.SetText("a\r\nb\rc\n\nd");
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"a", "b", "c", "", "d"}));
    EXPECT_EQ(list.Text(), "a\nb\nc\n\nd\n");
    list.SetText(std::string("x\0y\n", 4));
    EXPECT_EQ(list.Get(0).size(), 3u);
    EXPECT_EQ(list.IndexOf("X"), -1);
    list.Add("Text");
    EXPECT_EQ(list.IndexOf("TEXT"), 1);
    EXPECT_THROW(list.Get(2), EListError);
    EXPECT_THROW(list.Insert(5, "z"), EListError);
}

TEST(StringList, ChangeEventOncePerGroupedChange)
{
    TCounter counter;
    TStringList list;
    list.SetOnChange(TNotifyEvent::Make<&TCounter::Changed>(&counter));
    list.Add("a");
    EXPECT_EQ(counter.Changes, 1);
    TStringList source;
    source.SetText("x\ny\nz");
    // Three lines replace one, yet the count goes only from 1 to 2.
    list.Assign(&source);
    EXPECT_EQ(counter.Changes, 2);
    EXPECT_EQ(list.ToVector(), source.ToVector());
    // Source and target are the same list here, so emptying the target before copying would lose
    // all three lines.
    list.Assign(&list);
    EXPECT_EQ(list.Count(), 3);
}

TEST(Collection, AddDeleteMoveAndAssign)
{
    TCollection items(TNamedItem::StaticClass());
    TNamedItem* a = AddNamed(items, "a");
    AddNamed(items, "b");
    TNamedItem* c = AddNamed(items, "c");
    EXPECT_EQ(c->Index(), 2);
    EXPECT_EQ(c->Collection(), &items);
    // Moving from index 2 to 0 shifts the others down by one: a, b, c becomes c, a, b.
    c->SetIndex(0);
    EXPECT_EQ(Captions(items), (std::vector<std::string>{"c", "a", "b"}));
    delete a; // an item freed leaves its collection
    EXPECT_EQ(Captions(items), (std::vector<std::string>{"c", "b"}));
    // Index 1 is "b" now that "a" is gone. Only index 0 remains afterwards, so the same call then
    // throws.
    items.Delete(1);
    EXPECT_EQ(Captions(items), std::vector<std::string>{"c"});
    EXPECT_THROW(items.Delete(1), EListError);

    TCollection copy(TNamedItem::StaticClass());
    AddNamed(copy, "old");
    AddNamed(items, "d");
    // Assign replaces "old" instead of appending, and the copies are items of their own: clearing
    // the source below leaves both.
    copy.Assign(&items);
    EXPECT_EQ(Captions(copy), (std::vector<std::string>{"c", "d"}));
    items.Clear();
    EXPECT_EQ(items.Count(), 0);
    EXPECT_EQ(copy.Count(), 2);
}

TEST(Collection, ItemClassWithoutFactoryCannotAdd)
{
    TCollection items(TCollectionItem::StaticClass());
    EXPECT_NE(items.Add(), nullptr); // the plain item class can be created
    // The constructor accepts a class that cannot be created; the error comes only from Add.
    TCollection abstract(TStrings::StaticClass());
    EXPECT_THROW(abstract.Add(), Exception);
}

TEST(Font, ChangeHookAndAssign)
{
    TCounter counter;
    TFont font;
    font.SetOnChange(TNotifyEvent::Make<&TCounter::Changed>(&counter));
    font.SetColor(clRed);
    // Setting the same colour again raises no event, so the two colour calls and the style call
    // make 2 changes.
    font.SetColor(clRed);
    font.SetStyle({fsBold, fsItalic});
    EXPECT_EQ(counter.Changes, 2);
    TFont other;
    other.Assign(&font);
    EXPECT_EQ(other.Color(), clRed);
    EXPECT_TRUE(other.Style().Contains(fsItalic));
    EXPECT_FALSE(other.Style().Contains(fsUnderline));
}

TEST(Assign, PicturesCopyBytesAndUnrelatedClassesRefuse)
{
    TBitmap glyph;
    glyph.SetData(std::string("\0\1\2", 3));
    TPicture picture;
    picture.Assign(&glyph);
    EXPECT_EQ(picture.Data(), glyph.Data());
    picture.Assign(nullptr);
    EXPECT_TRUE(picture.Empty());

    TFont font;
    TStringList list;
    try {
        list.Assign(&font);
        // Reached only if Assign did not throw; it fails the test and returns at once.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TFont to a TStringList");
    }
}

} // namespace
