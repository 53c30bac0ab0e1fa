/*
 * Enters the class descriptions of the framework's controls and of its open dialog into the class
 * registry, so that they can be found there at run time. The work hangs on a function-local
 * static, so repeated calls register nothing twice.
 */
#include "core/TypInfo.h"
#include "qt/ButtonControls.h"
#include "qt/Containers.h"
#include "qt/Controls.h"
#include "qt/Forms.h"
#include "qt/OpenDialog.h"
#include "qt/Shapes.h"
#include "qt/TextControls.h"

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
