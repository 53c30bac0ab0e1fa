#pragma once
// The About box: the program's name, version, mail link and copyright line. Made
// once at start, hidden, and shown modally as often as asked.

#include "forms/Forms.h"

class TAboutBox : public TForm {
    PUBLISHED_CLASS(TAboutBox, TForm);

public:
    // Reads the box's description (resources/About.form) into the new form.
    explicit TAboutBox(TComponent* owner);
    ~TAboutBox() override;

    void OKButtonClick(TObject* sender);
};

// The program's About box, while it exists.
extern TAboutBox* AboutBox;
