/*
 * Runs a form's life on top of its controls: reading its description, showing and hiding its
 * window, the modal run, closing, and keyboard focus. A description is read first and OnCreate
 * follows; showing then creates the peer, places the window once and picks a control to focus.
 * FActiveControl is the shared focus state: FocusEntered moves it and fires the enter and exit
 * events, while removal and destruction clear it. Closing goes through CloseQuery, asked by Close
 * for an ordinary form and by the loop in ShowModal for a modal one. Code that needs the window
 * tests FormPeer for null, since a form also works without a widget set.
 */
#include "forms/Forms.h"

#include "core/ClassBuilder.h"
#include "core/TextForm.h"
#include "forms/Application.h"
#include "forms/ButtonControls.h"
#include "forms/ControlProps.h"
#include "forms/Peers.h"

#include <algorithm>
#include <vector>

// ---- TCustomForm

const TClassInfo& TCustomForm::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TCustomForm>()
            // The frame belongs to the desktop: a form keeps its client size, and its
            // place only when it has no position rule of its own.
            .Integer<&TControl::Left, &TControl::SetLeft>("Left")
            .StoredIf<&TCustomForm::IsPositionStored>()
            .Integer<&TControl::Top, &TControl::SetTop>("Top")
            .StoredIf<&TCustomForm::IsPositionStored>()
            .Integer<&TControl::Width, &TControl::SetWidth>("Width")
            .NotStored()
            .Integer<&TControl::Height, &TControl::SetHeight>("Height")
            .NotStored()
            .Set<&TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons>(
                "BorderIcons", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"})
            .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize})
            .Enum<&TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle>(
                "BorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"})
            .Default(bsSizeable)
            .With(controlprops::Caption)
            .Integer<&TCustomForm::ClientHeight, &TCustomForm::SetClientHeight>("ClientHeight")
            .Integer<&TCustomForm::ClientWidth, &TCustomForm::SetClientWidth>("ClientWidth")
            .Integer<&TControl::Color, &TControl::SetColor>("Color")
            .Idents(ColorIdents())
            .Default(clBtnFace)
            .With(controlprops::Enabled)
            .Object<&TControl::Font, &TControl::SetFont>("Font")
            .Enum<&TCustomForm::Position, &TCustomForm::SetPosition>(
                "Position", {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter"})
            .Default(poDesigned)
            .Bool<&TControl::ShowHint, &TControl::SetShowHint>("ShowHint")
            .Default(false)
            .Bool<&TControl::Visible, &TControl::SetVisible>("Visible")
            .Default(false)
            .Event<&TCustomForm::OnActivate, &TCustomForm::SetOnActivate>("OnActivate")
            .Event<&TCustomForm::OnCloseQuery, &TCustomForm::SetOnCloseQuery>("OnCloseQuery")
            .Event<&TCustomForm::OnCreate, &TCustomForm::SetOnCreate>("OnCreate")
            .Event<&TCustomForm::OnDestroy, &TCustomForm::SetOnDestroy>("OnDestroy");
    });
    return info;
}

// The visibility is set through TControl directly, which skips this class's SetVisible and its
// work on the window and the active form.
TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner)
{
    RegisterFrameworkClasses();
    // A form is hidden until shown, and its font and colour are its own.
    TControl::SetVisible(false);
    SetColor(clBtnFace);
    SetParentFont(false);
}

TCustomForm::~TCustomForm()
{
    // Does nothing when the form came through delete, which has already run OnDestroy; a form
    // destroyed in another way, such as a local variable, gets its event here.
    DoDestroy();
    Destroying();
    if (Application != nullptr && Application->ActiveForm() == this)
        Application->SetActiveForm(nullptr);
    if (TFormPeer* peer = FormPeer())
        peer->HideWindow();
    // From here SetModalResult no longer reaches for the peer's loop, and no pointer to a child is
    // left when the owned components go.
    FInModalLoop = false;
    FActiveControl = nullptr;
    DestroyComponents();
}

// A destroying delete receives the object before any destructor has run, so an OnDestroy handler
// in a derived form can still use that form's own fields. The destructor call is virtual and takes
// the derived parts down before the memory is freed.
void TCustomForm::operator delete(TCustomForm* form, std::destroying_delete_t)
{
    form->DoDestroy();
    form->~TCustomForm();
    ::operator delete(form);
}

// Storage comes from the global heap, matching the global delete that both delete operators of
// this class end in.
void* TCustomForm::operator new(std::size_t size)
{
    return ::operator new(size);
}

void TCustomForm::operator delete(void* memory)
{
    ::operator delete(memory);
}

void TCustomForm::ReadDescription(const std::string& text)
{
    RegisterFrameworkClasses();
    ReadRootText(text, this);
    // OnCreate waits until the read is complete, because the handler itself is one of the
    // properties a description sets and it may use the components just read. Unlike DoDestroy this
    // keeps no flag: each read fires the event again.
    DoCreate();
}

void TCustomForm::ReadParsedDescription(std::string_view parsed)
{
    RegisterFrameworkClasses();
    ReadRootParsed(parsed, this);
    DoCreate();
}

void TCustomForm::DoCreate()
{
    if (FOnCreate)
        CallGuarded(this, [this] {
            FOnCreate(this);
        });
}

void TCustomForm::DoDestroy()
{
    if (FDestroyDone)
        return;
    // Set before the handler runs, so a second call, even from inside the handler, returns at
    // once.
    FDestroyDone = true;
    if (FOnDestroy)
        CallGuarded(this, [this] {
            FOnDestroy(this);
        });
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value)
{
    FBorderStyle = value;
    UpdatePeer();
}

void TCustomForm::SetBorderIcons(TBorderIcons value)
{
    FBorderIcons = value;
    UpdatePeer();
}

TFormPeer* TCustomForm::FormPeer() const
{
    return Peer() != nullptr ? Peer()->AsForm() : nullptr;
}

void TCustomForm::SetVisible(bool value)
{
    if (!value) {
        // The hidden state is recorded before the window goes, and the application then stops
        // naming this form as active, so Activated fires OnActivate again when the form comes
        // back.
        TControl::SetVisible(false);
        if (TFormPeer* peer = FormPeer())
            peer->HideWindow();
        if (Application != nullptr && Application->ActiveForm() == this)
            Application->SetActiveForm(nullptr);
        return;
    }
    TControl::SetVisible(true);
    // Creates the widgets if needed. Without a peer afterwards the form just counts as visible,
    // and FPlaced stays false for a later real showing.
    HandleNeeded();
    TFormPeer* peer = FormPeer();
    if (peer == nullptr)
        return;
    // True for the first real showing alone; later ones pass false to the peer.
    const bool place = !FPlaced;
    FPlaced = true;
    // A control that was active before hiding keeps its place if it can still take the focus; the
    // test comes after the form is marked visible because CanFocus looks at the parents too.
    if (FActiveControl == nullptr || !FActiveControl->CanFocus())
        SelectFirst();
    peer->ShowWindow(place);
}

// Asks OnCloseQuery whether the form may close; with no handler, or while events are held back,
// the answer is yes.
bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (FOnCloseQuery && CanFireEvents()) {
        try {
            FOnCloseQuery(this, canClose);
        } catch (...) {
            // A failed handler counts as a refusal, even if it had already set canClose to true.
            // CallGuarded would report the exception but not tell this method about it.
            canClose = false;
            if (Application != nullptr)
                Application->HandleException(this);
        }
    }
    return canClose;
}

void TCustomForm::Close()
{
    // A modal form isn't hidden here: setting a result makes ShowModal's loop ask CloseQuery and
    // finish. A result already chosen stays, so Close after mrOk doesn't turn it into mrCancel.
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
    // The value is kept in every case, but the peer's loop is ended only while it is running. A
    // result set earlier, say in a handler during Show, is found by ShowModal's first check.
    if (FModal && value != mrNone && FInModalLoop) {
        if (TFormPeer* peer = FormPeer())
            peer->EndModalLoop();
    }
}

// Shows the form and returns once a result is accepted, refusing a form that is already visible or
// modal. Every path after that check leaves through end, also when an exception passes, so the
// form is hidden and the modal flags are cleared.
int TCustomForm::ShowModal()
{
    if (FModal || Visible())
        throw Exception("Cannot make a visible window modal");
    FModalResult = mrNone;
    FModal = true;
    const auto end = [this] {
        FModal = false;
        FInModalLoop = false;
        // Hidden first: a toolkit forgets a modal window only when it is hidden as one.
        Hide();
        if (TFormPeer* peer = FormPeer())
            peer->SetModal(false);
    };
    try {
        // A ShowModal seam replaces the event loop: it gets the shown form and may set a result;
        // leaving none counts as mrCancel. CloseQuery isn't asked on this path.
        if (Application != nullptr && Application->Seams().ShowModal) {
            Show();
            Application->Seams().ShowModal(*this);
            if (FModalResult == mrNone)
                FModalResult = mrCancel;
        } else if (WidgetSet() == nullptr) {
            // With nothing to show the form on, the answer is mrCancel at once and the form is
            // never made visible.
            FModalResult = mrCancel;
        } else {
            // The peer has to exist before it can be made modal, and it is made modal before the
            // window appears.
            HandleNeeded();
            FormPeer()->SetModal(true);
            Show();
            FInModalLoop = true;
            for (;;) {
                // An event loop that refuses to run (the application is quitting)
                // ends the modal run instead of spinning.
                if (FModalResult == mrNone && FormPeer()->RunModalLoop() < 0 && FModalResult == mrNone) {
                    FModalResult = mrCancel;
                    break;
                }
                // Termination ends the run without asking CloseQuery, keeping a result that was
                // already set.
                if (Application != nullptr && Application->Terminated()) {
                    if (FModalResult == mrNone)
                        FModalResult = mrCancel;
                    break;
                }
                if (FModalResult != mrNone) {
                    if (CloseQuery())
                        break;
                    // A refused close clears the result so the loop waits again: mrOk with
                    // canClose false becomes mrNone, and the next pass re-enters RunModalLoop.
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

// Null clears the field directly. For a control this just requests the focus; FActiveControl
// itself is written in FocusEntered.
void TCustomForm::SetActiveControl(TWinControl* control)
{
    if (control == nullptr) {
        FActiveControl = nullptr;
        return;
    }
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

// Moves the focus one tab stop on or back, wrapping at both ends. Controls that can't be reached
// are removed first, so the index arithmetic covers usable stops alone.
void TCustomForm::SelectNext(bool forward)
{
    std::vector<TWinControl*> order;
    GetTabOrderList(order);
    std::erase_if(order, [](TWinControl* c) {
        return !c->TabStop() || !c->CanFocus();
    });
    if (order.empty())
        return;
    const auto at = std::find(order.begin(), order.end(), FActiveControl);
    std::size_t next = 0;
    if (at != order.end()) {
        const std::size_t index = static_cast<std::size_t>(at - order.begin());
        // With three stops, forward from 2 gives 3 % 3 = 0 and back from 0 gives (0 + 3 - 1) % 3 =
        // 2; adding the size first keeps the unsigned index from going below zero.
        next = forward ? (index + 1) % order.size() : (index + order.size() - 1) % order.size();
    } else if (!forward) {
        next = order.size() - 1;
    }
    order[next]->SetFocus();
}

// On Enter a focused button that presses on Enter goes before the form's default button. Otherwise
// the first visible, enabled default or cancel button in tab order is clicked, and false tells the
// caller that no button took the key.
bool TCustomForm::HandleDialogKey(bool enter)
{
    if (enter) {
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
        if (!button->Visible() || !button->Enabled())
            continue;
        button->Click();
        return true;
    }
    return false;
}

// Moving from edit A to edit B in the same panel gives the chains {A, panel} and {B, panel}: A
// exits, B enters, and the shared panel gets neither event.
void TCustomForm::FocusEntered(TWinControl* control)
{
    if (control == FActiveControl || !CanFireEvents())
        return;
    // Exit the containers the focus leaves, innermost first; enter the new ones,
    // outermost first, ending with the control itself.
    std::vector<TWinControl*> oldChain;
    for (TWinControl* c = FActiveControl; c != nullptr && c != this; c = c->Parent())
        oldChain.push_back(c);
    std::vector<TWinControl*> newChain;
    for (TWinControl* c = control; c != nullptr && c != this; c = c->Parent())
        newChain.push_back(c);
    // Changed before any handler runs, so an OnExit handler already sees the new active control.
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
    // Walks up from the active control, so forgetting a panel also clears an active edit inside
    // it.
    for (TWinControl* c = FActiveControl; c != nullptr; c = c->Parent()) {
        if (c == control) {
            FActiveControl = nullptr;
            return;
        }
    }
}

// Rebuilds the whole order from the control tree and hands it to the peer; before there is a peer
// there is nothing to update.
void TCustomForm::UpdateTabOrder()
{
    TFormPeer* peer = FormPeer();
    if (peer == nullptr)
        return;
    std::vector<TWinControl*> order;
    GetTabOrderList(order);
    peer->SetTabOrder(order);
}

void TCustomForm::Activated()
{
    if (Application != nullptr) {
        // A repeated activation of the same form fires nothing. The new form is recorded before
        // OnActivate, so the handler finds it as the active one.
        if (Application->ActiveForm() == this)
            return;
        Application->SetActiveForm(this);
    }
    if (FOnActivate)
        CallGuarded(this, [this] {
            FOnActivate(this);
        });
}

void TCustomForm::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    // FActiveControl doesn't own its control, so it has to be cleared when that component is
    // removed.
    if (operation == opRemove && component == FActiveControl)
        FActiveControl = nullptr;
}

// ---- TForm

TForm::TForm(TComponent* owner) : TCustomForm(owner) {}

// Adds no properties to those TCustomForm describes.
const TClassInfo& TForm::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TForm>();
    });
    return info;
}
