// The component model: ownership, names, notifications, method references,
// published properties through the generic path, and the class registry.

#include "core/ClassBuilder.h"
#include "core/Classes.h"
#include "core/Graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The values run 0, 1, 2 in the order of the name list given to the Shape property below. Keep the
// two lists in step, since a name is turned into a value by its place: "stSquare" stands at index
// 1, which is stSquare.
enum TShape { stCircle, stSquare, stTriangle };
// An enumerator's value is its bit number when the set is passed as an ordinal, so opAlpha and
// opGamma together are 1 + 4 = 5.
enum TOption { opAlpha, opBeta, opGamma };
using TOptions = TSet<TOption>;

// Records what it is told, to check the removal notifications.
class TWatcher : public TComponent {
    PUBLISHED_CLASS(TWatcher, TComponent);

public:
    using TComponent::TComponent;

    // The base class handles the notice first. The component may be in the middle of its own
    // deletion here, so its address is stored and compared but never followed.
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        if (operation == opRemove)
            Removed.push_back(component);
        // Without this, Link() would keep pointing at a freed component after the linked one is
        // deleted.
        if (component == FLink && operation == opRemove)
            FLink = nullptr;
    }
    TComponent* Link() const { return FLink; }
    // Stores a bare pointer and takes no ownership. It asks for no notice either, so clearing the
    // link depends on Notification being reached, which the tests arrange by giving both
    // components one owner.
    void SetLink(TComponent* value) { FLink = value; }

    int Count() const { return FCount; }
    void SetCount(int value) { FCount = value; }
    bool Flag() const { return FFlag; }
    void SetFlag(bool value) { FFlag = value; }
    TShape Shape() const { return FShape; }
    void SetShape(TShape value) { FShape = value; }
    TOptions Options() const { return FOptions; }
    void SetOptions(TOptions value) { FOptions = value; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value) { FCaption = value; }
    // There is no setter, so the property is published as an object to be changed in place. The
    // watcher keeps ownership, and the pointer is good only as long as the watcher lives.
    TFont* Font() const { return FFont.get(); }
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(const TNotifyEvent& value) { FOnClick = value; }
    const TCloseQueryEvent& OnCloseQuery() const { return FOnCloseQuery; }
    void SetOnCloseQuery(const TCloseQueryEvent& value) { FOnCloseQuery = value; }

    void Clicked(TObject* sender) { Clicks.push_back(sender); }
    // Answers through the reference parameter, so the caller's own variable turns false.
    void Refuse(TObject*, bool& canClose) { canClose = false; }

    std::vector<TComponent*> Removed;
    std::vector<TObject*> Clicks;

private:
    TComponent* FLink = nullptr;
    int FCount = 0;
    // Agrees with the default of true stated for Flag in the class table, as stCircle does for
    // Shape. Change both places together.
    bool FFlag = true;
    TShape FShape = stCircle;
    TOptions FOptions;
    std::string FCaption;
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
    TNotifyEvent FOnClick;
    TCloseQueryEvent FOnCloseQuery;
};

const TClassInfo& TWatcher::StaticClass()
{
    // The static is filled on the first call and the same object is returned from then on, which
    // lets the tests compare tables by address. The order of the builder calls becomes the order
    // of the properties, and Default belongs to the property just before it: true goes to Flag,
    // and Count has none.
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TWatcher>()
            .Integer<&TWatcher::Count, &TWatcher::SetCount>("Count")
            .Bool<&TWatcher::Flag, &TWatcher::SetFlag>("Flag")
            .Default(true)
            .Enum<&TWatcher::Shape, &TWatcher::SetShape>("Shape", {"stCircle", "stSquare", "stTriangle"})
            .Default(stCircle)
            .Set<&TWatcher::Options, &TWatcher::SetOptions>("Options", {"opAlpha", "opBeta", "opGamma"})
            .String<&TWatcher::Caption, &TWatcher::SetCaption>("Caption")
            .Object<&TWatcher::Font>("Font")
            .Component<&TWatcher::Link, &TWatcher::SetLink>("Link")
            .Event<&TWatcher::OnClick, &TWatcher::SetOnClick>("OnClick")
            .Event<&TWatcher::OnCloseQuery, &TWatcher::SetOnCloseQuery>("OnCloseQuery")
            .Method<&TWatcher::Clicked>("Clicked")
            .Method<&TWatcher::Refuse>("Refuse");
    });
    return info;
}

// Redeclares Count with a default, keeping its place.
class TSubWatcher : public TWatcher {
    PUBLISHED_CLASS(TSubWatcher, TWatcher);

public:
    using TWatcher::TWatcher;
};

const TClassInfo& TSubWatcher::StaticClass()
{
    // Count is already a name in the parent's table, so this entry takes over the inherited one's
    // place. Extra is a new name and goes to the end, although it reads and writes the same field
    // as Caption.
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TSubWatcher>()
            .Integer<&TWatcher::Count, &TWatcher::SetCount>("Count")
            .Default(7)
            .String<&TWatcher::Caption, &TWatcher::SetCaption>("Extra");
    });
    return info;
}

TEST(Component, OwnerFreesWhatItOwnsAndFindsByNameWithoutCase)
{
    // The owner sits on the stack and frees what is still in its list when it goes out of scope,
    // so the component in a must not be deleted by hand.
    TComponent owner(nullptr);
    auto* a = new TWatcher(&owner);
    a->SetName("FmtTitle");
    auto* b = new TComponent(&owner);
    b->SetName("Other");
    EXPECT_EQ(owner.FindComponent("fmttitle"), a);
    EXPECT_EQ(owner.FindComponent("OTHER"), b);
    EXPECT_EQ(owner.FindComponent(""), nullptr);
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(b->ComponentIndex(), 1);
    // Three refusals: a name a sibling already has in other case, one that starts with a digit,
    // and one with a space. Each has to come before the name is changed, as b is still "Other"
    // afterwards.
    EXPECT_THROW(b->SetName("FMTTITLE"), EComponentError);
    EXPECT_THROW(b->SetName("1abc"), EComponentError);
    EXPECT_THROW(b->SetName("a b"), EComponentError);
    EXPECT_EQ(b->Name(), "Other");
    EXPECT_THROW(owner.Components(2), EListError);
    // Deleting an owned component takes it off the owner's list, so the owner does not free it a
    // second time.
    delete b;
    EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST(Component, RemovalNotifiesOwnerAndItsComponents)
{
    TComponent owner(nullptr);
    auto* watcher = new TWatcher(&owner);
    auto* target = new TComponent(&owner);
    watcher->SetLink(target);
    // The notice travels from the dying component through the shared owner to its sibling, and has
    // arrived by the time delete returns.
    delete target;
    ASSERT_EQ(watcher->Removed.size(), 1u);
    EXPECT_EQ(watcher->Removed[0], target);
    EXPECT_EQ(watcher->Link(), nullptr);

    auto* moved = new TComponent(&owner);
    TComponent other(nullptr);
    // Moving a component to a new owner counts as a removal from the old one, so the watcher's
    // list grows from one entry to two although nothing was freed.
    other.InsertComponent(moved);
    EXPECT_EQ(moved->Owner(), &other);
    EXPECT_EQ(watcher->Removed.size(), 2u);
}

TEST(Component, StateMarksAndLoaded)
{
    TComponent owner(nullptr);
    auto* child = new TComponent(&owner);
    // The flag spreads both ways in time: to a component owned already, and to one inserted later,
    // which picks it up from its owner.
    owner.SetDesigning(true);
    EXPECT_TRUE(child->ComponentState() & csDesigning);
    auto* late = new TComponent(&owner);
    EXPECT_TRUE(late->ComponentState() & csDesigning);
    owner.SetDesigning(false);
    EXPECT_FALSE(child->ComponentState() & csDesigning);
}

TEST(Method, EmptyEqualCallableAndKeepable)
{
    // The second watcher first serves as another object with the same method, then as the receiver
    // of the close query.
    TWatcher w(nullptr), v(nullptr);
    TNotifyEvent empty;
    EXPECT_FALSE(empty.Assigned());
    EXPECT_TRUE(empty == nullptr);
    empty(&w); // does nothing

    auto a = TNotifyEvent::Make<&TWatcher::Clicked>(&w);
    auto b = TNotifyEvent::Make<&TWatcher::Clicked>(&w);
    auto c = TNotifyEvent::Make<&TWatcher::Clicked>(&v);
    // Two references are equal when both method and object match, so the same method on another
    // object differs.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(a == nullptr);

    // Keep a handler, install another, call the kept one later.
    w.SetOnCloseQuery(TCloseQueryEvent::Make<&TWatcher::Refuse>(&v));
    // This is a copy, though the getter returns a reference. With a reference, clearing the
    // property on the next line would empty the kept handler as well.
    TCloseQueryEvent kept = w.OnCloseQuery();
    w.SetOnCloseQuery(nullptr);
    bool canClose = true;
    kept(&w, canClose);
    EXPECT_FALSE(canClose);
    // The handler is bound to w, and v is merely the sender, so the click lands in w's list with
    // v's address.
    a(&v);
    ASSERT_EQ(w.Clicks.size(), 1u);
    EXPECT_EQ(w.Clicks[0], &v);
}

TEST(TypInfo, PropertiesInDeclarationOrderBaseFirstAndRedeclaredInPlace)
{
    std::vector<std::string> names;
    for (const TPropInfo* p : TSubWatcher::StaticClass().Properties())
        names.push_back(p->Name);
    // Tag comes from TComponent, the next nine from TWatcher and Extra from TSubWatcher. Count
    // appears once, at its first place.
    EXPECT_EQ(names, (std::vector<std::string>{"Tag", "Count", "Flag", "Shape", "Options", "Caption", "Font", "Link",
                                               "OnClick", "OnCloseQuery", "Extra"}));
    // The default set by the redeclaration stays in the subclass's table; the parent's entry must
    // not be altered by it.
    EXPECT_EQ(TSubWatcher::StaticClass().FindProperty("count")->Default, 7);
    EXPECT_FALSE(TWatcher::StaticClass().FindProperty("Count")->Default.has_value());
    EXPECT_TRUE(TSubWatcher::StaticClass().InheritsFrom(TComponent::StaticClass()));
    EXPECT_TRUE(TSubWatcher::StaticClass().InheritsFrom("twatcher"));
    EXPECT_FALSE(TWatcher::StaticClass().InheritsFrom(TSubWatcher::StaticClass()));
}

// Two names of one case-blind key: a lookup by key alone would take one for the other.
class TKeyedWatcher : public TWatcher {
    PUBLISHED_CLASS(TKeyedWatcher, TWatcher);

public:
    using TWatcher::TWatcher;
};

const TClassInfo& TKeyedWatcher::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TKeyedWatcher>().Integer<&TWatcher::Count, &TWatcher::SetCount>("Countnnjga");
    });
    return info;
}

TEST(TypInfo, ANameOfAPropertysKeyButOtherLettersIsNotFound)
{
    // An assertion, because the lookups below prove something only while both names share a key.
    // If the key function changes, a new colliding pair has to be found.
    ASSERT_EQ(CaseBlindKey("Countnnjga"), CaseBlindKey("Countvdsia"));
    const TClassInfo& info = TKeyedWatcher::StaticClass();
    EXPECT_NE(info.FindProperty("COUNTNNJGA"), nullptr);
    EXPECT_EQ(info.FindProperty("Countvdsia"), nullptr);
    EXPECT_EQ(info.FindProperty("Countnnjg"), nullptr);
    // The view's length of 11 takes in the zero byte after the ten letters, so a comparison that
    // stopped at the zero would wrongly match.
    EXPECT_EQ(info.FindProperty(std::string_view("Countnnjga\0", 11)), nullptr);
    EXPECT_EQ(info.FindProperty("Caption")->Name, std::string("Caption"));
}

TEST(TypInfo, ObjectAsCastsAlongTheClassTables)
{
    TWatcher watcher(nullptr);
    TSubWatcher sub(nullptr);
    TStringList list;
    // A cast succeeds for the object's own class and its ancestors, and gives null for a
    // descendant, an unrelated class or a null object.
    EXPECT_EQ(ObjectAs<TComponent>(&watcher), &watcher);
    EXPECT_EQ(ObjectAs<TWatcher>(&sub), &sub);
    EXPECT_EQ(ObjectAs<TSubWatcher>(&watcher), nullptr);
    EXPECT_EQ(ObjectAs<TComponent>(&list), nullptr);
    EXPECT_EQ(ObjectAs<TStrings>(&list), &list);
    EXPECT_EQ(ObjectAs<TComponent>(nullptr), nullptr);
}

TEST(TypInfo, GenericGetAndSetOfEveryKind)
{
    TComponent owner(nullptr);
    auto* w = new TWatcher(&owner);
    auto* other = new TComponent(&owner);

    SetOrdProp(w, "count", -5);
    EXPECT_EQ(w->Count(), -5);
    SetOrdProp(w, "Flag", 0);
    EXPECT_FALSE(w->Flag());
    const TPropInfo& shape = *GetPropInfo(w, "Shape");
    // The name is looked up without regard to case and gives 1, which is then set like any
    // ordinal. An unknown name gives -1, so callers must check before setting.
    SetOrdProp(w, shape, GetEnumValue(shape, "STSQUARE"));
    EXPECT_EQ(w->Shape(), stSquare);
    EXPECT_EQ(GetEnumName(shape, GetOrdProp(w, shape)), "stSquare");
    EXPECT_EQ(GetEnumValue(shape, "stOval"), -1);
    // The values end at 2 for stTriangle, so 3 is the first one out of range.
    EXPECT_THROW(SetOrdProp(w, shape, 3), EPropertyError);
    // Bits 0 and 2 make 5, leaving bit 1, opBeta, out of the set.
    SetOrdProp(w, "Options", (1 << opAlpha) | (1 << opGamma));
    EXPECT_TRUE(w->Options().Contains(opGamma));
    EXPECT_FALSE(w->Options().Contains(opBeta));
    // The explicit length keeps the zero byte inside the text; built from the literal alone, the
    // string would end after "a".
    SetStrProp(w, "Caption", std::string("a\0b", 3));
    EXPECT_EQ(GetStrProp(w, "caption").size(), 3u);
    EXPECT_EQ(GetObjectProp(w, "Font"), w->Font());
    SetOrdProp(GetObjectProp(w, "Font"), "Color", clRed);
    EXPECT_EQ(w->Font()->Color(), clRed);
    EXPECT_EQ(IntToIdent(*GetPropInfo(w->Font(), "Color"), clBtnFace), "clBtnFace");
    EXPECT_EQ(IdentToInt(*GetPropInfo(w->Font(), "Color"), "clnavy"), clNavy);

    const TPropInfo& link = *GetPropInfo(w, "Link");
    SetObjectProp(w, link, other);
    EXPECT_EQ(w->Link(), other);
    TFont font;
    // Link takes a component, so an object of another class has to be refused before the setter
    // sees it as one.
    EXPECT_THROW(SetObjectProp(w, link, &font), EPropertyError);

    const TPropInfo& click = *GetPropInfo(w, "OnClick");
    SetMethodProp(w, click, TNotifyEvent::Make<&TWatcher::Clicked>(w));
    EXPECT_EQ(GetMethodProp(w, click), TNotifyEvent::Make<&TWatcher::Clicked>(w).Data());
    // The value passed on is untyped, so the signature has to be compared first: a click handler
    // receives one argument, a close query two.
    EXPECT_THROW(SetMethodProp(w, click, TCloseQueryEvent::Make<&TWatcher::Refuse>(w)), EPropertyError);

    // An unknown name and a property of the wrong kind raise the same exception class.
    EXPECT_THROW(GetOrdProp(w, "Missing"), EPropertyError);
    EXPECT_THROW(GetStrProp(w, "Count"), EPropertyError);
}

TEST(TypInfo, PublishedMethodsByNameAndCode)
{
    const TClassInfo& info = TSubWatcher::StaticClass();
    const TPublishedMethod* m = info.FindMethod("clicked");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Signature, TNotifyEvent::Signature());
    EXPECT_EQ(info.FindMethodByCode(TNotifyEvent::CodeOf<&TWatcher::Clicked>()), m);
    EXPECT_EQ(info.FindMethod("Nothing"), nullptr);

    TSubWatcher w(nullptr);
    // Binds by name at run time: ObjectOf gives the object pointer that goes with the code, and
    // the pair equals what Make builds at compile time. The method is found through the subclass's
    // table although its parent publishes it.
    TNotifyEvent bound = TNotifyEvent::FromData({m->ObjectOf(&w), m->Code});
    EXPECT_TRUE(bound == TNotifyEvent::Make<&TWatcher::Clicked>(&w));
}

// A class that counts how often its table is built.
int LazyTablesBuilt = 0;

class TLazyTable : public TComponent {
    PUBLISHED_CLASS(TLazyTable, TComponent);

public:
    using TComponent::TComponent;
};

const TClassInfo& TLazyTable::StaticClass()
{
    // The comma expression puts the count inside the static's initialiser, so it rises only when
    // the table is really built.
    static const TClassInfo info = (++LazyTablesBuilt, BuildClass([] {
        return TClassBuilder<TLazyTable>();
    }));
    return info;
}

TEST(Registry, BuildsAClassTableWhenALookupFirstFindsIt)
{
    RegisterClasses<TLazyTable>();
    // Registering must not build the table. This holds only while nothing else in the process has
    // asked for this class's table before.
    EXPECT_EQ(LazyTablesBuilt, 0);
    EXPECT_EQ(GetClass("tlazytable"), &TLazyTable::StaticClass());
    EXPECT_EQ(LazyTablesBuilt, 1);
    UnRegisterClasses<TLazyTable>();
}

TEST(Registry, FindsWithoutCaseAndNamesTheMissingClass)
{
    RegisterClasses<TWatcher>();
    // Registering a class again is harmless and is not counted: the single unregistering at the
    // end removes it.
    RegisterClasses<TWatcher>();
    EXPECT_EQ(&FindClass("TWATCHER"), &TWatcher::StaticClass());
    EXPECT_EQ(GetClass("TNothing"), nullptr);
    try {
        FindClass("TNothing");
        FAIL();
    } catch (const EClassNotFound& e) {
        EXPECT_STREQ(e.what(), "Class TNothing not found");
    }
    TComponent owner(nullptr);
    // The factory returns the base type, with the owner passed at creation. That owner frees the
    // object, so the test does not.
    TPersistent* made = FindClass("TWatcher").Factory()(&owner);
    EXPECT_EQ(static_cast<TComponent*>(made)->Owner(), &owner);
    UnRegisterClasses<TWatcher>();
    EXPECT_EQ(GetClass("TWatcher"), nullptr);
}

} // namespace
