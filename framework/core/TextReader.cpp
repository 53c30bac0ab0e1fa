// The reader of the property text form: the text is parsed whole first, into one
// buffer, so that text that does not parse changes nothing; what it holds is then
// applied to the components.

#include "core/TextForm.h"

#include "core/TextSyntax.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Blocks, lists and collections nest no deeper than this: hostile text cannot
// exhaust the stack.
constexpr int MaxNesting = 64;
// Reads started from inside a read (a component created by a description that
// reads its own description) nest no deeper than this.
constexpr int MaxNestedReads = 16;

// Reads in progress on this thread, kept by TReadGuard. Being thread_local it needs no lock, and a
// deep read on one thread does not use up another's allowance.
thread_local int ActiveReads = 0;

// The parsed description, laid out in one buffer as it is read: a description's
// few hundred properties cost one growing allocation, not a node and its strings
// each, and every name and text is a view into the buffer.
//
//   object:   u32 size, u32 line, str name, str class, u32 count, property...,
//             u32 count, object...
//   property: u32 line, str path ("Font.Style"), value
//   value:    u8 kind, u32 line, u32 size, then by kind: i64 | f64 | the bytes
//             (string, identifier, binary) | u32 count, str... (set) |
//             u32 count, value... (list) | u32 count, item... (collection)
//   item:     i32 own index, u32 count, property...
//   str:      u32 length, the bytes
enum class TValueKind : unsigned char { Integer, Float, String, Ident, Set, List, Binary, Collection };

// Copies the four bytes out instead of casting the pointer: names and texts of arbitrary length
// lie between the numbers, so a number may stand at an unaligned address. The byte order is the
// machine's own, matching Put32.
std::uint32_t U32At(const char* at)
{
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The length comes first and the bytes follow without a terminator, so the view must not be handed
// on as a C string. It lives only as long as the parsed buffer.
std::string_view StrAt(const char* at)
{
    return {at + 4, U32At(at)};
}

const char* AfterStr(const char* at)
{
    return at + 4 + U32At(at);
}

// A view of one value in the parsed buffer: kind at offset 0, line at 1, payload size at 5,
// payload from 9. The accessors do not check the kind, so a caller must test Kind() before it asks
// for Int, Real, Text or Count.
class TValueView {
public:
    explicit TValueView(const char* at) : FAt(at) {}
    TValueKind Kind() const { return static_cast<TValueKind>(FAt[0]); }
    int Line() const { return static_cast<int>(U32At(FAt + 1)); }
    // The held size covers the payload alone, without the nine bytes before it. An integer has
    // size 8 and so ends 17 bytes after its start. This lets a reader step over a value of any
    // kind without looking inside.
    const char* End() const { return Payload() + U32At(FAt + 5); }

    std::int64_t Int() const
    {
        std::int64_t value;
        std::memcpy(&value, Payload(), sizeof value);
        return value;
    }
    double Real() const
    {
        double value;
        std::memcpy(&value, Payload(), sizeof value);
        return value;
    }
    // String, identifier, binary
    std::string_view Text() const { return {Payload(), U32At(FAt + 5)}; }
    // Set, list, collection: how many entries, and the first
    std::uint32_t Count() const { return U32At(Payload()); }
    // Skips the count in front of the entries. An entry of a set is a str, of a list a whole
    // value, of a collection an item, and each is stepped over in its own way.
    const char* First() const { return Payload() + 4; }

private:
    const char* Payload() const { return FAt + 9; }
    const char* FAt;
};

// A view of one property: its line, its path, then its value directly behind. `Font.Style =
// [fsBold]` takes 41 bytes: 4 for the line, 14 for the path, 9 for the value's header, 4 for the
// count and 10 for the one name.
class TPropView {
public:
    explicit TPropView(const char* at) : FAt(at) {}
    int Line() const { return static_cast<int>(U32At(FAt)); }
    std::string_view Path() const { return StrAt(FAt + 4); }
    TValueView Value() const { return TValueView(AfterStr(FAt + 4)); }
    const char* End() const { return Value().End(); }

private:
    const char* FAt;
};

// Properties one after another: a block's, or a collection item's.
class TPropList {
public:
    TPropList(const char* first, std::uint32_t count) : FFirst(first), FCount(count) {}

    // Walks the list by jumping from the end of one property to the next. It counts down what is
    // left, because the address where the list ends is not known before it has been walked.
    class TIterator {
    public:
        TIterator(const char* at, std::uint32_t left) : FAt(at), FLeft(left) {}
        TPropView operator*() const { return TPropView(FAt); }
        TIterator& operator++()
        {
            FAt = TPropView(FAt).End();
            --FLeft;
            return *this;
        }
        // Compares the remaining counts only. That is why end() can carry a null address, and why
        // it cannot serve to find where the list stops.
        bool operator!=(const TIterator& other) const { return FLeft != other.FLeft; }
        const char* At() const { return FAt; }

    private:
        const char* FAt;
        std::uint32_t FLeft;
    };
    TIterator begin() const { return {FFirst, FCount}; }
    TIterator end() const { return {nullptr, 0}; }
    // Where the list ends: past its last property.
    const char* End() const
    {
        // Steps over the properties one at a time, so the cost grows with their number. With no
        // properties the result is the first address itself, where the count of child blocks
        // stands.
        TIterator i = begin();
        for (std::uint32_t n = 0; n < FCount; ++n)
            ++i;
        return i.At();
    }

private:
    const char* FFirst;
    std::uint32_t FCount;
};

// A view of one object block: size at offset 0, line at 4, name at 8, the class name behind it,
// then the properties and the child blocks. The name is empty for a block written without one.
class TObjectView {
public:
    explicit TObjectView(const char* at) : FAt(at) {}
    // An object's size includes its own four bytes, unlike a value's, so it is added to the
    // block's start. It skips the block with all its children in one step.
    const char* End() const { return FAt + U32At(FAt); }
    int Line() const { return static_cast<int>(U32At(FAt + 4)); }
    std::string_view Name() const { return StrAt(FAt + 8); }
    std::string_view ClassName() const { return StrAt(ClassAt()); }
    TPropList Props() const
    {
        const char* count = AfterStr(ClassAt());
        return {count + 4, U32At(count)};
    }
    // The child blocks, each followed by the next: the first and how many there are
    // (found by walking the properties).
    std::pair<const char*, std::uint32_t> Children() const
    {
        const char* const rest = Props().End();
        return {rest + 4, U32At(rest)};
    }

private:
    const char* ClassAt() const { return AfterStr(FAt + 8); }
    const char* FAt;
};

// Recursive descent over the lexer's tokens, writing the layout above as it goes. ParseObject,
// ParseProperty and ParseValue each start with the first token of their construct current and
// leave the token after it current. A failure throws, and the half-filled buffer goes with the
// parser.
class TParser {
public:
    explicit TParser(const std::string& text) : FLex(text)
    {
        // No more bytes than the text, most often: the buffer grows seldom.
        FOut.reserve(text.size());
        FLex.Next();
    }

    std::string ParseDescription()
    {
        ParseObject(0);
        // Text after the root's `end` is an error, so a second root block is refused instead of
        // being dropped in silence.
        if (FLex.Kind() != TFormToken::Eof)
            Fail("End of text expected");
        // Moves the buffer out, which leaves the parser spent: it serves for one description.
        return std::move(FOut);
    }

private:
    [[noreturn]] void Fail(const std::string& message) { throw EReadError(FLex.Line(), message); }

    // Called on entering an object or a value, before anything is written for it. Depth 64 still
    // passes and 65 fails.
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

    // The current token's identifier, which the caller moves past.
    std::string_view Ident()
    {
        if (FLex.Kind() != TFormToken::Ident)
            Fail("Identifier expected");
        return FLex.Text();
    }

    std::int64_t Integer()
    {
        if (FLex.Kind() != TFormToken::Integer)
            Fail("Number expected");
        std::int64_t value = FLex.Integer();
        FLex.Next();
        return value;
    }

    void Put32(std::uint32_t value) { FOut.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void PutStr(std::string_view text)
    {
        if (text.size() > UINT32_MAX)
            Fail("Description too large");
        Put32(static_cast<std::uint32_t>(text.size()));
        FOut.append(text);
    }
    // A place for a count or a size that is known only later.
    std::size_t Hold32()
    {
        // Returns an offset and not a pointer, because the buffer may move when it grows before
        // the place is filled.
        FOut.append(4, '\0');
        return FOut.size() - 4;
    }
    void Fill32(std::size_t at, std::size_t value)
    {
        if (value > UINT32_MAX)
            Fail("Description too large");
        const auto v = static_cast<std::uint32_t>(value);
        std::memcpy(FOut.data() + at, &v, sizeof v);
    }

    // Writes one block. Size and both counts are held open and filled once their contents are
    // written, so the text is passed over only once.
    void ParseObject(int depth)
    {
        Deeper(depth);
        if (!FLex.IsIdent("object"))
            Fail("'object' expected");
        const std::size_t size = Hold32();
        Put32(static_cast<std::uint32_t>(FLex.Line()));
        FLex.Next();
        const std::string_view first = Ident(); // in the text: the next token leaves it
        FLex.Next();
        // `object Title: TEdit` gives the name Title and the class TEdit. In `object TEdit` the
        // first identifier turns out to be the class, and an empty name is stored.
        if (FLex.IsSymbol(':')) {
            FLex.Next();
            PutStr(first);
            PutStr(Ident());
            FLex.Next();
        } else {
            PutStr({});
            PutStr(first);
        }
        const std::size_t props = Hold32();
        std::size_t count = 0;
        // Properties come before child blocks: the loop stops at the first `object`, and a
        // property after a child block then fails with "'end' expected". At the end of the text
        // ParseProperty throws, so the loop cannot run on.
        for (; !FLex.IsIdent("end") && !FLex.IsIdent("object"); ++count)
            ParseProperty(depth);
        Fill32(props, count);
        const std::size_t children = Hold32();
        for (count = 0; FLex.IsIdent("object"); ++count)
            ParseObject(depth + 1);
        Fill32(children, count);
        if (!FLex.IsIdent("end"))
            Fail("'end' expected");
        FLex.Next();
        // Measured from the size field's own start, as TObjectView::End expects.
        Fill32(size, FOut.size() - size);
    }

    // Writes the line, the path and the value. The value lies one level deeper than the block or
    // item that holds the property.
    void ParseProperty(int depth)
    {
        Put32(static_cast<std::uint32_t>(FLex.Line()));
        if (FLex.Kind() == TFormToken::Eof)
            Fail("'end' expected");
        // The parts are joined in FPath first because the length has to be written ahead of the
        // bytes. The member is reused, so its storage serves later properties too.
        FPath = Ident();
        FLex.Next();
        while (FLex.IsSymbol('.')) {
            FLex.Next();
            FPath += '.';
            FPath += Ident();
            FLex.Next();
        }
        PutStr(FPath);
        Expect('=');
        ParseValue(depth + 1);
    }

    // Writes one value with its header. A root property's value has depth 1; a property of an item
    // in it is parsed at depth 2 and its value at 3, so each nested collection uses up two levels,
    // a nested list one.
    void ParseValue(int depth)
    {
        Deeper(depth);
        const int line = FLex.Line();
        // Writes kind, line and an open size, and returns the size's offset for finish. The line
        // was taken before any token was passed, so it is where the value starts.
        const auto begin = [&](TValueKind kind) {
            FOut.push_back(static_cast<char>(kind));
            Put32(static_cast<std::uint32_t>(line));
            return Hold32();
        };
        const auto finish = [&](std::size_t size) {
            // The 4 leaves out the size field itself, so that only the payload is counted.
            Fill32(size, FOut.size() - size - 4);
        };
        switch (FLex.Kind()) {
        case TFormToken::Integer: {
            const std::size_t size = begin(TValueKind::Integer);
            const std::int64_t value = FLex.Integer();
            FOut.append(reinterpret_cast<const char*>(&value), sizeof value);
            finish(size);
            FLex.Next();
            return;
        }
        case TFormToken::Float: {
            const std::size_t size = begin(TValueKind::Float);
            const double value = FLex.Float();
            FOut.append(reinterpret_cast<const char*>(&value), sizeof value);
            finish(size);
            FLex.Next();
            return;
        }
        case TFormToken::String: {
            const std::size_t size = begin(TValueKind::String);
            // The text goes straight into the buffer. Since the size is filled last, further
            // pieces simply lengthen the payload: 'abc' + 'def' becomes one string of size 6.
            FOut.append(FLex.Text());
            FLex.Next();
            // Pieces of one string joined across lines: 'abc' + 'def'
            while (FLex.IsSymbol('+')) {
                FLex.Next();
                if (FLex.Kind() != TFormToken::String)
                    Fail("String expected");
                FOut.append(FLex.Text());
                FLex.Next();
            }
            finish(size);
            return;
        }
        case TFormToken::Ident: {
            const std::size_t size = begin(TValueKind::Ident);
            FOut.append(FLex.Text());
            finish(size);
            FLex.Next();
            return;
        }
        // Only a symbol gets past this switch; the second one tells the bracketed forms apart.
        case TFormToken::Symbol:
            break;
        case TFormToken::Eof:
            Fail("Value expected");
        }
        switch (FLex.Symbol()) {
        case '[': {
            const std::size_t size = begin(TValueKind::Set);
            const std::size_t count = Hold32();
            std::size_t n = 0;
            FLex.Next();
            // An empty set `[]` is valid and keeps the count 0. Once a name has been read, each
            // comma must be followed by another, so `[fsBold,]` fails with "Identifier expected".
            if (!FLex.IsSymbol(']')) {
                PutStr(Ident());
                FLex.Next();
                ++n;
                while (FLex.IsSymbol(',')) {
                    FLex.Next();
                    PutStr(Ident());
                    FLex.Next();
                    ++n;
                }
            }
            Expect(']');
            Fill32(count, n);
            finish(size);
            return;
        }
        case '(': {
            const std::size_t size = begin(TValueKind::List);
            const std::size_t count = Hold32();
            std::size_t n = 0;
            FLex.Next();
            // The values stand one after another with no separator. The check for the end of the
            // text names the missing bracket; ParseValue would only report a missing value.
            for (; !FLex.IsSymbol(')'); ++n) {
                if (FLex.Kind() == TFormToken::Eof)
                    Fail("')' expected");
                ParseValue(depth + 1);
            }
            FLex.Next();
            Fill32(count, n);
            finish(size);
            return;
        }
        case '{': {
            const std::size_t size = begin(TValueKind::Binary);
            // The bytes are appended to the buffer directly, without a string in between. No Next
            // follows, so ReadBinary itself has to leave the lexer past the closing brace.
            FLex.ReadBinary(FOut);
            finish(size);
            return;
        }
        case '<': {
            const std::size_t size = begin(TValueKind::Collection);
            const std::size_t count = Hold32();
            std::size_t n = 0;
            FLex.Next();
            for (; !FLex.IsSymbol('>'); ++n) {
                if (!FLex.IsIdent("item"))
                    Fail("'item' expected");
                FLex.Next();
                // Stands for an item written without an index. `item [3]` stores 3, and the range
                // check below keeps a written index from being negative and so from being taken
                // for this mark.
                std::int32_t ownIndex = -1;
                if (FLex.IsSymbol('[')) {
                    FLex.Next();
                    std::int64_t index = Integer();
                    if (index < 0 || index > INT32_MAX)
                        Fail("Invalid item index");
                    ownIndex = static_cast<std::int32_t>(index);
                    Expect(']');
                }
                Put32(static_cast<std::uint32_t>(ownIndex));
                const std::size_t props = Hold32();
                std::size_t m = 0;
                // Item properties run to the item's own `end`. Text that stops early is caught by
                // ParseProperty, as in a block.
                for (; !FLex.IsIdent("end"); ++m)
                    ParseProperty(depth + 1);
                Fill32(props, m);
                FLex.Next();
            }
            FLex.Next();
            Fill32(count, n);
            finish(size);
            return;
        }
        default:
            Fail("Value expected");
        }
    }

    TFormLexer FLex;
    std::string FOut;
    std::string FPath; // one property's path as it is read
};

// One step from a component to the object a pending reference belongs to: a
// property holding an object, or an item of the collection reached so far.
struct TStep {
    std::string Property; // empty for an item step
    int Item = -1;
};

// A component reference waiting for its target. The way to the object is kept as names and
// positions, not as a pointer, because an item can be destroyed when its collection is read again.
// For a reference in the third item of a collection Columns the steps are {"Columns", -1} and {"",
// 2}, and Property is the reference's own name.
struct TFixup {
    TComponent* Component;
    std::vector<TStep> Steps;
    std::string Property;
    std::string Target;
    int Line;
};

// True when `prefix` leads to `steps` or to something that contains it; equal paths count as well.
// The names are compared exactly, which works because steps take them from the property's
// description and not from the text.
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
    // Keeps a view of the name, so the text behind it must outlive the lookup.
    explicit TDefinedLookup(std::string_view name) : FName(name) {}

    void DefineStrings(const std::string& name, const std::function<void(const std::vector<std::string>&)>& read,
                       const std::function<std::vector<std::string>()>&, bool) override
    {
        // Keeps the read callback and calls nothing yet. The first definition that matches wins,
        // so at most one of the two callbacks is set. The write callback and the flag are of no
        // use to a reader.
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
    // The root owns the components created, supplies the handlers and is where references are
    // looked up. It may be null as long as the text has no child blocks, methods or references
    // other than nil to resolve.
    explicit TFormReader(TComponent* root) : FRoot(root) {}

    // A stored piece may set only these top-level properties, and never an event.
    void LimitTo(const std::vector<std::string>* properties) { FOnly = properties; }

    // A text may name a base class of the component, but not a class derived from it, whose
    // properties the component might lack.
    static void CheckClass(TObjectView node, TComponent* component)
    {
        const std::string className(node.ClassName());
        if (!component->InheritsFrom(className))
            throw EReadError(node.Line(), "Class " + className + " does not match " + component->ClassName());
    }

    // Marks a component as being read; it gets its Loaded at the end.
    void Begin(TComponent* component)
    {
        // The marks are set before any property is applied, so setters can tell loading from an
        // ordinary change. The list remembers whom to unmark, and its order is the order of the
        // Loaded calls.
        component->SetState(csLoading | csReading);
        FLoaded.push_back(component);
    }

    // Reads `node` into `component` (already begun): its properties, then its child blocks.
    void ReadInto(TObjectView node, TComponent* component)
    {
        // Each property leaves the steps as it found them: one list serves them all.
        std::vector<TStep> steps;
        for (const TPropView prop : node.Props()) {
            // A property that is not listed is passed over before its path is looked up, so an
            // unknown name in it raises no error.
            if (FOnly && !Allowed(prop))
                continue;
            ApplyProperty(component, component, steps, prop);
        }
        // Child blocks of a stored piece are not even visited: none is created, renamed or given
        // another parent.
        if (FOnly)
            return;
        auto [child, children] = node.Children();
        for (std::uint32_t i = 0; i < children; ++i) {
            ReadChild(TObjectView(child), component);
            // Steps by the stored size, so nothing depends on how much of the child ReadChild
            // looked at.
            child = TObjectView(child).End();
        }
    }

    // The loading protocol's end: marks cleared, Loaded in reading order.
    void Finish()
    {
        // All the csReading marks go before the first Loaded runs, so a Loaded that looks at
        // another component of this read does not find it still marked as reading. csLoading is
        // still set when Loaded is called.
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

    // The way out after a failed read: both marks are cleared and no Loaded is called. Nothing is
    // undone, so components already created stay with the root and properties already set keep
    // their values.
    void Abandon()
    {
        for (TComponent* c : FLoaded)
            c->ClearState(csLoading | csReading);
        FLoaded.clear();
    }

private:
    bool Allowed(TPropView prop) const
    {
        // Only the part before the first dot is compared: listing "Font" admits "Font.Style" and
        // "Font.Name". A listed name that itself contains a dot matches nothing.
        const std::string_view path = prop.Path();
        return std::any_of(FOnly->begin(), FOnly->end(), [&](const std::string& name) {
            return SameText(name, path.substr(0, path.find('.')));
        });
    }

    void ReadChild(TObjectView node, TComponent* parent)
    {
        const std::string name(node.Name());
        // Created components belong to the root; without one they would belong to no one.
        if (!FRoot)
            throw EReadError(node.Line(), "No root to own " + name);
        // Looked up first, so that a block for a component the root already has sets that one up
        // instead of adding a second.
        TComponent* child = FRoot->FindComponent(name);
        try {
            if (!child)
                child = Create(node, name);
            CheckClass(node, child);
            // A block naming a component read already would make it its own parent.
            if (std::find(FLoaded.begin(), FLoaded.end(), child) != FLoaded.end())
                throw EReadError(node.Line(), "Component " + name + " is read twice");
            // Begun before it gets its parent, so the component already carries the loading marks
            // when SetParentComponent runs.
            Begin(child);
            child->SetParentComponent(parent);
        } catch (const EReadError&) {
            // EReadError is an Exception too and already carries its line. Without this clause
            // first, the one below would put a second "Line <n>: " in front of the message.
            throw;
        } catch (const Exception& e) {
            throw EReadError(node.Line(), e.Message());
        }
        ReadInto(node, child);
    }

    TComponent* Create(TObjectView node, const std::string& name)
    {
        const std::string className(node.ClassName());
        const TClassInfo* info = GetClass(className);
        if (!info)
            throw EReadError(node.Line(), "Class " + className + " not found");
        // Checked before the factory runs, because its result is cast to TComponent without a
        // further test. A class without a factory is refused here as well.
        if (!info->InheritsFrom(TComponent::StaticClass()) || !info->Factory())
            throw EReadError(node.Line(), "Class " + className + " is no component class");
        auto* child = static_cast<TComponent*>(info->Factory()(FRoot));
        try {
            child->SetName(name);
        } catch (...) {
            // A component that cannot take its name must not stay with the root, so it is
            // destroyed before the error goes on to ReadChild, which adds the line.
            delete child;
            throw;
        }
        return child;
    }

    [[noreturn]] static void Missing(TPropView prop)
    {
        throw EReadError(prop.Line(), std::string("Property ").append(prop.Path()).append(" does not exist"));
    }

    [[noreturn]] static void Unfit(int line, std::string_view name)
    {
        throw EReadError(line, std::string("Invalid value for property ").append(name));
    }

    // Applies one property. The dotted path is followed from `object` through the objects it
    // holds, and the last part is set as a published property or, failing that, as something the
    // object defines for itself. `steps` records the way from `component` and is back at its old
    // length on return and after an error reported here.
    void ApplyProperty(TComponent* component, TPersistent* object, std::vector<TStep>& steps, TPropView prop)
    {
        const std::size_t depth = steps.size();
        try {
            std::string_view name = prop.Path();
            // For "Font.Style" one turn finds Font, moves on to the font object and leaves "Style"
            // in `name`. A name without a dot skips the loop. Only object properties can be passed
            // through, and one that holds nothing counts as missing.
            for (std::size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.')) {
                const TPropInfo* info = object->ClassType().FindProperty(name.substr(0, dot));
                if (!info || info->Kind != TTypeKind::tkClass)
                    Missing(prop);
                object = GetObjectProp(object, *info);
                if (!object)
                    Missing(prop);
                // The name comes from the property's description, so different spellings that find
                // the same property give equal steps.
                steps.push_back({info->Name, -1});
                name.remove_prefix(dot + 1);
            }
            if (const TPropInfo* info = object->ClassType().FindProperty(name))
                SetValue(component, object, steps, *info, prop.Value());
            else
                SetDefined(object, prop, name);
        } catch (const EReadError&) {
            // SetValue may have thrown with its own steps still in the list, such as those of a
            // collection and an item. Cutting back to the old length removes them whatever their
            // number.
            steps.resize(depth);
            throw;
        } catch (const Exception& e) {
            steps.resize(depth);
            throw EReadError(prop.Line(), e.Message());
        }
        steps.resize(depth);
    }

    // Handles names that are no published property, such as a picture's "Data". The object is
    // asked to define its properties to a lookup, which catches the matching read callback; that
    // is then called with the value, a list as lines or a binary block as bytes.
    void SetDefined(TPersistent* object, TPropView prop, std::string_view name)
    {
        TDefinedLookup lookup(name);
        object->DefineProperties(lookup);
        if (!lookup.Found())
            Missing(prop);
        const TValueView v = prop.Value();
        if (lookup.ReadStrings) {
            if (v.Kind() != TValueKind::List)
                Unfit(prop.Line(), name);
            // The lines are collected before the callback runs, so a list holding anything but
            // strings is refused before the object sees a part of it.
            std::vector<std::string> lines;
            lines.reserve(v.Count());
            const char* at = v.First();
            for (std::uint32_t i = 0; i < v.Count(); ++i) {
                const TValueView item(at);
                if (item.Kind() != TValueKind::String)
                    Unfit(item.Line(), name);
                lines.emplace_back(item.Text());
                at = item.End();
            }
            lookup.ReadStrings(lines);
        } else {
            if (v.Kind() != TValueKind::Binary)
                Unfit(prop.Line(), name);
            lookup.ReadBinary(std::string(v.Text()));
        }
    }

    // Converts a parsed value to the property's kind and sets it. A value of the wrong kind ends
    // in Unfit, which throws, so the code after such a check can rely on the kind. References and
    // collections also use `steps`, to note where the object was reached.
    void SetValue(TComponent* component, TPersistent* object, std::vector<TStep>& steps, const TPropInfo& info,
                  TValueView v)
    {
        const int line = v.Line();
        switch (info.Kind) {
        case TTypeKind::tkInteger: {
            std::int64_t value = 0;
            if (v.Kind() == TValueKind::Integer) {
                value = v.Int();
            } else if (v.Kind() == TValueKind::Ident) {
                // Identifiers come from the property's own table: `Color = clRed` sets 0x0000FF,
                // that is 255. A plain number is taken without looking in the table.
                auto ident = IdentToInt(info, std::string(v.Text()));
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
            if (v.Kind() != TValueKind::String || v.Text().size() != 1)
                Unfit(line, info.Name);
            // Through unsigned char, so a byte above 127 gives a positive number: 0xE9 becomes
            // 233, not -23. A character that takes several bytes fails the size check.
            SetOrdProp(object, info, static_cast<unsigned char>(v.Text()[0]));
            return;
        case TTypeKind::tkEnumeration: {
            // -1 serves for a value that is no identifier, so the one check below refuses it
            // together with an unknown name.
            std::int64_t value = v.Kind() == TValueKind::Ident ? GetEnumValue(info, std::string(v.Text())) : -1;
            if (value < 0)
                Unfit(line, info.Name);
            SetOrdProp(object, info, value);
            return;
        }
        case TTypeKind::tkSet: {
            if (v.Kind() != TValueKind::Set)
                Unfit(line, info.Name);
            // One bit per member, at the position of its value. [fsBold, fsUnderline] has the
            // values 0 and 2 and gives 1 | 4 = 5. A name given twice changes nothing, and `[]`
            // clears the set. A member of 64 or more is refused, since shifting a 64-bit number
            // that far is undefined.
            std::uint64_t bits = 0;
            const char* at = v.First();
            for (std::uint32_t i = 0; i < v.Count(); ++i, at = AfterStr(at)) {
                std::int64_t member = GetEnumValue(info, std::string(StrAt(at)));
                if (member < 0 || member >= 64)
                    Unfit(line, info.Name);
                bits |= std::uint64_t{1} << member;
            }
            SetOrdProp(object, info, static_cast<std::int64_t>(bits));
            return;
        }
        case TTypeKind::tkFloat:
            if (v.Kind() == TValueKind::Float)
                SetFloatProp(object, info, v.Real());
            else if (v.Kind() == TValueKind::Integer)
                SetFloatProp(object, info, static_cast<double>(v.Int()));
            else
                Unfit(line, info.Name);
            return;
        case TTypeKind::tkString:
            if (v.Kind() != TValueKind::String)
                Unfit(line, info.Name);
            SetStrProp(object, info, std::string(v.Text()));
            return;
        case TTypeKind::tkClass: {
            // An object property cannot be assigned as a whole here: only a collection takes a
            // value, written in angle brackets. Other held objects are reached through dotted
            // names.
            TPersistent* held = GetObjectProp(object, info);
            auto* collection = ObjectAs<TCollection>(held);
            if (!collection || v.Kind() != TValueKind::Collection)
                Unfit(line, info.Name);
            // An empty collection leaves the items as they are.
            if (v.Count() == 0)
                return;
            // The collection's own step goes in first, because DropFixupsUnder uses the list as
            // the prefix of what to forget. It must run before new items are read, or it would
            // drop their references as well.
            steps.push_back({info.Name, -1});
            DropFixupsUnder(component, steps);
            collection->Clear();
            const char* at = v.First();
            for (std::uint32_t i = 0; i < v.Count(); ++i) {
                TCollectionItem* item = collection->Add();
                // An item begins with its own index at offset 0, -1 if none was written, then its
                // property count at 4 and its first property at 8.
                item->SetOwnIndex(static_cast<std::int32_t>(U32At(at)));
                // The step holds the item's position in the text, not its own index, since
                // ResolveFixups finds it again by position. It is removed after the item, so the
                // next one starts from the collection's step.
                steps.push_back({"", static_cast<int>(i)});
                const TPropList props(at + 8, U32At(at + 4));
                for (const TPropView prop : props)
                    ApplyProperty(component, item, steps, prop);
                at = props.End();
                steps.pop_back();
            }
            steps.pop_back();
            return;
        }
        case TTypeKind::tkComponent:
            if (v.Kind() != TValueKind::Ident)
                Unfit(line, info.Name);
            // nil needs no component to exist, so it is set at once and leaves nothing to resolve.
            if (SameText(v.Text(), "nil")) {
                SetObjectProp(object, info, nullptr);
                return;
            }
            // References are resolved once every component of the text exists.
            FFixups.push_back({component, steps, info.Name, std::string(v.Text()), line});
            return;
        case TTypeKind::tkMethod: {
            // A settings file is data: whatever it says, it never binds a handler.
            if (FOnly)
                return;
            if (v.Kind() != TValueKind::Ident)
                Unfit(line, info.Name);
            if (SameText(v.Text(), "nil")) {
                SetMethodProp(object, info, TMethodData{}, info.Signature());
                return;
            }
            const std::string name(v.Text());
            // Handlers are found only among the methods the root's class publishes; without a root
            // no name can be found.
            const TPublishedMethod* method = FRoot ? FRoot->ClassType().FindMethod(name) : nullptr;
            if (!method)
                throw EReadError(line, "Method " + name + " not found");
            // The code pointer is later called with the event's argument list through a cast the
            // compiler cannot check, so a handler of another signature has to be refused here.
            if (method->Signature != info.Signature())
                throw EReadError(line, "Method " + name + " does not fit event " + info.Name);
            // The thunk behind the code casts its untyped pointer straight back to the member's
            // class. ObjectOf therefore supplies the pointer that goes with this method, instead
            // of FRoot being passed as it is.
            SetMethodProp(object, info, TMethodData{method->ObjectOf(FRoot), method->Code}, method->Signature);
            return;
        }
        }
    }

public:
    // Sets the references collected during the read. It runs after all blocks are read, so one may
    // name a component that stands later in the text, and before any Loaded, which can then rely
    // on them.
    void ResolveFixups()
    {
        // Moved out first, so the member list is empty while setters run.
        std::vector<TFixup> fixups = std::move(FFixups);
        for (const TFixup& f : fixups) {
            TPersistent* object = f.Component;
            for (const TStep& step : f.Steps) {
                if (!object)
                    break;
                // An empty name marks an item step. A position the collection no longer has gives
                // null, as does a property that holds no object; the walk stops there.
                if (step.Property.empty()) {
                    auto* collection = ObjectAs<TCollection>(object);
                    object = collection && step.Item < collection->Count() ? collection->Items(step.Item) : nullptr;
                } else {
                    const TPropInfo* info = object->ClassType().FindProperty(step.Property);
                    object = info && info->Kind == TTypeKind::tkClass ? GetObjectProp(object, *info) : nullptr;
                }
            }
            // A path that leads nowhere any more is passed over without an error. A target that
            // cannot be found, in contrast, ends the read.
            if (!object)
                continue;
            const TPropInfo* info = object->ClassType().FindProperty(f.Property);
            if (!info)
                continue;
            TComponent* target = FRoot ? FRoot->FindComponent(f.Target) : nullptr;
            // A reference may also name the root itself. Where a description names its root, Apply
            // has set that name already, so it is the one compared here.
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
        // Limited to the one component, because equal steps under another component lead to a
        // different collection.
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

// Applies a parsed description; the caller holds a TReadGuard.
void Apply(std::string_view parsed, TComponent* component, TComponent* root, bool takeName,
           const std::vector<std::string>* onlyProperties = nullptr)
{
    const TObjectView node(parsed.data());
    TFormReader reader(root);
    reader.LimitTo(onlyProperties);
    try {
        // The class is checked before the name is taken or a mark is set, so a text for another
        // class leaves the component untouched.
        TFormReader::CheckClass(node, component);
        if (takeName && !node.Name().empty()) {
            try {
                component->SetName(std::string(node.Name()));
            } catch (const Exception& e) {
                throw EReadError(node.Line(), e.Message());
            }
        }
        // The order matters: the component must be marked before its properties are set, and the
        // references wait until all child blocks exist. A failure in any of these steps takes the
        // marks off again through Abandon.
        reader.Begin(component);
        reader.ReadInto(node, component);
        reader.ResolveFixups();
    } catch (...) {
        reader.Abandon();
        throw;
    }
    // Outside the try block: a failing Loaded is reported by Finish itself, after all have run and
    // its list is empty, so there is nothing left to abandon.
    reader.Finish();
}

void Read(const std::string& text, TComponent* component, TComponent* root, bool takeName,
          const std::vector<std::string>* onlyProperties = nullptr)
{
    TReadGuard guard;
    // The parsed string is a temporary that lives until this call ends, which covers the views
    // Apply takes into it. A syntax error is thrown before Apply starts.
    Apply(TParser(text).ParseDescription(), component, root, takeName, onlyProperties);
}

} // namespace

std::string ParseDescription(const std::string& text)
{
    return TParser(text).ParseDescription();
}

void ReadRootParsed(std::string_view parsed, TComponent* root)
{
    TReadGuard guard;
    // The component is its own root and takes the name in the description, unless that is empty.
    Apply(parsed, root, root, true);
}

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
    // Parsed once: the class is taken from the parse that is then read into it.
    std::string parsed;
    const TClassInfo* info = nullptr;
    {
        // The guard covers only the parse and the class lookup. It is released before
        // ReadRootParsed takes its own, so one creation never counts as two nested reads.
        TReadGuard guard;
        parsed = TParser(text).ParseDescription();
        const TObjectView node(parsed.data());
        const std::string className(node.ClassName());
        info = GetClass(className);
        if (!info)
            throw EReadError(node.Line(), "Class " + className + " not found");
        if (!info->InheritsFrom(TComponent::StaticClass()) || !info->Factory())
            throw EReadError(node.Line(), "Class " + className + " is no component class");
    }
    // Created outside the guard, so the factory's own reads, if it makes any, start from the
    // caller's count.
    auto* component = static_cast<TComponent*>(info->Factory()(owner));
    try {
        ReadRootParsed(parsed, component);
    } catch (...) {
        // The caller never gets a half-read component: it is destroyed here and the error is
        // passed on.
        delete component;
        throw;
    }
    return component;
}
