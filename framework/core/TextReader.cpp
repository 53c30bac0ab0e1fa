// The reader of the property text form: the text is parsed whole into a small
// tree first, so that text that does not parse changes nothing; the tree is
// then applied to the components.

#include "core/TextForm.h"

#include "core/TextSyntax.h"

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Blocks, lists and collections nest no deeper than this: hostile text cannot
// exhaust the stack.
constexpr int MaxNesting = 64;
// Reads started from inside a read (a component created by a description that
// reads its own description) nest no deeper than this.
constexpr int MaxNestedReads = 16;

thread_local int ActiveReads = 0;

struct TItemNode;
struct TPropNode;

struct TValueNode {
    enum TKind { Integer, Float, String, Ident, Set, List, Binary, Collection } Kind = Integer;
    int Line = 0;
    std::int64_t Int = 0;
    double Real = 0;
    std::string Text;               // String, Ident, Binary
    std::vector<std::string> Names; // Set
    std::vector<TValueNode> Values; // List
    std::vector<TItemNode> Items;
};

struct TPropNode {
    std::string Path; // the names joined by '.': "Font.Style"
    TValueNode Value;
    int Line = 0;
};

struct TItemNode {
    int OwnIndex = -1;
    std::vector<TPropNode> Props;
};

struct TObjectNode {
    std::string Name;
    std::string ClassName;
    int Line = 0;
    std::vector<TPropNode> Props;
    std::vector<TObjectNode> Children;
};

class TParser {
public:
    explicit TParser(const std::string& text) : FLex(text) { FLex.Next(); }

    TObjectNode ParseDescription()
    {
        TObjectNode root = ParseObject(0);
        if (FLex.Kind() != TFormToken::Eof)
            Fail("End of text expected");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& message) { throw EReadError(FLex.Line(), message); }

    void Deeper(int depth)
    {
        if (depth > MaxNesting)
            Fail("Nesting too deep");
    }

    void Expect(char symbol)
    {
        if (!FLex.IsSymbol(symbol))
            Fail(std::string("'") + symbol + "' expected");
        FLex.Next();
    }

    std::string Ident()
    {
        if (FLex.Kind() != TFormToken::Ident)
            Fail("Identifier expected");
        std::string name = FLex.Text();
        FLex.Next();
        return name;
    }

    std::int64_t Integer()
    {
        if (FLex.Kind() != TFormToken::Integer)
            Fail("Number expected");
        std::int64_t value = FLex.Integer();
        FLex.Next();
        return value;
    }

    TObjectNode ParseObject(int depth)
    {
        Deeper(depth);
        if (!FLex.IsIdent("object"))
            Fail("'object' expected");
        TObjectNode node;
        // A block sets a dozen properties or so: room for them from the start, so
        // that they are not moved as the list grows.
        node.Props.reserve(16);
        node.Line = FLex.Line();
        FLex.Next();
        std::string first = Ident();
        if (FLex.IsSymbol(':')) {
            FLex.Next();
            node.Name = first;
            node.ClassName = Ident();
        } else {
            node.ClassName = first;
        }
        while (!FLex.IsIdent("end") && !FLex.IsIdent("object"))
            node.Props.push_back(ParseProperty(depth));
        while (FLex.IsIdent("object"))
            node.Children.push_back(ParseObject(depth + 1));
        if (!FLex.IsIdent("end"))
            Fail("'end' expected");
        FLex.Next();
        return node;
    }

    TPropNode ParseProperty(int depth)
    {
        TPropNode prop;
        prop.Line = FLex.Line();
        if (FLex.Kind() == TFormToken::Eof)
            Fail("'end' expected");
        prop.Path = Ident();
        while (FLex.IsSymbol('.')) {
            FLex.Next();
            prop.Path += '.';
            prop.Path += Ident();
        }
        Expect('=');
        prop.Value = ParseValue(depth + 1);
        return prop;
    }

    TValueNode ParseValue(int depth)
    {
        Deeper(depth);
        TValueNode v;
        v.Line = FLex.Line();
        switch (FLex.Kind()) {
        case TFormToken::Integer:
            v.Kind = TValueNode::Integer;
            v.Int = FLex.Integer();
            FLex.Next();
            return v;
        case TFormToken::Float:
            v.Kind = TValueNode::Float;
            v.Real = FLex.Float();
            FLex.Next();
            return v;
        case TFormToken::String:
            v.Kind = TValueNode::String;
            v.Text = FLex.Text();
            FLex.Next();
            // Pieces of one string joined across lines: 'abc' + 'def'
            while (FLex.IsSymbol('+')) {
                FLex.Next();
                if (FLex.Kind() != TFormToken::String)
                    Fail("String expected");
                v.Text += FLex.Text();
                FLex.Next();
            }
            return v;
        case TFormToken::Ident:
            v.Kind = TValueNode::Ident;
            v.Text = FLex.Text();
            FLex.Next();
            return v;
        case TFormToken::Symbol:
            break;
        case TFormToken::Eof:
            Fail("Value expected");
        }
        switch (FLex.Symbol()) {
        case '[':
            v.Kind = TValueNode::Set;
            FLex.Next();
            if (!FLex.IsSymbol(']')) {
                v.Names.push_back(Ident());
                while (FLex.IsSymbol(',')) {
                    FLex.Next();
                    v.Names.push_back(Ident());
                }
            }
            Expect(']');
            return v;
        case '(':
            v.Kind = TValueNode::List;
            FLex.Next();
            while (!FLex.IsSymbol(')')) {
                if (FLex.Kind() == TFormToken::Eof)
                    Fail("')' expected");
                v.Values.push_back(ParseValue(depth + 1));
            }
            FLex.Next();
            return v;
        case '{':
            v.Kind = TValueNode::Binary;
            v.Text = FLex.ReadBinary();
            return v;
        case '<':
            v.Kind = TValueNode::Collection;
            FLex.Next();
            while (!FLex.IsSymbol('>')) {
                if (!FLex.IsIdent("item"))
                    Fail("'item' expected");
                FLex.Next();
                TItemNode item;
                if (FLex.IsSymbol('[')) {
                    FLex.Next();
                    std::int64_t index = Integer();
                    if (index < 0 || index > INT32_MAX)
                        Fail("Invalid item index");
                    item.OwnIndex = static_cast<int>(index);
                    Expect(']');
                }
                while (!FLex.IsIdent("end"))
                    item.Props.push_back(ParseProperty(depth + 1));
                FLex.Next();
                v.Items.push_back(std::move(item));
            }
            FLex.Next();
            return v;
        default:
            Fail("Value expected");
        }
    }

    TFormLexer FLex;
};

// One step from a component to the object a pending reference belongs to: a
// property holding an object, or an item of the collection reached so far.
struct TStep {
    std::string Property; // empty for an item step
    int Item = -1;
};

struct TFixup {
    TComponent* Component;
    std::vector<TStep> Steps;
    std::string Property;
    std::string Target;
    int Line;
};

bool StartsWith(const std::vector<TStep>& steps, const std::vector<TStep>& prefix)
{
    if (steps.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (steps[i].Property != prefix[i].Property || steps[i].Item != prefix[i].Item)
            return false;
    return true;
}

// Finds what an object defines for itself by name ("Strings", "Data").
class TDefinedLookup : public TFiler {
public:
    explicit TDefinedLookup(std::string_view name) : FName(name) {}

    void DefineStrings(const std::string& name, const std::function<void(const std::vector<std::string>&)>& read,
                       const std::function<std::vector<std::string>()>&, bool) override
    {
        if (!Found() && SameText(name, FName))
            ReadStrings = read;
    }
    void DefineBinaryProperty(const std::string& name, const std::function<void(const std::string&)>& read,
                              const std::function<std::string()>&, bool) override
    {
        if (!Found() && SameText(name, FName))
            ReadBinary = read;
    }
    bool Found() const { return ReadStrings || ReadBinary; }

    std::function<void(const std::vector<std::string>&)> ReadStrings;
    std::function<void(const std::string&)> ReadBinary;

private:
    std::string_view FName;
};

} // namespace

// Outside the anonymous namespace: TComponent lets this class set its loading marks.
class TFormReader {
public:
    explicit TFormReader(TComponent* root) : FRoot(root) {}

    // A stored piece may set only these top-level properties, and never an event.
    void LimitTo(const std::vector<std::string>* properties) { FOnly = properties; }

    static void CheckClass(const TObjectNode& node, TComponent* component)
    {
        if (!component->InheritsFrom(node.ClassName))
            throw EReadError(node.Line, "Class " + node.ClassName + " does not match " + component->ClassName());
    }

    // Marks a component as being read; it gets its Loaded at the end.
    void Begin(TComponent* component)
    {
        component->SetState(csLoading | csReading);
        FLoaded.push_back(component);
    }

    // Reads `node` into `component` (already begun): its properties, then its child blocks.
    void ReadInto(const TObjectNode& node, TComponent* component)
    {
        // Each property leaves the steps as it found them: one list serves them all.
        std::vector<TStep> steps;
        for (const TPropNode& prop : node.Props) {
            if (FOnly && !Allowed(prop))
                continue;
            ApplyProperty(component, component, steps, prop);
        }
        if (FOnly)
            return;
        for (const TObjectNode& child : node.Children)
            ReadChild(child, component);
    }

    // The loading protocol's end: marks cleared, Loaded in reading order.
    void Finish()
    {
        for (TComponent* c : FLoaded)
            c->ClearState(csReading);
        // Every component read gets its Loaded, even when one of them fails;
        // the first failure is reported once all have run.
        std::exception_ptr failure;
        for (TComponent* c : FLoaded) {
            try {
                c->Loaded();
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        FLoaded.clear();
        if (failure)
            std::rethrow_exception(failure);
    }

    void Abandon()
    {
        for (TComponent* c : FLoaded)
            c->ClearState(csLoading | csReading);
        FLoaded.clear();
    }

private:
    bool Allowed(const TPropNode& prop) const
    {
        return std::any_of(FOnly->begin(), FOnly->end(), [&](const std::string& name) {
            return SameText(name, std::string_view(prop.Path).substr(0, prop.Path.find('.')));
        });
    }

    void ReadChild(const TObjectNode& node, TComponent* parent)
    {
        // Created components belong to the root; without one they would belong to no one.
        if (!FRoot)
            throw EReadError(node.Line, "No root to own " + node.Name);
        TComponent* child = FRoot->FindComponent(node.Name);
        try {
            if (!child)
                child = Create(node);
            CheckClass(node, child);
            // A block naming a component read already would make it its own parent.
            if (std::find(FLoaded.begin(), FLoaded.end(), child) != FLoaded.end())
                throw EReadError(node.Line, "Component " + node.Name + " is read twice");
            Begin(child);
            child->SetParentComponent(parent);
        } catch (const EReadError&) {
            throw;
        } catch (const Exception& e) {
            throw EReadError(node.Line, e.Message());
        }
        ReadInto(node, child);
    }

    TComponent* Create(const TObjectNode& node)
    {
        const TClassInfo* info = GetClass(node.ClassName);
        if (!info)
            throw EReadError(node.Line, "Class " + node.ClassName + " not found");
        if (!info->InheritsFrom(TComponent::StaticClass()) || !info->Factory())
            throw EReadError(node.Line, "Class " + node.ClassName + " is no component class");
        auto* child = static_cast<TComponent*>(info->Factory()(FRoot));
        try {
            child->SetName(node.Name);
        } catch (...) {
            delete child;
            throw;
        }
        return child;
    }

    [[noreturn]] static void Missing(const TPropNode& prop)
    {
        throw EReadError(prop.Line, "Property " + prop.Path + " does not exist");
    }

    [[noreturn]] static void Unfit(int line, std::string_view name)
    {
        throw EReadError(line, std::string("Invalid value for property ").append(name));
    }

    void ApplyProperty(TComponent* component, TPersistent* object, std::vector<TStep>& steps, const TPropNode& prop)
    {
        const std::size_t depth = steps.size();
        try {
            std::string_view name = prop.Path;
            for (std::size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.')) {
                const TPropInfo* info = object->ClassType().FindProperty(name.substr(0, dot));
                if (!info || info->Kind != TTypeKind::tkClass)
                    Missing(prop);
                object = GetObjectProp(object, *info);
                if (!object)
                    Missing(prop);
                steps.push_back({info->Name, -1});
                name.remove_prefix(dot + 1);
            }
            if (const TPropInfo* info = object->ClassType().FindProperty(name))
                SetValue(component, object, steps, *info, prop.Value);
            else
                SetDefined(object, prop, name);
        } catch (const EReadError&) {
            steps.resize(depth);
            throw;
        } catch (const Exception& e) {
            steps.resize(depth);
            throw EReadError(prop.Line, e.Message());
        }
        steps.resize(depth);
    }

    void SetDefined(TPersistent* object, const TPropNode& prop, std::string_view name)
    {
        TDefinedLookup lookup(name);
        object->DefineProperties(lookup);
        if (!lookup.Found())
            Missing(prop);
        const TValueNode& v = prop.Value;
        if (lookup.ReadStrings) {
            if (v.Kind != TValueNode::List)
                Unfit(prop.Line, name);
            std::vector<std::string> lines;
            for (const TValueNode& item : v.Values) {
                if (item.Kind != TValueNode::String)
                    Unfit(item.Line, name);
                lines.push_back(item.Text);
            }
            lookup.ReadStrings(lines);
        } else {
            if (v.Kind != TValueNode::Binary)
                Unfit(prop.Line, name);
            lookup.ReadBinary(v.Text);
        }
    }

    void SetValue(TComponent* component, TPersistent* object, std::vector<TStep>& steps, const TPropInfo& info,
                  const TValueNode& v)
    {
        const int line = v.Line;
        switch (info.Kind) {
        case TTypeKind::tkInteger: {
            std::int64_t value = 0;
            if (v.Kind == TValueNode::Integer) {
                value = v.Int;
            } else if (v.Kind == TValueNode::Ident) {
                auto ident = IdentToInt(info, v.Text);
                if (!ident)
                    Unfit(line, info.Name);
                value = *ident;
            } else {
                Unfit(line, info.Name);
            }
            SetOrdProp(object, info, value);
            return;
        }
        case TTypeKind::tkChar:
            if (v.Kind != TValueNode::String || v.Text.size() != 1)
                Unfit(line, info.Name);
            SetOrdProp(object, info, static_cast<unsigned char>(v.Text[0]));
            return;
        case TTypeKind::tkEnumeration: {
            std::int64_t value = v.Kind == TValueNode::Ident ? GetEnumValue(info, v.Text) : -1;
            if (value < 0)
                Unfit(line, info.Name);
            SetOrdProp(object, info, value);
            return;
        }
        case TTypeKind::tkSet: {
            if (v.Kind != TValueNode::Set)
                Unfit(line, info.Name);
            std::uint64_t bits = 0;
            for (const std::string& name : v.Names) {
                std::int64_t member = GetEnumValue(info, name);
                if (member < 0 || member >= 64)
                    Unfit(line, info.Name);
                bits |= std::uint64_t{1} << member;
            }
            SetOrdProp(object, info, static_cast<std::int64_t>(bits));
            return;
        }
        case TTypeKind::tkFloat:
            if (v.Kind == TValueNode::Float)
                SetFloatProp(object, info, v.Real);
            else if (v.Kind == TValueNode::Integer)
                SetFloatProp(object, info, static_cast<double>(v.Int));
            else
                Unfit(line, info.Name);
            return;
        case TTypeKind::tkString:
            if (v.Kind != TValueNode::String)
                Unfit(line, info.Name);
            SetStrProp(object, info, v.Text);
            return;
        case TTypeKind::tkClass: {
            TPersistent* held = GetObjectProp(object, info);
            auto* collection = dynamic_cast<TCollection*>(held);
            if (!collection || v.Kind != TValueNode::Collection)
                Unfit(line, info.Name);
            // An empty collection leaves the items as they are.
            if (v.Items.empty())
                return;
            steps.push_back({info.Name, -1});
            DropFixupsUnder(component, steps);
            collection->Clear();
            for (std::size_t i = 0; i < v.Items.size(); ++i) {
                TCollectionItem* item = collection->Add();
                item->SetOwnIndex(v.Items[i].OwnIndex);
                steps.push_back({"", static_cast<int>(i)});
                for (const TPropNode& prop : v.Items[i].Props)
                    ApplyProperty(component, item, steps, prop);
                steps.pop_back();
            }
            steps.pop_back();
            return;
        }
        case TTypeKind::tkComponent:
            if (v.Kind != TValueNode::Ident)
                Unfit(line, info.Name);
            if (SameText(v.Text, "nil")) {
                SetObjectProp(object, info, nullptr);
                return;
            }
            // References are resolved once every component of the text exists.
            FFixups.push_back({component, steps, info.Name, v.Text, line});
            return;
        case TTypeKind::tkMethod: {
            // A settings file is data: whatever it says, it never binds a handler.
            if (FOnly)
                return;
            if (v.Kind != TValueNode::Ident)
                Unfit(line, info.Name);
            if (SameText(v.Text, "nil")) {
                SetMethodProp(object, info, TMethodData{}, info.Signature);
                return;
            }
            const TPublishedMethod* method = FRoot ? FRoot->ClassType().FindMethod(v.Text) : nullptr;
            if (!method)
                throw EReadError(line, "Method " + v.Text + " not found");
            if (method->Signature != info.Signature)
                throw EReadError(line, "Method " + v.Text + " does not fit event " + info.Name);
            SetMethodProp(object, info, TMethodData{method->ObjectOf(FRoot), method->Code}, method->Signature);
            return;
        }
        }
    }

public:
    void ResolveFixups()
    {
        std::vector<TFixup> fixups = std::move(FFixups);
        for (const TFixup& f : fixups) {
            TPersistent* object = f.Component;
            for (const TStep& step : f.Steps) {
                if (!object)
                    break;
                if (step.Property.empty()) {
                    auto* collection = dynamic_cast<TCollection*>(object);
                    object = collection && step.Item < collection->Count() ? collection->Items(step.Item) : nullptr;
                } else {
                    const TPropInfo* info = object->ClassType().FindProperty(step.Property);
                    object = info && info->Kind == TTypeKind::tkClass ? GetObjectProp(object, *info) : nullptr;
                }
            }
            if (!object)
                continue;
            const TPropInfo* info = object->ClassType().FindProperty(f.Property);
            if (!info)
                continue;
            TComponent* target = FRoot ? FRoot->FindComponent(f.Target) : nullptr;
            if (!target && FRoot && SameText(FRoot->Name(), f.Target))
                target = FRoot;
            if (!target)
                throw EReadError(f.Line, "Component " + f.Target + " not found");
            try {
                SetObjectProp(object, *info, target);
            } catch (const Exception& e) {
                throw EReadError(f.Line, e.Message());
            }
        }
    }

private:
    // A collection read again replaces its items; references read for the old
    // items must not reach the new ones.
    void DropFixupsUnder(TComponent* component, const std::vector<TStep>& steps)
    {
        std::erase_if(FFixups, [&](const TFixup& f) {
            return f.Component == component && StartsWith(f.Steps, steps);
        });
    }

    TComponent* FRoot;
    const std::vector<std::string>* FOnly = nullptr;
    std::vector<TComponent*> FLoaded;
    std::vector<TFixup> FFixups;
};

namespace {

// Counts the reads in progress on this thread for the span of one read.
class TReadGuard {
public:
    TReadGuard()
    {
        if (ActiveReads >= MaxNestedReads)
            throw EReadError(1, "Descriptions nested too deeply");
        ++ActiveReads;
    }
    ~TReadGuard() { --ActiveReads; }
    TReadGuard(const TReadGuard&) = delete;
    TReadGuard& operator=(const TReadGuard&) = delete;
};

void Read(const std::string& text, TComponent* component, TComponent* root, bool takeName,
          const std::vector<std::string>* onlyProperties = nullptr)
{
    TReadGuard guard;
    TObjectNode node = TParser(text).ParseDescription();
    TFormReader reader(root);
    reader.LimitTo(onlyProperties);
    try {
        TFormReader::CheckClass(node, component);
        if (takeName && !node.Name.empty()) {
            try {
                component->SetName(node.Name);
            } catch (const Exception& e) {
                throw EReadError(node.Line, e.Message());
            }
        }
        reader.Begin(component);
        reader.ReadInto(node, component);
        reader.ResolveFixups();
    } catch (...) {
        reader.Abandon();
        throw;
    }
    reader.Finish();
}

} // namespace

void ReadComponentText(const std::string& text, TComponent* component, TComponent* root)
{
    Read(text, component, root, false);
}

void ReadStoredComponentText(const std::string& text, TComponent* component, TComponent* root,
                             const std::vector<std::string>& properties)
{
    Read(text, component, root, false, &properties);
}

void ReadRootText(const std::string& text, TComponent* root)
{
    Read(text, root, root, true);
}

TComponent* CreateComponentFromText(const std::string& text, TComponent* owner)
{
    std::string className;
    {
        TReadGuard guard;
        TObjectNode node = TParser(text).ParseDescription();
        className = node.ClassName;
        const TClassInfo* info = GetClass(className);
        if (!info)
            throw EReadError(node.Line, "Class " + className + " not found");
        if (!info->InheritsFrom(TComponent::StaticClass()) || !info->Factory())
            throw EReadError(node.Line, "Class " + className + " is no component class");
        className = info->Name();
    }
    auto* component = static_cast<TComponent*>(FindClass(className).Factory()(owner));
    try {
        ReadRootText(text, component);
    } catch (...) {
        delete component;
        throw;
    }
    return component;
}
