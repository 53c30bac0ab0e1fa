/*
 * Holds what controls have in common: parent links, bounds and alignment, inherited look, tab
 * order, events and the tie to a widget. The control's own fields hold its state, and a peer is
 * told of changes when there is one, so controls also work without a widget set. Peers are created
 * from the parent down and destroyed from the children up. A container's font, colour and hint
 * settings flow down through the Apply methods of its children. During the first load alignment
 * and tab order wait until TWinControl::Loaded settles both.
 */
#include "forms/Controls.h"

#include "core/ClassBuilder.h"
#include "forms/Application.h"
#include "forms/ControlProps.h"
#include "forms/Forms.h"
#include "forms/Peers.h"

#include <algorithm>
#include <cstdio>

// ---- hints and guarded calls

std::string GetShortHint(const std::string& hint)
{
    // Only the first bar splits the hint: "Open|Opens a file" gives "Open" here and "Opens a file"
    // as the long part. A hint without a bar serves as both.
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
    // An exception from the call is reported here instead of unwinding into the code that raised
    // the event.
    try {
        call();
    } catch (...) {
        if (Application != nullptr) {
            Application->HandleException(sender);
        } else {
            // The bare throw raises the exception still being handled once more, only to sort it
            // by type: a std::exception has a text to print, anything else gets a fixed line.
            try {
                throw;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "Unknown exception\n");
            }
        }
    }
}

// ---- TControl

const TClassInfo& TControl::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TControl>()
            .Integer<&TControl::Left, &TControl::SetLeft>("Left")
            .Integer<&TControl::Top, &TControl::SetTop>("Top")
            .Integer<&TControl::Width, &TControl::SetWidth>("Width")
            .Integer<&TControl::Height, &TControl::SetHeight>("Height")
            .Integer<&TControl::Cursor, &TControl::SetCursor>("Cursor")
            .Idents(CursorIdents())
            .Default(crDefault)
            .String<&TControl::Hint, &TControl::SetHint>("Hint");
    });
    return info;
}

TControl::TControl(TComponent* owner) : TComponent(owner), FFont(std::make_unique<TFont>())
{
    // Edits made directly on the font object arrive in FontChange too, not only those made through
    // SetFont.
    FFont->SetOnChange(TNotifyEvent::Make<&TControl::FontChange>(this));
}

TControl::~TControl()
{
    // The peer was created with a reference to this control, so it goes while the control's fields
    // still exist.
    FPeer.reset();
    // The parent is already null when it was destroyed first, because ~TWinControl unlinks its
    // children.
    if (FParent != nullptr)
        FParent->RemoveControl(this);
    FParent = nullptr;
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == FParent)
        return;
    // Walks up from the new parent before anything is changed. If panel A holds B, putting A into
    // B visits B, then A, and throws; such a ring would make the upward walk in GetParentForm
    // endless.
    for (TWinControl* up = parent; up != nullptr; up = up->Parent()) {
        if (up == this)
            throw EComponentError("A control cannot have itself or one of its controls as its parent");
    }
    // The widgets of this control and its children sit inside the old parent's widget, so they are
    // removed first and built anew under the new parent.
    if (FParent != nullptr) {
        DestroyPeer();
        FParent->RemoveControl(this);
    }
    FParent = parent;
    if (parent == nullptr)
        return;
    parent->InsertControl(this);
    // The inherited look is taken over before a peer is created, so the new widget gets the final
    // values in its first update.
    ApplyParentFont();
    ApplyParentColor();
    ApplyParentShowHint();
    // If the parent has no peer yet, nothing is created now; the parent's own CreatePeerTree
    // reaches this control later.
    if (parent->Peer() != nullptr) {
        CreatePeerTree(parent->Peer());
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
    auto* container = ObjectAs<TWinControl>(parent);
    if (container == nullptr)
        throw EComponentError("Control " + Name() + " cannot stand in " + parent->Name() + ", which holds no controls");
    SetParent(container);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Clamped before the comparison, so asking again for a width of -5 on a control 0 wide counts
    // as no change.
    width = std::max(0, width);
    height = std::max(0, height);
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    if (FPeer)
        FPeer->UpdateBounds();
    BoundsChanged();
    // An aligned control that changes size makes its parent place the siblings again. When the
    // parent itself set these bounds, its FAligning flag turns the request away.
    if (FAlign != alNone)
        RequestAlign();
}

void TControl::RequestAlign()
{
    // While the parent is loading for the first time its other children may not be read yet; its
    // Loaded aligns them all.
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
    if (FPeer)
        FPeer->UpdateVisible();
    // A hidden control takes no strip of its parent, so showing or hiding an aligned one moves its
    // siblings.
    if (FAlign != alNone)
        RequestAlign();
}

void TControl::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    if (FPeer)
        FPeer->UpdateEnabled();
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
    // A value set explicitly cuts the control loose from its parent's setting. Children that still
    // follow their parent pick the new value up below.
    FParentShowHint = false;
    UpdateToolTip();
    if (auto* container = Container()) {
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
    // A control with its own setting keeps it, but the walk goes on to its children either way.
    if (FParentShowHint && FParent != nullptr)
        FShowHint = FParent->FShowHint;
    UpdateToolTip();
    if (auto* container = Container()) {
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
    if (FPeer)
        FPeer->UpdateHint();
}

void TControl::SetColor(TColor value)
{
    // Setting the colour it already has still counts as a change while the colour was inherited,
    // because from here on it is the control's own.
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
    // Switching ParentColor off therefore keeps the colour last inherited.
    if (!FParentColor || FParent == nullptr)
        return;
    FColor = FParent->Color();
    ColorChanged();
}

void TControl::ColorChanged()
{
    LookChanged();
}

void TControl::LookChanged()
{
    if (FPeer) {
        UpdatePeer();
        FPeer->Invalidate();
    }
}

void TControl::SetFont(TFont* value)
{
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
    // Assigning fires the font's OnChange, and FontChange would take that for an edit of the
    // control's own font and switch ParentFont off. The flag must also be cleared when Assign
    // throws, or later edits would go unnoticed.
    FApplyingParentFont = true;
    try {
        FFont->Assign(FParent->Font());
    } catch (...) {
        FApplyingParentFont = false;
        throw;
    }
    FApplyingParentFont = false;
    // FontChange stayed silent during the assignment, so the change is announced here, once.
    FontChanged();
}

void TControl::FontChange(TObject*)
{
    if (FApplyingParentFont)
        return;
    // The font was changed by something other than the parent, so the control stops following the
    // parent's font.
    FParentFont = false;
    FontChanged();
}

void TControl::FontChanged()
{
    LookChanged();
}

void TControl::SetText(const std::string& value)
{
    if (value == FText)
        return;
    // Stored before the widget is updated: if the widget reports the same text back,
    // TextFromWidget finds no difference and stops.
    FText = value;
    LookChanged();
    TextChanged();
}

void TControl::TextFromWidget(const std::string& value)
{
    if (value == FText)
        return;
    // The widget already shows this text, so only TextChanged runs and nothing is written back.
    FText = value;
    TextChanged();
}

void TControl::SetCursor(TCursor value)
{
    FCursor = value;
    if (FPeer)
        FPeer->UpdateCursor();
}

void TControl::Click()
{
    // Without a handler, or while events may not fire, a click does nothing. Clicks of buttons and
    // state changes of check boxes end up here as well.
    if (FOnClick && CanFireEvents())
        Guarded([this] {
            FOnClick(this);
        });
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (FOnMouseDown && CanFireEvents())
        Guarded([=, this] {
            FOnMouseDown(this, button, shift, x, y);
        });
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (FOnMouseMove && CanFireEvents())
        Guarded([=, this] {
            FOnMouseMove(this, shift, x, y);
        });
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (FOnMouseUp && CanFireEvents())
        Guarded([=, this] {
            FOnMouseUp(this, button, shift, x, y);
        });
}

void TControl::Repaint()
{
    if (FPeer)
        FPeer->Repaint();
}

void TControl::Invalidate()
{
    if (FPeer)
        FPeer->Invalidate();
}

TCustomForm* TControl::GetParentForm() const
{
    const TControl* top = this;
    while (top->Parent() != nullptr)
        top = top->Parent();
    // The topmost control need not be a form: for a control in a panel that has no parent the
    // result is null, so callers must test it. A form without a parent finds itself.
    return ObjectAs<TCustomForm>(const_cast<TControl*>(top));
}

void TControl::Loaded()
{
    TComponent::Loaded();
    FLoadedOnce = true;
}

void TControl::CreatePeerTree(TControlPeer* parentPeer)
{
    // A control that already has a peer is left as it is, so repeated calls do no harm. Without a
    // widget set the whole tree stays without peers.
    if (FPeer || WidgetSet() == nullptr)
        return;
    // When no peer is made for a control, its children get none here either, as there is no widget
    // to put them in.
    FPeer = WidgetSet()->CreatePeer(*this, parentPeer);
    if (!FPeer)
        return;
    UpdatePeer();
    if (auto* container = Container()) {
        for (TControl* child : container->FControls)
            child->CreatePeerTree(FPeer.get());
    }
}

void TControl::DestroyPeer()
{
    // Children first, because their peers were created inside this one.
    if (auto* container = Container()) {
        for (TControl* child : container->FControls)
            child->DestroyPeer();
    }
    FPeer.reset();
}

void TControl::UpdatePeer()
{
    if (FPeer)
        FPeer->Update();
}

// ---- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

const TClassInfo& TGraphicControl::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TGraphicControl>();
    });
    return info;
}

// ---- TWinControl

const TClassInfo& TWinControl::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TWinControl>().Bool<&TWinControl::TabStop, &TWinControl::SetTabStop>("TabStop").Default(
            false);
    });
    return info;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner)
{
    // Lets TControl code reach the children through Container() without a cast; it is null for
    // controls that cannot hold others.
    FContainer = this;
}

TWinControl::~TWinControl()
{
    // Deleting the widgets below moves the focus: nothing of this control may take
    // part in that, and the form must not remember it as its active control.
    Destroying();
    // A form that gets here has already finished its own destructor, so it must not be called and
    // is left out.
    if (TCustomForm* form = GetParentForm(); form != nullptr && form != this)
        form->ForgetControl(this);
    // Children are unlinked, not deleted. Clearing their parent keeps their own destructors from
    // calling RemoveControl on an object that is gone.
    for (TControl* child : FControls) {
        child->DestroyPeer();
        child->FParent = nullptr;
    }
    FControls.clear();
    FTabList.clear();
    // What remains of the control is a TControl, as a cast would now say.
    FContainer = nullptr;
}

TControl* TWinControl::Controls(int index) const
{
    if (index < 0 || index >= ControlCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FControls[static_cast<std::size_t>(index)];
}

void TWinControl::InsertControl(TControl* control)
{
    // FControls holds every child in the order of insertion, which alignment follows; FTabList
    // holds only the windowed ones, in tab order.
    FControls.push_back(control);
    if (auto* windowed = control->Container()) {
        FTabList.push_back(windowed);
        // A tab order set before there was a parent was kept and is applied now. During the first
        // load it stays kept, for the parent's Loaded to sort by.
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
    // The tab order is the place in the parent's list and is not stored; without a parent the kept
    // value is given instead.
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
    // Taken out before counting, so the value is a place among the others. With A, B, C, D, giving
    // B the order 2 leaves A, C, D and then A, C, B, D. A negative or too large value puts it
    // last.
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
    UpdatePeer();
}

THandle TWinControl::Handle()
{
    // Asking for the handle creates the widget if need be. The handle is the peer's address, so it
    // does not outlast the peer, which a change of parent replaces; without a widget set it is
    // null.
    HandleNeeded();
    return reinterpret_cast<THandle>(Peer());
}

void TWinControl::HandleNeeded()
{
    if (Peer() != nullptr || WidgetSet() == nullptr)
        return;
    if (Parent() != nullptr) {
        // Creating the parent's peer builds its whole subtree and so normally this control's peer
        // too. Only when the parent had its peer already, or made none for this control, is it
        // asked for here.
        Parent()->HandleNeeded();
        if (Peer() != nullptr)
            return;
        CreatePeerTree(Parent()->Peer());
    } else {
        CreatePeerTree(nullptr);
    }
    if (TCustomForm* form = GetParentForm())
        form->UpdateTabOrder();
}

bool TWinControl::CanFocus() const
{
    if (Peer() == nullptr)
        return false;
    for (const TControl* c = this; c != nullptr; c = c->Parent()) {
        if (!c->Enabled())
            return false;
        // Every control up the chain must be enabled, and visible too except for the topmost: a
        // form that is still hidden does not keep its controls from counting as focusable.
        if (!c->Visible() && c->Parent() != nullptr)
            return false;
    }
    return true;
}

bool TWinControl::Focused() const
{
    return Peer() != nullptr && Peer()->Focused();
}

void TWinControl::SetFocus()
{
    // Creates the widget on demand; a control that cannot take the focus is passed over silently.
    HandleNeeded();
    if (Peer() != nullptr && CanFocus())
        Peer()->SetFocus();
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const
{
    // Each control comes before its own children: a panel with A and B, followed by C, gives
    // panel, A, B, C. Controls without a tab stop are listed too.
    for (TWinControl* child : FTabList) {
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
    // Placing an aligned child makes it ask for alignment again through SetBounds; the flag stops
    // that from starting a second pass inside this one.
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
        // The order of the five passes decides who gets the corners. In a 200 by 100 area a top
        // child 20 high gets the full 200, a left child 50 wide then gets 0, 20, 50, 80, and the
        // client child the rest: 50, 20, 150, 80. Hidden children are placed too but take nothing
        // from the rectangle.
        place(alTop, [&](TControl* c) {
            c->SetBounds(left, top, std::max(0, right - left), c->Height());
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
        // Nothing is subtracted here, so several client children all get the same rectangle.
        place(alClient, [&](TControl* c) {
            c->SetBounds(left, top, std::max(0, right - left), std::max(0, bottom - top));
        });
    } catch (...) {
        // A flag left set would keep this container from ever aligning again.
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
    // Children without a given order go last, and the stable sort keeps equal keys in insertion
    // order: orders 2, none, 0 come out as 0, 2, none.
    std::stable_sort(ordered.begin(), ordered.end(), [](const TWinControl* a, const TWinControl* b) {
        const auto key = [](const TWinControl* c) {
            return c->FReadTabOrder < 0 ? INT32_MAX : c->FReadTabOrder;
        };
        return key(a) < key(b);
    });
    // The kept values are used up; left in place, they would be applied again if the child later
    // moved to another parent.
    for (TWinControl* child : ordered)
        child->FReadTabOrder = -1;
    FTabList = std::move(ordered);
    // Makes up for the alignments skipped during the load, now that sizes and children are known.
    AlignControls();
}

void TWinControl::GetChildren(const TGetChildProc& proc, TComponent* root)
{
    // A child owned by something other than the root is left out, even though it stands in this
    // control.
    for (TControl* child : FControls) {
        if (child->Owner() == root)
            proc(child);
    }
    if (root == this)
        TComponent::GetChildren(proc, root);
}

void TWinControl::DoEnter()
{
    if (FOnEnter && CanFireEvents())
        Guarded([this] {
            FOnEnter(this);
        });
}

void TWinControl::DoExit()
{
    if (FOnExit && CanFireEvents())
        Guarded([this] {
            FOnExit(this);
        });
}

void TWinControl::BoundsChanged()
{
    // Left, Top, Width and Height are read one at a time, so aligning during the first load would
    // work with half-read bounds.
    if (!IsLoadingFirstTime())
        AlignControls();
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    // Children that follow the parent's font take it over and pass it on through their own
    // FontChanged; one with its own font ends the flow for its branch.
    for (TControl* child : FControls)
        child->ApplyParentFont();
}

void TWinControl::ColorChanged()
{
    TControl::ColorChanged();
    // Spreads as the font does: a child with its own colour shields everything below it.
    for (TControl* child : FControls)
        child->ApplyParentColor();
}

// ---- TCustomControl

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

const TClassInfo& TCustomControl::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TCustomControl>();
    });
    return info;
}
