#include "core/TypInfo.h"
#include "forms/ButtonControls.h"
#include "forms/Containers.h"
#include "forms/Controls.h"
#include "forms/Forms.h"
#include "forms/OpenDialog.h"
#include "forms/Shapes.h"
#include "forms/TextControls.h"

void RegisterFrameworkClasses()
{
    static const bool done = [] {
        for (const TClassInfo* info :
             {&TControl::StaticClass(), &TWinControl::StaticClass(), &TForm::StaticClass(), &TLabel::StaticClass(),
              &TEdit::StaticClass(), &TRichEdit::StaticClass(), &TCheckBox::StaticClass(), &TButton::StaticClass(),
              &TBitBtn::StaticClass(), &TGroupBox::StaticClass(), &TPanel::StaticClass(), &TBevel::StaticClass(),
              &TImage::StaticClass(), &TGauge::StaticClass(), &TOpenDialog::StaticClass()})
            RegisterClass(*info);
        return true;
    }();
    (void)done;
}
