#pragma once
// The component model: persistent objects, components with owners, the data module,
// collections and string lists.
//
// Every class with published properties declares its identity once, first in its
// body (core/ClassIdentity.h), and describes itself once in its .cpp:
//
//   class TEdit : public TCustomEdit {
//       PUBLISHED_CLASS(TEdit, TCustomEdit);
//   public:
//
//   const TClassInfo& TEdit::StaticClass() {
//       static const TClassInfo info = BuildClass([] {
//           return TClassBuilder<TEdit>()
//               .String<&TEdit::Text, &TEdit::SetText>("Text")
//               .Event<&TEdit::OnChange, &TEdit::SetOnChange>("OnChange");
//       });
//       return info;
//   }
//
// and is made known to descriptions by RegisterClasses<TEdit>().

#include "core/Method.h"
#include "core/TypInfo.h"

#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <vector>

class TPersistent;
using TObject = TPersistent; // the sender of events: any object of the framework

using TNotifyEvent = TMethod<TObject*>;
// CanClose starts True; a handler sets it to False to refuse the close.
using TCloseQueryEvent = TMethod<TObject*, bool&>;

class EComponentError : public Exception {
public:
    using Exception::Exception;
};

// List and string-list index errors: "List index out of bounds (5)".
class EListError : public Exception {
public:
    using Exception::Exception;
};

// What an object writes and reads of its own besides its published properties,
// as a string list's "Strings" or a picture's "Data". The writer and the reader of
// the text form each implement it; hasData false means "write nothing".
class TFiler {
public:
    virtual ~TFiler() = default;
    virtual void DefineStrings(const std::string& name,
                               const std::function<void(const std::vector<std::string>&)>& read,
                               const std::function<std::vector<std::string>()>& write, bool hasData) = 0;
    virtual void DefineBinaryProperty(const std::string& name, const std::function<void(const std::string&)>& read,
                                      const std::function<std::string()>& write, bool hasData) = 0;
};

class TPersistent {
public:
    TPersistent() = default;
    TPersistent(const TPersistent&) = delete;
    TPersistent& operator=(const TPersistent&) = delete;
    virtual ~TPersistent() = default;

    // The root of the class chain, the one class whose identity is written out here.
    using TThisClass = TPersistent;
    using TParentClass = void;
    static constexpr const char* PublishedName = "TPersistent";
    static const TClassInfo& StaticClass();
    virtual const TClassInfo& ClassType() const;
    // The name the object is written and stored under. EClassNotFound "Class X
    // declares no identity of its own" for an object of a class that left out its
    // PUBLISHED_CLASS declaration and would otherwise go under its base's name.
    const std::string& ClassName() const;
    bool InheritsFrom(const TClassInfo& info) const { return ClassType().InheritsFrom(info); }
    bool InheritsFrom(const std::string& className) const { return ClassType().InheritsFrom(className); }

    // Copies the source's value. A class that can take another's value overrides
    // Assign (or the source's AssignTo); otherwise Exception "Cannot assign a
    // TFont to a TStringList".
    virtual void Assign(TPersistent* source);
    virtual void DefineProperties(TFiler& filer);

protected:
    virtual void AssignTo(TPersistent* dest) const;
};

// The object as a T, or null when it is none (or null itself): dynamic_cast by the
// class tables. A failed dynamic_cast walks the type information of the object's whole
// C++ class chain, comparing names at each step; the tables answer with a few links.
// T declares its own identity, so that its table stands for T and no other class.
template <ClassDeclaresIdentity T>
T* ObjectAs(TPersistent* object)
{
    return object != nullptr && object->InheritsFrom(T::StaticClass()) ? static_cast<T*>(object) : nullptr;
}

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag : unsigned {
    csLoading = 1u << 0,    // being read from a description; cleared by Loaded
    csReading = 1u << 1,    // its properties are being read
    csDesigning = 1u << 2,  // at design time (set by tests and design tools)
    csDestroying = 1u << 3, // its destruction has begun
};
using TComponentState = unsigned;

class TComponent : public TPersistent {
    PUBLISHED_CLASS(TComponent, TPersistent);

public:
    explicit TComponent(TComponent* owner);
    // Deletes every owned component, then leaves the owner (which notifies the
    // owner's components with opRemove).
    ~TComponent() override;

    const std::string& Name() const { return FName; }
    // A name is empty or an identifier, unique among the owner's components
    // (without regard to case); otherwise EComponentError.
    void SetName(const std::string& name);
    int Tag() const { return FTag; }
    void SetTag(int value) { FTag = value; }

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const;                  // EListError when out of range
    int ComponentIndex() const;                               // place in the owner's list, -1 without owner
    TComponent* FindComponent(const std::string& name) const; // without regard to case; null

    // Ownership moves: the owner and its components are notified (opInsert/opRemove).
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    // Marks this component and what it owns as being destroyed and deletes what it
    // owns, without notifications. A class whose owned components reach back into
    // it while they die (a form whose property store restores the form's events)
    // calls this in its own destructor, while its members are still alive.
    void DestroyComponents();
    void Destroying();

    TComponentState ComponentState() const { return FState; }
    // Sets or clears the designing mark on this component and all it owns.
    void SetDesigning(bool value);

    // Called once the reading of a description has finished; clears the loading mark.
    virtual void Loaded();
    // Told when a component is inserted into or removed from this component's owner
    // (or this component); passes the news on to the components this one owns.
    virtual void Notification(TComponent* component, TOperation operation);

    // Parenting seams for the text form: a control answers with its parent control.
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent*) {}
    // The blocks written inside this component's block. Here: for the root, the
    // owned components that have no parent. A control container lists its child
    // controls first.
    using TGetChildProc = std::function<void(TComponent*)>;
    virtual void GetChildren(const TGetChildProc& proc, TComponent* root);

protected:
    friend class TFormReader;
    void SetState(TComponentState flags) { FState |= flags; }
    void ClearState(TComponentState flags) { FState &= ~flags; }

private:
    std::string FName;
    int FTag = 0;
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    TComponentState FState = 0;
};

// A non-visual owner of components.
class TDataModule : public TComponent {
    PUBLISHED_CLASS(TDataModule, TComponent);

public:
    explicit TDataModule(TComponent* owner);
    // Runs OnDestroy unless DoDestroy already ran (a module on the stack gets it
    // only here, where it is no longer the derived module it was).
    ~TDataModule() override;
    // A module on the heap (owned, or made with new) runs OnDestroy before any
    // destructor: its handlers, and the class name they may ask for, still see the
    // whole derived module. Deleting through a base pointer gets here too.
    void operator delete(TDataModule* module, std::destroying_delete_t);
    static void* operator new(std::size_t size);
    // Frees the memory of a module whose constructor failed (no destructor runs then).
    static void operator delete(void* memory);

    const TNotifyEvent& OnCreate() const { return FOnCreate; }
    void SetOnCreate(const TNotifyEvent& handler) { FOnCreate = handler; }
    const TNotifyEvent& OnDestroy() const { return FOnDestroy; }
    void SetOnDestroy(const TNotifyEvent& handler) { FOnDestroy = handler; }

    void DoCreate();
    void DoDestroy(); // once

private:
    TNotifyEvent FOnCreate;
    TNotifyEvent FOnDestroy;
    bool FDestroyDone = false;
};

class TCollection;

class TCollectionItem : public TPersistent {
    PUBLISHED_CLASS(TCollectionItem, TPersistent);

public:
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override; // leaves its collection

    TCollection* Collection() const { return FCollection; }
    void SetCollection(TCollection* collection);
    int Index() const; // -1 without collection
    void SetIndex(int index);
    // An index of the item's own, written as `item [3]`; -1 when it carries none.
    int OwnIndex() const { return FOwnIndex; }
    void SetOwnIndex(int value) { FOwnIndex = value; }

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FOwnIndex = -1;
};

class TCollection : public TPersistent {
    PUBLISHED_CLASS(TCollection, TPersistent);

public:
    explicit TCollection(const TClassInfo& itemClass);
    ~TCollection() override; // deletes its items

    const TClassInfo& ItemClass() const { return *FItemClass; }
    // Creates an item of the item class, which joins at the end.
    TCollectionItem* Add();
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    TCollectionItem* Items(int index) const; // EListError when out of range
    // Empties the collection and adds, for each source item, an item assigned from it.
    void Assign(TPersistent* source) override;

protected:
    // Told after an item joined (opInsert) or before one leaves (opRemove).
    virtual void Notify(TCollectionItem*, TOperation) {}

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* item);
    void RemoveItem(TCollectionItem* item);

    const TClassInfo* FItemClass;
    std::vector<TCollectionItem*> FItems;
};

// Lines of 8-bit text. Text joins the lines with LF (this platform's line end);
// SetText splits at CR LF, CR or LF.
class TStrings : public TPersistent {
    PUBLISHED_CLASS(TStrings, TPersistent);

public:
    virtual int Count() const = 0;
    virtual std::string Get(int index) const = 0; // EListError when out of range
    virtual void Put(int index, const std::string& value);
    virtual void Insert(int index, const std::string& value) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    std::string Strings(int index) const { return Get(index); }
    std::string operator[](int index) const { return Get(index); }
    int Add(const std::string& value);
    void AddStrings(const TStrings& source);
    int IndexOf(const std::string& value) const; // without regard to case; -1
    std::vector<std::string> ToVector() const;
    void SetStrings(const std::vector<std::string>& lines); // replaces, one change
    std::string Text() const;
    void SetText(const std::string& text);

    void Assign(TPersistent* source) override;
    void DefineProperties(TFiler& filer) override;

    // Groups changes so that observers hear of them once.
    void BeginUpdate();
    void EndUpdate();

protected:
    virtual void SetUpdateState(bool) {}
    int UpdateCount() const { return FUpdateCount; }

private:
    int FUpdateCount = 0;
};

class TStringList : public TStrings {
    PUBLISHED_CLASS(TStringList, TStrings);

public:
    TStringList() = default;

    int Count() const override { return static_cast<int>(FItems.size()); }
    std::string Get(int index) const override;
    void Put(int index, const std::string& value) override;
    void Insert(int index, const std::string& value) override;
    void Delete(int index) override;
    void Clear() override;

    // Runs after every change, or once at the end of a BeginUpdate/EndUpdate group.
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(const TNotifyEvent& handler) { FOnChange = handler; }

protected:
    void SetUpdateState(bool updating) override;
    void Changed();

private:
    std::vector<std::string> FItems;
    TNotifyEvent FOnChange;
    bool FChangedWhileUpdating = false;
};
