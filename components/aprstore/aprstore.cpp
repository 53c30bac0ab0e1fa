/*
 * Keeps chosen property values of an owner's components between runs, saving them to an INI file
 * or the registry plus a binary data file and putting them back. A store holds a collection of
 * entries, each pairing a component with the names of its remembered properties. Once loading
 * ends, the store chains itself into the owner's close and destroy events and, if active,
 * restores; those events later trigger the save. StoredLines does the translation between property
 * text and stored lines, asking back for entries and binary data through callbacks. Loading,
 * restoring, hooked and saved states decide which steps run.
 */
#include "aprstore/aprstore.h"

#include "aprstore/StoredLines.h"
#include "core/ClassBuilder.h"
#include "core/TextForm.h"
#include "forms/Application.h"
#include "forms/Forms.h"
#include "rtl/FileNames.h"

#include <cstdio>
#include <exception>

namespace {

// Known to descriptions from the start, as a form description names the class.
const bool UnitInitialised = [] {
    RegisterClasses<TAutoPropertiesStore>();
    return true;
}();

// Yields the bare file name without its folder, so the default names derived from it carry no path
// either: C:\Apps\Player.exe gives Player.exe, and from that Player.INI or Player.BIN.
std::string ExeFileName()
{
    return ExtractFileName(Application != nullptr ? Application->ExeName() : RunningExeName());
}

} // namespace

// ---- TAutoObjectStore

TAutoObjectStore::TAutoObjectStore(TCollection* collection)
    : TCollectionItem(collection), FStoredProp(std::make_unique<TStringList>())
{
    // In any other kind of collection FStore stays null, which is why the methods below test it
    // before use.
    if (auto* entries = dynamic_cast<TAutoObjectsStore*>(collection))
        FStore = entries->Store();
}

TAutoObjectStore::~TAutoObjectStore() = default;

const TClassInfo& TAutoObjectStore::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TAutoObjectStore>()
            .Component<&TAutoObjectStore::Component, &TAutoObjectStore::SetComponent>("Component")
            .Bool<&TAutoObjectStore::IsForm, &TAutoObjectStore::SetIsForm>("IsForm")
            .Default(false)
            .Object<&TAutoObjectStore::StoredProp, &TAutoObjectStore::SetStoredProp>("StoredProp");
    });
    return info;
}

// False for an entry without a store, so a true result also guarantees that FStore may be
// dereferenced.
bool TAutoObjectStore::StoreLoading() const
{
    return FStore != nullptr && (FStore->ComponentState() & csLoading);
}

// Property names belong to one component, so switching to another empties the list. During loading
// the list is kept, because the names may already have been read when the component reference is
// set; a null component empties it even then.
void TAutoObjectStore::SetComponent(TComponent* value)
{
    if (value != FComponent) {
        FComponent = value;
        if (value == nullptr || !StoreLoading())
            FStoredProp->Clear();
    }
    // Stands outside the change test, so setting the owner again still marks the entry as the
    // form's.
    if (FComponent != nullptr && FStore != nullptr && FComponent == FStore->Owner())
        FIsForm = true;
}

// Takes effect only while the store is loading; at other times the flag follows from SetComponent.
// Reading a true value points the entry at the store's owner, without the description having to
// name it.
void TAutoObjectStore::SetIsForm(bool value)
{
    if (!StoreLoading())
        return;
    FIsForm = value;
    if (value)
        SetComponent(FStore->Owner());
}

void TAutoObjectStore::SetStoredProp(TStrings* value)
{
    FStoredProp->Assign(value);
}

// ---- TAutoObjectsStore

const TClassInfo& TAutoObjectsStore::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TAutoObjectsStore>();
    });
    return info;
}

// The item class handed to TCollection makes Add create TAutoObjectStore objects; the static casts
// in Items and AddComponent depend on that.
TAutoObjectsStore::TAutoObjectsStore(TAutoPropertiesStore* store)
    : TCollection(TAutoObjectStore::StaticClass()), FStore(store)
{
}

TAutoObjectStore* TAutoObjectsStore::Items(int index) const
{
    return static_cast<TAutoObjectStore*>(TCollection::Items(index));
}

// Does not look for an existing entry, so one component can end up with several; lookups then find
// the first.
TAutoObjectStore* TAutoObjectsStore::AddComponent(TComponent* component)
{
    auto* entry = static_cast<TAutoObjectStore*>(Add());
    entry->SetComponent(component);
    return entry;
}

int TAutoObjectsStore::IndexOfComponent(TComponent* component) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Component() == component)
            return i;
    return -1;
}

void TAutoObjectsStore::RemoveComponent(TComponent* component)
{
    const int index = IndexOfComponent(component);
    if (index >= 0)
        Delete(index);
}

// ---- TAutoPropertiesStore

TAutoPropertiesStore::TAutoPropertiesStore(TComponent* owner)
    : TComponent(owner), FItems(std::make_unique<TAutoObjectsStore>(this))
{
}

// Loaded never hooks the owner at design time, so there is nothing to give back then. Otherwise
// the owner's events must stop pointing at this object before it goes.
TAutoPropertiesStore::~TAutoPropertiesStore()
{
    if (!(ComponentState() & csDesigning))
        UnhookOwner();
}

const TClassInfo& TAutoPropertiesStore::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TAutoPropertiesStore>()
            .Bool<&TAutoPropertiesStore::Active, &TAutoPropertiesStore::SetActive>("Active")
            .String<&TAutoPropertiesStore::BinaryFileName, &TAutoPropertiesStore::SetBinaryFileName>("BinaryFileName")
            .String<&TAutoPropertiesStore::IniFileName, &TAutoPropertiesStore::SetIniFileName>("IniFileName")
            .String<&TAutoPropertiesStore::IniSection, &TAutoPropertiesStore::SetIniSection>("IniSection")
            .Object<&TAutoPropertiesStore::Items, &TAutoPropertiesStore::SetItems>("Items")
            .Bool<&TAutoPropertiesStore::UseRegistry, &TAutoPropertiesStore::SetUseRegistry>("UseRegistry")
            .Default(false)
            .Event<&TAutoPropertiesStore::OnAfterRestore, &TAutoPropertiesStore::SetOnAfterRestore>("OnAfterRestore")
            .Event<&TAutoPropertiesStore::OnAfterSave, &TAutoPropertiesStore::SetOnAfterSave>("OnAfterSave")
            .Event<&TAutoPropertiesStore::OnBeforeRestore, &TAutoPropertiesStore::SetOnBeforeRestore>("OnBeforeRestore")
            .Event<&TAutoPropertiesStore::OnBeforeSave, &TAutoPropertiesStore::SetOnBeforeSave>("OnBeforeSave");
    });
    return info;
}

// An explicit name wins. While designing, an empty name is returned as it is, so the derived
// default does not pass for a value someone set; the two getters below follow the same rule.
std::string TAutoPropertiesStore::BinaryFileName() const
{
    if (!FBinaryFileName.empty() || (ComponentState() & csDesigning))
        return FBinaryFileName;
    return ChangeFileExt(ExeFileName(), ".BIN");
}

std::string TAutoPropertiesStore::IniFileName() const
{
    if (!FIniFileName.empty() || (ComponentState() & csDesigning))
        return FIniFileName;
    // In registry mode the default is a key path without extension: Player.exe gives
    // Software\Player.
    if (FUseRegistry)
        return "Software\\" + ChangeFileExt(ExeFileName(), "");
    return ChangeFileExt(ExeFileName(), ".INI");
}

std::string TAutoPropertiesStore::IniSection() const
{
    if (!FIniSection.empty() || (ComponentState() & csDesigning))
        return FIniSection;
    return Owner() != nullptr ? Owner()->ClassName() : Name();
}

// Resolves all defaults at the moment of the call; later changes to the properties do not reach a
// copy already taken.
TStorageNames TAutoPropertiesStore::StorageNames() const
{
    return TStorageNames{IniFileName(), IniSection(), BinaryFileName(), FUseRegistry};
}

void TAutoPropertiesStore::SetItems(TAutoObjectsStore* value)
{
    // Assigning the collection to itself would otherwise clear the source before it is copied.
    if (value == FItems.get())
        return;
    FItems->Clear();
    for (int i = 0; value != nullptr && i < value->Count(); ++i) {
        TAutoObjectStore* source = value->Items(i);
        TAutoObjectStore* entry = FItems->AddComponent(source->Component());
        // Must follow AddComponent, since setting the component outside loading clears the entry's
        // names.
        entry->StoredProp()->Assign(source->StoredProp());
    }
}

void TAutoPropertiesStore::Loaded()
{
    // Read before the inherited call, which ends the loading state.
    const bool wasLoading = (ComponentState() & csLoading) != 0;
    TComponent::Loaded();
    if (ComponentState() & csDesigning)
        return;
    // Hooks even when the store is inactive, so that turning Active on later still gets the values
    // saved; the handlers test FActive themselves.
    if (wasLoading)
        HookOwner();
    // FRestoring stops a Loaded call that arrives in the middle of a restore from starting another
    // one.
    if (!FActive || FRestoring)
        return;
    try {
        Restore();
    } catch (...) {
        // A hand-edited value the reader refuses must not keep the window from
        // coming up.
        ReportError();
    }
}

void TAutoPropertiesStore::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != opRemove || component == this || !FItems)
        return;
    // Every entry goes: the next save reads the entries, and none may still
    // point at the component.
    while (FItems->IndexOfComponent(component) >= 0)
        FItems->RemoveComponent(component);
}

// Reads the lines, has them applied, then reports. The lines are fetched before OnBeforeRestore,
// so a name changed in that handler affects only the binary data reads. Failed properties end in
// an exception after the others are restored, and OnAfterRestore is then not called.
void TAutoPropertiesStore::Restore()
{
    // Makes a later destroy save again, even if an earlier close already did.
    FSaved = false;
    const std::vector<std::string> lines = ReadStoredLines(StorageNames());
    FOnBeforeRestore(this);
    std::vector<TRestoreFailure> failures;
    FRestoring = true;
    try {
        // The names are taken afresh at every read: OnBeforeRestore, or a stored
        // line of the store itself, may have changed them.
        failures = RestoreStoredLines(
            Owner(), lines,
            [this](TComponent* component) {
                return EntryProperties(component);
            },
            [this](const std::string& ownerPath) {
                return ReadBinaryLines(StorageNames(), ownerPath);
            });
    } catch (...) {
        // Left set, the flag would make every later Loaded skip its restore.
        FRestoring = false;
        throw;
    }
    FRestoring = false;
    if (!failures.empty()) {
        // Every readable value is back; the one named is the first that is not, and
        // the next save writes each of them afresh.
        std::string message = StoredKeyPlace(StorageNames(), failures.front().Key) + ": " + failures.front().Reason;
        // Three failures give the first one's place and reason, followed by "(and 2 more)".
        if (failures.size() > 1)
            message += " (and " + std::to_string(failures.size() - 1) + " more)";
        throw Exception(message);
    }
    FOnAfterRestore(this);
}

const TStrings* TAutoPropertiesStore::EntryProperties(TComponent* component) const
{
    const int index = FItems->IndexOfComponent(component);
    return index >= 0 ? FItems->Items(index)->StoredProp() : nullptr;
}

// Without an owner or entries nothing is written and neither event fires. Binary data is written
// while the lines are being built, the lines themselves afterwards.
void TAutoPropertiesStore::Save()
{
    TComponent* owner = Owner();
    if (owner == nullptr || FItems->Count() == 0)
        return;
    FOnBeforeSave(this);
    // Taken once, after OnBeforeSave has had its chance to change them, so lines and binary data
    // of one save go to matching places.
    const TStorageNames names = StorageNames();
    const std::vector<std::string> lines = SaveStoredLines(
        owner, SplitTextLines(WriteComponentText(owner)),
        [this](TComponent* component) {
            return EntryProperties(component);
        },
        [&names](const std::string& ownerPath, const std::vector<std::string>& digits) {
            WriteBinaryLines(names, ownerPath, digits);
        });
    WriteStoredLines(names, lines);
    // Set only after both writes succeed; if one throws, OwnerDestroy still tries again.
    FSaved = true;
    FOnAfterSave(this);
}

// Puts the store's handlers in front of the owner's and keeps the previous ones to call on. A data
// module has no close query, so it saves on destroy only; with any other owner nothing is hooked
// and Save must be called explicitly.
void TAutoPropertiesStore::HookOwner()
{
    // Hooking twice would keep the store's own handler as the previous one, and calling it would
    // recurse without end.
    if (FHooked)
        return;
    if (auto* form = dynamic_cast<TCustomForm*>(Owner())) {
        FKeptCloseQuery = form->OnCloseQuery();
        form->SetOnCloseQuery(TCloseQueryEvent::Make<&TAutoPropertiesStore::OwnerCloseQuery>(this));
        FKeptDestroy = form->OnDestroy();
        form->SetOnDestroy(TNotifyEvent::Make<&TAutoPropertiesStore::OwnerDestroy>(this));
        FHooked = true;
    } else if (auto* module = dynamic_cast<TDataModule*>(Owner())) {
        FKeptDestroy = module->OnDestroy();
        module->SetOnDestroy(TNotifyEvent::Make<&TAutoPropertiesStore::OwnerDestroy>(this));
        FHooked = true;
    }
}

namespace {

// Gives back one of a store's handlers: where the owner still holds it, the kept
// handler goes back in its place; where another store of the owner has kept it (it
// hooked later), that store keeps ours instead. A handler that someone else has
// replaced since is left as it is.
template <class TEvent, class TGet, class TSet, class TKept>
void GiveBack(TComponent* owner, const TEvent& mine, const TEvent& kept, TGet get, TSet set, TKept keptOf)
{
    // Example: A hooks, then B, so the owner holds B's handler and B keeps A's. If A goes first,
    // the loop below finds A's handler in B and puts A's kept one there; B's chain stays whole.
    if (get().Data() == mine.Data()) {
        set(kept);
        return;
    }
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        if (auto* other = dynamic_cast<TAutoPropertiesStore*>(owner->Components(i))) {
            TEvent& theirs = keptOf(other);
            if (theirs.Data() == mine.Data()) {
                theirs = kept;
                return;
            }
        }
    }
}

} // namespace

// Runs from the destructor. Should the owner already be destroyed down to its TComponent part,
// both casts yield null and its events are left alone.
void TAutoPropertiesStore::UnhookOwner()
{
    if (!FHooked)
        return;
    FHooked = false;
    const auto destroy = TNotifyEvent::Make<&TAutoPropertiesStore::OwnerDestroy>(this);
    const auto keptDestroy = [](TAutoPropertiesStore* s) -> TNotifyEvent& {
        return s->FKeptDestroy;
    };
    if (auto* form = dynamic_cast<TCustomForm*>(Owner())) {
        GiveBack(
            form, TCloseQueryEvent::Make<&TAutoPropertiesStore::OwnerCloseQuery>(this), FKeptCloseQuery,
            [form] {
                return form->OnCloseQuery();
            },
            [form](const TCloseQueryEvent& e) {
                form->SetOnCloseQuery(e);
            },
            [](TAutoPropertiesStore* s) -> TCloseQueryEvent& {
                return s->FKeptCloseQuery;
            });
        GiveBack(
            form, destroy, FKeptDestroy,
            [form] {
                return form->OnDestroy();
            },
            [form](const TNotifyEvent& e) {
                form->SetOnDestroy(e);
            },
            keptDestroy);
    } else if (auto* module = dynamic_cast<TDataModule*>(Owner())) {
        GiveBack(
            module, destroy, FKeptDestroy,
            [module] {
                return module->OnDestroy();
            },
            [module](const TNotifyEvent& e) {
                module->SetOnDestroy(e);
            },
            keptDestroy);
    }
    // Cleared only now, as GiveBack reads the kept handlers by reference.
    FKeptCloseQuery = {};
    FKeptDestroy = {};
}

// The kept handler decides first, so a refused close saves nothing. A failed save is reported but
// leaves canClose true, and the window still closes.
void TAutoPropertiesStore::OwnerCloseQuery(TObject* sender, bool& canClose)
{
    FKeptCloseQuery(sender, canClose);
    auto* form = dynamic_cast<TCustomForm*>(Owner());
    if (!canClose || !FActive || form == nullptr || form->Handle() == 0)
        return;
    try {
        Save();
    } catch (...) {
        ReportError();
    }
}

// Covers owners destroyed without a saving close query. The save comes before the kept handler, so
// it reads the owner's values before that handler can change them; a failure is reported, and the
// kept handler still runs.
void TAutoPropertiesStore::OwnerDestroy(TObject* sender)
{
    if (FActive && !FSaved) {
        try {
            Save();
        } catch (...) {
            ReportError();
        }
    }
    FKeptDestroy(sender);
}

// Call only from inside a catch block: the bare throw below rethrows the exception being handled,
// and with none the program terminates.
void TAutoPropertiesStore::ReportError()
{
    if (Application != nullptr) {
        Application->HandleException(this);
        return;
    }
    // No application object to report to (a store used without one): the
    // standard error stands in for its message box.
    try {
        throw;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "Unknown exception.\n");
    }
}
