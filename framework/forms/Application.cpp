#include "forms/Application.h"

#include "core/ClassBuilder.h"
#include "forms/Controls.h"
#include "forms/Forms.h"
#include "forms/Peers.h"
#include "rtl/AsciiText.h"

#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>

TApplication* Application = nullptr;

namespace {

TWidgetSet* TheWidgetSet = nullptr;

} // namespace

TWidgetSet* WidgetSet()
{
    return TheWidgetSet;
}

void SetWidgetSet(TWidgetSet* widgets)
{
    TheWidgetSet = widgets;
}

std::string TitleFromExeName(std::string_view exeName)
{
    const std::size_t slash = exeName.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? exeName : exeName.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (std::size_t i = 0; i < title.size(); ++i)
        title[i] = i == 0 ? UpperAscii(title[i]) : LowerAscii(title[i]);
    return title;
}

const std::string& RunningExeName()
{
    // The program file of a process never changes; asking the kernel costs a walk of /proc.
    static const std::string name = [] {
        std::string path(PATH_MAX, '\0');
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
            return std::string();
        path.resize(static_cast<std::size_t>(length));
        return path;
    }();
    return name;
}

const TClassInfo& TApplication::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TApplication>();
    });
    return info;
}

TApplication::TApplication(TComponent* owner)
    : TComponent(owner), FTitle(TitleFromExeName(RunningExeName())), FExeName(RunningExeName()), FPrevious(Application)
{
    Application = this;
}

TApplication::~TApplication()
{
    // The forms go first, while the application object and its seams still work
    // for their OnDestroy handlers.
    for (int i = ComponentCount() - 1; i >= 0; --i) {
        if (i < ComponentCount())
            delete Components(i);
    }
    FMainForm = nullptr;
    FActiveForm = nullptr;
    if (Application == this)
        Application = FPrevious;
}

void TApplication::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove) {
        if (component == FMainForm)
            FMainForm = nullptr;
        if (component == FActiveForm)
            FActiveForm = nullptr;
    }
}

void TApplication::Run()
{
    if (FMainForm == nullptr || WidgetSet() == nullptr)
        return;
    FTerminated = false;
    CallGuarded(this, [this] {
        FMainForm->Show();
    });
    if (FTerminated || FMainForm == nullptr || !FMainForm->Visible())
        return;
    FRunning = true;
    WidgetSet()->Run();
    FRunning = false;
}

void TApplication::Terminate()
{
    FTerminated = true;
    // Outside the loop exit() would only make every later event loop (a modal
    // form's, a message box's) return at once.
    if (FRunning && WidgetSet() != nullptr)
        WidgetSet()->Quit();
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags)
{
    const TMessageBoxRequest request{text, caption, flags};
    if (FSeams.MessageBox)
        return FSeams.MessageBox(request);
    return ShowScreenMessageBox(request);
}

void TApplication::SetHint(const std::string& value)
{
    if (value == FHint)
        return;
    FHint = value;
    if (FOnHint)
        CallGuarded(this, [this] {
            FOnHint(this);
        });
}

void TApplication::HintMouseEntered(TControl* control)
{
    // The hint of the control under the mouse, or of its nearest parent that has one.
    while (control != nullptr && control->Hint().empty())
        control = control->Parent();
    SetHint(control == nullptr ? std::string() : GetLongHint(control->Hint()));
}

void TApplication::ShowException(const std::exception& error)
{
    std::string message = error.what();
    if (message.empty() || message.back() != '.')
        message += '.';
    MessageBox(message, FTitle, MB_ICONERROR);
}

void TApplication::HandleException(TObject*)
{
    // The report itself must not throw: it runs where an exception would otherwise
    // enter the widget set's event loop.
    try {
        try {
            throw;
        } catch (const std::exception& error) {
            ShowException(error);
        } catch (...) {
            MessageBox("Unknown exception.", FTitle, MB_ICONERROR);
        }
    } catch (...) {
    }
}
