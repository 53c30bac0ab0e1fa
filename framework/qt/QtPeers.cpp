/*
 * Gives the controls of the forms model their Qt widgets and keeps both sides in step. CreatePeer
 * picks a peer by the control's class; the peer owns the widget, and its Update methods copy
 * settings from the model into it. In the other direction, signals, event handlers and an event
 * filter carry the user's actions to the model. Where a change made by the program could come back
 * as the user's, Update blocks the widget's signals. Peers hold plain references, so a control has
 * to outlive its peer.
 */
#include "qt/QtPeers.h"

#include "forms/Application.h"
#include "forms/ButtonControls.h"
#include "forms/Containers.h"
#include "forms/Forms.h"
#include "forms/TextControls.h"
#include "qt/QtCursors.h"
#include "qt/QtGlue.h"
#include "qt/QtPaint.h"
#include "qt/ScreenDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextDocument>

#include <algorithm>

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

// The widget of a control that draws itself: the painting and the mouse go to the
// model, whatever a handler raises is reported here, at the edge of Qt's event loop.
class TPaintWidget : public QWidget {
public:
    // Without mouse tracking Qt reports moves only while a button is held, and the control would
    // miss plain hovering.
    TPaintWidget(TControl& control, QWidget* parent) : QWidget(parent), FControl(control) { setMouseTracking(true); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        try {
            PaintControl(FControl, painter, *this);
        } catch (...) {
            // A paint that fails leaves the area as it is; the event loop must go on.
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        const TMouseButton button = ButtonOf(event->button());
        const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
        // QWidget's own handler is not called: it would ignore the event, and Qt would then offer
        // the same press to the parent widget too.
        CallGuarded(&FControl, [&] {
            FControl.MouseDown(button, shift, at.x(), at.y());
        });
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
        CallGuarded(&FControl, [&] {
            FControl.MouseMove(shift, at.x(), at.y());
        });
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        // Qt keeps sending the mouse to the pressed widget, so a release can arrive from outside
        // it; that one must not count as a click. The test comes before the handlers, which may
        // resize the control.
        const bool inside = rect().contains(at);
        const TMouseButton button = ButtonOf(event->button());
        const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
        CallGuarded(&FControl, [&] {
            // Click comes before MouseUp. Both run under one guard, so an exception raised in
            // Click skips MouseUp.
            if (inside && button == mbLeft)
                FControl.Click();
            FControl.MouseUp(button, shift, at.x(), at.y());
        });
    }

private:
    TControl& FControl;
};

// The top-level widget of a form: turns the window's own events into the form's.
class TFormWidget : public QWidget {
public:
    explicit TFormWidget(TCustomForm& form) : QWidget(nullptr), FForm(form) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        // Enter on the number pad carries the keypad modifier, which is therefore ignored.
        // Combinations such as Shift+Enter are not plain and go on to Qt.
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) &&
            FForm.CanFireEvents()) {
            // The argument is true for Enter and false for Escape. Keys arrive here when the
            // focused child has not used them, and one the form does not handle either goes on to
            // QWidget.
            if (FForm.HandleDialogKey(key != Qt::Key_Escape)) {
                event->accept();
                return;
            }
        }
        QWidget::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        // The form decides and hides itself; the widget is never closed by Qt.
        event->ignore();
        if (FForm.CanFireEvents())
            FForm.Close();
    }

    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        // Qt sends this change when a window loses activation as well as when it gains it;
        // isActiveWindow lets only the gain through.
        if (event->type() == QEvent::ActivationChange && isActiveWindow() && FForm.CanFireEvents())
            FForm.Activated();
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Takes a size set by the user or by the window system into the model. The position passed
        // is the form's own, so only the size changes here.
        if (FForm.CanFireEvents())
            FForm.SetBounds(FForm.Left(), FForm.Top(), width(), height());
    }

private:
    TCustomForm& FForm;
};

// The peer of a top-level form. It serves as control peer and as form peer in one object, and
// AsForm hands out the second side. The widget has no parent, and its size, flags and visibility
// are handled here because the base class leaves windows out.
class TQtFormPeer : public TQtControlPeer, public TFormPeer {
public:
    explicit TQtFormPeer(TCustomForm& form) : TQtControlPeer(form, new TFormWidget(form)), FForm(form) {}

    TFormPeer* AsForm() override { return this; }

    void Update() override
    {
        TQtControlPeer::Update();
        QWidget* widget = Widget();
        widget->setWindowTitle(ToQString(FForm.Caption()));
        // The base class has just set the colours without filling; this second call makes the
        // window paint its background.
        ApplyColors(widget, FForm.Font()->Color(), FForm.Color(), true);
        ApplyWindowFlags();
    }

    void UpdateBounds() override
    {
        QWidget* widget = Widget();
        // A size that came in through resizeEvent is already the widget's, so nothing is sent back
        // to Qt.
        if (widget->size() == QSize(FForm.Width(), FForm.Height()))
            return;
        // Equal limits mean that ApplyWindowFlags has fixed the size. A plain resize would then be
        // held to the old size, so the limits have to move along.
        if (widget->minimumSize() == widget->maximumSize())
            widget->setFixedSize(FForm.Width(), FForm.Height());
        else
            widget->resize(FForm.Width(), FForm.Height());
    }

    void ShowWindow(bool place) override
    {
        QWidget* widget = Widget();
        if (place) {
            // Centred within the area left free by panels: a form of 400 x 300 in 1920 x 1040
            // starting at 0, 40 goes to 760, 410. Positions other than these two leave the placing
            // to the window system.
            if (FForm.Position() == poScreenCenter) {
                if (QScreen* screen = QGuiApplication::primaryScreen()) {
                    const QRect area = screen->availableGeometry();
                    widget->move(area.x() + (area.width() - FForm.Width()) / 2,
                                 area.y() + (area.height() - FForm.Height()) / 2);
                }
            } else if (FForm.Position() == poDesigned) {
                widget->move(FForm.Left(), FForm.Top());
            }
        }
        widget->show();
        widget->activateWindow();
    }

    void HideWindow() override
    {
        if (QWidget* widget = Widget())
            widget->hide();
    }

    void SetTabOrder(const std::vector<TWinControl*>& order) override
    {
        // Qt takes the order as pairs, so each widget is linked to the last one that can take
        // focus. With A, an unfocusable control and B, the single link is from A to B.
        QWidget* previous = nullptr;
        for (TWinControl* control : order) {
            QWidget* widget = WidgetOf(control);
            if (widget == nullptr || widget->focusPolicy() == Qt::NoFocus)
                continue;
            if (previous != nullptr)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    }

    void SetModal(bool modal) override
    {
        // Taken before the window shows, given back once it has hidden again.
        if (modal)
            FActiveBefore = std::make_unique<TActiveWindowKeeper>();
        // Qt applies a change of modality only when the window is next shown, so this has to be
        // called before ShowWindow.
        Widget()->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
        if (!modal)
            FActiveBefore.reset();
    }

    int RunModalLoop() override
    {
        QEventLoop loop;
        // Points to a local object, so it is valid only while exec runs and is cleared straight
        // after; EndModalLoop then does nothing when no loop is running.
        FLoop = &loop;
        const int result = loop.exec();
        FLoop = nullptr;
        return result;
    }

    void EndModalLoop() override
    {
        if (FLoop != nullptr)
            FLoop->quit();
    }

private:
    void ApplyWindowFlags()
    {
        QWidget* widget = Widget();
        // Read before the flags change, because setWindowFlags hides a visible window. It is shown
        // again at the end.
        const bool wasVisible = widget->isVisible();
        const TFormBorderStyle style = FForm.BorderStyle();
        const TBorderIcons icons = FForm.BorderIcons();
        Qt::WindowFlags flags;
        switch (style) {
        case bsNone:
            flags = Qt::Window | Qt::FramelessWindowHint;
            break;
        case bsDialog:
            flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            break;
        case bsToolWindow:
        case bsSizeToolWin:
            flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
            break;
        default:
            // CustomizeWindowHint switches off the default title bar buttons, so that just those
            // the border icons ask for appear.
            flags = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
            if (icons.Contains(biSystemMenu))
                flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (icons.Contains(biMinimize))
                flags |= Qt::WindowMinimizeButtonHint;
            // The maximise button needs the icon and a sizeable border, as a window of fixed size
            // could not follow it.
            if (icons.Contains(biMaximize) && style == bsSizeable)
                flags |= Qt::WindowMaximizeButtonHint;
            break;
        }
        widget->setWindowFlags(flags);
        const bool fixed = style != bsSizeable && style != bsSizeToolWin;
        if (fixed) {
            widget->setFixedSize(FForm.Width(), FForm.Height());
        } else {
            // The limits left by an earlier fixed style have to go first, or the resize below
            // would be held to them.
            widget->setMinimumSize(0, 0);
            widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            widget->resize(FForm.Width(), FForm.Height());
        }
        if (wasVisible)
            widget->show();
    }

    TCustomForm& FForm;
    QEventLoop* FLoop = nullptr;
    std::unique_ptr<TActiveWindowKeeper> FActiveBefore;
};

class TQtButtonPeer : public TQtControlPeer {
public:
    TQtButtonPeer(TButton& button, QWidget* parent) : TQtControlPeer(button, new QPushButton(parent)), FButton(button)
    {
        auto* widget = static_cast<QPushButton*>(Widget());
        // The form handles Enter itself, for every kind of window.
        widget->setAutoDefault(false);
        // The peer is given as the connection's context, so the connection ends with it.
        QObject::connect(widget, &QPushButton::clicked, this, [this] {
            FButton.Click();
        });
    }

    void Update() override
    {
        TQtControlPeer::Update();
        auto* widget = static_cast<QPushButton*>(Widget());
        widget->setText(ToQString(FButton.Caption()));
        widget->setDefault(FButton.Default());
    }

private:
    TButton& FButton;
};

// A button peer that also shows a picture. The picture may be a strip of equal parts side by side,
// the first for the normal and the second for the disabled state.
class TQtBitBtnPeer : public TQtButtonPeer {
public:
    TQtBitBtnPeer(TBitBtn& button, QWidget* parent) : TQtButtonPeer(button, parent), FBitBtn(button) {}

    void Update() override
    {
        TQtButtonPeer::Update();
        auto* button = static_cast<QPushButton*>(Widget());
        QImage image;
        const std::string& data = FBitBtn.Glyph()->Data();
        if (data.empty() ||
            !image.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size()))) {
            // A glyph that is empty or cannot be read must also remove the icon set by an earlier
            // update.
            button->setIcon(QIcon());
            return;
        }
        const int count = FBitBtn.NumGlyphs();
        // A strip 32 wide with two glyphs gives parts of 16. The count is the divisor and has to
        // be at least 1; a strip narrower than its count gives 0 and shows no icon.
        const int part = image.width() / count;
        if (part <= 0) {
            button->setIcon(QIcon());
            return;
        }
        // A picture without transparency takes the colour of its bottom left pixel as
        // the transparent one, as button glyphs are drawn.
        const auto imagePart = [&](int index) {
            QPixmap pixmap = QPixmap::fromImage(image.copy(index * part, 0, part, image.height()));
            if (!image.hasAlphaChannel()) {
                // The pixel is taken from the part itself, so parts may differ in their background
                // colour. A picture with an alpha channel keeps its own transparency.
                const QColor clear = image.pixelColor(index * part, image.height() - 1);
                pixmap.setMask(pixmap.createMaskFromColor(clear, Qt::MaskInColor));
            }
            return pixmap;
        };
        QIcon icon;
        icon.addPixmap(imagePart(0), QIcon::Normal);
        // Further parts of the strip are not used. With a single part Qt derives the disabled look
        // from the normal one.
        if (count > 1)
            icon.addPixmap(imagePart(1), QIcon::Disabled);
        button->setIcon(icon);
        // Without this the style's default icon size would shrink larger glyphs.
        button->setIconSize(QSize(part, image.height()));
    }

private:
    TBitBtn& FBitBtn;
};

class TQtCheckBoxPeer : public TQtControlPeer {
public:
    TQtCheckBoxPeer(TCheckBox& box, QWidget* parent) : TQtControlPeer(box, new QCheckBox(parent)), FBox(box)
    {
        auto* widget = static_cast<QCheckBox*>(Widget());
        // The clicked signal comes from the user's action and not from setCheckState, so a state
        // set by the program is not reported back as a click.
        QObject::connect(widget, &QCheckBox::clicked, this, [this, widget] {
            const Qt::CheckState shown = widget->checkState();
            FBox.StateFromWidget(shown == Qt::Checked ? cbChecked
                                                      : (shown == Qt::PartiallyChecked ? cbGrayed : cbUnchecked));
        });
    }

    void Update() override
    {
        TQtControlPeer::Update();
        auto* widget = static_cast<QCheckBox*>(Widget());
        // Holds back the widget's signals until the end of this method.
        const QSignalBlocker quiet(widget);
        widget->setText(ToQString(FBox.Caption()));
        widget->setTristate(FBox.AllowGrayed());
        const TCheckBoxState state = FBox.State();
        widget->setCheckState(state == cbChecked ? Qt::Checked
                                                 : (state == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked));
    }

private:
    TCheckBox& FBox;
};

class TQtEditPeer : public TQtControlPeer {
public:
    TQtEditPeer(TCustomEdit& edit, QWidget* parent) : TQtControlPeer(edit, new QLineEdit(parent)), FEdit(edit)
    {
        // This signal also fires when the program sets the text, which is why Update blocks it.
        QObject::connect(static_cast<QLineEdit*>(Widget()), &QLineEdit::textChanged, this, [this](const QString& text) {
            FEdit.TextFromWidget(FromQString(text));
        });
    }

    void Update() override
    {
        TQtControlPeer::Update();
        auto* edit = static_cast<QLineEdit*>(Widget());
        const QSignalBlocker quiet(edit);
        // Setting the limit puts the cursor at the end, even an unchanged limit.
        const int maxLength = FEdit.MaxLength() > 0 ? FEdit.MaxLength() : 32767;
        // The limit has to be set before the text, because setText cuts at the limit in force.
        // Zero or less means no limit of the model's own, and QLineEdit's default of 32767
        // applies.
        if (edit->maxLength() != maxLength)
            edit->setMaxLength(maxLength);
        const QString text = ToQString(FEdit.Text());
        // Typed text has already reached the model through TextFromWidget, so it compares equal
        // here and is not set again.
        if (edit->text() != text) {
            edit->setText(text);
            // A text set by the program shows its start, as the classic edit does; typed
            // text never comes this way, so the typing cursor stays where it is.
            edit->setCursorPosition(0);
        }
        edit->setReadOnly(FEdit.ReadOnly());
        ApplyColors(edit, FEdit.Font()->Color(), FEdit.Color(), true);
    }

private:
    TCustomEdit& FEdit;
};

// Shows the lines of a rich edit as plain text in a QPlainTextEdit. The whole text passes in both
// directions as one string with line feeds between the lines.
class TQtRichEditPeer : public TQtControlPeer {
public:
    TQtRichEditPeer(TRichEdit& rich, QWidget* parent) : TQtControlPeer(rich, new QPlainTextEdit(parent)), FRich(rich)
    {
        auto* edit = static_cast<QPlainTextEdit*>(Widget());
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // As the classic rich edit: no scroll bars and a thin margin, so a legend sized
        // for its lines shows them all.
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->document()->setDocumentMargin(1);
        QObject::connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] {
            FRich.LinesFromWidget(FromQString(edit->toPlainText()));
        });
    }

    void Update() override
    {
        TQtControlPeer::Update();
        auto* edit = static_cast<QPlainTextEdit*>(Widget());
        const QSignalBlocker quiet(edit);
        const TStrings* lines = FRich.Lines();
        std::string text;
        // The line feed goes between lines and not after the last: "a" and "b" give "a\nb". This
        // is the form toPlainText returns, so an unchanged text compares equal below.
        for (int i = 0; i < lines->Count(); ++i) {
            if (i > 0)
                text += '\n';
            text += lines->Get(i);
        }
        const QString shown = ToQString(text);
        // Setting the text again would lose the cursor, the scroll position and the undo history,
        // so it is done for a real difference only.
        if (edit->toPlainText() != shown)
            edit->setPlainText(shown);
        edit->setReadOnly(FRich.ReadOnly());
        edit->setFrameShape(FRich.BorderStyle() == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
        ApplyColors(edit, FRich.Font()->Color(), FRich.Color(), true);
        // A disabled legend keeps its text readable, as on the classic desktop.
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Disabled, QPalette::Base, ToQColor(FRich.Color()));
        if (const QColor ink = ToQColor(FRich.Font()->Color()); ink.isValid())
            palette.setColor(QPalette::Disabled, QPalette::Text, ink);
        edit->setPalette(palette);
    }

private:
    TRichEdit& FRich;
};

class TQtGroupBoxPeer : public TQtControlPeer {
public:
    TQtGroupBoxPeer(TGroupBox& box, QWidget* parent) : TQtControlPeer(box, new QGroupBox(parent)), FBox(box) {}

    void Update() override
    {
        TQtControlPeer::Update();
        static_cast<QGroupBox*>(Widget())->setTitle(ToQString(FBox.Caption()));
    }

private:
    TGroupBox& FBox;
};

// The factory and desktop services behind the forms model: it makes peers, runs the event loop,
// opens the two dialogs and sets the application-wide cursor.
class TQtWidgetSet : public TWidgetSet {
public:
    std::unique_ptr<TControlPeer> CreatePeer(TControl& control, TControlPeer* parent) override
    {
        // Without a QApplication there can be no widgets, so the control is left without a peer.
        if (!HaveWidgets())
            return nullptr;
        auto* parentPeer = dynamic_cast<TQtControlPeer*>(parent);
        // A missing parent peer gives a widget without a parent, which Qt treats as a window of
        // its own.
        QWidget* parentWidget = parentPeer != nullptr ? parentPeer->Widget() : nullptr;
        if (auto* form = dynamic_cast<TCustomForm*>(&control))
            return std::make_unique<TQtFormPeer>(*form);
        // A TBitBtn is a TButton too, so it must be tested first, or it would get a peer without
        // its glyph.
        if (auto* bitBtn = dynamic_cast<TBitBtn*>(&control))
            return std::make_unique<TQtBitBtnPeer>(*bitBtn, parentWidget);
        if (auto* button = dynamic_cast<TButton*>(&control))
            return std::make_unique<TQtButtonPeer>(*button, parentWidget);
        if (auto* box = dynamic_cast<TCheckBox*>(&control))
            return std::make_unique<TQtCheckBoxPeer>(*box, parentWidget);
        if (auto* edit = dynamic_cast<TCustomEdit*>(&control))
            return std::make_unique<TQtEditPeer>(*edit, parentWidget);
        if (auto* rich = dynamic_cast<TRichEdit*>(&control))
            return std::make_unique<TQtRichEditPeer>(*rich, parentWidget);
        if (auto* group = dynamic_cast<TGroupBox*>(&control))
            return std::make_unique<TQtGroupBoxPeer>(*group, parentWidget);
        // Controls matched by none of the tests above get a widget that paints itself through
        // PaintControl.
        return std::make_unique<TQtControlPeer>(control, new TPaintWidget(control, parentWidget));
    }

    void Run() override { QApplication::exec(); }
    void Quit() override { QCoreApplication::exit(0); }

    int MessageBox(const TMessageBoxRequest& request) override
    {
        if (!HaveWidgets())
            return UnansweredMessageBoxResult(request.Flags);
        return QtMessageBox(request);
    }

    bool OpenDialog(const TOpenDialogRequest& request, std::string& fileName) override
    {
        return HaveWidgets() && QtOpenDialog(request, fileName);
    }

    void SetOverrideCursor(TCursor cursor) override
    {
        if (!HaveWidgets())
            return;
        // Qt keeps override cursors on a stack. Removing the entry pushed here before adding
        // another keeps at most one of them there, however often the cursor changes, and crDefault
        // just removes it.
        if (FOverridePushed)
            QGuiApplication::restoreOverrideCursor();
        FOverridePushed = false;
        if (cursor != crDefault) {
            QGuiApplication::setOverrideCursor(ToQCursor(cursor));
            FOverridePushed = true;
        }
    }

private:
    bool FOverridePushed = false;
};

} // namespace

// ---- TQtControlPeer

TQtControlPeer::TQtControlPeer(TControl& control, QWidget* widget) : FControl(control), FWidget(widget)
{
    // The filter shows the peer the widget's events before the widget handles them, which saves a
    // subclass for every kind of widget.
    widget->installEventFilter(this);
}

TQtControlPeer::~TQtControlPeer()
{
    if (QWidget* widget = FWidget.data()) {
        // The control is being taken apart: nothing the widget says on its way out
        // may reach it.
        widget->removeEventFilter(this);
        // The signal handlers use members of the derived peers, which are already gone when this
        // base destructor runs, so no signal may arrive from here on.
        QObject::disconnect(widget, nullptr, this, nullptr);
        // Emptied before the delete, so that code reached on the way finds no widget instead of
        // one half taken apart.
        FWidget.clear();
        delete widget;
    }
}

void TQtControlPeer::Update()
{
    QWidget* widget = Widget();
    if (widget == nullptr)
        return;
    // Windows are left out: their size and place go through the form peer, and showing them is the
    // task of ShowWindow and HideWindow.
    if (!widget->isWindow()) {
        widget->setGeometry(FControl.Left(), FControl.Top(), FControl.Width(), FControl.Height());
        widget->setVisible(FControl.Visible());
    }
    widget->setEnabled(FControl.Enabled());
    widget->setFont(ToQFont(*FControl.Font()));
    // Sets the text colour and no background, so the parent shows through. Peers that want a
    // filled background call ApplyColors again after this method.
    ApplyColors(widget, FControl.Font()->Color(), FControl.Color(), false);
    UpdateCursor();
    UpdateHint();
    // A control with a tab stop can be reached by key and by click, one without it by click alone.
    // Form peers use the policy set here to choose the widgets for the tab order.
    if (auto* windowed = dynamic_cast<TWinControl*>(&FControl)) {
        if (!windowed->AcceptsFocus())
            widget->setFocusPolicy(Qt::NoFocus);
        else
            widget->setFocusPolicy(windowed->TabStop() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void TQtControlPeer::UpdateBounds()
{
    if (QWidget* widget = Widget(); widget != nullptr && !widget->isWindow())
        widget->setGeometry(FControl.Left(), FControl.Top(), FControl.Width(), FControl.Height());
}

void TQtControlPeer::UpdateVisible()
{
    if (QWidget* widget = Widget(); widget != nullptr && !widget->isWindow())
        widget->setVisible(FControl.Visible());
}

void TQtControlPeer::UpdateEnabled()
{
    if (QWidget* widget = Widget())
        widget->setEnabled(FControl.Enabled());
}

void TQtControlPeer::UpdateHint()
{
    // An empty text removes the tool tip, so switching hints off also clears one set before.
    if (QWidget* widget = Widget())
        widget->setToolTip(FControl.EffectiveShowHint() ? ToQString(GetShortHint(FControl.Hint())) : QString());
}

void TQtControlPeer::UpdateCursor()
{
    QWidget* widget = Widget();
    if (widget == nullptr)
        return;
    // Unsetting lets the widget show its parent's cursor, whereas converting crDefault would force
    // an arrow over it.
    if (FControl.Cursor() == crDefault)
        widget->unsetCursor();
    else
        widget->setCursor(ToQCursor(FControl.Cursor(), widget->devicePixelRatioF()));
}

void TQtControlPeer::Invalidate()
{
    if (QWidget* widget = Widget())
        widget->update();
}

void TQtControlPeer::Repaint()
{
    // Paints before the call returns, while the update in Invalidate only queues a paint and lets
    // Qt merge several into one.
    if (QWidget* widget = Widget())
        widget->repaint();
}

bool TQtControlPeer::Focused() const
{
    QWidget* widget = Widget();
    return widget != nullptr && widget->hasFocus();
}

void TQtControlPeer::SetFocus()
{
    if (QWidget* widget = Widget())
        widget->setFocus(Qt::OtherFocusReason);
}

bool TQtControlPeer::TakesFocus() const
{
    QWidget* widget = Widget();
    return widget != nullptr && widget->focusPolicy() != Qt::NoFocus;
}

// Measures the caption with the same font, flags and line breaks that the painting uses, so that a
// control sized by the result fits its text. Wrapped labels break at the control's present width,
// taken as at least 1.
TTextExtent TQtControlPeer::CaptionExtent(int widthLimit) const
{
    const QFontMetrics metrics(ToQFont(*FControl.Font()));
    const auto* label = dynamic_cast<const TCustomLabel*>(&FControl);
    // An empty caption is measured as one space, so that it still has the height of a line.
    QString text = QStringLiteral(" ");
    if (!FControl.Caption().empty())
        text = label != nullptr ? LabelShownText(*label, metrics, std::max(1, FControl.Width()))
                                : ToQString(FControl.Caption());
    const int flags = label != nullptr ? LabelDrawTextFlags(*label) : int(Qt::TextSingleLine);
    // The height of 32767 leaves the text free to grow downwards, so the result gives the height
    // needed.
    const QRect needed = metrics.boundingRect(QRect(0, 0, widthLimit, 32767), flags, text);
    return TTextExtent{needed.width(), needed.height()};
}

bool TQtControlPeer::eventFilter(QObject* watched, QEvent* event)
{
    // While the control may not fire events, nothing is dispatched, but the widget still handles
    // the event itself.
    if (watched != FWidget.data() || !FControl.CanFireEvents())
        return false;
    CallGuarded(&FControl, [&] {
        Dispatch(event);
    });
    // False lets the event go on to the widget: the filter watches and does not consume.
    return false;
}

void TQtControlPeer::Dispatch(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (auto* control = dynamic_cast<TWinControl*>(&FControl)) {
            // The form's own widget can gain focus too, and that must not be reported as one of
            // its controls being entered.
            if (TCustomForm* form = control->GetParentForm(); form != nullptr && form != control)
                form->FocusEntered(control);
        }
        break;
    case QEvent::Enter:
        if (Application != nullptr)
            Application->HintMouseEntered(&FControl);
        break;
    // Leaving a control hands the hint over to its parent, since the pointer usually moves onto
    // that; for a control without a parent a null pointer is passed.
    case QEvent::Leave:
        if (Application != nullptr)
            Application->HintMouseEntered(FControl.Parent());
        break;
    default:
        break;
    }
}

QWidget* WidgetOf(const TControl* control)
{
    // Gives null for a null control, for one without a peer and for a peer of another widget set,
    // so callers have one case to test.
    const auto* peer = control != nullptr ? dynamic_cast<const TQtControlPeer*>(control->Peer()) : nullptr;
    return peer != nullptr ? peer->Widget() : nullptr;
}

TWidgetSet& QtWidgetSet()
{
    // A single set serves the whole program, which the override cursor relies on: its pushed state
    // has to match the one stack Qt keeps.
    static TQtWidgetSet widgets;
    return widgets;
}

void UseQtWidgets()
{
    // The set is a static object, so the pointer handed over stays valid while the program runs.
    SetWidgetSet(&QtWidgetSet());
}
