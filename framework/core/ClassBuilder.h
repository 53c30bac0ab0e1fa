#pragma once
// TClassBuilder: a class's published properties and methods, declared once and made
// into a table by the compiler. The class's name and parent come from its
// PUBLISHED_CLASS declaration.
//
//   const TClassInfo& TCheckBox::StaticClass()
//   {
//       static const TClassInfo info = BuildClass([] {
//           return TClassBuilder<TCheckBox>()
//               .Bool<&TCheckBox::Checked, &TCheckBox::SetChecked>("Checked").NotStored()
//               .Enum<&TCheckBox::State, &TCheckBox::SetState>("State", {"cbUnchecked", "cbChecked",
//                     "cbGrayed"}).Default(cbUnchecked)
//               .Integer<&TControl::Color, &TControl::SetColor>("Color").Idents(ColorIdents())
//               .Event<&TControl::OnClick, &TControl::SetOnClick>("OnClick");
//       });
//       return info;
//   }
//
// The lambda runs at compile time: the descriptors, their names and the calls that
// reach each property are constant data, and a start reads them from the program's
// file instead of building them. Getters may be const or not and may return by value
// or by reference; setters take the value by value or by const reference; both are
// member functions of the class or of one of its bases. The modifiers after a
// property (Default, NoDefault, NotStored, StoredIf, Idents) apply to that property.
// A root class publishes its event handlers with .Method<&TMainForm::ShowExemple>("ShowExemple").
// A group of properties that several classes share is a generic lambda, which names
// the builder's calls as templates: b.template Bool<&TControl::Visible, ...>("Visible").

#include "core/Classes.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

// The calls that reach a property through its accessors, one function for each
// accessor. An accessor is called on the class that declares it, so that a property
// that many classes publish (TControl's Visible) has one getter and one setter for all.
class TPropAccessors {
    template <class M>
    struct TMember;
    template <class R, class C>
    struct TMember<R C::*> {
        using Class = C;
    };
    template <class C, class A>
    struct TSetterArg;
    template <class C, class A>
    struct TSetterArg<C, void (C::*)(A)> {
        using Type = std::remove_cvref_t<A>;
    };
    template <class C, class A>
    struct TSetterArg<C, void (C::*)(A) noexcept> {
        using Type = std::remove_cvref_t<A>;
    };

public:
    // The class that declares an accessor.
    template <auto Accessor>
    using ClassOf = typename TMember<decltype(Accessor)>::Class;
    // What a getter returns, without reference or const.
    template <auto G>
    using ValueOf = std::remove_cvref_t<std::invoke_result_t<decltype(G), ClassOf<G>*>>;
    template <auto S>
    using ArgOf = typename TSetterArg<ClassOf<S>, decltype(S)>::Type;

    template <auto Accessor>
    static ClassOf<Accessor>* Self(TPersistent* o)
    {
        return static_cast<ClassOf<Accessor>*>(o);
    }

    template <auto G>
    static std::int64_t GetOrd(TPersistent* o)
    {
        using V = ValueOf<G>;
        const V& v = std::invoke(G, Self<G>(o));
        if constexpr (requires { v.Bits(); })
            return static_cast<std::int64_t>(v.Bits());
        else if constexpr (std::is_same_v<V, char>)
            return static_cast<unsigned char>(v); // characters are codes 0 to 255
        else
            return static_cast<std::int64_t>(v);
    }
    template <auto S>
    static void SetOrd(TPersistent* o, std::int64_t v)
    {
        using A = ArgOf<S>;
        if constexpr (requires { A::FromBits(std::uint64_t{}); })
            std::invoke(S, Self<S>(o), A::FromBits(static_cast<std::uint64_t>(v)));
        else
            std::invoke(S, Self<S>(o), static_cast<A>(v));
    }
    template <auto G>
    static double GetFloat(TPersistent* o)
    {
        return static_cast<double>(std::invoke(G, Self<G>(o)));
    }
    template <auto S>
    static void SetFloat(TPersistent* o, double v)
    {
        std::invoke(S, Self<S>(o), static_cast<ArgOf<S>>(v));
    }
    template <auto G>
    static std::string GetStr(TPersistent* o)
    {
        return std::string(std::invoke(G, Self<G>(o)));
    }
    template <auto S>
    static void SetStr(TPersistent* o, const std::string& v)
    {
        std::invoke(S, Self<S>(o), v);
    }
    template <auto G>
    static TPersistent* GetHeld(TPersistent* o)
    {
        return std::invoke(G, Self<G>(o));
    }
    template <auto S>
    static void SetObject(TPersistent* o, TPersistent* v)
    {
        std::invoke(S, Self<S>(o), static_cast<ArgOf<S>>(v));
    }
    template <auto S>
    static void SetComponent(TPersistent* o, TPersistent* v)
    {
        std::invoke(S, Self<S>(o), static_cast<ArgOf<S>>(static_cast<TComponent*>(v)));
    }
    template <auto G>
    static TMethodData GetMethod(TPersistent* o)
    {
        return ValueOf<G>(std::invoke(G, Self<G>(o))).Data();
    }
    template <auto S>
    static void SetMethod(TPersistent* o, TMethodData v)
    {
        std::invoke(S, Self<S>(o), ArgOf<S>::FromData(v));
    }
    template <auto Predicate>
    static bool StoredBy(TPersistent* o)
    {
        return static_cast<bool>(std::invoke(Predicate, Self<Predicate>(o)));
    }
};

// A table under construction, at compile time: room for any class's descriptors and
// the names of its enumerations, of which the finished table keeps only those used.
class TClassBuilderBase {
public:
    static constexpr std::size_t PropRoom = 64;
    static constexpr std::size_t NameRoom = 192;
    static constexpr std::size_t MethodRoom = 64;

    // Where a property's value names lie in the builder's own list (Count 0: the
    // property has none there).
    struct TNameSlice {
        std::size_t First = 0;
        std::size_t Count = 0;
    };

    std::array<TPropInfo, PropRoom> FProps{};
    std::array<TNameSlice, PropRoom> FNameSlices{};
    std::size_t FPropCount = 0;
    std::array<const char*, NameRoom> FNames{};
    std::size_t FNameCount = 0;
    std::array<TPublishedMethodDecl, MethodRoom> FMethods{};
    std::size_t FMethodCount = 0;

    // The finished lists, each as long as what it holds; a property's value names
    // point into names, the finished name list.
    template <std::size_t N>
    constexpr std::array<const char*, N> Names() const
    {
        std::array<const char*, N> names{};
        for (std::size_t i = 0; i < N; ++i)
            names[i] = FNames[i];
        return names;
    }
    template <std::size_t N>
    constexpr std::array<TPropInfo, N> Props(const char* const* names) const
    {
        std::array<TPropInfo, N> props{};
        for (std::size_t i = 0; i < N; ++i) {
            props[i] = FProps[i];
            if (FNameSlices[i].Count != 0)
                props[i].Detail.Names = {names + FNameSlices[i].First, FNameSlices[i].Count};
        }
        return props;
    }
    template <std::size_t N>
    constexpr std::array<TPublishedMethodDecl, N> Methods() const
    {
        std::array<TPublishedMethodDecl, N> methods{};
        for (std::size_t i = 0; i < N; ++i)
            methods[i] = FMethods[i];
        return methods;
    }

protected:
    static constexpr const char* BoolNames[] = {"False", "True"};

    constexpr TPropInfo& Add(const char* name, TTypeKind kind)
    {
        if (FPropCount == PropRoom)
            TooManyProperties();
        TPropInfo& p = FProps[FPropCount++];
        p.Name = name;
        const std::size_t length = std::char_traits<char>::length(name);
        if (length > UINT16_MAX)
            NameTooLong();
        p.NameLength = static_cast<std::uint16_t>(length);
        p.NameKey = CaseBlindKey({name, length});
        p.Kind = kind;
        return p;
    }
    constexpr TPropInfo& Last() { return FProps[FPropCount - 1]; }
    // An enumeration's or a set's names, kept in the builder's list.
    constexpr void KeepNames(const char* const* names, std::size_t count)
    {
        if (FNameCount + count > NameRoom)
            TooManyNames();
        FNameSlices[FPropCount - 1] = {FNameCount, count};
        for (std::size_t i = 0; i < count; ++i)
            FNames[FNameCount++] = names[i];
    }
    constexpr void AddMethod(const TPublishedMethodDecl& method)
    {
        if (FMethodCount == MethodRoom)
            TooManyMethods();
        FMethods[FMethodCount++] = method;
    }

private:
    // Not constant: a table that outgrows the room fails to compile here.
    static void TooManyProperties();
    static void NameTooLong();
    static void TooManyNames();
    static void TooManyMethods();
};

template <class T>
class TClassBuilder : public TClassBuilderBase {
    static_assert(std::is_base_of_v<TPersistent, T>, "published classes derive from TPersistent");
    static_assert(ClassDeclaresIdentity<T>, "the class declares its identity with PUBLISHED_CLASS");
    using Parent = typename T::TParentClass;
    using A = TPropAccessors;

    template <auto Accessor>
    static constexpr bool IsMember = std::is_base_of_v<A::ClassOf<Accessor>, T>;

public:
    using TClass = T;

    constexpr TClassBuilder() = default;

    template <auto G, auto S>
    constexpr TClassBuilder& Integer(const char* name)
    {
        auto& p = AddOrdinal<G, S>(name, TTypeKind::tkInteger);
        p.Detail.Idents = {nullptr, 0};
        using V = A::ValueOf<G>;
        static_assert(std::is_integral_v<V>, "Integer needs an integral property");
        p.MinValue = static_cast<std::int64_t>(std::numeric_limits<V>::min());
        p.MaxValue = std::numeric_limits<V>::max() > static_cast<std::uint64_t>(INT64_MAX)
                         ? INT64_MAX
                         : static_cast<std::int64_t>(std::numeric_limits<V>::max());
        return *this;
    }

    template <auto G, auto S>
    constexpr TClassBuilder& Char(const char* name)
    {
        auto& p = AddOrdinal<G, S>(name, TTypeKind::tkChar);
        p.MinValue = 0;
        p.MaxValue = 255;
        p.Default = 0;
        return *this;
    }

    template <auto G, auto S>
    constexpr TClassBuilder& Bool(const char* name)
    {
        auto& p = AddOrdinal<G, S>(name, TTypeKind::tkEnumeration);
        p.Detail.Names = {BoolNames, 2};
        p.MinValue = 0;
        p.MaxValue = 1;
        return *this;
    }

    template <auto G, auto S>
    constexpr TClassBuilder& Enum(const char* name, std::initializer_list<const char*> names)
    {
        return Enum<G, S>(name, names.begin(), names.size());
    }
    // Names that several properties share, a constant list.
    template <auto G, auto S, std::size_t N>
    constexpr TClassBuilder& Enum(const char* name, const char* const (&names)[N])
    {
        return Enum<G, S>(name, names, N);
    }

    // The getter returns a TSet<E> or an integral bit mask (bit i = member i).
    template <auto G, auto S>
    constexpr TClassBuilder& Set(const char* name, std::initializer_list<const char*> names)
    {
        auto& p = AddOrdinal<G, S>(name, TTypeKind::tkSet);
        KeepNames(names.begin(), names.size());
        p.MinValue = 0;
        p.MaxValue = names.size() >= 63 ? INT64_MAX : static_cast<std::int64_t>((std::uint64_t{1} << names.size()) - 1);
        return *this;
    }

    template <auto G, auto S>
    constexpr TClassBuilder& Float(const char* name)
    {
        auto& p = Add<G, S>(name, TTypeKind::tkFloat);
        p.Get.Float = &A::GetFloat<G>;
        p.Set.Float = &A::SetFloat<S>;
        return *this;
    }

    template <auto G, auto S>
    constexpr TClassBuilder& String(const char* name)
    {
        auto& p = Add<G, S>(name, TTypeKind::tkString);
        p.Get.Str = &A::GetStr<G>;
        p.Set.Str = &A::SetStr<S>;
        return *this;
    }

    // An object the instance holds (Font, Lines, Items, Glyph). Without a setter,
    // setting the property assigns into the held object.
    template <auto G, auto S = nullptr>
    constexpr TClassBuilder& Object(const char* name)
    {
        using P = std::remove_pointer_t<A::ValueOf<G>>;
        static_assert(std::is_base_of_v<TPersistent, P>, "Object needs a TPersistent pointer");
        auto& p = Add<G, S>(name, TTypeKind::tkClass);
        p.Detail.ClassTable = &P::StaticClass;
        p.Get.Object = &A::GetHeld<G>;
        if constexpr (std::is_null_pointer_v<decltype(S)>)
            p.Set.Object = nullptr;
        else
            p.Set.Object = &A::SetObject<S>;
        return *this;
    }

    // A reference to a component held elsewhere, written by the component's name.
    template <auto G, auto S>
    constexpr TClassBuilder& Component(const char* name)
    {
        using P = std::remove_pointer_t<A::ValueOf<G>>;
        static_assert(std::is_base_of_v<TComponent, P>, "Component needs a TComponent pointer");
        auto& p = Add<G, S>(name, TTypeKind::tkComponent);
        p.Detail.ClassTable = &P::StaticClass;
        p.Get.Object = &A::GetHeld<G>;
        p.Set.Object = &A::SetComponent<S>;
        return *this;
    }

    // An event: the getter returns a TMethod<Args...>, the setter takes one.
    template <auto G, auto S>
    constexpr TClassBuilder& Event(const char* name)
    {
        auto& p = Add<G, S>(name, TTypeKind::tkMethod);
        p.Detail.Signature = A::ValueOf<G>::Signature();
        p.Get.Method = &A::GetMethod<G>;
        p.Set.Method = &A::SetMethod<S>;
        return *this;
    }

    template <class V>
    constexpr TClassBuilder& Default(V value)
    {
        if constexpr (requires { value.Bits(); })
            Last().Default = static_cast<std::int64_t>(value.Bits());
        else
            Last().Default = static_cast<std::int64_t>(value);
        return *this;
    }
    constexpr TClassBuilder& NoDefault()
    {
        Last().Default.reset();
        return *this;
    }
    constexpr TClassBuilder& NotStored()
    {
        Last().StoredFlag = false;
        return *this;
    }
    // Written only while the member predicate holds.
    template <auto Predicate>
    constexpr TClassBuilder& StoredIf()
    {
        static_assert(IsMember<Predicate>, "the predicate must be the class's or a base's");
        Last().StoredProc = &A::StoredBy<Predicate>;
        return *this;
    }
    // A constant table of identifiers, such as ColorIdents().
    constexpr TClassBuilder& Idents(TIdentTable idents)
    {
        Last().Detail.Idents = {idents.data(), idents.size()};
        return *this;
    }

    // Publishes a group of properties that several classes share, in this place of
    // the table: group(*this, args...).
    template <class Group, class... Args>
    constexpr TClassBuilder& With(const Group& group, Args... args)
    {
        group(*this, args...);
        return *this;
    }

    // A handler the class publishes by name, bound by `OnClick = <name>` in a description.
    template <auto Member>
    constexpr TClassBuilder& Method(const char* name)
    {
        using Traits = TMemberTraits<decltype(Member)>;
        using M = typename Traits::MethodType;
        using C = typename Traits::Class;
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>, "the member must be T's");
        AddMethod({name, M::Signature(), &M::template CodeOf<Member>, [](TPersistent* o) -> void* {
                       return static_cast<void*>(static_cast<C*>(static_cast<T*>(o)));
                   }});
        return *this;
    }

    static TClassInfo::TFactory Factory()
    {
        if constexpr (std::is_abstract_v<T>) {
            return nullptr;
        } else if constexpr (std::is_constructible_v<T, TComponent*>) {
            return [](TPersistent* owner) -> TPersistent* {
                return new T(ObjectAs<TComponent>(owner));
            };
        } else if constexpr (std::is_constructible_v<T, TCollection*>) {
            return [](TPersistent* collection) -> TPersistent* {
                return new T(ObjectAs<TCollection>(collection));
            };
        } else if constexpr (std::is_default_constructible_v<T>) {
            return [](TPersistent*) -> TPersistent* {
                return new T();
            };
        } else {
            return nullptr;
        }
    }

    static const TClassInfo* ParentInfo()
    {
        if constexpr (std::is_void_v<Parent>) {
            return nullptr;
        } else {
            static_assert(std::is_base_of_v<Parent, T>, "the parent must be a base class");
            return &Parent::StaticClass();
        }
    }

private:
    template <class M>
    struct TMemberTraits;
    template <class C, class... Args>
    struct TMemberTraits<void (C::*)(Args...)> {
        using Class = C;
        using MethodType = TMethod<Args...>;
    };
    template <class C, class... Args>
    struct TMemberTraits<void (C::*)(Args...) noexcept> {
        using Class = C;
        using MethodType = TMethod<Args...>;
    };

    template <auto G, auto S>
    constexpr TPropInfo& Add(const char* name, TTypeKind kind)
    {
        static_assert(IsMember<G>, "the getter must be the class's or a base's");
        if constexpr (!std::is_null_pointer_v<decltype(S)>)
            static_assert(IsMember<S>, "the setter must be the class's or a base's");
        return TClassBuilderBase::Add(name, kind);
    }

    template <auto G, auto S>
    constexpr TClassBuilder& Enum(const char* name, const char* const* names, std::size_t count)
    {
        auto& p = AddOrdinal<G, S>(name, TTypeKind::tkEnumeration);
        KeepNames(names, count);
        p.MinValue = 0;
        p.MaxValue = static_cast<std::int64_t>(count) - 1;
        return *this;
    }

    template <auto G, auto S>
    constexpr TPropInfo& AddOrdinal(const char* name, TTypeKind kind)
    {
        auto& p = Add<G, S>(name, kind);
        p.Get.Ord = &A::GetOrd<G>;
        p.Set.Ord = &A::SetOrd<S>;
        return p;
    }
};

// The finished lists of the table that Describe makes, each constant data of its
// own length.
template <class Describe>
struct TClassTableData {
    static constexpr auto Built = Describe{}();
    static constexpr auto Names = Built.template Names<Built.FNameCount>();
    static constexpr auto Props = Built.template Props<Built.FPropCount>(Names.data());
    static constexpr auto Methods = Built.template Methods<Built.FMethodCount>();
};

// The table of a class described by a lambda that returns its TClassBuilder; the
// table's descriptors were made by the compiler, and only its links are made here.
//
// A stand-in read as another class may take that one's name; it is not registered,
// since the registry goes by the declared name.
template <class Describe>
TClassInfo BuildClass(Describe, std::string name)
{
    using TData = TClassTableData<Describe>;
    using TBuilder = std::remove_cvref_t<decltype(TData::Built)>;
    using T = typename TBuilder::TClass;
    return TClassInfo(std::move(name), TBuilder::ParentInfo(), typeid(T), TBuilder::Factory(), TData::Props,
                      TData::Methods);
}
template <class Describe>
TClassInfo BuildClass(Describe describe)
{
    using T = typename std::remove_cvref_t<decltype(TClassTableData<Describe>::Built)>::TClass;
    return BuildClass(describe, T::PublishedName);
}
