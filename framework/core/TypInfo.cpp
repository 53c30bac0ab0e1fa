/*
 * Keeps the table of registered classes and reads or writes any published property through its
 * descriptor, with checks before the call. A registered name leads to a class table; the table's
 * constructor merges the parent's properties with its own, so one flat scan finds inherited ones
 * too. Methods are not merged: their lookups climb the parent chain. The by-name accessors resolve
 * the name to a descriptor and hand over to the descriptor forms, which test kind and value before
 * calling the stored function pointer. Name matches ignore case, and where a key is stored it is
 * compared before the letters.
 */
#include "core/TypInfo.h"

#include "core/Classes.h"

#include <algorithm>
#include <cstring>

namespace {

// A few dozen classes, registered at start and looked up by name while a description
// is read: a list searched by key costs less to fill than a tree of upper-cased copies.
struct TRegistered {
    // Borrowed pointer: the text must stay alive while the entry is registered.
    const char* Name;
    std::uint32_t Key;
    // Called only when a lookup wants the class, so registering builds no table. Its address also
    // tells one class from another under the same name.
    classregistry::TTable Table;
};

// A local static is created on the first call, so classes can register while other globals are
// still being initialised, in whatever order that happens.
std::vector<TRegistered>& Registry()
{
    static std::vector<TRegistered> registry;
    return registry;
}

// Gives end() when nothing matches. The iterator is good only until the next Add or Remove, which
// may move the entries.
std::vector<TRegistered>::iterator Registered(std::string_view name)
{
    const std::uint32_t key = CaseBlindKey(name);
    auto& registry = Registry();
    return std::find_if(registry.begin(), registry.end(), [&](const TRegistered& r) {
        return r.Key == key && SameText(r.Name, name);
    });
}

// Callers rely on this not returning: the line after the check reads a member of the Get or Set
// union, which is valid only for the matching kind.
[[noreturn]] void WrongKind(const TPropInfo& prop)
{
    throw EPropertyError(std::string("Invalid property type: ") + prop.Name);
}

[[noreturn]] void Unfit(const TPropInfo& prop)
{
    throw EPropertyError(std::string("Invalid value for property ") + prop.Name);
}

// A null instance ends in the same "does not exist" error as an unknown name, because GetPropInfo
// gives null for both.
const TPropInfo& Required(const TPersistent* instance, const std::string& name)
{
    const TPropInfo* p = GetPropInfo(instance, name);
    if (!p)
        throw EPropertyError("Property " + name + " does not exist");
    return *p;
}

} // namespace

// "_Edit1" passes, "1Edit" and "" do not. The empty case is refused first, since the code below
// reads name[0] and starts at begin() + 1.
bool IsValidIdent(const std::string& name)
{
    if (name.empty())
        return false;
    auto alpha = [](char c) {
        return IsAsciiLetter(c) || c == '_';
    };
    if (!alpha(name[0]))
        return false;
    return std::all_of(name.begin() + 1, name.end(), [&](char c) {
        return alpha(c) || IsAsciiDigit(c);
    });
}

// A false StoredFlag settles it without asking the predicate; with the flag set and no predicate,
// the property counts as stored.
bool TPropInfo::IsStored(TPersistent* instance) const
{
    if (!StoredFlag)
        return false;
    return StoredProc ? StoredProc(instance) : true;
}

// The parent's table must be complete already, because Seal copies its merged lists. The property
// span is kept by reference, while each method's code pointer is fetched here, once.
TClassInfo::TClassInfo(std::string name, const TClassInfo* parent, const std::type_info& type, TFactory factory,
                       std::span<const TPropInfo> ownProps, std::span<const TPublishedMethodDecl> methods)
    : FName(std::move(name)), FParent(parent), FType(&type), FFactory(factory), FOwnProps(ownProps)
{
    FMethods.reserve(methods.size());
    for (const TPublishedMethodDecl& m : methods)
        FMethods.push_back({m.Name, m.Signature, m.CodeOf(), m.ObjectOf});
    Seal();
}

// The walk starts at this class, so a class inherits from itself. Tables are compared by address,
// which needs a single table for each class.
bool TClassInfo::InheritsFrom(const TClassInfo& other) const
{
    for (const TClassInfo* c = this; c; c = c->FParent)
        if (c == &other)
            return true;
    return false;
}

bool TClassInfo::InheritsFrom(const std::string& className) const
{
    for (const TClassInfo* c = this; c; c = c->FParent)
        if (SameText(c->FName, className))
            return true;
    return false;
}

namespace {

// A slot of the same key holds the name looked for but for a hash collision; names
// are most often written as declared, so the bytes are compared first.
bool SameName(const TPropInfo& prop, std::string_view name)
{
    // Equal lengths are required first, which keeps memcmp inside both texts. For "caption"
    // against "Caption" the bytes differ and SameText decides.
    return prop.NameLength == name.size() && (std::memcmp(prop.Name, name.data(), name.size()) == 0 ||
                                              SameText(std::string_view(prop.Name, prop.NameLength), name));
}

} // namespace

// With parent properties A, B and own b, C the result is A, b, C: the redeclared b takes slot 1
// and C is appended.
void TClassInfo::Seal()
{
    const std::size_t room = (FParent ? FParent->FAllProps.size() : 0) + FOwnProps.size();
    FAllProps.reserve(room);
    FAllKeys.reserve(room);
    if (FParent) {
        FAllProps = FParent->FAllProps;
        FAllKeys = FParent->FAllKeys;
    }
    // FAllProps and FAllKeys must stay index for index in step. A replaced slot needs no new key,
    // since the match has just shown the keys equal.
    for (const TPropInfo& own : FOwnProps) {
        std::size_t i = 0;
        while (i < FAllProps.size() &&
               !(FAllKeys[i] == own.NameKey && SameName(*FAllProps[i], {own.Name, own.NameLength})))
            ++i;
        if (i < FAllProps.size()) {
            FAllProps[i] = &own;
        } else {
            FAllProps.push_back(&own);
            FAllKeys.push_back(own.NameKey);
        }
    }
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const
{
    // A read of a description asks this for every property it sets: names of another
    // key are passed over before the letters are compared.
    const std::uint32_t key = CaseBlindKey(name);
    for (std::size_t i = 0; i < FAllKeys.size(); ++i)
        if (FAllKeys[i] == key && SameName(*FAllProps[i], name))
            return FAllProps[i];
    return nullptr;
}

// The nearest class wins, so a method published again in a derived class hides the base's entry.
const TPublishedMethod* TClassInfo::FindMethod(const std::string& name) const
{
    for (const TClassInfo* c = this; c; c = c->FParent)
        for (const TPublishedMethod& m : c->FMethods)
            if (SameText(m.Name, name))
                return &m;
    return nullptr;
}

const TPublishedMethod* TClassInfo::FindMethodByCode(TMethodCode code) const
{
    // Without this a null code could match an entry whose own Code is null.
    if (!code)
        return nullptr;
    for (const TClassInfo* c = this; c; c = c->FParent)
        for (const TPublishedMethod& m : c->FMethods)
            if (m.Code == code)
                return &m;
    return nullptr;
}

// Repeating the same name and table changes nothing; a different table under that name throws and
// leaves the first entry in place.
void classregistry::Add(const char* name, TTable table)
{
    auto it = Registered(name);
    if (it == Registry().end())
        Registry().push_back({name, CaseBlindKey(name), table});
    else if (it->Table != table)
        throw Exception(std::string("A class named ") + name + " is already registered");
}

// Does nothing when the name is absent or belongs to another table, so one class cannot unregister
// another.
void classregistry::Remove(const char* name, TTable table)
{
    auto it = Registered(name);
    if (it != Registry().end() && it->Table == table)
        Registry().erase(it);
}

const TClassInfo* GetClass(const std::string& name)
{
    auto it = Registered(name);
    // Calling Table here is what builds the class table on first use.
    return it == Registry().end() ? nullptr : &it->Table();
}

const TClassInfo& FindClass(const std::string& name)
{
    const TClassInfo* c = GetClass(name);
    if (!c)
        throw EClassNotFound("Class " + name + " not found");
    return *c;
}

const TPropInfo* GetPropInfo(const TPersistent* instance, const std::string& name)
{
    return instance ? instance->ClassType().FindProperty(name) : nullptr;
}

std::vector<const TPropInfo*> GetPropList(const TPersistent* instance)
{
    return instance ? instance->ClassType().Properties() : std::vector<const TPropInfo*>{};
}

std::int64_t GetOrdProp(TPersistent* instance, const TPropInfo& prop)
{
    if (!prop.IsOrdinal() || !prop.Get.Ord)
        WrongKind(prop);
    return prop.Get.Ord(instance);
}

void SetOrdProp(TPersistent* instance, const TPropInfo& prop, std::int64_t value)
{
    if (!prop.IsOrdinal() || !prop.Set.Ord)
        WrongKind(prop);
    // Both bounds are inclusive: with 0 to 10 declared, 10 is set and 11 throws before the setter
    // runs. Undeclared bounds span the whole 64-bit range.
    if (value < prop.MinValue || value > prop.MaxValue)
        Unfit(prop);
    prop.Set.Ord(instance, value);
}

double GetFloatProp(TPersistent* instance, const TPropInfo& prop)
{
    if (prop.Kind != TTypeKind::tkFloat)
        WrongKind(prop);
    return prop.Get.Float(instance);
}

void SetFloatProp(TPersistent* instance, const TPropInfo& prop, double value)
{
    if (prop.Kind != TTypeKind::tkFloat)
        WrongKind(prop);
    prop.Set.Float(instance, value);
}

std::string GetStrProp(TPersistent* instance, const TPropInfo& prop)
{
    if (prop.Kind != TTypeKind::tkString)
        WrongKind(prop);
    return prop.Get.Str(instance);
}

void SetStrProp(TPersistent* instance, const TPropInfo& prop, const std::string& value)
{
    if (prop.Kind != TTypeKind::tkString)
        WrongKind(prop);
    prop.Set.Str(instance, value);
}

TPersistent* GetObjectProp(TPersistent* instance, const TPropInfo& prop)
{
    if (prop.Kind != TTypeKind::tkClass && prop.Kind != TTypeKind::tkComponent)
        WrongKind(prop);
    return prop.Get.Object(instance);
}

// A component reference is stored, while a tkClass value goes to the setter if there is one and
// otherwise is assigned into the object already held, whose pointer stays the same.
void SetObjectProp(TPersistent* instance, const TPropInfo& prop, TPersistent* value)
{
    if (prop.Kind == TTypeKind::tkComponent) {
        // Null passes and clears the reference.
        if (value && (!ObjectAs<TComponent>(value) || !value->InheritsFrom(*prop.PropClass())))
            Unfit(prop);
        prop.Set.Object(instance, value);
        return;
    }
    if (prop.Kind != TTypeKind::tkClass)
        WrongKind(prop);
    if (prop.Set.Object) {
        if (value && !value->InheritsFrom(*prop.PropClass()))
            Unfit(prop);
        prop.Set.Object(instance, value);
        return;
    }
    // Without a setter there must be an object to assign into, so a null one is refused.
    TPersistent* held = prop.Get.Object(instance);
    if (!held)
        Unfit(prop);
    held->Assign(value);
}

TMethodData GetMethodProp(TPersistent* instance, const TPropInfo& prop)
{
    if (prop.Kind != TTypeKind::tkMethod)
        WrongKind(prop);
    return prop.Get.Method(instance);
}

void SetMethodProp(TPersistent* instance, const TPropInfo& prop, TMethodData value, TMethodSignature signature)
{
    if (prop.Kind != TTypeKind::tkMethod)
        WrongKind(prop);
    // A null Code skips the signature test, so a handler can be cleared with no signature at hand.
    if (value.Code && signature != prop.Signature())
        Unfit(prop);
    prop.Set.Method(instance, value);
}

std::int64_t GetOrdProp(TPersistent* instance, const std::string& name)
{
    return GetOrdProp(instance, Required(instance, name));
}
void SetOrdProp(TPersistent* instance, const std::string& name, std::int64_t value)
{
    SetOrdProp(instance, Required(instance, name), value);
}
std::string GetStrProp(TPersistent* instance, const std::string& name)
{
    return GetStrProp(instance, Required(instance, name));
}
void SetStrProp(TPersistent* instance, const std::string& name, const std::string& value)
{
    SetStrProp(instance, Required(instance, name), value);
}
TPersistent* GetObjectProp(TPersistent* instance, const std::string& name)
{
    return GetObjectProp(instance, Required(instance, name));
}
TMethodData GetMethodProp(TPersistent* instance, const std::string& name)
{
    return GetMethodProp(instance, Required(instance, name));
}

std::string GetEnumName(const TPropInfo& prop, std::int64_t value)
{
    const TEnumNames names = prop.EnumNames();
    // Negative values are refused before the cast to size_t would turn them into huge indexes.
    // With names False, True, 1 gives "True" and 2 gives "". Other kinds have no names and always
    // give "".
    if (value < 0 || value >= static_cast<std::int64_t>(names.size()))
        return {};
    return names[static_cast<std::size_t>(value)];
}

std::int64_t GetEnumValue(const TPropInfo& prop, const std::string& name)
{
    const TEnumNames names = prop.EnumNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (SameText(names[i], name))
            return static_cast<std::int64_t>(i);
    return -1;
}

// When several identifiers share a value, the first in the table is returned.
std::optional<std::string> IntToIdent(const TPropInfo& prop, std::int64_t value)
{
    for (const TIdentEntry& e : prop.Idents())
        if (e.Value == value)
            return e.Name;
    return std::nullopt;
}

// The result is optional rather than -1 as in GetEnumValue, because -1 can be a real value of an
// integer property.
std::optional<std::int64_t> IdentToInt(const TPropInfo& prop, const std::string& name)
{
    const std::uint32_t key = CaseBlindKey(name);
    for (const TIdentEntry& e : prop.Idents())
        if (e.NameKey == key && SameText(e.Name, name))
            return e.Value;
    return std::nullopt;
}
