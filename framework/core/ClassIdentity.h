#pragma once
// A class's identity in the component model, declared once, first in the class body:
//
//   class TEdit : public TCustomEdit {
//       PUBLISHED_CLASS(TEdit, TCustomEdit);
//   public:
//       ...
//
// declares StaticClass() (the class table, which the .cpp builds with
// TClassBuilder<TEdit>), the ClassType() override, the parent link the table is built
// with and the published name ("TEdit"). The compiler checks that the parent named is
// the nearest base that declares an identity, and that the declaration stands in the
// class it names. A class that leaves the declaration out would otherwise answer with
// its base's identity, and a form would save under its base's section: such a class
// fails ClassDeclaresIdentity, so registering it, creating it as a form or building a
// class table for it does not compile; an object of it made with new all the same is
// refused where it would be written or stored (TPersistent::ClassName).
//
// The macro leaves the class body in its public part.

#include <type_traits>

class TClassInfo;

// True when T itself declared its identity, not only one of its bases.
template <class T>
concept ClassDeclaresIdentity = std::is_same_v<typename T::TThisClass, T>;

// The parent check runs before the class declares TThisClass, so the name still
// finds the one the class inherits: that of its nearest declared base.
#define PUBLISHED_CLASS(Self, Parent)                                                                                  \
    static_assert(std::is_same_v<typename Self::TThisClass, Parent>,                                                   \
                  #Parent " is not the nearest base of " #Self " that declares its identity");                         \
                                                                                                                       \
public:                                                                                                                \
    static const TClassInfo& StaticClass();                                                                            \
    const TClassInfo& ClassType() const override                                                                       \
    {                                                                                                                  \
        static_assert(std::is_same_v<std::remove_cvref_t<decltype(*this)>, Self>,                                      \
                      "PUBLISHED_CLASS(" #Self ", ...) stands in another class than " #Self);                          \
        return StaticClass();                                                                                          \
    }                                                                                                                  \
    static constexpr const char* PublishedName = #Self;                                                                \
    using TParentClass = Parent;                                                                                       \
    using TThisClass = Self
