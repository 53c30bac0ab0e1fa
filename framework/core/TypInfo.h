#pragma once
// Run-time type information: the per-class table of published properties and
// published methods, the class registry, and the one generic get/set path through
// which the text form's writer and reader and the property store reach any
// property without code per class.
//
// A class declares its identity once in its body (core/ClassIdentity.h) and describes
// itself once, in its .cpp, with BuildClass and TClassBuilder (core/ClassBuilder.h).

#include "core/ClassIdentity.h"
#include "core/Method.h"
#include "rtl/AsciiText.h"
#include "rtl/Exceptions.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

class TPersistent;
class TClassInfo;

class EClassNotFound : public Exception {
public:
    using Exception::Exception;
};

// A property named that the object lacks, a value that does not fit, or a property
// used through the wrong kind of call.
class EPropertyError : public Exception {
public:
    using Exception::Exception;
};

enum class TTypeKind : std::uint8_t {
    tkInteger,
    tkChar,
    tkEnumeration, // Boolean included: its names are False, True
    tkSet,
    tkFloat,
    tkString,
    tkClass,     // an object the property's owner holds: Font, Lines, Items, Glyph
    tkMethod,    // an event
    tkComponent, // a reference to a component held elsewhere, written by name
};

// A set of up to 64 members of an enumeration whose values run from 0.
template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> members)
    {
        for (E e : members)
            Include(e);
    }
    static constexpr TSet FromBits(std::uint64_t bits)
    {
        TSet s;
        s.FBits = bits;
        return s;
    }
    constexpr std::uint64_t Bits() const { return FBits; }
    constexpr bool Contains(E e) const { return (FBits >> static_cast<unsigned>(e)) & 1u; }
    constexpr TSet& Include(E e)
    {
        FBits |= std::uint64_t{1} << static_cast<unsigned>(e);
        return *this;
    }
    constexpr TSet& Exclude(E e)
    {
        FBits &= ~(std::uint64_t{1} << static_cast<unsigned>(e));
        return *this;
    }
    constexpr bool Empty() const { return FBits == 0; }
    friend constexpr bool operator==(TSet, TSet) = default;

private:
    std::uint64_t FBits = 0;
};

// Names of an enumeration's values (value i is named Names[i]); also the member
// names of a set over that enumeration. A class table's lists are constant data.
class TEnumNames {
public:
    constexpr TEnumNames() = default;
    constexpr TEnumNames(const char* const* names, std::size_t count) : FNames(names), FCount(count) {}
    constexpr std::size_t size() const { return FCount; }
    constexpr bool empty() const { return FCount == 0; }
    constexpr const char* operator[](std::size_t i) const { return FNames[i]; }
    constexpr const char* const* begin() const { return FNames; }
    constexpr const char* const* end() const { return FNames + FCount; }

private:
    const char* const* FNames = nullptr;
    std::size_t FCount = 0;
};

// Identifiers an integer property may be written and read as (clRed, crHandPoint).
struct TIdentEntry {
    constexpr TIdentEntry(std::int64_t value, const char* name) : Value(value), Name(name), NameKey(CaseBlindKey(name))
    {
    }
    std::int64_t Value;
    const char* Name;
    // CaseBlindKey(Name): a lookup passes over the other identifiers by it.
    std::uint32_t NameKey;
};
using TIdentTable = std::span<const TIdentEntry>;

// The calls that get and set a property, of its kind's signature; only the member of
// the property's kind is set.
union TPropGetter {
    std::int64_t (*Ord)(TPersistent*) = nullptr; // tkInteger, tkChar, tkEnumeration, tkSet
    double (*Float)(TPersistent*);
    std::string (*Str)(TPersistent*);
    TPersistent* (*Object)(TPersistent*); // tkClass, tkComponent
    TMethodData (*Method)(TPersistent*);
};
union TPropSetter {
    void (*Ord)(TPersistent*, std::int64_t) = nullptr;
    void (*Float)(TPersistent*, double);
    void (*Str)(TPersistent*, const std::string&);
    void (*Object)(TPersistent*, TPersistent*); // tkClass: empty for an object assigned into
    void (*Method)(TPersistent*, TMethodData);
};

// A published property's descriptor. Class tables are made by the compiler
// (core/ClassBuilder.h): a descriptor is constant data in the program's image, which a
// start reads from its file instead of building it in fresh memory. Each pointer in
// it is one the loader adjusts at every start, on a page it then copies: what only
// some kinds have shares one place.
struct TPropInfo {
    // What only some kinds have; the member of the property's kind is set.
    union TDetail {
        struct {
            const char* const* Items;
            std::size_t Count;
        } Names = {nullptr, 0}; // tkEnumeration, tkSet; and the kinds that have none
        struct {
            const TIdentEntry* Items;
            std::size_t Count;
        } Idents;                          // tkInteger (optional)
        const TClassInfo& (*ClassTable)(); // tkClass, tkComponent: got when first asked for
        TMethodSignature Signature;        // tkMethod
    };

    const char* Name = "";
    // CaseBlindKey(Name): a lookup by name passes over the other properties by it.
    std::uint32_t NameKey = 0;
    TTypeKind Kind = TTypeKind::tkInteger;
    // Not storable: never written, still read.
    bool StoredFlag = true;
    // Name's length: a lookup whose key matches compares the letters at once.
    std::uint16_t NameLength = 0;
    // Ordinal kinds: the declared default; without one the property is always written.
    std::optional<std::int64_t> Default;
    std::int64_t MinValue = INT64_MIN; // tkInteger, tkChar
    std::int64_t MaxValue = INT64_MAX;
    TDetail Detail;
    // Whether the property is written, when a predicate of the instance decides it.
    bool (*StoredProc)(TPersistent*) = nullptr;
    TPropGetter Get;
    TPropSetter Set;

    constexpr bool IsOrdinal() const
    {
        return Kind == TTypeKind::tkInteger || Kind == TTypeKind::tkChar || Kind == TTypeKind::tkEnumeration ||
               Kind == TTypeKind::tkSet;
    }
    // Each empty for a property of another kind.
    TEnumNames EnumNames() const
    {
        return Kind == TTypeKind::tkEnumeration || Kind == TTypeKind::tkSet
                   ? TEnumNames(Detail.Names.Items, Detail.Names.Count)
                   : TEnumNames();
    }
    TIdentTable Idents() const
    {
        return Kind == TTypeKind::tkInteger ? TIdentTable(Detail.Idents.Items, Detail.Idents.Count) : TIdentTable();
    }
    const TClassInfo* PropClass() const
    {
        return (Kind == TTypeKind::tkClass || Kind == TTypeKind::tkComponent) && Detail.ClassTable
                   ? &Detail.ClassTable()
                   : nullptr;
    }
    TMethodSignature Signature() const { return Kind == TTypeKind::tkMethod ? Detail.Signature : nullptr; }
    bool IsStored(TPersistent* instance) const;
};

// A method that a class publishes by name, so that a description can bind
// `OnClick = ShowExemple` to it and the writer can find the name back.
struct TPublishedMethod {
    const char* Name = "";
    TMethodSignature Signature = nullptr;
    TMethodCode Code = nullptr;
    // The object pointer a reference to this method holds for a given instance.
    void* (*ObjectOf)(TPersistent*) = nullptr;
};

// A published method as a class table declares it: its code is taken when the table
// is first used.
struct TPublishedMethodDecl {
    const char* Name = "";
    TMethodSignature Signature = nullptr;
    TMethodCode (*CodeOf)() = nullptr;
    void* (*ObjectOf)(TPersistent*) = nullptr;
};

class TClassInfo {
public:
    // Creates an instance: for a component the argument is its owner (may be null),
    // for a collection item the collection it joins.
    using TFactory = TPersistent* (*)(TPersistent*);

    // The table over a class's own constant descriptors, which must outlive it.
    TClassInfo(std::string name, const TClassInfo* parent, const std::type_info& type, TFactory factory,
               std::span<const TPropInfo> ownProps, std::span<const TPublishedMethodDecl> methods);
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;
    TClassInfo(TClassInfo&&) = default;
    TClassInfo& operator=(TClassInfo&&) = delete;

    const std::string& Name() const { return FName; }
    const TClassInfo* Parent() const { return FParent; }
    TFactory Factory() const { return FFactory; }
    // The C++ class the table was built for.
    const std::type_info& Type() const { return *FType; }
    bool InheritsFrom(const TClassInfo& other) const;
    bool InheritsFrom(const std::string& className) const; // without regard to case

    // Every published property along the class chain, base class first, each in
    // declaration order; a property that a class declares again keeps the place of
    // the first declaration and takes the later descriptor.
    const std::vector<const TPropInfo*>& Properties() const { return FAllProps; }
    const TPropInfo* FindProperty(std::string_view name) const; // without regard to case
    // Published methods, searched from this class towards the base.
    const TPublishedMethod* FindMethod(const std::string& name) const;
    const TPublishedMethod* FindMethodByCode(TMethodCode code) const;

private:
    void Seal();

    std::string FName;
    const TClassInfo* FParent;
    const std::type_info* FType = nullptr;
    TFactory FFactory = nullptr;
    std::span<const TPropInfo> FOwnProps;
    std::vector<TPublishedMethod> FMethods;
    std::vector<const TPropInfo*> FAllProps;
    // FAllProps' name keys side by side, so that a lookup reads a few lines of keys
    // rather than one descriptor for each property passed over.
    std::vector<std::uint32_t> FAllKeys;
};

// The class registry. Names are found without regard to case; registering the same
// class twice is harmless, another class under a taken name is an error. Classes are
// registered by type, RegisterClasses<TAutoURLLabel, TShadowLabel>(), so that a class
// without an identity of its own cannot be registered under its base's name. A class
// is registered under its declared name and its table is built when a lookup first
// finds it: a program that reads no description (the command line's --version, a
// run whose options are all given) builds none.
namespace classregistry {
using TTable = const TClassInfo& (*)();
// name is kept, not copied: it must outlive the registration (a class's PublishedName).
void Add(const char* name, TTable table);
void Remove(const char* name, TTable table);
} // namespace classregistry

template <ClassDeclaresIdentity... Classes>
void RegisterClasses()
{
    (classregistry::Add(Classes::PublishedName, &Classes::StaticClass), ...);
}
template <ClassDeclaresIdentity... Classes>
void UnRegisterClasses()
{
    (classregistry::Remove(Classes::PublishedName, &Classes::StaticClass), ...);
}
const TClassInfo* GetClass(const std::string& name);  // null when not registered
const TClassInfo& FindClass(const std::string& name); // EClassNotFound "Class X not found"

// The generic property path. The by-name forms raise EPropertyError "Property X does
// not exist" for a name the instance's class lacks; all raise EPropertyError for a
// call of the wrong kind or a value that does not fit.
const TPropInfo* GetPropInfo(const TPersistent* instance, const std::string& name);
std::vector<const TPropInfo*> GetPropList(const TPersistent* instance);

std::int64_t GetOrdProp(TPersistent* instance, const TPropInfo& prop);
void SetOrdProp(TPersistent* instance, const TPropInfo& prop, std::int64_t value);
double GetFloatProp(TPersistent* instance, const TPropInfo& prop);
void SetFloatProp(TPersistent* instance, const TPropInfo& prop, double value);
std::string GetStrProp(TPersistent* instance, const TPropInfo& prop);
void SetStrProp(TPersistent* instance, const TPropInfo& prop, const std::string& value);
TPersistent* GetObjectProp(TPersistent* instance, const TPropInfo& prop);
// tkClass: assigns the value into the held object (or through the setter);
// tkComponent: stores the reference, which must be of the declared class or null.
void SetObjectProp(TPersistent* instance, const TPropInfo& prop, TPersistent* value);
TMethodData GetMethodProp(TPersistent* instance, const TPropInfo& prop);
// Refuses a handler of another signature than the property's.
void SetMethodProp(TPersistent* instance, const TPropInfo& prop, TMethodData value, TMethodSignature signature);

std::int64_t GetOrdProp(TPersistent* instance, const std::string& name);
void SetOrdProp(TPersistent* instance, const std::string& name, std::int64_t value);
std::string GetStrProp(TPersistent* instance, const std::string& name);
void SetStrProp(TPersistent* instance, const std::string& name, const std::string& value);
TPersistent* GetObjectProp(TPersistent* instance, const std::string& name);
TMethodData GetMethodProp(TPersistent* instance, const std::string& name);

template <class... Args>
void SetMethodProp(TPersistent* instance, const TPropInfo& prop, const TMethod<Args...>& m)
{
    SetMethodProp(instance, prop, m.Data(), TMethod<Args...>::Signature());
}

// Enumeration names: GetEnumName gives "" for a value out of range; GetEnumValue
// gives -1 for an unknown name (names compared without regard to case).
std::string GetEnumName(const TPropInfo& prop, std::int64_t value);
std::int64_t GetEnumValue(const TPropInfo& prop, const std::string& name);
// Identifier of an integer (e.g. "clRed"), if the property's table has one.
std::optional<std::string> IntToIdent(const TPropInfo& prop, std::int64_t value);
std::optional<std::int64_t> IdentToInt(const TPropInfo& prop, const std::string& name);

// A valid component or property name: a letter or "_", then letters, digits, "_".
bool IsValidIdent(const std::string& name);
