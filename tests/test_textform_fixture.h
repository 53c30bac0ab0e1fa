/*
 * Gives the text form tests a small component tree to write out and read back. TSampleForm is the
 * root and owns the controls; a control's place in the tree comes from its parent pointer, which
 * GetChildren compares when the tree is walked. Controls hold collections of TSampleItem, and an
 * item holds a collection of its own kind. Each class describes its properties once in
 * StaticClass, which ties a name to a getter and, where there is one, a setter.
 * RegisterSampleClasses has to run before a text that names these classes is read.
 */
#pragma once
// A small tree of test classes that uses every kind of published property:
// a root that publishes handlers, controls with a parent, a collection with
// nested collections, a string list, a font and a picture.

#include "core/ClassBuilder.h"
#include "core/Classes.h"
#include "core/Graphics.h"
#include "core/TextForm.h"

#include <memory>
#include <string>
#include <vector>

// The name list given to .Enum in TSampleControl::StaticClass follows this order, so a new value
// needs its name at the same place there.
enum TSampleState { ssOff, ssOn, ssMixed };
// Members of a set property; the names passed to .Set keep this same order.
enum TSampleOption { soFirst, soSecond, soThird };
using TSampleOptions = TSet<TSampleOption>;

// A collection item with a further collection inside, which lets the tests nest to any depth, and
// with a reference to a component it does not own.
class TSampleItem : public TCollectionItem {
    PUBLISHED_CLASS(TSampleItem, TCollectionItem);

public:
    explicit TSampleItem(TCollection* collection);

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }
    int Value() const { return FValue; }
    void SetValue(int v) { FValue = v; }
    // Has no setter: a reader fills the existing collection in place, so it must exist from
    // construction on.
    TCollection* SubItems() const { return FSubItems.get(); }
    TComponent* Link() const { return FLink; }
    void SetLink(TComponent* v) { FLink = v; }

private:
    std::string FCaption;
    int FValue = 0;
    std::unique_ptr<TCollection> FSubItems;
    TComponent* FLink = nullptr;
};

inline const TClassInfo& TSampleItem::StaticClass()
{
    // Built at the first call and kept for the program's life. A .Default belongs to the property
    // named just before it, so the order of the chained calls matters.
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TSampleItem>()
            .String<&TSampleItem::Caption, &TSampleItem::SetCaption>("Caption")
            .Integer<&TSampleItem::Value, &TSampleItem::SetValue>("Value")
            .Default(0)
            .Object<&TSampleItem::SubItems>("SubItems")
            .Component<&TSampleItem::Link, &TSampleItem::SetLink>("Link");
    });
    return info;
}

// Passes the class description, not an item. The inner collection starts empty, so building one
// item does not build others without end.
inline TSampleItem::TSampleItem(TCollection* collection)
    : TCollectionItem(collection), FSubItems(std::make_unique<TCollection>(StaticClass()))
{
}

// One property for each kind of value, with plain getters and setters, so that a difference after
// a round trip points to the writer or the reader.
class TSampleControl : public TComponent {
    PUBLISHED_CLASS(TSampleControl, TComponent);

public:
    explicit TSampleControl(TComponent* owner) : TComponent(owner) {}
    // Called from a destructor, the virtual function resolves to this class's version, not to an
    // override further down; it merely clears FParent.
    ~TSampleControl() override { SetParentComponent(nullptr); }

    // True for the class even while FParent is still null, which is why the form's GetChildren
    // also compares the parent itself.
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override { return FParent; }
    // Only the child's side is stored. The parent keeps no list, so there is nothing to update
    // there, and GetChildren has to search.
    void SetParentComponent(TComponent* parent) override { FParent = parent; }
    // Finds the children among the root's components, in the root's order. If the form owns Box
    // and Inner, and Inner's parent is Box, this call on Box offers Inner. Without a root there is
    // nowhere to search and nothing is offered.
    void GetChildren(const TGetChildProc& proc, TComponent* root) override
    {
        for (int i = 0; root && i < root->ComponentCount(); ++i)
            if (root->Components(i)->GetParentComponent() == this)
                proc(root->Components(i));
    }
    void Loaded() override
    {
        TComponent::Loaded();
        LoadedCalls++;
    }

    int Left() const { return FLeft; }
    void SetLeft(int v) { FLeft = v; }
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { FColor = v; }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor v) { FCursor = v; }
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char v) { FPasswordChar = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    // A second view of FState: ssMixed reads as false, and writing false turns it into ssOff.
    // Hence the table marks Checked as not stored, and State carries the full value.
    bool Checked() const { return FState == ssOn; }
    void SetChecked(bool v) { FState = v ? ssOn : ssOff; }
    TSampleState State() const { return FState; }
    void SetState(TSampleState v) { FState = v; }
    TSampleOptions Options() const { return FOptions; }
    void SetOptions(TSampleOptions v) { FOptions = v; }
    double Ratio() const { return FRatio; }
    void SetRatio(double v) { FRatio = v; }
    const std::string& Text() const { return FText; }
    void SetText(const std::string& v) { FText = v; }
    // The object properties from here to Items have getters alone, so their contents are changed
    // in place and the pointers stay the same.
    TFont* Font() const { return FFont.get(); }
    TStrings* Lines() const { return FLines.get(); }
    TBitmap* Glyph() const { return FGlyph.get(); }
    TCollection* Items() const { return FItems.get(); }
    TComponent* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TComponent* v) { FFocusControl = v; }
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(const TNotifyEvent& v) { FOnClick = v; }
    const TCloseQueryEvent& OnCloseQuery() const { return FOnCloseQuery; }
    void SetOnCloseQuery(const TCloseQueryEvent& v) { FOnCloseQuery = v; }

    int LoadedCalls = 0;

private:
    TComponent* FParent = nullptr;
    int FLeft = 0;
    int FWidth = 0;
    // Where the table in StaticClass gives a .Default, the field starts with that same value.
    // Change the two together, or a new control no longer starts at its declared default.
    TColor FColor = clWindow;
    TCursor FCursor = crDefault;
    char FPasswordChar = 0;
    bool FVisible = true;
    TSampleState FState = ssOff;
    TSampleOptions FOptions;
    double FRatio = 0;
    std::string FText;
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
    std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
    std::unique_ptr<TBitmap> FGlyph = std::make_unique<TBitmap>();
    std::unique_ptr<TCollection> FItems = std::make_unique<TCollection>(TSampleItem::StaticClass());
    // A plain reference to a component owned elsewhere.
    TComponent* FFocusControl = nullptr;
    TNotifyEvent FOnClick;
    TCloseQueryEvent FOnCloseQuery;
};

inline const TClassInfo& TSampleControl::StaticClass()
{
    using C = TSampleControl;
    // .Default, .Idents and .NotStored refine the property just named. .Idents lets a number be
    // spelled by name, as with clBtnFace. Left has no default while Width has one, so both sorts
    // of integer property occur.
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<C>()
            .Integer<&C::Left, &C::SetLeft>("Left")
            .Integer<&C::Width, &C::SetWidth>("Width")
            .Default(0)
            .Integer<&C::Color, &C::SetColor>("Color")
            .Default(clWindow)
            .Idents(ColorIdents())
            .Integer<&C::Cursor, &C::SetCursor>("Cursor")
            .Default(crDefault)
            .Idents(CursorIdents())
            .Char<&C::PasswordChar, &C::SetPasswordChar>("PasswordChar")
            .Bool<&C::Visible, &C::SetVisible>("Visible")
            .Default(true)
            .Bool<&C::Checked, &C::SetChecked>("Checked")
            .NotStored()
            .Enum<&C::State, &C::SetState>("State", {"ssOff", "ssOn", "ssMixed"})
            .Default(ssOff)
            .Set<&C::Options, &C::SetOptions>("Options", {"soFirst", "soSecond", "soThird"})
            .Default(TSampleOptions{})
            .Float<&C::Ratio, &C::SetRatio>("Ratio")
            .String<&C::Text, &C::SetText>("Text")
            .Object<&C::Font>("Font")
            .Object<&C::Lines>("Lines")
            .Object<&C::Glyph>("Glyph")
            .Object<&C::Items>("Items")
            .Component<&C::FocusControl, &C::SetFocusControl>("FocusControl")
            .Event<&C::OnClick, &C::SetOnClick>("OnClick")
            .Event<&C::OnCloseQuery, &C::SetOnCloseQuery>("OnCloseQuery");
    });
    return info;
}

// The root: publishes its handlers, and lists its controls before its other
// components.
class TSampleForm : public TComponent {
    PUBLISHED_CLASS(TSampleForm, TComponent);

public:
    explicit TSampleForm(TComponent* owner) : TComponent(owner) {}
    // Lets the owned components go while the form's own members still exist; by the time the base
    // destructor runs, those members are gone.
    ~TSampleForm() override { DestroyComponents(); }

    // The first loop offers controls placed directly on the form. A control inside another one has
    // a different parent, so it is left for that parent to offer. The base class then deals with
    // the rest.
    void GetChildren(const TGetChildProc& proc, TComponent* root) override
    {
        for (int i = 0; i < ComponentCount(); ++i)
            if (Components(i)->HasParent() && Components(i)->GetParentComponent() == this)
                proc(Components(i));
        TComponent::GetChildren(proc, root);
    }
    void Loaded() override
    {
        TComponent::Loaded();
        LoadedCalls++;
    }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }
    const TNotifyEvent& OnCreate() const { return FOnCreate; }
    void SetOnCreate(const TNotifyEvent& v) { FOnCreate = v; }

    // Keeps the sender, so a test can prove that an event read from text calls the handler on the
    // right form.
    void ButtonClick(TObject* sender) { Clicks.push_back(sender); }
    void FormCreate(TObject*) {}
    // Its signature differs from that of a click handler, which the tests use for a mismatch; the
    // false it sets shows that it ran.
    void FormCloseQuery(TObject*, bool& canClose) { canClose = false; }

    int LoadedCalls = 0;
    std::vector<TObject*> Clicks;

private:
    std::string FCaption;
    TNotifyEvent FOnCreate;
};

inline const TClassInfo& TSampleForm::StaticClass()
{
    // The .Method entries make the handlers findable by name, which is how a text refers to them.
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TSampleForm>()
            .String<&TSampleForm::Caption, &TSampleForm::SetCaption>("Caption")
            .Event<&TSampleForm::OnCreate, &TSampleForm::SetOnCreate>("OnCreate")
            .Method<&TSampleForm::ButtonClick>("ButtonClick")
            .Method<&TSampleForm::FormCreate>("FormCreate")
            .Method<&TSampleForm::FormCloseQuery>("FormCloseQuery");
    });
    return info;
}

// Called at the start of many tests, so registering the same classes again must do no harm.
// TSampleItem is not listed: a collection gets its item class through its constructor.
inline void RegisterSampleClasses()
{
    RegisterClasses<TSampleForm, TSampleControl, TComponent, TDataModule>();
}

// Turns "\n" into the text form's CR LF, so expected texts read naturally.
inline std::string Crlf(const std::string& text)
{
    std::string out;
    // "a\nb" becomes a, CR, LF, b. The input must hold bare line feeds, as an existing CR would be
    // doubled.
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}
