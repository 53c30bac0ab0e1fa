/*
 * Turns property changes on fonts and pictures into change notices and builds the run-time class
 * descriptions the text form reads and writes them by. A font setter compares first and stays
 * quiet when the value is equal; picture data is replaced and reported without a comparison.
 * Picture bytes are no published property: they pass through DefineProperties, whose read side
 * ends in SetData, so a loaded picture gives notice just like an assigned one.
 */
#include "core/Graphics.h"

#include "core/ClassBuilder.h"

// ---- TFont

const TClassInfo& TFont::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TFont>()
            .Integer<&TFont::Color, &TFont::SetColor>("Color")
            .Idents(ColorIdents())
            .Integer<&TFont::Height, &TFont::SetHeight>("Height")
            .String<&TFont::Name, &TFont::SetName>("Name")
            .Set<&TFont::Style, &TFont::SetStyle>("Style", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
    });
    return info;
}
void TFont::SetColor(TColor value)
{
    if (value == FColor)
        return;
    FColor = value;
    Changed();
}

void TFont::SetHeight(int value)
{
    if (value == FHeight)
        return;
    FHeight = value;
    Changed();
}

void TFont::SetName(const std::string& value)
{
    if (value == FName)
        return;
    FName = value;
    Changed();
}

void TFont::SetStyle(TFontStyles value)
{
    if (value == FStyle)
        return;
    FStyle = value;
    Changed();
}

void TFont::Assign(TPersistent* source)
{
    auto* other = ObjectAs<TFont>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Copied field by field instead of through the setters, so four differing values raise one
    // notice, not four; one is raised even when nothing differs.
    FColor = other->FColor;
    FHeight = other->FHeight;
    FName = other->FName;
    FStyle = other->FStyle;
    Changed();
}

// ---- TPicture, TBitmap

const TClassInfo& TPicture::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TPicture>();
    });
    return info;
}
void TPicture::SetData(const std::string& bytes)
{
    FData = bytes;
    FOnChange(this);
}

void TPicture::Assign(TPersistent* source)
{
    if (auto* other = dynamic_cast<TPicture*>(source)) {
        SetData(other->FData);
        return;
    }
    // Null fails the cast above and means "clear" here, so it must be caught before the base class
    // gets the call.
    if (!source) {
        SetData({});
        return;
    }
    TPersistent::Assign(source);
}

void TPicture::DefineProperties(TFiler& filer)
{
    filer.DefineBinaryProperty(
        "Data",
        [this](const std::string& bytes) {
            SetData(bytes);
        },
        [this] {
            return FData;
        },
        !FData.empty());
}

const TClassInfo& TBitmap::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TBitmap>();
    });
    return info;
}
