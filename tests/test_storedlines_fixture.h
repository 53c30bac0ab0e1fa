/*
 * Gives tests a small component tree and an in-memory store to run the stored lines against.
 * TGadgetForm builds the tree and keeps owner and parent apart: the form owns the gadgets by name,
 * while a parent only decides in whose block a gadget is written. The tables built by StaticClass
 * link property names to getters and setters. TFakeStore hands out callbacks that work on its own
 * maps, so lines written through one can be read back through another.
 */
#pragma once
// Headless components for the stored lines: one class with every kind of
// property the store meets (strings, two string lists, two collections whose
// names have the same length, nested collections, binary data, an enumeration at
// its default, a check mark that is never written, a font), owned by a window
// stand-in that an application stand-in owns, as on the real desktop.

#include "aprstore/StoredLines.h"
#include "core/ClassBuilder.h"
#include "core/Classes.h"
#include "core/Graphics.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

enum TGadgetMode { gmOne, gmTwo, gmThree };

class TGadgetItem : public TCollectionItem {
    PUBLISHED_CLASS(TGadgetItem, TCollectionItem);

public:
    // Sub-items are of this same class, so collections can nest. The new collection must start
    // empty: creating an item along with it would recurse without end.
    explicit TGadgetItem(TCollection* collection)
        : TCollectionItem(collection), FSubItems(std::make_unique<TCollection>(StaticClass()))
    {
    }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }
    int Count() const { return FCount; }
    void SetCount(int v) { FCount = v; }
    TCollection* SubItems() const { return FSubItems.get(); }

private:
    std::string FCaption;
    int FCount = 0;
    std::unique_ptr<TCollection> FSubItems;
};

inline const TClassInfo& TGadgetItem::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TGadgetItem>()
            .String<&TGadgetItem::Caption, &TGadgetItem::SetCaption>("Caption")
            .Integer<&TGadgetItem::Count, &TGadgetItem::SetCount>("Count")
            .Default(0)
            .Object<&TGadgetItem::SubItems>("SubItems");
    });
    return info;
}

class TGadget : public TComponent {
    PUBLISHED_CLASS(TGadget, TComponent);

public:
    explicit TGadget(TComponent* owner)
        : TComponent(owner), FItems(std::make_unique<TCollection>(TGadgetItem::StaticClass())),
          FExtra(std::make_unique<TCollection>(TGadgetItem::StaticClass()))
    {
    }
    // Frees the owned components while this is still a whole TGadget. Left to the base destructor,
    // that would happen after the fields are gone, with virtual calls reaching TComponent's
    // versions.
    ~TGadget() override { DestroyComponents(); }

    // A gadget inside another gadget is written inside its block; one whose
    // parent is no gadget (a data module) is written by the root.
    bool HasParent() const override { return FParent != nullptr; }
    TComponent* GetParentComponent() const override { return FParent; }
    // A parent that is null or no TGadget leaves FParent null, and HasParent then answers false.
    void SetParentComponent(TComponent* parent) override { FParent = dynamic_cast<TGadget*>(parent); }
    void GetChildren(const TGetChildProc& proc, TComponent* root) override
    {
        TComponent::GetChildren(proc, root);
        // Children are found by searching root's components, since a gadget keeps no list of them.
        // With the form as root, P1 passes on G3, while the form itself finds none here because
        // G1, G2 and P1 have no parent. A null root skips the search.
        for (int i = 0; root != nullptr && i < root->ComponentCount(); ++i)
            if (root->Components(i)->GetParentComponent() == this)
                proc(root->Components(i));
    }

    const std::string& Text() const { return FText; }
    void SetText(const std::string& v) { FText = v; }
    TStringList* Lines() const { return FLines.get(); }
    TStringList* Notes() const { return FNotes.get(); }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& v) { FFileName = v; }
    TCollection* Items() const { return FItems.get(); }
    TCollection* Extra() const { return FExtra.get(); }
    TBitmap* Glyph() const { return FGlyph.get(); }
    TGadgetMode Mode() const { return FMode; }
    void SetMode(TGadgetMode v) { FMode = v; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool v) { FChecked = v; }
    TFont* Font() const { return FFont.get(); }
    int Count() const { return FCount; }
    void SetCount(int v) { FCount = v; }

    TGadgetItem* Item(int i) const { return static_cast<TGadgetItem*>(FItems->Items(i)); }
    // Fits Items, Extra or an item's SubItems; a collection of another item class would break the
    // unchecked cast.
    TGadgetItem* AddItem(TCollection* collection, const std::string& caption) const
    {
        auto* item = static_cast<TGadgetItem*>(collection->Add());
        item->SetCaption(caption);
        return item;
    }

private:
    TComponent* FParent = nullptr;
    std::string FText;
    std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
    std::unique_ptr<TStringList> FNotes = std::make_unique<TStringList>();
    std::string FFileName;
    std::unique_ptr<TCollection> FItems;
    std::unique_ptr<TCollection> FExtra;
    std::unique_ptr<TBitmap> FGlyph = std::make_unique<TBitmap>();
    TGadgetMode FMode = gmOne;
    bool FChecked = false;
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
    int FCount = 0;
};

inline const TClassInfo& TGadget::StaticClass()
{
    // Default and NotStored qualify the property named just before them, so their place in the
    // chain matters. The defaults repeat the initial values of FMode and FCount and must change
    // with them. The enumeration names follow the order of TGadgetMode.
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TGadget>()
            .String<&TGadget::Text, &TGadget::SetText>("Text")
            .Object<&TGadget::Lines>("Lines")
            .Object<&TGadget::Notes>("Notes")
            .String<&TGadget::FileName, &TGadget::SetFileName>("FileName")
            .Object<&TGadget::Items>("Items")
            .Object<&TGadget::Extra>("Extra")
            .Object<&TGadget::Glyph>("Glyph")
            .Enum<&TGadget::Mode, &TGadget::SetMode>("Mode", {"gmOne", "gmTwo", "gmThree"})
            .Default(gmOne)
            .Bool<&TGadget::Checked, &TGadget::SetChecked>("Checked")
            .NotStored()
            .Object<&TGadget::Font>("Font")
            .Integer<&TGadget::Count, &TGadget::SetCount>("Count")
            .Default(0);
    });
    return info;
}

// An application stand-in owning the window MainForm, which owns G1, G2 and P1,
// and G3 inside P1.
struct TGadgetForm {
    TGadgetForm()
    {
        Form = new TGadget(&App);
        Form->SetName("MainForm");
        // The form owns all four, G3 included, so Get finds each by searching the form alone. The
        // names must be set before G3() and P1() are used below.
        for (const char* name : {"G1", "G2", "P1", "G3"}) {
            auto* gadget = new TGadget(Form);
            gadget->SetName(name);
        }
        G3()->SetParentComponent(P1());
    }

    TGadget* Get(const std::string& name) const { return static_cast<TGadget*>(Form->FindComponent(name)); }
    TGadget* G1() const { return Get("G1"); }
    TGadget* G2() const { return Get("G2"); }
    TGadget* P1() const { return Get("P1"); }
    TGadget* G3() const { return Get("G3"); }

    TComponent App{nullptr};
    TGadget* Form;
};

// The entries as a component's property names, and the binary data file as a map
// of owner paths to digit lines.
struct TFakeStore {
    void Entry(TComponent* component, std::vector<std::string> names)
    {
        auto list = std::make_unique<TStringList>();
        list->SetStrings(names);
        // emplace keeps a list that is already there, so a second Entry for the same component
        // changes nothing.
        Entries.emplace(component, std::move(list));
    }
    TEntryProperties Props()
    {
        // Captures this, so the store must outlive the callback. Entries made later are still
        // seen, and a component without one gives null, unlike one whose list is empty.
        return [this](TComponent* c) -> const TStrings* {
            auto it = Entries.find(c);
            return it == Entries.end() ? nullptr : it->second.get();
        };
    }
    TWriteBinaryLines Writer()
    {
        return [this](const std::string& path, const std::vector<std::string>& lines) {
            Binary[path] = lines;
        };
    }
    TReadBinaryLines Reader()
    {
        return [this](const std::string& path) {
            // find leaves Binary unchanged for an unknown path, where operator[] would add an
            // entry. The caller gets no lines, the same as for a path stored with none.
            auto it = Binary.find(path);
            return it == Binary.end() ? std::vector<std::string>() : it->second;
        };
    }

    std::map<TComponent*, std::unique_ptr<TStringList>> Entries;
    std::map<std::string, std::vector<std::string>> Binary;
};
