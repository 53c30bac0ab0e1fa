#pragma once
// A label that looks like a link and, when pressed, asks the desktop to open its
// URL. A label whose URL was never set apart from its caption follows the caption;
// one whose URL was set to something else keeps it.

#include "forms/TextControls.h"

#include <string>

class TAutoURLLabel : public TCustomLabel {
    PUBLISHED_CLASS(TAutoURLLabel, TCustomLabel);

public:
    // Blue, underlined, 100 pixels wide.
    explicit TAutoURLLabel(TComponent* owner);

    const std::string& URL() const { return FURL; }
    void SetURL(const std::string& value);

protected:
    void TextChanged() override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    std::string FURL;
    std::string FPreviousCaption;
};

// Adds the link cursor to the application's cursor table (done when the first
// label is made; harmless when repeated).
void RegisterAutoURLLabelCursor();
