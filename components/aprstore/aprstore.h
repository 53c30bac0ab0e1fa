#pragma once
// TAutoPropertiesStore: a non-visual component that remembers chosen published
// properties of chosen components of its owner between runs. Each entry names
// one component of the same owner (or the owner itself) and the properties to
// keep. Loaded from the owner's description, the store puts the stored values
// back at the end of the loading and saves them when the owner's window may
// close or is destroyed, through the owner's events, which it takes over.
//
// The values are kept as stored lines (aprstore/StoredLines.h) in a section of
// the settings file, or in a registry subkey, with binary data in the binary data
// file (aprstore/StorageTargets.h).

#include "aprstore/StorageTargets.h"
#include "core/Classes.h"

#include <memory>
#include <string>

class TAutoPropertiesStore;

// One entry: a component and the names of the properties kept for it.
class TAutoObjectStore : public TCollectionItem {
    PUBLISHED_CLASS(TAutoObjectStore, TCollectionItem);

public:
    // The entry's store is the one whose entries the collection is.
    explicit TAutoObjectStore(TCollection* collection);
    ~TAutoObjectStore() override;

    TAutoPropertiesStore* Store() const { return FStore; }

    TComponent* Component() const { return FComponent; }
    // A newly chosen component starts with no property names, except while the
    // store is being loaded (the names read just before stay). The owner itself
    // makes the entry an IsForm one.
    void SetComponent(TComponent* value);
    // Takes effect only while the store is being loaded: True sets Component to
    // the store's owner.
    bool IsForm() const { return FIsForm; }
    void SetIsForm(bool value);
    // Names compared without regard to case; assigning copies the lines.
    TStrings* StoredProp() const { return FStoredProp.get(); }
    void SetStoredProp(TStrings* value);

private:
    bool StoreLoading() const;

    TAutoPropertiesStore* FStore = nullptr;
    TComponent* FComponent = nullptr;
    std::unique_ptr<TStringList> FStoredProp;
    bool FIsForm = false;
};

class TAutoObjectsStore : public TCollection {
    PUBLISHED_CLASS(TAutoObjectsStore, TCollection);

public:
    explicit TAutoObjectsStore(TAutoPropertiesStore* store);

    TAutoPropertiesStore* Store() const { return FStore; }
    TAutoObjectStore* Items(int index) const; // EListError when out of range

    TAutoObjectStore* AddComponent(TComponent* component);
    // The first entry for the component, or -1.
    int IndexOfComponent(TComponent* component) const;
    // Deletes the first entry for the component, if any.
    void RemoveComponent(TComponent* component);

private:
    TAutoPropertiesStore* FStore;
};

class TAutoPropertiesStore : public TComponent {
    PUBLISHED_CLASS(TAutoPropertiesStore, TComponent);

public:
    explicit TAutoPropertiesStore(TComponent* owner);
    ~TAutoPropertiesStore() override;

    bool Active() const { return FActive; }
    void SetActive(bool value) { FActive = value; }
    // The three names read as their defaults while empty, outside design mode:
    // "<program>.BIN", "<program>.INI" or with UseRegistry "Software\<program>",
    // and the owner's class name (the store's own name without owner).
    std::string BinaryFileName() const;
    void SetBinaryFileName(const std::string& value) { FBinaryFileName = value; }
    std::string IniFileName() const;
    void SetIniFileName(const std::string& value) { FIniFileName = value; }
    std::string IniSection() const;
    void SetIniSection(const std::string& value) { FIniSection = value; }
    TAutoObjectsStore* Items() const { return FItems.get(); }
    // Empties the entries, then adds one for each source entry with its component
    // and a copy of its names.
    void SetItems(TAutoObjectsStore* value);
    bool UseRegistry() const { return FUseRegistry; }
    void SetUseRegistry(bool value) { FUseRegistry = value; }
    // True once a save has completed since the last restore.
    bool Saved() const { return FSaved; }

    const TNotifyEvent& OnAfterRestore() const { return FOnAfterRestore; }
    void SetOnAfterRestore(const TNotifyEvent& handler) { FOnAfterRestore = handler; }
    const TNotifyEvent& OnAfterSave() const { return FOnAfterSave; }
    void SetOnAfterSave(const TNotifyEvent& handler) { FOnAfterSave = handler; }
    const TNotifyEvent& OnBeforeRestore() const { return FOnBeforeRestore; }
    void SetOnBeforeRestore(const TNotifyEvent& handler) { FOnBeforeRestore = handler; }
    const TNotifyEvent& OnBeforeSave() const { return FOnBeforeSave; }
    void SetOnBeforeSave(const TNotifyEvent& handler) { FOnBeforeSave = handler; }

    // At the end of the owner's loading: takes over the owner's events, then
    // restores when Active. A restore error goes to the application's error
    // report, and the loading goes on with the values put back so far.
    void Loaded() override;
    // A component removed from the owner loses every entry it has.
    void Notification(TComponent* component, TOperation operation) override;

    // Reads the stored lines and puts back the values of the properties that the
    // entries name, each on its own; then raises one error naming the first value
    // that could not be read (file, line, section, key). Errors reach the caller.
    void Restore();
    // Writes the current values of the entries' properties; nothing without an
    // owner or without entries. Errors reach the caller.
    void Save();

    void HookOwner();
    void UnhookOwner();
    void OwnerCloseQuery(TObject* sender, bool& canClose);
    void OwnerDestroy(TObject* sender);

    // The names above as the storage takes them.
    TStorageNames StorageNames() const;

private:
    void ReportError();
    // The property names of the component's first entry, or null.
    const TStrings* EntryProperties(TComponent* component) const;

    std::unique_ptr<TAutoObjectsStore> FItems;
    TNotifyEvent FOnBeforeRestore;
    TNotifyEvent FOnAfterRestore;
    TNotifyEvent FOnBeforeSave;
    TNotifyEvent FOnAfterSave;
    bool FActive = false;
    std::string FBinaryFileName;
    std::string FIniFileName;
    std::string FIniSection;
    bool FUseRegistry = false;
    bool FSaved = false;
    TNotifyEvent FKeptDestroy;
    TCloseQueryEvent FKeptCloseQuery;
    // A stored line may name the store itself; reading it calls Loaded again,
    // which must neither hook twice (the kept handler would be our own, and a
    // close would call itself without end) nor restore inside the restore.
    bool FHooked = false;
    bool FRestoring = false;
};
