/*
 * Implements the push button, the picture button and the check box on top of Qt widgets. Each
 * class describes its published properties in a class record built on first use and keeps its
 * state in its own fields, so properties can be set before a widget exists. UpdateWidget copies
 * that state to the widget and runs again after a change; the user's clicks come back through the
 * widget's clicked signal and end in Click.
 */
#include "qt/ButtonControls.h"

#include "core/ClassBuilder.h"
#include "qt/ControlProps.h"
#include "qt/Forms.h"
#include "qt/QtGlue.h"

#include <QBitmap>
#include <QCheckBox>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>

namespace cp = controlprops;

// ---- TButtonControl

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner)
{
    SetTabStop(true);
}

const TClassInfo& TButtonControl::StaticClass()
{
    static const TClassInfo info = TClassBuilder<TButtonControl, TWinControl>("TButtonControl").Build();
    return info;
}

const TClassInfo& TButtonControl::ClassType() const
{
    return StaticClass();
}

// ---- TButton

const TClassInfo& TButton::StaticClass()
{
    static const TClassInfo info = [] {
        TClassBuilder<TButton, TButtonControl> b("TButton");
        b.Bool("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false);
        cp::Caption(b);
        b.Bool("Default", &TButton::Default, &TButton::SetDefault).Default(false);
        cp::Enabled(b);
        cp::Font(b);
        b.Integer("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(0);
        cp::ParentFont(b);
        cp::Hints(b);
        cp::Tabs(b, true);
        cp::Visible(b);
        b.Event("OnClick", &TControl::OnClick, &TControl::SetOnClick);
        cp::FocusEvents(b);
        return b.Build();
    }();
    return info;
}

const TClassInfo& TButton::ClassType() const
{
    return StaticClass();
}

TButton::TButton(TComponent* owner) : TButtonControl(owner)
{
    SetBounds(0, 0, 75, 25);
}

void TButton::SetDefault(bool value)
{
    FDefault = value;
    if (Widget() != nullptr)
        UpdateWidget();
}

// The form gets its modal result before the inherited Click runs the handler, so an OnClick
// handler finds it already set and can replace it. A ModalResult of 0 leaves the form's value
// alone.
void TButton::Click()
{
    if (!CanFireEvents())
        return;
    if (TCustomForm* form = GetParentForm(); form != nullptr && FModalResult != 0)
        form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

QWidget* TButton::CreateWidget(QWidget* parentWidget)
{
    auto* button = new QPushButton(parentWidget);
    // The form handles Enter itself, for every kind of window.
    button->setAutoDefault(false);
    // Link() is the context object of the connection: once it is destroyed Qt drops the
    // connection, so the captured this is not used after that.
    QObject::connect(button, &QPushButton::clicked, Link(), [this] { Click(); });
    return button;
}

void TButton::UpdateWidget()
{
    TButtonControl::UpdateWidget();
    // The cast relies on CreateWidget having made a QPushButton; a subclass that creates another
    // widget must not inherit this method.
    auto* button = static_cast<QPushButton*>(Widget());
    button->setText(ToQString(Caption()));
    button->setDefault(FDefault);
}

// ---- TBitBtn

const TClassInfo& TBitBtn::StaticClass()
{
    static const TClassInfo info = [] {
        TClassBuilder<TBitBtn, TButton> b("TBitBtn");
        b.Object("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph);
        b.Integer("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1);
        return b.Build();
    }();
    return info;
}

const TClassInfo& TBitBtn::ClassType() const
{
    return StaticClass();
}

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), FGlyph(std::make_unique<TBitmap>())
{
    // Lets a change made directly on the bitmap refresh the button, without going through
    // SetGlyph.
    FGlyph->SetOnChange(TNotifyEvent::Make<&TBitBtn::GlyphChange>(this));
}

TBitBtn::~TBitBtn() = default;

void TBitBtn::SetGlyph(TBitmap* value)
{
    // The content is assigned to the bitmap the button already has, so the change hook set in the
    // constructor stays in place. Null is ignored and does not clear the picture.
    if (value != nullptr)
        FGlyph->Assign(value);
}

void TBitBtn::SetNumGlyphs(int value)
{
    // Keeps the count within 1 to 4, so 0 becomes 1 and 9 becomes 4. The lower bound also protects
    // the division in UpdateWidget.
    FNumGlyphs = value < 1 ? 1 : (value > 4 ? 4 : value);
    if (Widget() != nullptr)
        UpdateWidget();
}

void TBitBtn::GlyphChange(TObject*)
{
    if (Widget() != nullptr)
        UpdateWidget();
}

void TBitBtn::UpdateWidget()
{
    TButton::UpdateWidget();
    auto* button = static_cast<QPushButton*>(Widget());
    QImage image;
    const std::string& data = FGlyph->Data();
    if (data.empty() || !image.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size()))) {
        button->setIcon(QIcon());
        return;
    }
    // The glyphs stand side by side in equal parts: a 64 by 16 picture with NumGlyphs 4 gives
    // parts 16 wide. A picture 3 wide with 4 glyphs gives 0 and shows no icon.
    const int part = image.width() / FNumGlyphs;
    if (part <= 0) {
        button->setIcon(QIcon());
        return;
    }
    // A picture without transparency takes the colour of its bottom left pixel as
    // the transparent one, as button glyphs are drawn.
    const auto imagePart = [&](int index) {
        QPixmap pixmap = QPixmap::fromImage(image.copy(index * part, 0, part, image.height()));
        if (!image.hasAlphaChannel()) {
            // Each part uses its own bottom left pixel: with parts 16 wide and 16 high, part 1
            // reads the pixel at 16, 15.
            const QColor clear = image.pixelColor(index * part, image.height() - 1);
            pixmap.setMask(pixmap.createMaskFromColor(clear, Qt::MaskInColor));
        }
        return pixmap;
    };
    QIcon icon;
    icon.addPixmap(imagePart(0), QIcon::Normal);
    // Part 1 is the disabled look. With a single glyph Qt derives the disabled picture from the
    // normal one.
    if (FNumGlyphs > 1)
        icon.addPixmap(imagePart(1), QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(QSize(part, image.height()));
}

// ---- TCheckBox

const TClassInfo& TCheckBox::StaticClass()
{
    static const TClassInfo info = [] {
        TClassBuilder<TCheckBox, TButtonControl> b("TCheckBox");
        b.Bool("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed).Default(false);
        cp::Caption(b);
        b.Bool("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).NotStored();
        cp::Color(b, clBtnFace);
        cp::Enabled(b);
        cp::Font(b);
        cp::ParentColor(b, true);
        cp::ParentFont(b);
        cp::Hints(b);
        b.Enum("State", &TCheckBox::State, &TCheckBox::SetState, {"cbUnchecked", "cbChecked", "cbGrayed"})
            .Default(cbUnchecked);
        cp::Tabs(b, true);
        cp::Visible(b);
        b.Event("OnClick", &TControl::OnClick, &TControl::SetOnClick);
        cp::FocusEvents(b);
        return b.Build();
    }();
    return info;
}

const TClassInfo& TCheckBox::ClassType() const
{
    return StaticClass();
}

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner)
{
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::SetState(TCheckBoxState value)
{
    // An unchanged value must stop here, because a change made by the program also ends in Click,
    // just as one made by the user does.
    if (value == FState)
        return;
    FState = value;
    if (Widget() != nullptr)
        UpdateWidget();
    Click();
}

void TCheckBox::SetAllowGrayed(bool value)
{
    FAllowGrayed = value;
    if (Widget() != nullptr)
        UpdateWidget();
}

QWidget* TCheckBox::CreateWidget(QWidget* parentWidget)
{
    auto* box = new QCheckBox(parentWidget);
    QObject::connect(box, &QCheckBox::clicked, Link(), [this, box] {
        const Qt::CheckState shown = box->checkState();
        const TCheckBoxState state =
            shown == Qt::Checked ? cbChecked : (shown == Qt::PartiallyChecked ? cbGrayed : cbUnchecked);
        // The box already shows its new state when this runs, so the field is set directly;
        // SetState would write the same state back to the widget.
        if (state != FState) {
            FState = state;
            Click();
        }
    });
    return box;
}

void TCheckBox::UpdateWidget()
{
    TButtonControl::UpdateWidget();
    auto* box = static_cast<QCheckBox*>(Widget());
    // The box is only being brought in line with FState here, so its change signals stay silent
    // until the end of the method.
    const QSignalBlocker quiet(box);
    box->setText(ToQString(Caption()));
    box->setTristate(FAllowGrayed);
    box->setCheckState(FState == cbChecked ? Qt::Checked : (FState == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked));
}
