/*
 * Fills the box from its parsed description, publishes its OK handler by name, and keeps a global
 * pointer to the box made while that pointer was null.
 */
#include "About.h"

#include "FormTexts.h"
#include "aurllabl.h"

#include "core/ClassBuilder.h"
#include "forms/ShadowLabel.h"

TAboutBox* AboutBox = nullptr;

const TClassInfo& TAboutBox::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TAboutBox>().Method<&TAboutBox::OKButtonClick>("OKButtonClick");
    });
    return info;
}

TAboutBox::TAboutBox(TComponent* owner) : TForm(owner)
{
    // The box's own control classes, which its description names.
    RegisterClasses<TAutoURLLabel, TShadowLabel, TAboutBox>();
    ReadParsedDescription(ParsedFormText("About.form"));
    if (AboutBox == nullptr)
        AboutBox = this;
}

TAboutBox::~TAboutBox()
{
    // Destroying a second box while the first still lives leaves the pointer alone.
    if (AboutBox == this)
        AboutBox = nullptr;
}

void TAboutBox::OKButtonClick(TObject*)
{
    Close();
}
