#pragma once
// The property text form: a component with everything it owns as lines of text,
//
//   object MainForm: TMainForm
//     Caption = 'Pendrel'
//     Font.Style = [fsBold]
//     OnActivate = ShowExemple
//     object FmtTitle: TEdit
//       Text = '%4d. %1:s - %2:s'
//     end
//   end
//
// each line ended by CR LF, two blanks a level. The same reader loads a form from
// its description and applies the property store's restored text to a component.

#include "core/Classes.h"
#include "rtl/Exceptions.h"

#include <string>
#include <string_view>
#include <vector>

// A description that cannot be read: its message begins "Line <n>: ".
class EReadError : public Exception {
public:
    EReadError(int line, const std::string& message)
        : Exception("Line " + std::to_string(line) + ": " + message), FLine(line)
    {
    }
    int Line() const noexcept { return FLine; }

private:
    int FLine;
};

// Writes `component` with everything it owns: its properties in declaration order,
// base class first, then its children (GetChildren with `component` as root).
// Method properties are written by the name the root publishes for them; a
// handler the root does not publish is left out.
std::string WriteComponentText(TComponent* component);

// Reads one component's text (`object <name>: <class> ... end`) into an existing
// component: the class named must be the component's class or one of its bases.
// Component references and method names are looked up in `root`; the
// component's parent stays as it is. The component carries the loading mark
// during the read and gets Loaded() at its end.
void ReadComponentText(const std::string& text, TComponent* component, TComponent* root);

// ReadComponentText for a piece rebuilt from a settings file, which is data: only
// the top-level properties named in `properties` (without regard to case) are set,
// with their sub-properties, lines and items. Any other property, a child block and
// an event at any depth are passed over, so no hand-edited line binds a handler.
void ReadStoredComponentText(const std::string& text, TComponent* component, TComponent* root,
                             const std::vector<std::string>& properties);

// Reads a whole description into an existing root (a form reads its own
// description into itself). Child blocks are found among the root's components
// by name or created through the class registry, owned by the root, their parent
// component the block they stand in. Component references are resolved once
// everything is read; then every component read gets Loaded(), in reading order.
void ReadRootText(const std::string& text, TComponent* root);

// A description parsed once, ahead of its reads (the build parses the program's
// own): the reader's layout of it, which the reader of the same build alone takes.
// Text that does not parse raises EReadError as in ReadRootText.
std::string ParseDescription(const std::string& text);
// ReadRootText for a description that ParseDescription of this build made.
void ReadRootParsed(std::string_view parsed, TComponent* root);

// Creates the root named by the description's class through the class registry,
// owned by `owner`, and reads the description into it.
TComponent* CreateComponentFromText(const std::string& text, TComponent* owner);
