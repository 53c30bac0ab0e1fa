// Compiled once per case by ctest (tests/compile/CMakeLists.txt): case 0 must
// compile; every other case is a fault the compiler must refuse with its message.
#include "core/ClassBuilder.h"
#include "forms/Application.h"
#include "forms/ButtonControls.h"
#include "forms/Forms.h"

class TDeclaredForm : public TForm {
    PUBLISHED_CLASS(TDeclaredForm, TForm);

public:
    using TForm::TForm;
};

// Leaves its declaration out: it would answer with TDeclaredForm's identity.
class TUndeclaredForm : public TDeclaredForm {
public:
    using TDeclaredForm::TDeclaredForm;
};

#if IDENTITY_CASE == 0
const TClassInfo& TDeclaredForm::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TDeclaredForm>();
    });
    return info;
}
void Use(TApplication& application)
{
    RegisterClasses<TDeclaredForm>();
    application.CreateForm<TDeclaredForm>();
}
#elif IDENTITY_CASE == 1
void Use()
{
    RegisterClasses<TUndeclaredForm>();
}
#elif IDENTITY_CASE == 2
void Use(TApplication& application)
{
    application.CreateForm<TUndeclaredForm>();
}
#elif IDENTITY_CASE == 3
TClassInfo Use()
{
    return BuildClass([] {
        return TClassBuilder<TUndeclaredForm>();
    });
}
#elif IDENTITY_CASE == 4
// Names a farther base than the nearest declared one.
class TSkipsItsParent : public TDeclaredForm {
    PUBLISHED_CLASS(TSkipsItsParent, TForm);
};
#elif IDENTITY_CASE == 5
// Names a class that is no base at all.
class TNamesAStranger : public TDeclaredForm {
    PUBLISHED_CLASS(TNamesAStranger, TButton);
};
#elif IDENTITY_CASE == 6
// A declaration copied from another class.
class TCopied : public TDeclaredForm {
    PUBLISHED_CLASS(TDeclaredForm, TForm);
};
#elif IDENTITY_CASE == 7
// A table with more properties than a builder has room for.
const TClassInfo& TDeclaredForm::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        TClassBuilder<TDeclaredForm> b;
        for (std::size_t i = 0; i <= TClassBuilderBase::PropRoom; ++i)
            b.Integer<&TComponent::Tag, &TComponent::SetTag>("Tag");
        return b;
    });
    return info;
}
#endif
