#pragma once
// TClassBuilder: a class's published properties and methods, declared once. The
// class's name and parent come from its PUBLISHED_CLASS declaration.
//
//   static const TClassInfo info = TClassBuilder<TCheckBox>()
//       .Bool("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).NotStored()
//       .Enum("State", &TCheckBox::State, &TCheckBox::SetState, {"cbUnchecked", "cbChecked",
//             "cbGrayed"}).Default(cbUnchecked)
//       .Integer("Color", &TControl::Color, &TControl::SetColor).Idents(ColorIdents())
//       .Event("OnClick", &TControl::OnClick, &TControl::SetOnClick)
//       .Build();
//
// Getters may be const or not and may return by value or by reference; setters take
// the value by value or by const reference. The modifiers after a property
// (Default, NoDefault, NotStored, StoredIf, Idents) apply to that property.
// A root class publishes its event handlers with .Method<&TMainForm::ShowExemple>("ShowExemple").

#include "core/Classes.h"

#include <concepts>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

// What every class's table build does alike, out of line. A table is built once, by
// code that runs once and so runs from cold memory: each class's own build is kept
// to the few stores that differ from one property to the next, and all else is here.
class TClassBuilderBase {
protected:
    TClassBuilderBase(std::string name, const TClassInfo* parent, const std::type_info& type,
                      TClassInfo::TFactory factory);

    TPropInfo& Add(std::string_view name, TTypeKind kind);
    TPropInfo& Last() { return FInfo.FOwnProps.back(); }
    void AddMethod(std::string_view name, TMethodSignature signature, TMethodCode code,
                   void* (*objectOf)(TPersistent*));
    // An enumeration's names and range: False and True, one list for every Boolean
    // property; or the names given.
    static void NameBoolValues(TPropInfo& p);
    static void NameValues(TPropInfo& p, std::initializer_list<const char*> names);
    static void NameValues(TPropInfo& p, const TEnumNames& names);
    // A set's member names and the range of its bits.
    static void NameMembers(TPropInfo& p, std::initializer_list<const char*> names);
    static void ShareIdents(TPropInfo& p, const std::shared_ptr<const TIdentTable>& idents);
    static void OwnIdents(TPropInfo& p, TIdentTable idents);
    TClassInfo Finish();

    TClassInfo FInfo;
};

template <class T>
class TClassBuilder : public TClassBuilderBase {
    static_assert(std::is_base_of_v<TPersistent, T>, "published classes derive from TPersistent");
    static_assert(ClassDeclaresIdentity<T>, "the class declares its identity with PUBLISHED_CLASS");
    using Parent = typename T::TParentClass;

public:
    // The table under the class's declared name, the one the registry knows it by.
    // A stand-in read as another class may take that one's name; it is not
    // registered, since the registry goes by the declared name.
    TClassBuilder() : TClassBuilder(T::PublishedName) {}
    explicit TClassBuilder(std::string name) : TClassBuilderBase(std::move(name), ParentInfo(), typeid(T), Factory()) {}

    template <class G, class S>
    TClassBuilder& Integer(std::string_view name, G get, S set)
    {
        auto& p = AddOrdinal(name, TTypeKind::tkInteger, get, set);
        using V = std::remove_cvref_t<Result<G>>;
        static_assert(std::is_integral_v<V>, "Integer needs an integral property");
        p.MinValue = static_cast<std::int64_t>(std::numeric_limits<V>::min());
        p.MaxValue = std::numeric_limits<V>::max() > static_cast<std::uint64_t>(INT64_MAX)
                         ? INT64_MAX
                         : static_cast<std::int64_t>(std::numeric_limits<V>::max());
        return *this;
    }

    template <class G, class S>
    TClassBuilder& Char(std::string_view name, G get, S set)
    {
        auto& p = AddOrdinal(name, TTypeKind::tkChar, get, set);
        p.MinValue = 0;
        p.MaxValue = 255;
        p.Default = 0;
        return *this;
    }

    template <class G, class S>
    TClassBuilder& Bool(std::string_view name, G get, S set)
    {
        NameBoolValues(AddOrdinal(name, TTypeKind::tkEnumeration, get, set));
        return *this;
    }

    template <class G, class S>
    TClassBuilder& Enum(std::string_view name, G get, S set, std::initializer_list<const char*> names)
    {
        NameValues(AddOrdinal(name, TTypeKind::tkEnumeration, get, set), names);
        return *this;
    }
    template <class G, class S>
    TClassBuilder& Enum(std::string_view name, G get, S set, const TEnumNames& names)
    {
        NameValues(AddOrdinal(name, TTypeKind::tkEnumeration, get, set), names);
        return *this;
    }

    // The getter returns a TSet<E> or an integral bit mask (bit i = member i).
    template <class G, class S>
    TClassBuilder& Set(std::string_view name, G get, S set, std::initializer_list<const char*> names)
    {
        NameMembers(AddOrdinal(name, TTypeKind::tkSet, get, set), names);
        return *this;
    }

    template <class G, class S>
    TClassBuilder& Float(std::string_view name, G get, S set)
    {
        auto& p = Add(name, TTypeKind::tkFloat);
        Keep(p.Getter, get);
        Keep(p.Setter, set);
        p.Access = &FloatAccess<G, S>;
        return *this;
    }

    template <class G, class S>
    TClassBuilder& String(std::string_view name, G get, S set)
    {
        auto& p = Add(name, TTypeKind::tkString);
        Keep(p.Getter, get);
        Keep(p.Setter, set);
        p.Access = &StringAccess<G, S>;
        return *this;
    }

    // An object the instance holds (Font, Lines, Items, Glyph). Without a setter,
    // setting the property assigns into the held object.
    template <class G>
    TClassBuilder& Object(std::string_view name, G get)
    {
        AddObject(name, get).Access = &HeldObjectAccess<G>;
        return *this;
    }
    template <class G, class S>
    TClassBuilder& Object(std::string_view name, G get, S set)
    {
        auto& p = AddObject(name, get);
        Keep(p.Setter, set);
        p.Access = &ObjectAccess<G, S>;
        return *this;
    }

    // A reference to a component held elsewhere, written by the component's name.
    template <class G, class S>
    TClassBuilder& Component(std::string_view name, G get, S set)
    {
        using P = std::remove_pointer_t<std::remove_cvref_t<Result<G>>>;
        static_assert(std::is_base_of_v<TComponent, P>, "Component needs a TComponent pointer");
        auto& p = Add(name, TTypeKind::tkComponent);
        p.PropClass = &P::StaticClass();
        Keep(p.Getter, get);
        Keep(p.Setter, set);
        p.Access = &ComponentAccess<G, S>;
        return *this;
    }

    // An event: the getter returns a TMethod<Args...>, the setter takes one.
    template <class G, class S>
    TClassBuilder& Event(std::string_view name, G get, S set)
    {
        using M = std::remove_cvref_t<Result<G>>;
        auto& p = Add(name, TTypeKind::tkMethod);
        p.Signature = M::Signature();
        Keep(p.Getter, get);
        Keep(p.Setter, set);
        p.Access = &EventAccess<G, S>;
        return *this;
    }

    template <class V>
    TClassBuilder& Default(V value)
    {
        if constexpr (requires { value.Bits(); })
            Last().Default = static_cast<std::int64_t>(value.Bits());
        else
            Last().Default = static_cast<std::int64_t>(value);
        return *this;
    }
    TClassBuilder& NoDefault()
    {
        Last().Default.reset();
        return *this;
    }
    TClassBuilder& NotStored()
    {
        Last().StoredFlag = false;
        return *this;
    }
    // Written only while the member predicate holds.
    template <class P>
    TClassBuilder& StoredIf(P predicate)
    {
        Keep(Last().Predicate, predicate);
        Last().StoredProc = [](const TPropInfo& info, TPersistent* o) {
            return static_cast<bool>(std::invoke(Kept<P>(info.Predicate), Self(o)));
        };
        return *this;
    }
    TClassBuilder& Idents(TIdentTable idents)
    {
        OwnIdents(Last(), std::move(idents));
        return *this;
    }
    TClassBuilder& Idents(const std::shared_ptr<const TIdentTable>& idents)
    {
        ShareIdents(Last(), idents);
        return *this;
    }

    // Publishes a group of properties that several classes share, in this place of
    // the table: group(*this, args...).
    template <class Group, class... Args>
    TClassBuilder& With(const Group& group, Args... args)
    {
        group(*this, args...);
        return *this;
    }

    // A handler the class publishes by name, bound by `OnClick = <name>` in a description.
    template <auto Member>
    TClassBuilder& Method(std::string_view name)
    {
        using Traits = TMemberTraits<decltype(Member)>;
        using M = typename Traits::MethodType;
        using C = typename Traits::Class;
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>, "the member must be T's");
        AddMethod(name, M::Signature(), M::template CodeOf<Member>(), [](TPersistent* o) -> void* {
            return static_cast<void*>(static_cast<C*>(Self(o)));
        });
        return *this;
    }

    TClassInfo Build() { return Finish(); }

private:
    static TClassInfo::TFactory Factory()
    {
        if constexpr (std::is_abstract_v<T>) {
            return nullptr;
        } else if constexpr (std::is_constructible_v<T, TComponent*>) {
            return [](TPersistent* owner) -> TPersistent* {
                return new T(dynamic_cast<TComponent*>(owner));
            };
        } else if constexpr (std::is_constructible_v<T, TCollection*>) {
            return [](TPersistent* collection) -> TPersistent* {
                return new T(dynamic_cast<TCollection*>(collection));
            };
        } else if constexpr (std::is_default_constructible_v<T>) {
            return [](TPersistent*) -> TPersistent* {
                return new T();
            };
        } else {
            return nullptr;
        }
    }

    template <class M>
    struct TMemberTraits;
    template <class C, class... A>
    struct TMemberTraits<void (C::*)(A...)> {
        using Class = C;
        using MethodType = TMethod<A...>;
    };
    template <class C, class... A>
    struct TMemberTraits<void (C::*)(A...) noexcept> {
        using Class = C;
        using MethodType = TMethod<A...>;
    };

    static const TClassInfo* ParentInfo()
    {
        if constexpr (std::is_void_v<Parent>) {
            return nullptr;
        } else {
            static_assert(std::is_base_of_v<Parent, T>, "the parent must be a base class");
            return &Parent::StaticClass();
        }
    }

    static T* Self(TPersistent* o) { return static_cast<T*>(o); }

    template <class G>
    using Result = std::invoke_result_t<G, T*>;

    template <class S>
    struct TSetterArg;
    template <class C, class A>
    struct TSetterArg<void (C::*)(A)> {
        using Type = std::remove_cvref_t<A>;
    };
    template <class C, class A>
    struct TSetterArg<void (C::*)(A) noexcept> {
        using Type = std::remove_cvref_t<A>;
    };
    template <class S>
    using Arg = typename TSetterArg<S>::Type;

    template <class G, class S>
    TPropInfo& AddOrdinal(std::string_view name, TTypeKind kind, G get, S set)
    {
        auto& p = Add(name, kind);
        Keep(p.Getter, get);
        Keep(p.Setter, set);
        p.Access = &OrdinalAccess<G, S>;
        return p;
    }

    template <class G>
    TPropInfo& AddObject(std::string_view name, G get)
    {
        using P = std::remove_pointer_t<std::remove_cvref_t<Result<G>>>;
        static_assert(std::is_base_of_v<TPersistent, P>, "Object needs a TPersistent pointer");
        auto& p = Add(name, TTypeKind::tkClass);
        p.PropClass = &P::StaticClass();
        Keep(p.Getter, get);
        return p;
    }

    // An accessor kept in a descriptor's bytes, and taken out again where it is called.
    template <class F>
    static void Keep(TPropInfo::TAccessorBytes& bytes, const F& accessor)
    {
        static_assert(sizeof(F) <= TPropInfo::AccessorSize && std::is_trivially_copyable_v<F> &&
                          std::is_default_constructible_v<F>,
                      "an accessor is a member pointer or a small callable that copies as bytes");
        std::memcpy(bytes.data(), &accessor, sizeof(F));
    }
    template <class F>
    static F Kept(const TPropInfo::TAccessorBytes& bytes)
    {
        F accessor;
        std::memcpy(&accessor, bytes.data(), sizeof(F));
        return accessor;
    }

    // The calls of each kind of property, constant data that every property of the
    // kind and accessor types points to.
    template <class G, class S>
    static constexpr TPropAccess OrdinalAccess{
        .GetOrd = [](const TPropInfo& info, TPersistent* o) -> std::int64_t {
            using V = std::remove_cvref_t<Result<G>>;
            const V& v = std::invoke(Kept<G>(info.Getter), Self(o));
            if constexpr (requires { v.Bits(); })
                return static_cast<std::int64_t>(v.Bits());
            else if constexpr (std::is_same_v<V, char>)
                return static_cast<unsigned char>(v); // characters are codes 0 to 255
            else
                return static_cast<std::int64_t>(v);
        },
        .SetOrd =
            [](const TPropInfo& info, TPersistent* o, std::int64_t v) {
                using A = Arg<S>;
                const S set = Kept<S>(info.Setter);
                if constexpr (requires { A::FromBits(std::uint64_t{}); })
                    std::invoke(set, Self(o), A::FromBits(static_cast<std::uint64_t>(v)));
                else
                    std::invoke(set, Self(o), static_cast<A>(v));
            },
    };
    template <class G, class S>
    static constexpr TPropAccess FloatAccess{
        .GetFloat =
            [](const TPropInfo& info, TPersistent* o) {
                return static_cast<double>(std::invoke(Kept<G>(info.Getter), Self(o)));
            },
        .SetFloat =
            [](const TPropInfo& info, TPersistent* o, double v) {
                std::invoke(Kept<S>(info.Setter), Self(o), static_cast<Arg<S>>(v));
            },
    };
    template <class G, class S>
    static constexpr TPropAccess StringAccess{
        .GetStr =
            [](const TPropInfo& info, TPersistent* o) {
                return std::string(std::invoke(Kept<G>(info.Getter), Self(o)));
            },
        .SetStr =
            [](const TPropInfo& info, TPersistent* o, const std::string& v) {
                std::invoke(Kept<S>(info.Setter), Self(o), v);
            },
    };
    template <class G>
    static TPersistent* GetHeld(const TPropInfo& info, TPersistent* o)
    {
        return std::invoke(Kept<G>(info.Getter), Self(o));
    }
    template <class G>
    static constexpr TPropAccess HeldObjectAccess{.GetObject = &GetHeld<G>};
    template <class G, class S>
    static constexpr TPropAccess ObjectAccess{
        .GetObject = &GetHeld<G>,
        .SetObject =
            [](const TPropInfo& info, TPersistent* o, TPersistent* v) {
                using P = std::remove_pointer_t<std::remove_cvref_t<Result<G>>>;
                std::invoke(Kept<S>(info.Setter), Self(o), static_cast<P*>(v));
            },
    };
    template <class G, class S>
    static constexpr TPropAccess ComponentAccess{
        .GetObject = &GetHeld<G>,
        .SetObject =
            [](const TPropInfo& info, TPersistent* o, TPersistent* v) {
                using P = std::remove_pointer_t<std::remove_cvref_t<Result<G>>>;
                std::invoke(Kept<S>(info.Setter), Self(o), static_cast<P*>(static_cast<TComponent*>(v)));
            },
    };
    template <class G, class S>
    static constexpr TPropAccess EventAccess{
        .GetMethod =
            [](const TPropInfo& info, TPersistent* o) {
                return std::remove_cvref_t<Result<G>>(std::invoke(Kept<G>(info.Getter), Self(o))).Data();
            },
        .SetMethod =
            [](const TPropInfo& info, TPersistent* o, TMethodData v) {
                std::invoke(Kept<S>(info.Setter), Self(o), std::remove_cvref_t<Result<G>>::FromData(v));
            },
    };
};
