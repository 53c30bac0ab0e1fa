/*
 * Implements ownership, change notification and class identity for the framework's non-visual base
 * classes. Owner and component, or collection and item, point at each other, and both sides change
 * together in the insert and remove methods, which destructors also go through, so a deleted
 * object leaves its container's list. Components are told of an insertion or removal while the
 * subject is still in the owner's list. String lists build their higher operations on Get, Insert,
 * Delete and Clear, and hold back change events while an update count is above zero.
 */
#include "core/Classes.h"

#include "core/ClassBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {

[[noreturn]] void IndexError(int index)
{
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// The class's name as the source spells it, for a message to its developer.
std::string TypeName(const std::type_info& type)
{
    // __cxa_demangle returns a buffer from malloc, hence std::free as the deleter. If it fails,
    // the raw type name is still good enough for a message.
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

} // namespace

// ---- TPersistent

const TClassInfo& TPersistent::StaticClass()
{
    // A function-local static is built on the first call, so the table is ready even for a caller
    // that runs during static initialisation.
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TPersistent>();
    });
    return info;
}

const TClassInfo& TPersistent::ClassType() const
{
    return StaticClass();
}

const std::string& TPersistent::ClassName() const
{
    const TClassInfo& info = ClassType();
    // ClassType() answers with the nearest declared identity, typeid with the real dynamic type.
    // They differ when a class derived from TStringList declares nothing: the table says
    // TStringList, typeid names the derived class.
    if (info.Type() != typeid(*this))
        throw EClassNotFound("Class " + TypeName(typeid(*this)) + " declares no identity of its own");
    return info.Name();
}

void TPersistent::Assign(TPersistent* source)
{
    // Double dispatch: a target that can't take the source hands over to the source's AssignTo,
    // whose base version throws. An override of AssignTo must not fall back on dest->Assign for a
    // type that dest doesn't handle, or the two would call each other forever.
    if (source) {
        source->AssignTo(this);
        return;
    }
    throw Exception("Cannot assign a nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent* dest) const
{
    throw Exception("Cannot assign a " + ClassName() + " to a " + dest->ClassName());
}

void TPersistent::DefineProperties(TFiler&) {}

// ---- TComponent

const TClassInfo& TComponent::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TComponent>().Integer<&TComponent::Tag, &TComponent::SetTag>("Tag").Default(0);
    });
    return info;
}
TComponent::TComponent(TComponent* owner)
{
    // Runs while the object is only a TComponent: those told of this opInsert see neither the
    // derived class nor a name. As the name is still empty, the duplicate check can't fail here.
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Owned components go first, while this object still has its owner. By now the derived parts
    // are gone, so receivers of the opRemove that follows can use little more than the pointer.
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::Destroying()
{
    // The mark also ends the recursion: a component already marked has passed it on to what it
    // owned then.
    if (FState & csDestroying)
        return;
    FState |= csDestroying;
    for (TComponent* c : FComponents)
        c->Destroying();
}

void TComponent::DestroyComponents()
{
    Destroying();
    while (!FComponents.empty()) {
        // The last one inserted dies first. It is unlinked before the delete, so its destructor
        // finds no owner and doesn't call RemoveComponent on the list being emptied.
        TComponent* c = FComponents.back();
        FComponents.pop_back();
        c->FOwner = nullptr;
        delete c;
    }
}

void TComponent::SetName(const std::string& name)
{
    // Exact comparison, while the duplicate search ignores case. Renaming "edit1" to "Edit1"
    // therefore goes on, finds this same component and is allowed.
    if (name == FName)
        return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError("'" + name + "' is not a valid component name");
    if (FOwner && !name.empty()) {
        TComponent* other = FOwner->FindComponent(name);
        if (other && other != this)
            throw EComponentError("A component named " + name + " already exists");
    }
    FName = name;
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        IndexError(index);
    return FComponents[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const
{
    if (!FOwner)
        return -1;
    auto& list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    // Unnamed components may be many, so an empty name matches none of them.
    if (name.empty())
        return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->FName, name))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    if (!component || component->FOwner == this)
        return;
    // Checked before the old owner lets go, so a name clash throws with the ownership unchanged.
    if (!component->FName.empty() && FindComponent(component->FName))
        throw EComponentError("A component named " + component->FName + " already exists");
    if (component->FOwner)
        component->FOwner->RemoveComponent(component);
    FComponents.push_back(component);
    component->FOwner = this;
    // The designing mark is only ever added here; a component that moves to an owner without it
    // keeps its own.
    if (FState & csDesigning)
        component->SetDesigning(true);
    // Sent once both links are set, so the newcomer is in the list and hears of its own insertion
    // too.
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    if (!component || component->FOwner != this)
        return;
    // An owner that is being destroyed tells no one: its components go with it.
    if (!(FState & csDestroying))
        Notification(component, opRemove);
    // Searched only after the notification, since a component told may have changed the list and
    // made an earlier position stale.
    auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it != FComponents.end())
        FComponents.erase(it);
    component->FOwner = nullptr;
}

void TComponent::SetDesigning(bool value)
{
    if (value)
        FState |= csDesigning;
    else
        FState &= ~csDesigning;
    for (TComponent* c : FComponents)
        c->SetDesigning(value);
}

void TComponent::Loaded()
{
    FState &= ~csLoading;
}

void TComponent::Notification(TComponent* component, TOperation operation)
{
    // A component told may itself remove or free others, so the list is walked by
    // index and re-checked at every step.
    for (std::size_t i = FComponents.size(); i-- > 0;) {
        if (i >= FComponents.size())
            continue;
        FComponents[i]->Notification(component, operation);
    }
}

void TComponent::GetChildren(const TGetChildProc& proc, TComponent* root)
{
    // Only the root lists parentless components; a nested owner answers with nothing here.
    if (root != this)
        return;
    for (std::size_t i = 0; i < FComponents.size(); ++i)
        if (!FComponents[i]->HasParent())
            proc(FComponents[i]);
}

// ---- TDataModule

const TClassInfo& TDataModule::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TDataModule>()
            .Event<&TDataModule::OnCreate, &TDataModule::SetOnCreate>("OnCreate")
            .Event<&TDataModule::OnDestroy, &TDataModule::SetOnDestroy>("OnDestroy");
    });
    return info;
}
TDataModule::TDataModule(TComponent* owner) : TComponent(owner) {}

TDataModule::~TDataModule()
{
    DoDestroy();
}

void TDataModule::operator delete(TDataModule* module, std::destroying_delete_t)
{
    // With a destroying delete the delete expression runs no destructor itself, so the order is
    // set here: event, virtual destructor, memory. The destructor calls DoDestroy again, which
    // then does nothing.
    module->DoDestroy();
    module->~TDataModule();
    ::operator delete(module);
}

void* TDataModule::operator new(std::size_t size)
{
    return ::operator new(size);
}

void TDataModule::operator delete(void* memory)
{
    ::operator delete(memory);
}

void TDataModule::DoCreate()
{
    FOnCreate(this);
}

void TDataModule::DoDestroy()
{
    if (FDestroyDone)
        return;
    // Set before the handler runs, so a handler that leads back here doesn't fire the event twice.
    // Destroying() comes before the event, so handlers already see csDestroying on the module and
    // its components.
    FDestroyDone = true;
    Destroying();
    FOnDestroy(this);
}

// ---- TCollectionItem, TCollection

const TClassInfo& TCollectionItem::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TCollectionItem>();
    });
    return info;
}
TCollectionItem::TCollectionItem(TCollection* collection)
{
    SetCollection(collection);
}

TCollectionItem::~TCollectionItem()
{
    SetCollection(nullptr);
}

void TCollectionItem::SetCollection(TCollection* collection)
{
    // FCollection isn't assigned here: RemoveItem clears it and InsertItem sets it, along with the
    // list. Without the early return, setting the same collection again would move the item to the
    // end.
    if (collection == FCollection)
        return;
    if (FCollection)
        FCollection->RemoveItem(this);
    if (collection)
        collection->InsertItem(this);
}

int TCollectionItem::Index() const
{
    if (!FCollection)
        return -1;
    auto& items = FCollection->FItems;
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int index)
{
    int current = Index();
    if (current < 0 || index == current)
        return;
    auto& items = FCollection->FItems;
    if (index < 0 || index >= static_cast<int>(items.size()))
        IndexError(index);
    // The index is the final place, counted after the item is taken out. For A B C D, moving A to
    // 2 gives B C D, then B C A D.
    items.erase(items.begin() + current);
    items.insert(items.begin() + index, this);
}

const TClassInfo& TCollection::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TCollection>();
    });
    return info;
}
TCollection::TCollection(const TClassInfo& itemClass) : FItemClass(&itemClass) {}

TCollection::~TCollection()
{
    Clear();
}

TCollectionItem* TCollection::Add()
{
    TClassInfo::TFactory factory = FItemClass->Factory();
    // The inheritance check is what makes the static_cast below valid.
    if (!factory || !FItemClass->InheritsFrom(TCollectionItem::StaticClass()))
        throw Exception("Cannot create an item of class " + FItemClass->Name());
    TPersistent* created = factory(this);
    auto* item = static_cast<TCollectionItem*>(created);
    // An item whose constructor passed the collection on has joined already; this catches one that
    // did not.
    if (item->Collection() != this)
        item->SetCollection(this);
    return item;
}

void TCollection::Delete(int index)
{
    delete Items(index);
}

void TCollection::Clear()
{
    // Each item's destructor takes it out of FItems through SetCollection(nullptr), which is what
    // ends the loop. Going from the back leaves the other items in place.
    while (!FItems.empty())
        delete FItems.back();
}

TCollectionItem* TCollection::Items(int index) const
{
    if (index < 0 || index >= Count())
        IndexError(index);
    return FItems[static_cast<std::size_t>(index)];
}

void TCollection::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TCollection*>(source);
    // A null source lands here too, and the base Assign throws for it.
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Clear would delete the very items about to be copied.
    if (other == this)
        return;
    Clear();
    // The item class must accept an Assign from the source's items; otherwise the base version
    // throws partway, with the earlier items already added.
    for (TCollectionItem* item : other->FItems)
        Add()->Assign(item);
}

void TCollection::InsertItem(TCollectionItem* item)
{
    FItems.push_back(item);
    item->FCollection = this;
    Notify(item, opInsert);
}

void TCollection::RemoveItem(TCollectionItem* item)
{
    // The item is still in the list with its collection set, so an override of Notify can ask for
    // its Index().
    Notify(item, opRemove);
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it != FItems.end())
        FItems.erase(it);
    item->FCollection = nullptr;
}

// ---- TStrings, TStringList

const TClassInfo& TStrings::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TStrings>();
    });
    return info;
}
void TStrings::Put(int index, const std::string& value)
{
    BeginUpdate();
    // Replacing the last of three lines leaves two, then inserts at 2, so Insert has to accept an
    // index equal to Count(). The group turns both steps into one change.
    Delete(index);
    Insert(index, value);
    EndUpdate();
}

int TStrings::Add(const std::string& value)
{
    int index = Count();
    Insert(index, value);
    return index;
}

void TStrings::AddStrings(const TStrings& source)
{
    BeginUpdate();
    // The count is taken once, so adding a list to itself doubles it instead of running on without
    // end.
    for (int i = 0, n = source.Count(); i < n; ++i)
        Add(source.Get(i));
    EndUpdate();
}

int TStrings::IndexOf(const std::string& value) const
{
    for (int i = 0, n = Count(); i < n; ++i)
        if (SameText(Get(i), value))
            return i;
    return -1;
}

std::vector<std::string> TStrings::ToVector() const
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(Count()));
    for (int i = 0, n = Count(); i < n; ++i)
        lines.push_back(Get(i));
    return lines;
}

void TStrings::SetStrings(const std::vector<std::string>& lines)
{
    BeginUpdate();
    Clear();
    for (const std::string& line : lines)
        Add(line);
    EndUpdate();
}

std::string TStrings::Text() const
{
    std::string text;
    for (int i = 0, n = Count(); i < n; ++i) {
        text += Get(i);
        text += '\n';
    }
    return text;
}

void TStrings::SetText(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // "a\r\nb\rc" gives a, b and c: the CR at 1 takes the LF at 2 with it, so the next line starts
    // at 3. A closing line end adds no empty line, which lets the result of Text() come back as
    // the same lines; "\n\n" gives two empty ones.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    SetStrings(lines);
}

void TStrings::Assign(TPersistent* source)
{
    if (auto* other = dynamic_cast<TStrings*>(source)) {
        // ToVector hands over a copy. Assigning a list to itself changes nothing and raises no
        // event.
        if (other != this)
            SetStrings(other->ToVector());
        return;
    }
    TPersistent::Assign(source);
}

void TStrings::DefineProperties(TFiler& filer)
{
    filer.DefineStrings(
        "Strings",
        [this](const std::vector<std::string>& lines) {
            SetStrings(lines);
        },
        [this] {
            return ToVector();
        },
        Count() > 0);
}

void TStrings::BeginUpdate()
{
    // Groups nest: only the outermost pair reaches SetUpdateState, and an EndUpdate without a
    // matching BeginUpdate is ignored.
    if (FUpdateCount++ == 0)
        SetUpdateState(true);
}

void TStrings::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        SetUpdateState(false);
}

const TClassInfo& TStringList::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TStringList>();
    });
    return info;
}
std::string TStringList::Get(int index) const
{
    if (index < 0 || index >= Count())
        IndexError(index);
    return FItems[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, const std::string& value)
{
    if (index < 0 || index >= Count())
        IndexError(index);
    FItems[static_cast<std::size_t>(index)] = value;
    Changed();
}

void TStringList::Insert(int index, const std::string& value)
{
    // Unlike the other index checks, this one allows Count() itself, which appends; Add relies on
    // it.
    if (index < 0 || index > Count())
        IndexError(index);
    FItems.insert(FItems.begin() + index, value);
    Changed();
}

void TStringList::Delete(int index)
{
    if (index < 0 || index >= Count())
        IndexError(index);
    FItems.erase(FItems.begin() + index);
    Changed();
}

void TStringList::Clear()
{
    // Emptying an empty list is no change, so observers hear nothing.
    if (FItems.empty())
        return;
    FItems.clear();
    Changed();
}

void TStringList::SetUpdateState(bool updating)
{
    if (updating) {
        FChangedWhileUpdating = false;
    } else if (FChangedWhileUpdating) {
        // The update count is already zero here, so a change made by the handler is reported at
        // once and can call it again.
        FChangedWhileUpdating = false;
        FOnChange(this);
    }
}

void TStringList::Changed()
{
    if (UpdateCount() > 0)
        FChangedWhileUpdating = true;
    else
        FOnChange(this);
}
