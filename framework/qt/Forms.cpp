/*
 * Ties a form to its top-level Qt window. The widget turns key, close, activation and resize
 * events into calls on the form, and the form pushes its bounds, flags, colours and visibility
 * back to the widget, which may not exist yet. Reading a text description builds the form's
 * content and then fires OnCreate; OnDestroy fires once, before the form's components go.
 * FActiveControl follows the focus, and the modal state is shared by ShowModal, SetModalResult and
 * Close.
 */
#include "qt/Forms.h"

#include "core/ClassBuilder.h"
#include "core/TextForm.h"
#include "qt/Application.h"
#include "qt/ButtonControls.h"
#include "qt/ControlProps.h"
#include "qt/QtGlue.h"

#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <vector>

// The top-level widget of a form: turns the window's own events into the form's.
class TFormWidget : public QWidget {
public:
    explicit TFormWidget(TCustomForm* form) : QWidget(nullptr), FForm(form) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        // Enter on the numeric pad carries KeypadModifier, so that one modifier is masked out;
        // with Shift, Ctrl or Alt held the key is not a dialog key.
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) &&
            FForm->CanFireEvents()) {
            if (FForm->HandleDialogKey(key != Qt::Key_Escape)) {
                event->accept();
                return;
            }
        }
        // Keys the form has no button for take Qt's normal path.
        QWidget::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        // The form decides and hides itself; the widget is never closed by Qt.
        event->ignore();
        if (FForm->CanFireEvents())
            FForm->Close();
    }

    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        // ActivationChange arrives both when the window gains and when it loses activation;
        // isActiveWindow() keeps only the gain.
        if (event->type() == QEvent::ActivationChange && isActiveWindow() && FForm->CanFireEvents())
            FForm->Activated();
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The widget already has this size, so the size test in BoundsChanged keeps the form from
        // resizing it again. Left and Top are passed back unchanged.
        if (FForm->CanFireEvents())
            FForm->SetBounds(FForm->Left(), FForm->Top(), width(), height());
    }

private:
    // Borrowed, not owned. The handlers use it without a null check, so the form has to outlive
    // event delivery to this widget.
    TCustomForm* FForm;
};

// ---- TCustomForm

const TClassInfo& TCustomForm::StaticClass()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const TClassInfo info = [] {
        TClassBuilder<TCustomForm, TWinControl> b("TCustomForm");
        // The frame belongs to the desktop: a form keeps its client size, and its
        // place only when it has no position rule of its own.
        b.Integer("Left", &TControl::Left, &TControl::SetLeft).StoredIf(&TCustomForm::IsPositionStored);
        b.Integer("Top", &TControl::Top, &TControl::SetTop).StoredIf(&TCustomForm::IsPositionStored);
        b.Integer("Width", &TControl::Width, &TControl::SetWidth).NotStored();
        b.Integer("Height", &TControl::Height, &TControl::SetHeight).NotStored();
        b.Set("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons,
              {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"})
            .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
        b.Enum("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle,
               {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"})
            .Default(bsSizeable);
        controlprops::Caption(b);
        b.Integer("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight);
        b.Integer("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth);
        // The defaults of Color here and of Visible below repeat what the constructor sets; change
        // them together.
        b.Integer("Color", &TControl::Color, &TControl::SetColor).Idents(ColorIdents()).Default(clBtnFace);
        controlprops::Enabled(b);
        b.Object("Font", &TControl::Font, &TControl::SetFont);
        b.Enum("Position", &TCustomForm::Position, &TCustomForm::SetPosition,
               {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter"})
            .Default(poDesigned);
        b.Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Default(false);
        b.Bool("Visible", &TControl::Visible, &TControl::SetVisible).Default(false);
        b.Event("OnActivate", &TCustomForm::OnActivate, &TCustomForm::SetOnActivate);
        b.Event("OnCloseQuery", &TCustomForm::OnCloseQuery, &TCustomForm::SetOnCloseQuery);
        b.Event("OnCreate", &TCustomForm::OnCreate, &TCustomForm::SetOnCreate);
        b.Event("OnDestroy", &TCustomForm::OnDestroy, &TCustomForm::SetOnDestroy);
        return b.Build();
    }();
    return info;
}

const TClassInfo& TCustomForm::ClassType() const
{
    return StaticClass();
}

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner)
{
    // ReadDescription makes this call too, so it has to bear being repeated.
    RegisterFrameworkClasses();
    // A form is hidden until shown, and its font and colour are its own.
    TControl::SetVisible(false);
    SetColor(clBtnFace);
    SetParentFont(false);
}

TCustomForm::~TCustomForm()
{
    // Does nothing when the form came through operator delete, which has already fired OnDestroy.
    // For a form destroyed in any other way, such as a local variable, this is where the event
    // fires, with the components still present.
    DoDestroy();
    Destroying();
    // The application must not keep a pointer to a form that is going away.
    if (Application != nullptr && Application->ActiveForm() == this)
        Application->SetActiveForm(nullptr);
    if (QWidget* widget = Widget())
        widget->hide();
    // Both pointers are cleared before the components are destroyed: SetModalResult then finds no
    // loop to quit, and ForgetControl has no chain of dying controls to walk.
    FModalLoop = nullptr;
    FActiveControl = nullptr;
    DestroyComponents();
}

// A destroying delete runs before any destructor, so OnDestroy still sees the whole object,
// including the members of derived forms. Once the destructor starts, those would already be gone.
// This function must then run the destructor and free the memory itself.
void TCustomForm::operator delete(TCustomForm* form, std::destroying_delete_t)
{
    form->DoDestroy();
    form->~TCustomForm();
    ::operator delete(form);
}

void* TCustomForm::operator new(std::size_t size)
{
    return ::operator new(size);
}

// The plain counterpart of operator new, which gives the memory back when a constructor throws; a
// half-built form must not go through DoDestroy.
void TCustomForm::operator delete(void* memory)
{
    ::operator delete(memory);
}

void TCustomForm::LoadDescription(const std::string& resourceName)
{
    // The prefix is added only when missing: "main" becomes ":/main", while ":/main" stays as it
    // is. rfind with position 0 tests the start of the string only.
    const std::string path = resourceName.rfind(":/", 0) == 0 ? resourceName : ":/" + resourceName;
    QFile file(ToQString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception("Resource " + resourceName + " not found");
    const QByteArray bytes = file.readAll();
    ReadDescription(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void TCustomForm::ReadDescription(const std::string& text)
{
    RegisterFrameworkClasses();
    // OnCreate comes after the whole text is read, so its handler finds the described components
    // and properties in place. If reading throws, the event does not fire.
    ReadRootText(text, this);
    DoCreate();
}

void TCustomForm::DoCreate()
{
    if (FOnCreate)
        CallGuarded(this, [this] { FOnCreate(this); });
}

void TCustomForm::DoDestroy()
{
    if (FDestroyDone)
        return;
    // Set before the handler runs, so a call that leads back here from inside OnDestroy does not
    // fire it again.
    FDestroyDone = true;
    if (FOnDestroy)
        CallGuarded(this, [this] { FOnDestroy(this); });
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value)
{
    FBorderStyle = value;
    // Before the widget exists the value is only stored; UpdateWidget applies it later through
    // ApplyWindowFlags.
    if (Widget() != nullptr)
        ApplyWindowFlags();
}

void TCustomForm::SetBorderIcons(TBorderIcons value)
{
    FBorderIcons = value;
    if (Widget() != nullptr)
        ApplyWindowFlags();
}

// The parent argument is ignored: a form's widget is always top-level.
QWidget* TCustomForm::CreateWidget(QWidget*)
{
    return new TFormWidget(this);
}

void TCustomForm::ApplyWindowFlags()
{
    QWidget* widget = Widget();
    // setWindowFlags hides a visible widget, so the state is noted here and the window is shown
    // again at the end.
    const bool wasVisible = widget->isVisible();
    Qt::WindowFlags flags;
    switch (FBorderStyle) {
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
        // Only bsSingle and bsSizeable get here, so BorderIcons has no effect on the other styles.
        // CustomizeWindowHint turns off the default title bar buttons, leaving just those added
        // below.
        flags = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        if (FBorderIcons.Contains(biSystemMenu))
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (FBorderIcons.Contains(biMinimize))
            flags |= Qt::WindowMinimizeButtonHint;
        // A bsSingle window has a fixed size, so it gets no maximize button even when the icon is
        // in the set.
        if (FBorderIcons.Contains(biMaximize) && FBorderStyle == bsSizeable)
            flags |= Qt::WindowMaximizeButtonHint;
        break;
    }
    widget->setWindowFlags(flags);
    const bool fixed = FBorderStyle != bsSizeable && FBorderStyle != bsSizeToolWin;
    if (fixed) {
        widget->setFixedSize(Width(), Height());
    } else {
        // An earlier fixed style left minimum and maximum equal; both limits must be lifted before
        // resize, or it would be clamped to the old size.
        widget->setMinimumSize(0, 0);
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        widget->resize(Width(), Height());
    }
    if (wasVisible)
        widget->show();
}

void TCustomForm::UpdateWidget()
{
    TWinControl::UpdateWidget();
    QWidget* widget = Widget();
    widget->setWindowTitle(ToQString(Caption()));
    ApplyColors(widget, Font()->Color(), Color(), true);
    ApplyWindowFlags();
}

void TCustomForm::BoundsChanged()
{
    if (QWidget* widget = Widget(); widget != nullptr && widget->size() != QSize(Width(), Height())) {
        // Equal limits are the mark of the fixed size set in ApplyWindowFlags. A plain resize
        // would be clamped there, so the limits have to move along with the size.
        if (widget->minimumSize() == widget->maximumSize())
            widget->setFixedSize(Width(), Height());
        else
            widget->resize(Width(), Height());
    }
    TWinControl::BoundsChanged();
}

void TCustomForm::SetVisible(bool value)
{
    if (!value) {
        TControl::SetVisible(false);
        if (QWidget* widget = Widget())
            widget->hide();
        if (Application != nullptr && Application->ActiveForm() == this)
            Application->SetActiveForm(nullptr);
        return;
    }
    TControl::SetVisible(true);
    // Creates the widget on the first show. If there is still none, the form is just marked
    // visible and the rest is skipped.
    HandleNeeded();
    QWidget* widget = Widget();
    if (widget == nullptr)
        return;
    // Placement happens on the first show only, so a window the user has moved stays there when
    // hidden and shown again. Positions other than the two handled here are left to the window
    // system.
    if (!FPlaced) {
        FPlaced = true;
        if (FPosition == poScreenCenter) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect area = screen->availableGeometry();
                // The available area leaves out desktop panels and need not start at 0. With an
                // area at (0, 40) of 1920 by 1040 and a form of 400 by 300, the window goes to x =
                // 760 and y = 40 + 370 = 410.
                widget->move(area.x() + (area.width() - Width()) / 2, area.y() + (area.height() - Height()) / 2);
            }
        } else if (FPosition == poDesigned) {
            widget->move(Left(), Top());
        }
    }
    // An active control that can still take the focus is kept; otherwise the first suitable one in
    // tab order gets it.
    if (FActiveControl == nullptr || !FActiveControl->CanFocus())
        SelectFirst();
    widget->show();
    widget->activateWindow();
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (FOnCloseQuery && CanFireEvents()) {
        try {
            FOnCloseQuery(this, canClose);
        } catch (...) {
            // A handler that throws counts as a refusal, whatever it had put into canClose before.
            canClose = false;
            if (Application != nullptr)
                Application->HandleException(this);
        }
    }
    return canClose;
}

void TCustomForm::Close()
{
    // A modal form is not hidden here. Setting a result wakes the loop in ShowModal, which asks
    // CloseQuery itself, so the question is not put twice. A result already chosen is kept.
    if (FModal) {
        if (FModalResult == mrNone)
            SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    Hide();
    if (Application != nullptr && Application->MainForm() == this)
        Application->Terminate();
}

void TCustomForm::SetModalResult(TModalResult value)
{
    FModalResult = value;
    // Without a running loop the value is just stored; ShowModal tests it before entering the
    // loop, so a result set during Show is not lost.
    if (FModal && value != mrNone && FModalLoop != nullptr)
        FModalLoop->quit();
}

int TCustomForm::ShowModal()
{
    if (FModal || Visible())
        throw Exception("Cannot make a visible window modal");
    FModalResult = mrNone;
    FModal = true;
    // Run on both the normal and the exception path. FModalLoop points to a local of this call and
    // must not survive it.
    const auto end = [this] {
        FModal = false;
        FModalLoop = nullptr;
        // Hidden first: Qt forgets a modal window only when it is hidden as one.
        Hide();
        if (QWidget* widget = Widget())
            widget->setWindowModality(Qt::NonModal);
    };
    try {
        // A ShowModal hook on the application replaces the event loop; if it leaves no result, the
        // run counts as cancelled. CloseQuery is not asked on this path.
        if (Application != nullptr && Application->Seams().ShowModal) {
            Show();
            Application->Seams().ShowModal(*this);
            if (FModalResult == mrNone)
                FModalResult = mrCancel;
        } else if (!HaveWidgets()) {
            // With no widget set nobody could answer, so the form reports mrCancel without being
            // shown.
            FModalResult = mrCancel;
        } else {
            HandleNeeded();
            // Modality has to be set before the window is shown; Qt does not apply a change to a
            // visible one.
            Widget()->setWindowModality(Qt::ApplicationModal);
            Show();
            QEventLoop loop;
            FModalLoop = &loop;
            for (;;) {
                // An event loop that refuses to run (the application is quitting)
                // ends the modal run instead of spinning.
                if (FModalResult == mrNone && loop.exec() < 0 && FModalResult == mrNone) {
                    FModalResult = mrCancel;
                    break;
                }
                // When the application is terminating, the modal run ends without asking
                // CloseQuery, so a handler cannot hold up the exit.
                if (Application != nullptr && Application->Terminated()) {
                    if (FModalResult == mrNone)
                        FModalResult = mrCancel;
                    break;
                }
                if (FModalResult != mrNone) {
                    if (CloseQuery())
                        break;
                    // CloseQuery refused: the result is dropped and the next pass enters the loop
                    // again with the form still open.
                    FModalResult = mrNone;
                }
            }
        }
    } catch (...) {
        end();
        throw;
    }
    end();
    return FModalResult;
}

void TCustomForm::SetActiveControl(TWinControl* control)
{
    if (control == nullptr) {
        FActiveControl = nullptr;
        return;
    }
    // FActiveControl is not set here; that is left to FocusEntered, so that the exit and enter
    // events go with the change.
    control->SetFocus();
}

void TCustomForm::SelectFirst()
{
    std::vector<TWinControl*> order;
    GetTabOrderList(order);
    for (TWinControl* control : order) {
        if (control->TabStop() && control->CanFocus()) {
            control->SetFocus();
            return;
        }
    }
}

void TCustomForm::SelectNext(bool forward)
{
    std::vector<TWinControl*> order;
    GetTabOrderList(order);
    std::erase_if(order, [](TWinControl* c) { return !c->TabStop() || !c->CanFocus(); });
    if (order.empty())
        return;
    const auto at = std::find(order.begin(), order.end(), FActiveControl);
    std::size_t next = 0;
    if (at != order.end()) {
        const std::size_t index = static_cast<std::size_t>(at - order.begin());
        // Wraps at both ends. With three controls, forward from index 2 gives 3 % 3 = 0, and
        // backward from 0 gives (0 + 3 - 1) % 3 = 2; adding the size first keeps the unsigned
        // value from going below zero.
        next = forward ? (index + 1) % order.size() : (index + order.size() - 1) % order.size();
    } else if (!forward) {
        // If the active control is not in the list, going backward starts at the last entry and
        // going forward at the first.
        next = order.size() - 1;
    }
    order[next]->SetFocus();
}

bool TCustomForm::HandleDialogKey(bool enter)
{
    if (enter) {
        // A focused button that reacts to Enter comes before the form's default button.
        if (auto* focused = dynamic_cast<TButtonControl*>(FActiveControl);
            focused != nullptr && focused->Focused() && focused->PressesOnEnter()) {
            focused->Click();
            return true;
        }
    }
    std::vector<TWinControl*> order;
    GetTabOrderList(order);
    for (TWinControl* control : order) {
        auto* button = dynamic_cast<TButton*>(control);
        if (button == nullptr || !(enter ? button->Default() : button->Cancel()))
            continue;
        // A hidden or disabled match does not end the search; a later button in tab order may
        // still take the key.
        if (!button->Visible() || !button->Enabled())
            continue;
        button->Click();
        return true;
    }
    return false;
}

void TCustomForm::FocusEntered(TWinControl* control)
{
    if (control == FActiveControl || !CanFireEvents())
        return;
    // Exit the containers the focus leaves, innermost first; enter the new ones,
    // outermost first, ending with the control itself.
    std::vector<TWinControl*> oldChain;
    // Each chain runs from the control up to, but not including, the form. Moving from A to B
    // inside the same panel P gives A, P and B, P: A exits, B enters, and P gets neither event.
    for (TWinControl* c = FActiveControl; c != nullptr && c != this; c = c->Parent())
        oldChain.push_back(c);
    std::vector<TWinControl*> newChain;
    for (TWinControl* c = control; c != nullptr && c != this; c = c->Parent())
        newChain.push_back(c);
    // Changed before the handlers run, so they see the new active control.
    FActiveControl = control;
    for (TWinControl* c : oldChain) {
        if (std::find(newChain.begin(), newChain.end(), c) == newChain.end())
            c->DoExit();
    }
    for (auto it = newChain.rbegin(); it != newChain.rend(); ++it) {
        if (std::find(oldChain.begin(), oldChain.end(), *it) == oldChain.end())
            (*it)->DoEnter();
    }
}

void TCustomForm::ForgetControl(TWinControl* control)
{
    // Walks up through the parents, so forgetting a container also clears an active control
    // somewhere inside it. No exit event is fired.
    for (TWinControl* c = FActiveControl; c != nullptr; c = c->Parent()) {
        if (c == control) {
            FActiveControl = nullptr;
            return;
        }
    }
}

void TCustomForm::UpdateTabOrder()
{
    if (Widget() == nullptr)
        return;
    std::vector<TWinControl*> order;
    GetTabOrderList(order);
    QWidget* previous = nullptr;
    for (TWinControl* control : order) {
        QWidget* widget = control->Widget();
        if (widget == nullptr || widget->focusPolicy() == Qt::NoFocus)
            continue;
        // Links each focusable widget to the one before it. A skipped control leaves previous
        // alone, so the chain closes over the gap.
        if (previous != nullptr)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void TCustomForm::Activated()
{
    if (Application != nullptr) {
        // OnActivate fires only when the active form changes; returning from another program to
        // the same form does not repeat it.
        if (Application->ActiveForm() == this)
            return;
        Application->SetActiveForm(this);
    }
    if (FOnActivate)
        CallGuarded(this, [this] { FOnActivate(this); });
}

void TCustomForm::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    // Drops the pointer when the active control itself is removed, so it is not left dangling.
    if (operation == opRemove && component == FActiveControl)
        FActiveControl = nullptr;
}

// ---- TForm

TForm::TForm(TComponent* owner) : TCustomForm(owner) {}

const TClassInfo& TForm::StaticClass()
{
    // Adds no properties of its own, just a class name on top of what TCustomForm publishes.
    static const TClassInfo info = TClassBuilder<TForm, TCustomForm>("TForm").Build();
    return info;
}

const TClassInfo& TForm::ClassType() const
{
    return StaticClass();
}
