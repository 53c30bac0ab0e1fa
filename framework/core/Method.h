#pragma once
// Method references: an object and one of its member functions, held as a plain
// value so that an event can be read, kept, replaced and called later (the property
// store keeps a form's close-query handler, installs its own, and calls the kept one).
//
// A reference is two words: the object and a code pointer. The code pointer is the
// address of a small thunk generated once per member function, so two references
// to the same member of the same object compare equal, and the text form's writer
// finds a handler's published name again by its code.

#include <type_traits>
#include <utility>

// The untyped form, used by the generic property path (GetMethodProp/SetMethodProp).
using TMethodCode = void (*)();

struct TMethodData {
    void* Data = nullptr;
    TMethodCode Code = nullptr;

    bool Assigned() const noexcept { return Code != nullptr; }
    friend bool operator==(const TMethodData&, const TMethodData&) = default;
};

// Identifies an argument list, so that a method property refuses a handler of
// another signature. One distinct address per distinct argument list.
using TMethodSignature = const void*;

template <class... Args>
struct TMethodSignatureTag {
    static constexpr char Id = 0;
};

template <class... Args>
constexpr TMethodSignature MethodSignatureOf() noexcept
{
    return &TMethodSignatureTag<Args...>::Id;
}

template <class... Args>
class TMethod {
public:
    using TThunk = void (*)(void*, Args...);

    TMethod() = default;
    TMethod(std::nullptr_t) {}

    // TMethod<TObject*>::Make<&TMainForm::ShowExemple>(form)
    template <auto Member, class C>
    static TMethod Make(C* object)
    {
        using TClass = typename TMemberClass<decltype(Member)>::Type;
        static_assert(std::is_base_of_v<TClass, C> || std::is_same_v<TClass, C>,
                      "the member must belong to the object's class");
        TMethod m;
        m.FData.Data = static_cast<void*>(static_cast<TClass*>(object));
        m.FData.Code = CodeOf<Member>();
        return m;
    }

    // The code pointer that Make<Member> uses; published method tables keep it.
    template <auto Member>
    static TMethodCode CodeOf() noexcept
    {
        return reinterpret_cast<TMethodCode>(&Thunk<Member>);
    }

    static TMethod FromData(TMethodData data) noexcept
    {
        TMethod m;
        m.FData = data;
        return m;
    }
    static constexpr TMethodSignature Signature() noexcept { return MethodSignatureOf<Args...>(); }

    const TMethodData& Data() const noexcept { return FData; }
    void* Object() const noexcept { return FData.Data; }
    bool Assigned() const noexcept { return FData.Code != nullptr; }
    explicit operator bool() const noexcept { return Assigned(); }

    // Calling an empty reference does nothing, as an unassigned event does nothing.
    void operator()(Args... args) const
    {
        if (FData.Code)
            reinterpret_cast<TThunk>(FData.Code)(FData.Data, std::forward<Args>(args)...);
    }

    friend bool operator==(const TMethod& a, const TMethod& b) noexcept { return a.FData == b.FData; }
    friend bool operator==(const TMethod& a, std::nullptr_t) noexcept { return !a.Assigned(); }

private:
    template <class M>
    struct TMemberClass;
    template <class C, class R, class... A>
    struct TMemberClass<R (C::*)(A...)> {
        using Type = C;
    };
    template <class C, class R, class... A>
    struct TMemberClass<R (C::*)(A...) noexcept> {
        using Type = C;
    };

    template <auto Member>
    static void Thunk(void* object, Args... args)
    {
        using TClass = typename TMemberClass<decltype(Member)>::Type;
        (static_cast<TClass*>(object)->*Member)(std::forward<Args>(args)...);
    }

    TMethodData FData;
};
