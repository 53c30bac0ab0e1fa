#pragma once
// Labels, one-line edits and the multi-line rich edit.

#include "forms/Controls.h"

#include <memory>

// A label draws its caption itself. With ShowAccelChar an "&" marks the next letter
// as underlined ("&&" shows one "&"); with AutoSize the label takes the size of its
// text once it is shown (word wrap keeps the width and fits the height).
class TCustomLabel : public TGraphicControl {
    PUBLISHED_CLASS(TCustomLabel, TGraphicControl);

public:
    explicit TCustomLabel(TComponent* owner);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);

protected:
    void UpdatePeer() override;
    void TextChanged() override;
    void AdjustBounds();

private:
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
    bool FShowAccelChar = true;
    bool FTransparent = false;
    bool FWordWrap = false;
};

class TLabel : public TCustomLabel {
    PUBLISHED_CLASS(TLabel, TCustomLabel);

public:
    explicit TLabel(TComponent* owner);
};

// A one-line edit. OnChange runs whenever the text changes, typed or set by code.
class TCustomEdit : public TWinControl {
    PUBLISHED_CLASS(TCustomEdit, TWinControl);

public:
    explicit TCustomEdit(TComponent* owner);

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(const TNotifyEvent& handler) { FOnChange = handler; }

    bool AcceptsFocus() const override { return true; }

protected:
    void TextChanged() override;
    virtual void Change();

private:
    bool FReadOnly = false;
    int FMaxLength = 0;
    TNotifyEvent FOnChange;
};

class TEdit : public TCustomEdit {
    PUBLISHED_CLASS(TEdit, TCustomEdit);

public:
    explicit TEdit(TComponent* owner);
};

// A multi-line edit whose lines are a string list; shown as plain text.
class TRichEdit : public TWinControl {
    PUBLISHED_CLASS(TRichEdit, TWinControl);

public:
    explicit TRichEdit(TComponent* owner);
    ~TRichEdit() override;

    TStrings* Lines() const { return FLines.get(); }
    void SetLines(TStrings* value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(const TNotifyEvent& handler) { FOnChange = handler; }

    bool AcceptsFocus() const override { return true; }
    // The user edited the text: the lines take it, the peer keeps its own.
    void LinesFromWidget(const std::string& text);

private:
    void LinesChange(TObject* sender);

    std::unique_ptr<TStringList> FLines;
    bool FReadOnly = false;
    TBorderStyle FBorderStyle = bsSingle;
    bool FTakingWidgetText = false;
    TNotifyEvent FOnChange;
};
