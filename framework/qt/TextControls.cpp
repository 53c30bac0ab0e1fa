/*
 * Implements a label that paints its own caption, and one-line and multi-line edits that each
 * drive a Qt widget. The label measures and paints with the same flags and the same ShownText, so
 * its automatic size fits what is drawn. The edits hold their state in the control and push it out
 * in UpdateWidget, while typing comes back through textChanged. Blocked signals on the way out,
 * and FTakingWidgetText on the way back in the multi-line edit, keep one direction from setting
 * off the other.
 */
#include "qt/TextControls.h"

#include "core/ClassBuilder.h"
#include "qt/ControlProps.h"
#include "qt/QtGlue.h"
#include "qt/TextWrap.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextDocument>

namespace cp = controlprops;

// ---- TCustomLabel

const TClassInfo& TCustomLabel::StaticClass()
{
    static const TClassInfo info = [] {
        TClassBuilder<TCustomLabel, TGraphicControl> b("TCustomLabel");
        cp::Align(b);
        b.Enum("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment,
               {"taLeftJustify", "taRightJustify", "taCenter"})
            .Default(taLeftJustify);
        b.Bool("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize).Default(true);
        cp::Caption(b);
        cp::Color(b, clBtnFace);
        cp::Enabled(b);
        cp::Font(b);
        cp::ParentColor(b, true);
        cp::ParentFont(b);
        cp::Hints(b);
        b.Bool("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar).Default(true);
        b.Bool("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent).Default(false);
        cp::Visible(b);
        b.Bool("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap).Default(false);
        cp::MouseEvents(b);
        return b.Build();
    }();
    return info;
}

const TClassInfo& TCustomLabel::ClassType() const
{
    return StaticClass();
}

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAlignment(TAlignment value)
{
    FAlignment = value;
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool value)
{
    FAutoSize = value;
    AdjustBounds();
}

void TCustomLabel::SetShowAccelChar(bool value)
{
    FShowAccelChar = value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool value)
{
    FTransparent = value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool value)
{
    FWordWrap = value;
    AdjustBounds();
    Invalidate();
}

// Paint and AdjustBounds both use these flags; a flag added in one place only would make the
// measured size differ from the drawn text. Qt treats a line end as a space under TextSingleLine,
// so that flag has to stay off for a wrapped caption.
int TCustomLabel::DrawTextFlags() const
{
    int flags = Qt::AlignTop;
    switch (FAlignment) {
    case taRightJustify:
        flags |= Qt::AlignRight;
        break;
    case taCenter:
        flags |= Qt::AlignHCenter;
        break;
    default:
        flags |= Qt::AlignLeft;
        break;
    }
    // A wrapped caption comes broken into lines already (ShownText).
    if (!FWordWrap)
        flags |= Qt::TextSingleLine;
    if (FShowAccelChar)
        flags |= Qt::TextShowMnemonic;
    return flags;
}

void TCustomLabel::Paint(QPainter& painter)
{
    const QRect area(0, 0, Width(), Height());
    if (!FTransparent) {
        const QColor back = ToQColor(Color());
        if (back.isValid())
            painter.fillRect(area, back);
    }
    painter.setFont(ToQFont(*Font()));
    QColor ink = ToQColor(Font()->Color());
    if (!Enabled() || !ink.isValid())
        ink = Widget()->palette().color(Enabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    painter.setPen(ink);
    painter.drawText(area, DrawTextFlags(), ShownText(painter.fontMetrics(), area.width()));
}

QString TCustomLabel::ShownText(const QFontMetrics& metrics, int width) const
{
    const QString text = ToQString(Caption());
    return FWordWrap ? WrapAtSpaces(text, metrics, width, FShowAccelChar) : text;
}

// Fits the bounds to the caption. It also leaves them alone while the label has an alignment or is
// still in its first loading.
void TCustomLabel::AdjustBounds()
{
    // Sizes come from the font's metrics, which exist only with a display; a label
    // without a widget keeps the size its description gave it.
    if (!FAutoSize || Widget() == nullptr || Align() != alNone || IsLoadingFirstTime())
        return;
    const QFontMetrics metrics(ToQFont(*Font()));
    // An empty caption is measured as one space, so the label keeps the height of a line. The wrap
    // width is at least 1, even for a label of width 0.
    const QString text = Caption().empty() ? QStringLiteral(" ") : ShownText(metrics, std::max(1, Width()));
    // Without wrapping the text is measured in a very wide area, so the present width does not
    // limit the result.
    const int limit = FWordWrap ? std::max(1, Width()) : 32767;
    QRect needed = metrics.boundingRect(QRect(0, 0, limit, 32767), DrawTextFlags(), text);
    // A wrapped label keeps its width and changes only in height. Taking the measured width would
    // narrow it to its longest line, and the next call would wrap at that smaller width.
    const int width = FWordWrap ? Width() : needed.width();
    int left = Left();
    // Right-justified text keeps its right edge. With Left 100, width 65 and a text 40 wide, the
    // label moves to 125 and still ends at 165.
    if (FAlignment == taRightJustify && !FWordWrap)
        left = Left() + Width() - width;
    SetBounds(left, Top(), width, needed.height());
}

void TCustomLabel::UpdateWidget()
{
    // AdjustBounds does nothing before a widget exists, so a caption or font set earlier gets its
    // size here.
    TGraphicControl::UpdateWidget();
    AdjustBounds();
}

void TCustomLabel::TextChanged()
{
    AdjustBounds();
    // The new text can need the same size as the old one, so the redraw is asked for separately
    // from the change of bounds.
    Invalidate();
}

// ---- TLabel

TLabel::TLabel(TComponent* owner) : TCustomLabel(owner) {}

const TClassInfo& TLabel::StaticClass()
{
    static const TClassInfo info = TClassBuilder<TLabel, TCustomLabel>("TLabel").Build();
    return info;
}

const TClassInfo& TLabel::ClassType() const
{
    return StaticClass();
}

// ---- TCustomEdit

const TClassInfo& TCustomEdit::StaticClass()
{
    // No properties are published at this level. TEdit names the ones it wants, using the
    // accessors inherited from here.
    static const TClassInfo info = TClassBuilder<TCustomEdit, TWinControl>("TCustomEdit").Build();
    return info;
}

const TClassInfo& TCustomEdit::ClassType() const
{
    return StaticClass();
}

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetColor(clWindow);
}

void TCustomEdit::SetReadOnly(bool value)
{
    FReadOnly = value;
    // UpdateWidget uses the widget without testing for null, so the setter checks first. Without a
    // widget the value just waits in its field.
    if (Widget() != nullptr)
        UpdateWidget();
}

void TCustomEdit::SetMaxLength(int value)
{
    // Zero stands for no limit of the control's own, and negative values are stored as zero.
    // UpdateWidget turns it into 32767, which is also the default of QLineEdit.
    FMaxLength = value < 0 ? 0 : value;
    if (Widget() != nullptr)
        UpdateWidget();
}

QWidget* TCustomEdit::CreateWidget(QWidget* parentWidget)
{
    auto* edit = new QLineEdit(parentWidget);
    // Link() is the context object of the connection, so Qt drops the connection when that object
    // is destroyed.
    QObject::connect(edit, &QLineEdit::textChanged, Link(),
                     [this](const QString& text) { TextFromWidget(FromQString(text)); });
    return edit;
}

void TCustomEdit::UpdateWidget()
{
    TWinControl::UpdateWidget();
    // The cast relies on CreateWidget having made a QLineEdit; a descendant that creates another
    // kind of widget must replace this method too.
    auto* edit = static_cast<QLineEdit*>(Widget());
    // Both setMaxLength, which can cut the text, and setText can emit textChanged. Unblocked, the
    // program's own update would come back through TextFromWidget as if it had been typed.
    const QSignalBlocker quiet(edit);
    // Setting the limit puts the cursor at the end, even an unchanged limit.
    const int maxLength = FMaxLength > 0 ? FMaxLength : 32767;
    if (edit->maxLength() != maxLength)
        edit->setMaxLength(maxLength);
    const QString text = ToQString(Text());
    // setText also drops the selection and the undo history, so a text that is already shown is
    // left untouched.
    if (edit->text() != text) {
        edit->setText(text);
        // A text set by the program shows its start, as the classic edit does; typed
        // text never comes this way, so the typing cursor stays where it is.
        edit->setCursorPosition(0);
    }
    edit->setReadOnly(FReadOnly);
    ApplyColors(edit, Font()->Color(), Color(), true);
}

void TCustomEdit::TextChanged()
{
    Change();
}

void TCustomEdit::Change()
{
    if (FOnChange && CanFireEvents())
        Guarded([this] { FOnChange(this); });
}

// ---- TEdit

const TClassInfo& TEdit::StaticClass()
{
    static const TClassInfo info = [] {
        TClassBuilder<TEdit, TCustomEdit> b("TEdit");
        cp::Color(b, clWindow);
        cp::Enabled(b);
        cp::Font(b);
        b.Integer("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0);
        cp::ParentColor(b, false);
        cp::ParentFont(b);
        cp::Hints(b);
        b.Bool("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false);
        cp::Tabs(b, true);
        b.String("Text", &TControl::Text, &TControl::SetText);
        cp::Visible(b);
        b.Event("OnChange", &TCustomEdit::OnChange, &TCustomEdit::SetOnChange);
        b.Event("OnClick", &TControl::OnClick, &TControl::SetOnClick);
        cp::FocusEvents(b);
        return b.Build();
    }();
    return info;
}

const TClassInfo& TEdit::ClassType() const
{
    return StaticClass();
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner) {}

// ---- TRichEdit

const TClassInfo& TRichEdit::StaticClass()
{
    static const TClassInfo info = [] {
        TClassBuilder<TRichEdit, TWinControl> b("TRichEdit");
        cp::Align(b);
        b.Enum("BorderStyle", &TRichEdit::BorderStyle, &TRichEdit::SetBorderStyle, {"bsNone", "bsSingle"})
            .Default(bsSingle);
        cp::Color(b, clWindow);
        cp::Enabled(b);
        cp::Font(b);
        b.Object("Lines", &TRichEdit::Lines, &TRichEdit::SetLines);
        cp::ParentColor(b, false);
        cp::ParentFont(b);
        cp::Hints(b);
        b.Bool("ReadOnly", &TRichEdit::ReadOnly, &TRichEdit::SetReadOnly).Default(false);
        cp::Tabs(b, true);
        cp::Visible(b);
        b.Event("OnChange", &TRichEdit::OnChange, &TRichEdit::SetOnChange);
        cp::FocusEvents(b);
        return b.Build();
    }();
    return info;
}

const TClassInfo& TRichEdit::ClassType() const
{
    return StaticClass();
}

TRichEdit::TRichEdit(TComponent* owner) : TWinControl(owner), FLines(std::make_unique<TStringList>())
{
    SetBounds(0, 0, 185, 89);
    SetTabStop(true);
    SetColor(clWindow);
    FLines->SetOnChange(TNotifyEvent::Make<&TRichEdit::LinesChange>(this));
}

TRichEdit::~TRichEdit()
{
    // The list is destroyed after this body has run. With the handler gone, nothing it reports by
    // then can call into a control that is partly destroyed.
    FLines->SetOnChange(TNotifyEvent());
}

// The control keeps its own list and fills it through Assign. The widget is not touched here,
// since it follows through LinesChange; null changes nothing.
void TRichEdit::SetLines(TStrings* value)
{
    if (value != nullptr)
        FLines->Assign(value);
}

void TRichEdit::SetReadOnly(bool value)
{
    FReadOnly = value;
    if (Widget() != nullptr)
        UpdateWidget();
}

void TRichEdit::SetBorderStyle(TBorderStyle value)
{
    FBorderStyle = value == bsNone ? bsNone : bsSingle;
    if (Widget() != nullptr)
        UpdateWidget();
}

// Serves changes from the program and from typing alike. Typed text is already in the widget, and
// writing it back could move the cursor wherever the joined lines differ from what was typed, so
// the flag skips that step. OnChange is fired in both cases.
void TRichEdit::LinesChange(TObject*)
{
    if (!FTakingWidgetText && Widget() != nullptr)
        UpdateWidget();
    if (FOnChange && CanFireEvents())
        Guarded([this] { FOnChange(this); });
}

QWidget* TRichEdit::CreateWidget(QWidget* parentWidget)
{
    auto* edit = new QPlainTextEdit(parentWidget);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // As the classic rich edit: no scroll bars and a thin margin, so a legend sized
    // for its lines shows them all.
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->document()->setDocumentMargin(1);
    QObject::connect(edit, &QPlainTextEdit::textChanged, Link(), [this, edit] {
        // The flag is up only while SetText runs, because LinesChange is called from within it.
        FTakingWidgetText = true;
        try {
            FLines->SetText(FromQString(edit->toPlainText()));
        } catch (...) {
            // The exception stops here because Qt does not support throwing through its signal
            // delivery. The flag must fall on this path too, or later changes to the lines by the
            // program would no longer reach the widget.
            FTakingWidgetText = false;
            return;
        }
        FTakingWidgetText = false;
    });
    return edit;
}

void TRichEdit::UpdateWidget()
{
    TWinControl::UpdateWidget();
    auto* edit = static_cast<QPlainTextEdit*>(Widget());
    // setPlainText would otherwise run the textChanged handler and write the lines back into the
    // list they came from.
    const QSignalBlocker quiet(edit);
    std::string text;
    for (int i = 0; i < FLines->Count(); ++i) {
        // Line ends go between lines, not after the last: "a" and "b" give "a\nb", the form
        // toPlainText returns. A closing line end would show as an extra empty line.
        if (i > 0)
            text += '\n';
        text += FLines->Get(i);
    }
    const QString shown = ToQString(text);
    // setPlainText resets the cursor and the undo history, so it runs only when the text really
    // differs.
    if (edit->toPlainText() != shown)
        edit->setPlainText(shown);
    edit->setReadOnly(FReadOnly);
    edit->setFrameShape(FBorderStyle == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
    ApplyColors(edit, Font()->Color(), Color(), true);
    // A disabled legend keeps its text readable, as on the classic desktop.
    QPalette palette = edit->palette();
    // The palette is copied after ApplyColors, so the colours set there are kept and only the
    // disabled group is changed.
    palette.setColor(QPalette::Disabled, QPalette::Base, ToQColor(Color()));
    if (const QColor ink = ToQColor(Font()->Color()); ink.isValid())
        palette.setColor(QPalette::Disabled, QPalette::Text, ink);
    edit->setPalette(palette);
}
