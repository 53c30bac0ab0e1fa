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
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

template <class T>
class TClassBuilder {
    static_assert(std::is_base_of_v<TPersistent, T>, "published classes derive from TPersistent");
    static_assert(ClassDeclaresIdentity<T>, "the class declares its identity with PUBLISHED_CLASS");
    using Parent = typename T::TParentClass;

public:
    // The table under the class's declared name, the one the registry knows it by.
    // A stand-in read as another class may take that one's name; it is not
    // registered, since the registry goes by the declared name.
    TClassBuilder() : TClassBuilder(T::PublishedName) {}
    explicit TClassBuilder(std::string name) : FInfo(std::move(name), ParentInfo())
    {
        FInfo.FType = &typeid(T);
        if constexpr (!std::is_abstract_v<T>) {
            if constexpr (std::is_constructible_v<T, TComponent*>) {
                FInfo.FFactory = [](TPersistent* owner) -> TPersistent* {
                    return new T(dynamic_cast<TComponent*>(owner));
                };
            } else if constexpr (std::is_constructible_v<T, TCollection*>) {
                FInfo.FFactory = [](TPersistent* collection) -> TPersistent* {
                    return new T(dynamic_cast<TCollection*>(collection));
                };
            } else if constexpr (std::is_default_constructible_v<T>) {
                FInfo.FFactory = [](TPersistent*) -> TPersistent* {
                    return new T();
                };
            }
        }
    }

    template <class G, class S>
    TClassBuilder& Integer(std::string name, G get, S set)
    {
        auto& p = AddOrdinal(std::move(name), TTypeKind::tkInteger, get, set);
        using V = std::remove_cvref_t<Result<G>>;
        static_assert(std::is_integral_v<V>, "Integer needs an integral property");
        p.MinValue = static_cast<std::int64_t>(std::numeric_limits<V>::min());
        p.MaxValue = std::numeric_limits<V>::max() > static_cast<std::uint64_t>(INT64_MAX)
                         ? INT64_MAX
                         : static_cast<std::int64_t>(std::numeric_limits<V>::max());
        return *this;
    }

    template <class G, class S>
    TClassBuilder& Char(std::string name, G get, S set)
    {
        auto& p = AddOrdinal(std::move(name), TTypeKind::tkChar, get, set);
        p.MinValue = 0;
        p.MaxValue = 255;
        p.Default = 0;
        return *this;
    }

    template <class G, class S>
    TClassBuilder& Bool(std::string name, G get, S set)
    {
        auto& p = AddOrdinal(std::move(name), TTypeKind::tkEnumeration, get, set);
        static const auto names = std::make_shared<const TEnumNames>(TEnumNames{"False", "True"});
        p.EnumNames = names;
        p.MinValue = 0;
        p.MaxValue = 1;
        return *this;
    }

    template <class G, class S>
    TClassBuilder& Enum(std::string name, G get, S set, TEnumNames names)
    {
        auto& p = AddOrdinal(std::move(name), TTypeKind::tkEnumeration, get, set);
        p.MinValue = 0;
        p.MaxValue = static_cast<std::int64_t>(names.size()) - 1;
        p.EnumNames = std::make_shared<const TEnumNames>(std::move(names));
        return *this;
    }

    // The getter returns a TSet<E> or an integral bit mask (bit i = member i).
    template <class G, class S>
    TClassBuilder& Set(std::string name, G get, S set, TEnumNames names)
    {
        auto& p = AddOrdinal(std::move(name), TTypeKind::tkSet, get, set);
        p.MinValue = 0;
        p.MaxValue = names.size() >= 63 ? INT64_MAX : static_cast<std::int64_t>((std::uint64_t{1} << names.size()) - 1);
        p.EnumNames = std::make_shared<const TEnumNames>(std::move(names));
        return *this;
    }

    template <class G, class S>
    TClassBuilder& Float(std::string name, G get, S set)
    {
        auto& p = Add(std::move(name), TTypeKind::tkFloat);
        Keep(p.Getter, get);
        Keep(p.Setter, set);
        p.GetFloat = [](const TPropInfo& info, TPersistent* o) {
            return static_cast<double>(std::invoke(Kept<G>(info.Getter), Self(o)));
        };
        p.SetFloat = [](const TPropInfo& info, TPersistent* o, double v) {
            std::invoke(Kept<S>(info.Setter), Self(o), static_cast<Arg<S>>(v));
        };
        return *this;
    }

    template <class G, class S>
    TClassBuilder& String(std::string name, G get, S set)
    {
        auto& p = Add(std::move(name), TTypeKind::tkString);
        Keep(p.Getter, get);
        Keep(p.Setter, set);
        p.GetStr = [](const TPropInfo& info, TPersistent* o) {
            return std::string(std::invoke(Kept<G>(info.Getter), Self(o)));
        };
        p.SetStr = [](const TPropInfo& info, TPersistent* o, const std::string& v) {
            std::invoke(Kept<S>(info.Setter), Self(o), v);
        };
        return *this;
    }

    // An object the instance holds (Font, Lines, Items, Glyph). Without a setter,
    // setting the property assigns into the held object.
    template <class G>
    TClassBuilder& Object(std::string name, G get)
    {
        using P = std::remove_pointer_t<std::remove_cvref_t<Result<G>>>;
        static_assert(std::is_base_of_v<TPersistent, P>, "Object needs a TPersistent pointer");
        auto& p = Add(std::move(name), TTypeKind::tkClass);
        p.PropClass = &P::StaticClass();
        Keep(p.Getter, get);
        p.GetObject = [](const TPropInfo& info, TPersistent* o) -> TPersistent* {
            return std::invoke(Kept<G>(info.Getter), Self(o));
        };
        return *this;
    }
    template <class G, class S>
    TClassBuilder& Object(std::string name, G get, S set)
    {
        Object(std::move(name), get);
        using P = std::remove_pointer_t<std::remove_cvref_t<Result<G>>>;
        Keep(Last().Setter, set);
        Last().SetObject = [](const TPropInfo& info, TPersistent* o, TPersistent* v) {
            std::invoke(Kept<S>(info.Setter), Self(o), static_cast<P*>(v));
        };
        return *this;
    }

    // A reference to a component held elsewhere, written by the component's name.
    template <class G, class S>
    TClassBuilder& Component(std::string name, G get, S set)
    {
        using P = std::remove_pointer_t<std::remove_cvref_t<Result<G>>>;
        static_assert(std::is_base_of_v<TComponent, P>, "Component needs a TComponent pointer");
        auto& p = Add(std::move(name), TTypeKind::tkComponent);
        p.PropClass = &P::StaticClass();
        Keep(p.Getter, get);
        Keep(p.Setter, set);
        p.GetObject = [](const TPropInfo& info, TPersistent* o) -> TPersistent* {
            return std::invoke(Kept<G>(info.Getter), Self(o));
        };
        p.SetObject = [](const TPropInfo& info, TPersistent* o, TPersistent* v) {
            std::invoke(Kept<S>(info.Setter), Self(o), static_cast<P*>(static_cast<TComponent*>(v)));
        };
        return *this;
    }

    // An event: the getter returns a TMethod<Args...>, the setter takes one.
    template <class G, class S>
    TClassBuilder& Event(std::string name, G get, S set)
    {
        using M = std::remove_cvref_t<Result<G>>;
        auto& p = Add(std::move(name), TTypeKind::tkMethod);
        p.Signature = M::Signature();
        Keep(p.Getter, get);
        Keep(p.Setter, set);
        p.GetMethod = [](const TPropInfo& info, TPersistent* o) {
            return M(std::invoke(Kept<G>(info.Getter), Self(o))).Data();
        };
        p.SetMethod = [](const TPropInfo& info, TPersistent* o, TMethodData v) {
            std::invoke(Kept<S>(info.Setter), Self(o), M::FromData(v));
        };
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
        Last().Idents = std::make_shared<const TIdentTable>(std::move(idents));
        return *this;
    }
    TClassBuilder& Idents(std::shared_ptr<const TIdentTable> idents)
    {
        Last().Idents = std::move(idents);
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
    TClassBuilder& Method(std::string name)
    {
        using Traits = TMemberTraits<decltype(Member)>;
        using M = typename Traits::MethodType;
        using C = typename Traits::Class;
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>, "the member must be T's");
        TPublishedMethod m;
        m.Name = std::move(name);
        m.Signature = M::Signature();
        m.Code = M::template CodeOf<Member>();
        m.ObjectOf = [](TPersistent* o) -> void* {
            return static_cast<void*>(static_cast<C*>(Self(o)));
        };
        FInfo.FMethods.push_back(std::move(m));
        return *this;
    }

    TClassInfo Build()
    {
        FInfo.Seal();
        return std::move(FInfo);
    }

private:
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
    TPropInfo& AddOrdinal(std::string name, TTypeKind kind, G get, S set)
    {
        auto& p = Add(std::move(name), kind);
        using V = std::remove_cvref_t<Result<G>>;
        using A = Arg<S>;
        Keep(p.Getter, get);
        Keep(p.Setter, set);
        p.GetOrd = [](const TPropInfo& info, TPersistent* o) -> std::int64_t {
            const V& v = std::invoke(Kept<G>(info.Getter), Self(o));
            if constexpr (requires { v.Bits(); })
                return static_cast<std::int64_t>(v.Bits());
            else if constexpr (std::is_same_v<V, char>)
                return static_cast<unsigned char>(v); // characters are codes 0 to 255
            else
                return static_cast<std::int64_t>(v);
        };
        p.SetOrd = [](const TPropInfo& info, TPersistent* o, std::int64_t v) {
            const S set = Kept<S>(info.Setter);
            if constexpr (requires { A::FromBits(std::uint64_t{}); })
                std::invoke(set, Self(o), A::FromBits(static_cast<std::uint64_t>(v)));
            else
                std::invoke(set, Self(o), static_cast<A>(v));
        };
        return p;
    }

    // The descriptors live in the table's own list, which Build leaves alone: its
    // property list points into it.
    TPropInfo& Add(std::string name, TTypeKind kind)
    {
        TPropInfo& p = FInfo.FOwnProps.emplace_back();
        p.Name = std::move(name);
        p.Kind = kind;
        return p;
    }
    TPropInfo& Last() { return FInfo.FOwnProps.back(); }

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

    TClassInfo FInfo;
};
