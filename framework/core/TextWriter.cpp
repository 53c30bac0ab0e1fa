// The writer of the property text form.

#include "core/TextForm.h"

#include "core/TextSyntax.h"

#include <vector>

namespace {

// An object graph that nests deeper than this through its object properties
// (or loops back on itself) is refused rather than written without end.
constexpr int MaxWriteDepth = 64;

// Builds the description in FOut by walking the components depth first: header line, properties,
// child components, "end". WriteProperties goes through the class's property list and then calls
// DefineProperties, through which the object can add entries by calling back DefineStrings and
// DefineBinaryProperty. The level handed down sets the indentation, and FRoot stays the same for
// the whole walk.
class TFormWriter : public TFiler {
public:
    explicit TFormWriter(TComponent* root) : FRoot(root) {}

    void WriteComponent(TComponent* component, int level)
    {
        Guard(level);
        const std::string& name = component->Name();
        Line(level,
             name.empty() ? "object " + component->ClassName() : "object " + name + ": " + component->ClassName());
        WriteProperties(component, "", level + 1);
        // Children go inside their parent's block, after its properties and one level deeper.
        // FRoot, not the parent, is passed as the root at every depth.
        component->GetChildren(
            [&](TComponent* child) {
                WriteComponent(child, level + 1);
            },
            FRoot);
        Line(level, "end");
    }

    // Moves the text out, so it is to be called once, after the walk.
    std::string Take() { return std::move(FOut); }

    // Called back from DefineProperties, so path and indentation come from FDefinePrefix and
    // FDefineLevel, which WriteProperties sets just before. `write` runs only when there is data,
    // and the reading callback is ignored.
    void DefineStrings(const std::string& name, const std::function<void(const std::vector<std::string>&)>&,
                       const std::function<std::vector<std::string>()>& write, bool hasData) override
    {
        if (!hasData)
            return;
        WriteStrings(FDefinePrefix + name, write(), FDefineLevel);
    }

    void DefineBinaryProperty(const std::string& name, const std::function<void(const std::string&)>&,
                              const std::function<std::string()>& write, bool hasData) override
    {
        if (!hasData)
            return;
        WriteBinary(FDefinePrefix + name, write(), FDefineLevel);
    }

private:
    static void Guard(int level)
    {
        if (level > MaxWriteDepth)
            throw Exception("Objects nested too deeply to write");
    }

    void Line(int level, const std::string& text)
    {
        FOut.append(static_cast<std::size_t>(level) * 2, ' ');
        FOut += text;
        FOut += "\r\n";
    }

    void WriteProperties(TPersistent* object, const std::string& prefix, int level)
    {
        Guard(level);
        for (const TPropInfo* prop : object->ClassType().Properties())
            if (prop->IsStored(object))
                WriteProperty(object, *prop, prefix, level);
        // Set only after the loop above, because a property there can hold an object whose own
        // WriteProperties call uses the same two fields. The old values are put back for whoever
        // was using them.
        std::string savedPrefix = FDefinePrefix;
        int savedLevel = FDefineLevel;
        FDefinePrefix = prefix;
        FDefineLevel = level;
        object->DefineProperties(*this);
        FDefinePrefix = savedPrefix;
        FDefineLevel = savedLevel;
    }

    void WriteProperty(TPersistent* object, const TPropInfo& prop, const std::string& prefix, int level)
    {
        const std::string path = prefix + prop.Name;
        switch (prop.Kind) {
        case TTypeKind::tkInteger:
        case TTypeKind::tkChar:
        case TTypeKind::tkEnumeration:
        case TTypeKind::tkSet: {
            std::int64_t value = GetOrdProp(object, prop);
            // A property without a default is written whatever its value, zero included.
            if (prop.Default && value == *prop.Default)
                return;
            Line(level, path + " = " + SpellOrdinal(prop, value));
            return;
        }
        case TTypeKind::tkFloat: {
            double value = GetFloatProp(object, prop);
            // Zero and, below, the empty string are left out without asking for a declared
            // default.
            if (value == 0)
                return;
            Line(level, path + " = " + SpellFloat(value));
            return;
        }
        case TTypeKind::tkString: {
            std::string value = GetStrProp(object, prop);
            if (value.empty())
                return;
            WriteString(path, value, level);
            return;
        }
        case TTypeKind::tkClass: {
            TPersistent* held = GetObjectProp(object, prop);
            // A component held as a property is no value of its holder's.
            if (!held || dynamic_cast<TComponent*>(held))
                return;
            // A collection gets a bracketed list of its own. Any other held object has no block:
            // its properties follow at the same level under a dotted path, so Size within Font
            // becomes Font.Size.
            if (auto* collection = dynamic_cast<TCollection*>(held))
                WriteCollection(path, collection, level);
            else
                WriteProperties(held, path + ".", level);
            return;
        }
        case TTypeKind::tkComponent: {
            auto* target = dynamic_cast<TComponent*>(GetObjectProp(object, prop));
            // The reference is written as a bare name, so an unnamed target can't be expressed and
            // the property is left out.
            if (!target || target->Name().empty())
                return;
            Line(level, path + " = " + target->Name());
            return;
        }
        case TTypeKind::tkMethod: {
            TMethodData method = GetMethodProp(object, prop);
            if (!method.Code || !FRoot)
                return;
            // Only a handler the root publishes has a name a description can hold.
            const TPublishedMethod* published = FRoot->ClassType().FindMethodByCode(method.Code);
            // The description holds only the method's name, so a handler bound to some other
            // object than the one the root publishes it for is left out, as the name would not
            // tell them apart.
            if (!published || published->ObjectOf(FRoot) != method.Data)
                return;
            Line(level, path + " = " + published->Name);
            return;
        }
        }
    }

    static std::string SpellOrdinal(const TPropInfo& prop, std::int64_t value)
    {
        switch (prop.Kind) {
        case TTypeKind::tkChar:
            return SpellString(std::string(1, static_cast<char>(value)));
        case TTypeKind::tkEnumeration: {
            std::string name = GetEnumName(prop, value);
            // A value without a name is written as its number.
            return name.empty() ? std::to_string(value) : name;
        }
        case TTypeKind::tkSet: {
            std::string out = "[";
            const TEnumNames names = prop.EnumNames();
            const std::size_t count = names.size();
            bool first = true;
            // Bit i stands for names[i], so value 5 with the names a, b, c gives [a, c]. The limit
            // of 64 keeps the shift within the width of the value; no bits set gives [].
            for (std::size_t i = 0; i < count && i < 64; ++i) {
                if (!((static_cast<std::uint64_t>(value) >> i) & 1u))
                    continue;
                if (!first)
                    out += ", ";
                first = false;
                out += names[i];
            }
            return out + "]";
        }
        default:
            if (auto ident = IntToIdent(prop, value))
                return *ident;
            return std::to_string(value);
        }
    }

    // The pieces of a long string, each covering TextPieceLength characters.
    static std::vector<std::string> Pieces(const std::string& value)
    {
        std::vector<std::string> pieces;
        // Cut by raw characters before spelling, so no #-code is split between pieces: 130
        // characters give pieces of 64, 64 and 2. A piece full of codes makes a longer line.
        for (std::size_t i = 0; i < value.size(); i += TextPieceLength)
            pieces.push_back(SpellString(value.substr(i, TextPieceLength)));
        return pieces;
    }

    // Lines of a long string at `level`, all but the last ending " +"; `tail`
    // follows the last.
    void WritePieces(const std::string& value, int level, const std::string& tail)
    {
        // An empty value would give no pieces and lose `tail`; both callers come here only with
        // more than TextPieceLength characters.
        std::vector<std::string> pieces = Pieces(value);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            Line(level, pieces[i] + (i + 1 < pieces.size() ? " +" : tail));
    }

    void WriteString(const std::string& path, const std::string& value, int level)
    {
        if (value.size() <= TextPieceLength) {
            Line(level, path + " = " + SpellString(value));
            return;
        }
        Line(level, path + " = ");
        WritePieces(value, level + 1, "");
    }

    void WriteStrings(const std::string& path, const std::vector<std::string>& items, int level)
    {
        if (items.empty()) {
            Line(level, path + " = ()");
            return;
        }
        Line(level, path + " = (");
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The closing parenthesis shares the last item's line, and for a long item it is
            // passed on to follow its last piece.
            const std::string tail = i + 1 == items.size() ? ")" : "";
            if (items[i].size() <= TextPieceLength) {
                Line(level + 1, SpellString(items[i]) + tail);
            } else {
                // A long item starts with an empty line and has its pieces one level deeper. The "
                // +" between them is what sets pieces apart from items, since the lexer returns a
                // separate String token for each line either way.
                Line(level + 1, "");
                WritePieces(items[i], level + 2, tail);
            }
        }
    }

    void WriteBinary(const std::string& path, const std::string& bytes, int level)
    {
        // Fewer than 32 bytes, none included, stay on the property's line; 32 already get a line
        // of their own.
        if (bytes.size() < TextBinaryLineBytes) {
            Line(level, path + " = {" + HexDigits(bytes) + "}");
            return;
        }
        Line(level, path + " = {");
        for (std::size_t i = 0; i < bytes.size(); i += TextBinaryLineBytes) {
            // With 70 bytes the lines start at 0, 32 and 64, and 64 + 32 reaches past the end, so
            // the third line, of 6 bytes, takes the brace. With exactly 64 the second line takes
            // it.
            bool last = i + TextBinaryLineBytes >= bytes.size();
            Line(level + 1, HexDigits(bytes.substr(i, TextBinaryLineBytes)) + (last ? "}" : ""));
        }
    }

    void WriteCollection(const std::string& path, TCollection* collection, int level)
    {
        if (collection->Count() == 0) {
            Line(level, path + " = <>");
            return;
        }
        Line(level, path + " = <");
        for (int i = 0; i < collection->Count(); ++i) {
            TCollectionItem* item = collection->Items(i);
            // Only an index of zero or more is written, as in "item [3]"; a negative one leaves
            // the plain word.
            Line(level + 1, item->OwnIndex() >= 0 ? "item [" + std::to_string(item->OwnIndex()) + "]" : "item");
            // The prefix starts empty again, because an item has its own block up to "end" and its
            // property names are relative to it.
            WriteProperties(item, "", level + 2);
            Line(level + 1, i + 1 == collection->Count() ? "end>" : "end");
        }
    }

    TComponent* FRoot;
    std::string FOut;
    std::string FDefinePrefix;
    int FDefineLevel = 0;
};

} // namespace

std::string WriteComponentText(TComponent* component)
{
    // The component written is also the root, so method names are looked up in its class.
    TFormWriter writer(component);
    writer.WriteComponent(component, 0);
    return writer.Take();
}
