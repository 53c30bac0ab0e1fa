/*
 * Hands the framework's component classes to RegisterClasses.
 */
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
    // The static makes the registration run once however often this is called; the comma
    // expression gives it a value.
    static const bool done =
        (RegisterClasses<TControl, TWinControl, TForm, TLabel, TEdit, TRichEdit, TCheckBox, TButton, TBitBtn, TGroupBox,
                         TPanel, TBevel, TImage, TGauge, TOpenDialog>(),
         true);
    (void)done;
}
