/*
 * Provides the base of the visual controls and their bridge to Qt. A control's fields hold its
 * state, and its widget is made later from them, so it can be destroyed and built again. Input
 * enters through TPaintWidget and TControlLink, reaches the control's methods and ends in the
 * program's handlers, with exceptions caught before they reach Qt. Fonts, colours and hint
 * settings flow from parent to children, while bounds changes lead to AlignControls. During the
 * first load layout and tab order wait for Loaded.
 */
#include "qt/Controls.h"

#include "core/ClassBuilder.h"
#include "qt/Application.h"
#include "qt/ControlProps.h"
#include "qt/Forms.h"
#include "qt/QtCursors.h"
#include "qt/QtGlue.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cstdio>

// ---- hints and guarded calls

std::string GetShortHint(const std::string& hint)
{
    // "Open|Opens a list" has the short hint "Open" and the long hint "Opens a list"; a hint
    // without a bar serves as both.
    const std::size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}

std::string GetLongHint(const std::string& hint)
{
    const std::size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

void CallGuarded(TObject* sender, const std::function<void()>& call)
{
    try {
        call();
    } catch (...) {
        // The exception is still being handled here, so HandleException can get at it although
        // only the sender is passed.
        if (Application != nullptr) {
            Application->HandleException(sender);
        } else {
            try {
                // Throwing again inside the handler recovers the exception's type, so a standard
                // exception can be printed with its own text.
                throw;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "Unknown exception\n");
            }
        }
    }
}

// ---- Qt bridge

QString ToQString(const std::string& text)
{
    // The length is passed along, so a NUL inside the text does not cut it short.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool HaveWidgets()
{
    // Gives false when there is no application object or only a non-widget one. Controls then keep
    // working as plain data and make no widgets.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QColor ToQColor(TColor color)
{
    if (color == clNone || color == clDefault)
        return {};
    // An ordinary colour has red in its lowest byte: 0x00FF8000 gives red 0, green 128 and blue
    // 255. A set top bit marks a system colour, which is looked up in the current palette.
    const auto bits = static_cast<std::uint32_t>(color);
    if ((bits & 0x80000000u) == 0)
        return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                      static_cast<int>((bits >> 16) & 0xFF));
    const QPalette palette = QGuiApplication::palette();
    switch (color) {
    case clWindow:
        return palette.color(QPalette::Base);
    case clWindowText:
    case clMenuText:
        return palette.color(QPalette::Text);
    case clBtnText:
    case clCaptionText:
        return palette.color(QPalette::ButtonText);
    case clBtnShadow:
        return palette.color(QPalette::Dark);
    case clBtnHighlight:
        return palette.color(QPalette::Light);
    case clHighlight:
    case clActiveCaption:
        return palette.color(QPalette::Highlight);
    case clHighlightText:
        return palette.color(QPalette::HighlightedText);
    case clGrayText:
        return palette.color(QPalette::Disabled, QPalette::Text);
    case clInfoBk:
        return palette.color(QPalette::ToolTipBase);
    case clInfoText:
        return palette.color(QPalette::ToolTipText);
    case clInactiveCaption:
        return palette.color(QPalette::Mid);
    case clInactiveCaptionText:
        // The classic desktop's value: a light grey that marks a field as output.
        return QColor(0xC0, 0xC0, 0xC0);
    case clWindowFrame:
        return palette.color(QPalette::Shadow);
    // System colours without a case of their own get the button face.
    default:
        return palette.color(QPalette::Button);
    }
}

QFont ToQFont(const TFont& font)
{
    QFont result = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QString family = ToQString(font.Name());
    // A family that is not installed is not set, so the text keeps the desktop's general font
    // instead of some substitute.
    if (!family.isEmpty() && family != QLatin1String("MS Sans Serif") && QFontDatabase::hasFamily(family))
        result.setFamily(family);
    else if (family == QLatin1String("MS Sans Serif"))
        // That face is narrow, and descriptions fit their texts to it: the desktop's
        // face at its own width would cut captions at the described bounds.
        result.setStretch(QFont::SemiCondensed);
    result.setStyleHint(QFont::SansSerif);
    // A negative height is the pixel size itself, so -11 gives 11. A positive one includes the
    // line's spacing and is reduced to four fifths, so 16 gives 12, with 1 as the lower limit.
    // Zero keeps the desktop font's size.
    const int height = font.Height();
    if (height < 0)
        result.setPixelSize(-height);
    else if (height > 0)
        result.setPixelSize(std::max(1, height * 4 / 5));
    const TFontStyles style = font.Style();
    result.setBold(style.Contains(fsBold));
    result.setItalic(style.Contains(fsItalic));
    result.setUnderline(style.Contains(fsUnderline));
    result.setStrikeOut(style.Contains(fsStrikeOut));
    return result;
}

void ApplyColors(QWidget* widget, TColor textColor, TColor background, bool fillBackground)
{
    QPalette palette = widget->palette();
    const QColor text = ToQColor(textColor);
    if (text.isValid()) {
        // Only the active and inactive groups are changed; the disabled group keeps its colours,
        // so a disabled control still looks disabled.
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            palette.setColor(QPalette::Active, role, text);
            palette.setColor(QPalette::Inactive, role, text);
        }
    }
    const QColor back = ToQColor(background);
    if (back.isValid() && fillBackground) {
        palette.setColor(QPalette::Window, back);
        palette.setColor(QPalette::Base, back);
    }
    widget->setPalette(palette);
    // A widget fills its background only when the caller asks for it and the colour is a real one;
    // otherwise what lies behind may show through.
    widget->setAutoFillBackground(fillBackground && back.isValid());
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState state;
    if (modifiers & Qt::ShiftModifier)
        state.Include(ssShift);
    if (modifiers & Qt::AltModifier)
        state.Include(ssAlt);
    if (modifiers & Qt::ControlModifier)
        state.Include(ssCtrl);
    if (buttons & Qt::LeftButton)
        state.Include(ssLeft);
    if (buttons & Qt::RightButton)
        state.Include(ssRight);
    if (buttons & Qt::MiddleButton)
        state.Include(ssMiddle);
    return state;
}

namespace {

TMouseButton ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

} // namespace

TControlLink::~TControlLink()
{
    // The widget must not outlive this link, which is its event filter and leads to the control.
    DestroyWidget();
}

void TControlLink::Attach(QWidget* widget)
{
    FWidget = widget;
    widget->installEventFilter(this);
}

void TControlLink::DestroyWidget()
{
    if (QWidget* widget = FWidget.data()) {
        // The filter is removed and the pointer cleared before the delete, so events raised while
        // the widget goes away are not dispatched, and code that asks for the widget finds none.
        widget->removeEventFilter(this);
        FWidget.clear();
        delete widget;
    }
}

bool TControlLink::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FWidget.data() || !FControl->CanFireEvents())
        return false;
    CallGuarded(FControl, [&] { Dispatch(event); });
    // False lets Qt handle the event as usual; the filter only watches, even when a handler has
    // raised an exception.
    return false;
}

void TControlLink::Dispatch(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (auto* control = dynamic_cast<TWinControl*>(FControl)) {
            // The form hears which of its controls got the focus, but not about focus that lands
            // on the form itself.
            if (TCustomForm* form = control->GetParentForm(); form != nullptr && form != control)
                form->FocusEntered(control);
        }
        break;
    case QEvent::Enter:
        if (Application != nullptr)
            Application->HintMouseEntered(FControl);
        break;
    case QEvent::Leave:
        // When the pointer leaves a control its parent takes over as the hint source, because
        // moving from a child back onto the parent does not have to bring a new Enter event. A
        // control without a parent passes null.
        if (Application != nullptr)
            Application->HintMouseEntered(FControl->Parent());
        break;
    default:
        break;
    }
}

TPaintWidget::TPaintWidget(TControl* control, QWidget* parent) : QWidget(parent), FControl(control)
{
    // Without tracking Qt reports moves only while a button is held down, and OnMouseMove would
    // miss the rest.
    setMouseTracking(true);
}

void TPaintWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    try {
        TControlLink::Paint(FControl, painter);
    } catch (...) {
        // A paint that fails leaves the area as it is; the event loop must go on.
    }
}

// The mouse hooks may be overridden by controls of the program: whatever they raise
// is reported here, at the edge of Qt's event loop.
void TPaintWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const TMouseButton button = ButtonOf(event->button());
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    CallGuarded(FControl, [&] { TControlLink::MouseDown(FControl, button, shift, at.x(), at.y()); });
}

void TPaintWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    CallGuarded(FControl, [&] { TControlLink::MouseMove(FControl, shift, at.x(), at.y()); });
}

void TPaintWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // A click counts only when the left button is released inside the widget, so the user can
    // cancel by dragging out. Click runs before MouseUp, while MouseUp is also reported for a
    // release outside.
    const bool inside = rect().contains(at);
    const TMouseButton button = ButtonOf(event->button());
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    CallGuarded(FControl, [&] {
        if (inside && button == mbLeft)
            FControl->Click();
        TControlLink::MouseUp(FControl, button, shift, at.x(), at.y());
    });
}

// ---- TControl

const TClassInfo& TControl::StaticClass()
{
    // The record is built on the first call and shared by all later ones. A subclass names its
    // base class to the builder.
    static const TClassInfo info = TClassBuilder<TControl, TComponent>("TControl")
                                       .Integer("Left", &TControl::Left, &TControl::SetLeft)
                                       .Integer("Top", &TControl::Top, &TControl::SetTop)
                                       .Integer("Width", &TControl::Width, &TControl::SetWidth)
                                       .Integer("Height", &TControl::Height, &TControl::SetHeight)
                                       .Integer("Cursor", &TControl::Cursor, &TControl::SetCursor)
                                       .Idents(CursorIdents())
                                       .Default(crDefault)
                                       .String("Hint", &TControl::Hint, &TControl::SetHint)
                                       .Build();
    return info;
}

const TClassInfo& TControl::ClassType() const
{
    return StaticClass();
}

TControl::TControl(TComponent* owner)
    : TComponent(owner), FFont(std::make_unique<TFont>()), FLink(std::make_unique<TControlLink>(this))
{
    // A change made directly on the font object reaches the control as well, which then stops
    // following its parent's font.
    FFont->SetOnChange(TNotifyEvent::Make<&TControl::FontChange>(this));
}

TControl::~TControl()
{
    // The widget goes first, while the control still has its parent. The parts of derived classes
    // are already gone here, which does no harm to RemoveControl because it only compares
    // pointers.
    FLink->DestroyWidget();
    if (FParent != nullptr)
        FParent->RemoveControl(this);
    FParent = nullptr;
}

QWidget* TControl::Widget() const
{
    return FLink->Widget();
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == FParent)
        return;
    // Walks up from the new parent, starting with that parent itself. A ring of parents would make
    // GetParentForm and the other walks up the tree run forever.
    for (TWinControl* up = parent; up != nullptr; up = up->Parent()) {
        if (up == this)
            throw EComponentError("A control cannot have itself or one of its controls as its parent");
    }
    if (FParent != nullptr) {
        // The widget tree hangs below the old parent's widget, so it is dropped here and built
        // again below the new one.
        DestroyWidget();
        FParent->RemoveControl(this);
    }
    // The parent has to be set before InsertControl, which may call SetTabOrder; without a parent
    // that call would only store the value again.
    FParent = parent;
    if (parent == nullptr)
        return;
    parent->InsertControl(this);
    // Inherited settings are taken over before the widget is made, so it starts out with the right
    // look.
    ApplyParentFont();
    ApplyParentColor();
    ApplyParentShowHint();
    if (parent->Widget() != nullptr) {
        CreateWidgetTree(parent->Widget());
        if (TCustomForm* form = GetParentForm())
            form->UpdateTabOrder();
    }
    if (FAlign != alNone)
        RequestAlign();
}

TComponent* TControl::GetParentComponent() const
{
    return FParent;
}

void TControl::SetParentComponent(TComponent* parent)
{
    if (parent == nullptr) {
        SetParent(nullptr);
        return;
    }
    // Any component may be offered as a parent, but only a windowed control can hold others. The
    // error names both components.
    auto* container = dynamic_cast<TWinControl*>(parent);
    if (container == nullptr)
        throw EComponentError("Control " + Name() + " cannot stand in " + parent->Name() + ", which holds no controls");
    SetParent(container);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    // Stopping on equal bounds avoids needless layout work when an aligned control is put where it
    // already is.
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    // A widget that is a window of its own is left out, because these coordinates are relative to
    // a parent.
    if (QWidget* widget = Widget(); widget != nullptr && !widget->isWindow())
        widget->setGeometry(FLeft, FTop, FWidth, FHeight);
    // The control's own children are laid out first, then the parent is asked to place this
    // control and its siblings again, which may correct the bounds just set.
    BoundsChanged();
    if (FAlign != alNone)
        RequestAlign();
}

void TControl::RequestAlign()
{
    // While the parent is loading for the first time, its Loaded does one layout for all the
    // children.
    if (FParent != nullptr && !FParent->IsLoadingFirstTime())
        FParent->AlignControls();
}

void TControl::SetAlign(TAlign value)
{
    if (value == FAlign)
        return;
    FAlign = value;
    RequestAlign();
}

void TControl::SetVisible(bool value)
{
    if (value == FVisible)
        return;
    FVisible = value;
    if (QWidget* widget = Widget(); widget != nullptr && !widget->isWindow())
        widget->setVisible(value);
    // A hidden aligned control gives up its strip and a shown one claims it back, so the siblings
    // have to move.
    if (FAlign != alNone)
        RequestAlign();
}

void TControl::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    if (QWidget* widget = Widget())
        widget->setEnabled(value);
    EnabledChanged();
}

void TControl::SetHint(const std::string& value)
{
    FHint = value;
    UpdateToolTip();
}

void TControl::SetShowHint(bool value)
{
    FShowHint = value;
    // A value set directly ends the tie to the parent. Children that still follow this control
    // take the new value below.
    FParentShowHint = false;
    UpdateToolTip();
    if (auto* container = dynamic_cast<TWinControl*>(this)) {
        for (int i = 0; i < container->ControlCount(); ++i)
            container->Controls(i)->ApplyParentShowHint();
    }
}

void TControl::SetParentShowHint(bool value)
{
    FParentShowHint = value;
    ApplyParentShowHint();
}

void TControl::ApplyParentShowHint()
{
    if (FParentShowHint && FParent != nullptr)
        FShowHint = FParent->FShowHint;
    UpdateToolTip();
    // Passes through the whole subtree; a child with its own setting keeps it and hands that down
    // to its own children.
    if (auto* container = dynamic_cast<TWinControl*>(this)) {
        for (int i = 0; i < container->ControlCount(); ++i)
            container->Controls(i)->ApplyParentShowHint();
    }
}

bool TControl::EffectiveShowHint() const
{
    return FShowHint;
}

void TControl::UpdateToolTip()
{
    // An empty tool tip removes the old one, so switching hints off takes effect on an existing
    // widget.
    if (QWidget* widget = Widget())
        widget->setToolTip(FShowHint ? ToQString(GetShortHint(FHint)) : QString());
}

void TControl::SetColor(TColor value)
{
    // Compared before the fields change. Giving an inheriting control the colour it already shows
    // counts as a change, because from now on that colour is its own.
    const bool changed = value != FColor || FParentColor;
    FColor = value;
    FParentColor = false;
    if (changed)
        ColorChanged();
}

void TControl::SetParentColor(bool value)
{
    if (value == FParentColor)
        return;
    FParentColor = value;
    ApplyParentColor();
}

void TControl::ApplyParentColor()
{
    if (!FParentColor || FParent == nullptr)
        return;
    // The field is set directly because SetColor would clear FParentColor and cut the tie to the
    // parent. In a windowed control ColorChanged carries the colour on to the children.
    FColor = FParent->Color();
    ColorChanged();
}

void TControl::ColorChanged()
{
    if (QWidget* widget = Widget()) {
        UpdateWidget();
        widget->update();
    }
}

void TControl::SetFont(TFont* value)
{
    // The values go into the control's own font object, which keeps its change hook; null is
    // ignored.
    if (value != nullptr)
        FFont->Assign(value);
}

void TControl::SetParentFont(bool value)
{
    FParentFont = value;
    ApplyParentFont();
}

void TControl::ApplyParentFont()
{
    if (!FParentFont || FParent == nullptr)
        return;
    // Assigning may trigger FontChange, which would take it for a font of the control's own and
    // clear FParentFont. The flag holds it back, and FontChanged is called once at the end.
    FApplyingParentFont = true;
    try {
        FFont->Assign(FParent->Font());
    } catch (...) {
        // Left set after an exception, the flag would make the control ignore later changes of its
        // font.
        FApplyingParentFont = false;
        throw;
    }
    FApplyingParentFont = false;
    FontChanged();
}

void TControl::FontChange(TObject*)
{
    if (FApplyingParentFont)
        return;
    // Reached only by changes that did not come from the parent, so the control has a font of its
    // own from here on.
    FParentFont = false;
    FontChanged();
}

void TControl::FontChanged()
{
    if (QWidget* widget = Widget()) {
        UpdateWidget();
        widget->update();
    }
}

void TControl::SetText(const std::string& value)
{
    if (value == FText)
        return;
    FText = value;
    // The widget is updated before TextChanged, so an override of that finds field and widget in
    // agreement.
    if (QWidget* widget = Widget()) {
        UpdateWidget();
        widget->update();
    }
    TextChanged();
}

void TControl::TextFromWidget(const std::string& value)
{
    // The way back for text typed into a widget: the widget already shows it, so it is not written
    // again, and only a real change is announced.
    if (value == FText)
        return;
    FText = value;
    TextChanged();
}

void TControl::SetCursor(TCursor value)
{
    FCursor = value;
    if (QWidget* widget = Widget()) {
        // Unsetting lets the widget show its parent widget's cursor, which setting an arrow would
        // not do.
        if (value == crDefault)
            widget->unsetCursor();
        else
            widget->setCursor(ToQCursor(value, widget->devicePixelRatioF()));
    }
}

void TControl::Click()
{
    if (FOnClick && CanFireEvents())
        Guarded([this] { FOnClick(this); });
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (FOnMouseDown && CanFireEvents())
        Guarded([=, this] { FOnMouseDown(this, button, shift, x, y); });
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (FOnMouseMove && CanFireEvents())
        Guarded([=, this] { FOnMouseMove(this, shift, x, y); });
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (FOnMouseUp && CanFireEvents())
        Guarded([=, this] { FOnMouseUp(this, button, shift, x, y); });
}

void TControl::Repaint()
{
    // Paints at once, before returning; Invalidate only asks for a paint, and Qt can merge several
    // such requests into one.
    if (QWidget* widget = Widget())
        widget->repaint();
}

void TControl::Invalidate()
{
    if (QWidget* widget = Widget())
        widget->update();
}

TCustomForm* TControl::GetParentForm() const
{
    // Climbs to the topmost control, which may be this one. The result is null when that control
    // is not a form, as in a tree not yet placed on one.
    const TControl* top = this;
    while (top->Parent() != nullptr)
        top = top->Parent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(top));
}

void TControl::Loaded()
{
    TComponent::Loaded();
    FLoadedOnce = true;
}

void TControl::CreateWidgetTree(QWidget* parentWidget)
{
    if (Widget() != nullptr || !HaveWidgets())
        return;
    QWidget* widget = CreateWidget(parentWidget);
    // The link must know the widget before UpdateWidget runs, since that finds it through
    // Widget(). The children come last because they need this widget as their Qt parent; they are
    // made in list order, so later ones lie on top.
    FLink->Attach(widget);
    UpdateWidget();
    if (auto* container = dynamic_cast<TWinControl*>(this)) {
        for (TControl* child : container->FControls)
            child->CreateWidgetTree(widget);
    }
}

void TControl::DestroyWidget()
{
    // Children go first, so each link gives up its widget itself before Qt would delete it along
    // with the parent's.
    if (auto* container = dynamic_cast<TWinControl*>(this)) {
        for (TControl* child : container->FControls)
            child->DestroyWidget();
    }
    FLink->DestroyWidget();
}

QWidget* TControl::CreateWidget(QWidget* parentWidget)
{
    return new TPaintWidget(this, parentWidget);
}

void TControl::UpdateWidget()
{
    QWidget* widget = Widget();
    if (widget == nullptr)
        return;
    // Place and visibility of a window are not touched here; the remaining settings apply to
    // windows too.
    if (!widget->isWindow()) {
        widget->setGeometry(FLeft, FTop, FWidth, FHeight);
        widget->setVisible(FVisible);
    }
    widget->setEnabled(FEnabled);
    widget->setFont(ToQFont(*FFont));
    // With false the text colour is applied and the background is not.
    ApplyColors(widget, FFont->Color(), FColor, false);
    if (FCursor == crDefault)
        widget->unsetCursor();
    else
        widget->setCursor(ToQCursor(FCursor, widget->devicePixelRatioF()));
    UpdateToolTip();
}

void TControl::Paint(QPainter&) {}

// ---- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

const TClassInfo& TGraphicControl::StaticClass()
{
    static const TClassInfo info = TClassBuilder<TGraphicControl, TControl>("TGraphicControl").Build();
    return info;
}

const TClassInfo& TGraphicControl::ClassType() const
{
    return StaticClass();
}

// ---- TWinControl

const TClassInfo& TWinControl::StaticClass()
{
    static const TClassInfo info = TClassBuilder<TWinControl, TControl>("TWinControl")
                                       .Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
                                       .Default(false)
                                       .Build();
    return info;
}

const TClassInfo& TWinControl::ClassType() const
{
    return StaticClass();
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    // Deleting the widgets below moves the focus: nothing of this control may take
    // part in that, and the form must not remember it as its active control.
    Destroying();
    if (TCustomForm* form = GetParentForm(); form != nullptr && form != this)
        form->ForgetControl(this);
    // The children are detached, not deleted. Clearing their parent pointer keeps their own
    // destructors from calling back into this control later.
    for (TControl* child : FControls) {
        child->DestroyWidget();
        child->FParent = nullptr;
    }
    FControls.clear();
    FTabList.clear();
}

TControl* TWinControl::Controls(int index) const
{
    if (index < 0 || index >= ControlCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FControls[static_cast<std::size_t>(index)];
}

void TWinControl::InsertControl(TControl* control)
{
    FControls.push_back(control);
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        FTabList.push_back(windowed);
        // A tab order given before the control had a parent was kept aside and can be applied now.
        // During the first load it stays where it is for the parent's Loaded.
        if (windowed->FReadTabOrder >= 0 && !windowed->IsLoadingFirstTime()) {
            const int wanted = windowed->FReadTabOrder;
            windowed->FReadTabOrder = -1;
            windowed->SetTabOrder(wanted);
        }
    }
}

void TWinControl::RemoveControl(TControl* control)
{
    FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), control), FTabList.end());
}

int TWinControl::TabOrder() const
{
    // Without a parent there is no list to look in, so the value kept for later is returned, or a
    // negative number when none was given.
    if (Parent() == nullptr)
        return FReadTabOrder;
    const auto& list = Parent()->FTabList;
    const auto at = std::find(list.begin(), list.end(), this);
    return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

void TWinControl::SetTabOrder(int value)
{
    // While the description is read the final order is not known yet: the values
    // are kept and the parent sorts by them once everything is read.
    if (Parent() == nullptr || IsLoadingFirstTime()) {
        FReadTabOrder = value;
        return;
    }
    auto& list = Parent()->FTabList;
    const auto at = std::find(list.begin(), list.end(), this);
    if (at == list.end())
        return;
    // The control is taken out before the place is worked out, so the value is its final index: in
    // A, B, C, giving A the order 2 yields B, C, A. Negative or too large values put it last.
    list.erase(at);
    const int count = static_cast<int>(list.size());
    const int place = value < 0 ? count : std::min(value, count);
    list.insert(list.begin() + place, this);
    if (TCustomForm* form = GetParentForm(); form != nullptr && form->HandleAllocated())
        form->UpdateTabOrder();
}

void TWinControl::SetTabStop(bool value)
{
    if (value == FTabStop)
        return;
    FTabStop = value;
    if (Widget() != nullptr)
        UpdateWidget();
}

THandle TWinControl::Handle()
{
    HandleNeeded();
    return reinterpret_cast<THandle>(Widget());
}

void TWinControl::HandleNeeded()
{
    if (Widget() != nullptr || !HaveWidgets())
        return;
    if (Parent() != nullptr) {
        // Widgets are made from the top down. Creating the parent's normally creates this one too,
        // hence the second test before making it here.
        Parent()->HandleNeeded();
        if (Widget() != nullptr)
            return;
        CreateWidgetTree(Parent()->Widget());
    } else {
        CreateWidgetTree(nullptr);
    }
    if (TCustomForm* form = GetParentForm())
        form->UpdateTabOrder();
}

bool TWinControl::CanFocus() const
{
    if (Widget() == nullptr)
        return false;
    for (const TControl* c = this; c != nullptr; c = c->Parent()) {
        if (!c->Enabled())
            return false;
        // A hidden parent rules out the focus, but the topmost control's own visibility is
        // ignored, so a form that is not shown yet can already have a control chosen.
        if (!c->Visible() && c->Parent() != nullptr)
            return false;
    }
    return true;
}

bool TWinControl::Focused() const
{
    QWidget* widget = Widget();
    return widget != nullptr && widget->hasFocus();
}

void TWinControl::SetFocus()
{
    // The widget is created if needed, since CanFocus refuses a control without one.
    HandleNeeded();
    if (QWidget* widget = Widget(); widget != nullptr && CanFocus())
        widget->setFocus(Qt::OtherFocusReason);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const
{
    for (TWinControl* child : FTabList) {
        // Each child is followed directly by its own descendants, so Tab passes through a
        // container before it moves on to the next sibling.
        list.push_back(child);
        child->GetTabOrderList(list);
    }
}

void TWinControl::AdjustClientRect(int& left, int& top, int& right, int& bottom) const
{
    left = 0;
    top = 0;
    right = Width();
    bottom = Height();
}

void TWinControl::AlignControls()
{
    // Placing an aligned child makes it ask this parent for another layout; the flag ends that
    // circle.
    if (FAligning)
        return;
    FAligning = true;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    AdjustClientRect(left, top, right, bottom);
    const auto place = [this](TAlign kind, const auto& fit) {
        for (TControl* child : FControls) {
            if (child->Align() == kind)
                fit(child);
        }
    };
    try {
        // The order of these steps sets who gets the corners: top and bottom take the full width,
        // left and right the height that remains. In an area of 200 by 100 with a top child 20
        // high and a left child 50 wide, the left one gets 0, 20 with size 50 by 80, and a client
        // child 50, 20 with size 150 by 80.
        place(alTop, [&](TControl* c) {
            c->SetBounds(left, top, std::max(0, right - left), c->Height());
            // A hidden child is still placed but uses up no room, so the next one moves into its
            // strip.
            if (c->Visible())
                top += c->Height();
        });
        place(alBottom, [&](TControl* c) {
            c->SetBounds(left, bottom - c->Height(), std::max(0, right - left), c->Height());
            if (c->Visible())
                bottom -= c->Height();
        });
        place(alLeft, [&](TControl* c) {
            c->SetBounds(left, top, c->Width(), std::max(0, bottom - top));
            if (c->Visible())
                left += c->Width();
        });
        place(alRight, [&](TControl* c) {
            c->SetBounds(right - c->Width(), top, c->Width(), std::max(0, bottom - top));
            if (c->Visible())
                right -= c->Width();
        });
        // The client area is not reduced afterwards, so several alClient children all get the same
        // rectangle and lie on top of each other.
        place(alClient, [&](TControl* c) {
            c->SetBounds(left, top, std::max(0, right - left), std::max(0, bottom - top));
        });
    } catch (...) {
        // The flag has to be cleared on an exception too, or this control would never align its
        // children again.
        FAligning = false;
        throw;
    }
    FAligning = false;
}

void TWinControl::Loaded()
{
    TControl::Loaded();
    // Order the focusable children by the tab orders the description gave them.
    std::vector<TWinControl*> ordered = FTabList;
    // Children without a stored order sort as the largest number and so come last. The sort is
    // stable, so equal ones keep their order: 2, none, 0 becomes 0, 2, none.
    std::stable_sort(ordered.begin(), ordered.end(), [](const TWinControl* a, const TWinControl* b) {
        const auto key = [](const TWinControl* c) { return c->FReadTabOrder < 0 ? INT32_MAX : c->FReadTabOrder; };
        return key(a) < key(b);
    });
    // The stored values are used up now; from here on the position in FTabList is the tab order.
    for (TWinControl* child : ordered)
        child->FReadTabOrder = -1;
    FTabList = std::move(ordered);
    AlignControls();
}

void TWinControl::GetChildren(const TGetChildProc& proc, TComponent* root)
{
    for (TControl* child : FControls) {
        // Only children owned by the root are reported here; one that belongs to another owner is
        // passed over.
        if (child->Owner() == root)
            proc(child);
    }
    if (root == this)
        TComponent::GetChildren(proc, root);
}

void TWinControl::DoEnter()
{
    if (FOnEnter && CanFireEvents())
        Guarded([this] { FOnEnter(this); });
}

void TWinControl::DoExit()
{
    if (FOnExit && CanFireEvents())
        Guarded([this] { FOnExit(this); });
}

void TWinControl::BoundsChanged()
{
    // During the first load the size may change before the children are there, so Loaded does the
    // layout instead.
    if (!IsLoadingFirstTime())
        AlignControls();
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    // Children that follow the parent's font take it over and pass it on in turn, so the change
    // runs down until it meets a control with its own font.
    for (TControl* child : FControls)
        child->ApplyParentFont();
}

void TWinControl::ColorChanged()
{
    TControl::ColorChanged();
    for (TControl* child : FControls)
        child->ApplyParentColor();
}

void TWinControl::UpdateWidget()
{
    TControl::UpdateWidget();
    if (QWidget* widget = Widget()) {
        // StrongFocus accepts both Tab and a click, ClickFocus only a click, so clearing TabStop
        // takes a control out of the Tab round without making it unreachable by mouse.
        if (!AcceptsFocus())
            widget->setFocusPolicy(Qt::NoFocus);
        else
            widget->setFocusPolicy(FTabStop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

// ---- TCustomControl

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

const TClassInfo& TCustomControl::StaticClass()
{
    static const TClassInfo info = TClassBuilder<TCustomControl, TWinControl>("TCustomControl").Build();
    return info;
}

const TClassInfo& TCustomControl::ClassType() const
{
    return StaticClass();
}
