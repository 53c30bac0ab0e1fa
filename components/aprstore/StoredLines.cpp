/*
 * Turns the text form of an owner's components into flat "component.key=value" lines and back. For
 * saving, each object block is walked and its listed properties go through TSaver; for restoring,
 * the lines are grouped by component, cut into one unit per property, rebuilt by TRebuilder into a
 * small object text and read into the live component. The two classes must agree on the key
 * shapes: (n) for list items, {} for binary data, <word(n)>. for collection items and a closing @
 * for long strings. Binary digits travel through the callbacks, and the line itself keeps only the
 * path they are stored under.
 */
#include "aprstore/StoredLines.h"

#include "aprstore/StorageTargets.h"
#include "core/TextForm.h"
#include "core/TypInfo.h"
#include "rtl/AsciiText.h"

#include <cstddef>
#include <exception>
#include <string_view>
#include <utility>

namespace {

using TLines = std::vector<std::string>;

// Values and lines are copied at most as long as the storage keeps them.
std::string Cut(std::string_view text)
{
    return std::string(text.substr(0, MaxStoredValueLength));
}

std::size_t Indentation(std::string_view line)
{
    return line.size() - TrimControlsLeft(line).size();
}

// Everything from `pos` on, or nothing when the line is shorter.
std::string_view From(std::string_view text, std::size_t pos)
{
    return pos < text.size() ? text.substr(pos) : std::string_view();
}

std::string_view Before(std::string_view text, char c)
{
    // When c does not occur, find gives npos and the whole text comes back, so a line without "="
    // counts as all key.
    return text.substr(0, text.find(c));
}

std::string_view ValueAfterEquals(std::string_view line)
{
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

bool IsBlockLine(std::string_view line)
{
    return TrimControlsLeft(line).starts_with("object");
}

// `object FmtTitle: TEdit` names FmtTitle; an unnamed `object TEdit` names nothing.
std::string BlockName(std::string_view line)
{
    // Seven characters are the word "object" and the blank after it.
    const std::string_view rest = From(TrimControlsLeft(line), 7);
    const std::size_t colon = rest.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(rest.substr(0, colon));
}

// `Font.Color = clRed` gives Font, `Text = 'a.b'` gives Text, "end" gives nothing.
std::string FirstName(std::string_view line)
{
    const std::string_view text = TrimControlsLeft(line);
    const std::size_t dot = text.find('.');
    const std::size_t eq = text.find('=');
    // A dot counts only in front of the equals sign. In `Text = 'a.b'` the equals sign is at 5 and
    // the dot at 9, so the name ends at the blank at 4 instead.
    if (dot != std::string_view::npos && eq != std::string_view::npos && eq > dot)
        return std::string(text.substr(0, dot));
    const std::size_t blank = text.find(' ');
    return blank == std::string_view::npos ? std::string() : std::string(text.substr(0, blank));
}

// A control on the main window gives MainForm.<control>.<key>; the object without
// owner at the top of the chain (the application) is left out.
std::string OwnerPath(TComponent* component, const std::string& key)
{
    std::string path;
    // Each owner's name is put in front of what is there, so the climb from the inside out still
    // gives a path that reads from the outside in.
    for (TComponent* c = component; c != nullptr && c->Owner() != nullptr; c = c->Owner())
        path.insert(0, c->Name() + ".");
    return path + key;
}

bool Holds(const TStrings& names, const std::string& name)
{
    for (int k = 0; k < names.Count(); ++k)
        if (SameText(names.Get(k), name))
            return true;
    return false;
}

// Translates the properties of one component. It keeps references to the text and the callback, so
// both must outlive it. Each translating method finds i on the first line of its property and
// leaves it on the first line it did not take, at most FLimit, the line where the component's
// block ends.
class TSaver {
public:
    TSaver(TComponent* component, const TLines& text, std::size_t limit, const TWriteBinaryLines& writeBinary)
        : FComponent(component), FText(text), FLimit(limit), FWriteBinary(writeBinary)
    {
    }

    // Translates the property at line i, moving i past its continuation lines.
    void Translate(std::size_t& i, const std::string& prefix, TLines& out)
    {
        const std::string_view line = FText[i];
        // The last character tells the kind of value. A quoted string ends in an apostrophe, so a
        // bracket inside it is not mistaken for an opening one. An empty collection, `Items = <>`,
        // ends in ">" and is kept as a plain value.
        const char last = line.empty() ? '\0' : line.back();
        if (last == '(')
            TranslateList(i, prefix, out);
        else if (last == '{')
            TranslateBinary(i, prefix, out);
        else if (last == '<')
            TranslateCollection(i, prefix, out);
        else
            TranslateValue(i, prefix, out);
    }

private:
    static std::string Path(std::string_view line) { return std::string(TrimControls(Before(line, '='))); }

    void TranslateList(std::size_t& i, const std::string& prefix, TLines& out)
    {
        // `Lines.Strings = (` followed by 'a' and 'b') gives Lines.Strings(0)='a' and
        // Lines.Strings(1)='b'.
        const std::string base = prefix + Path(FText[i]) + "(";
        ++i;
        for (int n = 0; i < FLimit; ++n) {
            std::string item(TrimControlsLeft(FText[i]));
            // The closing bracket stands at the end of the last item, not on a line of its own. It
            // is taken off here, and TRebuilder puts it back.
            const bool lastItem = !item.empty() && item.back() == ')';
            if (lastItem)
                item.pop_back();
            out.push_back(base + std::to_string(n) + ")=" + item);
            ++i;
            if (lastItem)
                break;
        }
    }

    void TranslateBinary(std::size_t& i, const std::string& prefix, TLines& out)
    {
        const std::string key = prefix + Path(FText[i]);
        // The full path keeps the data of equally named properties apart: Picture.Data of Image1
        // on MainForm is stored under MainForm.Image1.Picture.Data, and the line becomes
        // Picture.Data{}=MainForm.Image1.Picture.Data.
        const std::string ownerPath = OwnerPath(FComponent, key);
        out.push_back(key + "{}=" + ownerPath);
        ++i;
        TLines digits;
        while (i < FLimit) {
            std::string digitLine(TrimControlsLeft(FText[i]));
            const bool lastLine = !digitLine.empty() && digitLine.back() == '}';
            if (lastLine)
                digitLine.pop_back();
            digits.push_back(std::move(digitLine));
            ++i;
            if (lastLine)
                break;
        }
        // Called once, after all digit lines are collected, because the storage replaces the whole
        // section of a path at each write.
        FWriteBinary(ownerPath, digits);
    }

    void TranslateCollection(std::size_t& i, const std::string& prefix, TLines& out)
    {
        // `Items = <`, `item`, `Caption = 'a'`, `end`, `item`, `Caption = 'b'`, `end>` gives
        // Items<item(0)>.Caption='a' and Items<item(1)>.Caption='b'. The word that opens an item
        // is read from the text, not assumed.
        const std::string base = prefix + Path(FText[i]);
        ++i;
        if (i >= FLimit)
            return;
        const std::string word(TrimControls(FText[i]));
        ++i;
        int n = 0;
        std::string itemPrefix = base + "<" + word + "(0)>.";
        while (i < FLimit) {
            const std::string_view line = TrimControls(FText[i]);
            // "end>" closes the last item and the collection at once, so it must be told apart
            // from the plain "end" between items.
            if (line == "end>") {
                ++i;
                break;
            }
            if (line == word) {
                ++i;
            } else if (line == "end") {
                ++i;
                // The number changes only at an item's end, so all lines of one item share one
                // head, by which TRebuilder gathers them again. A collection inside an item is
                // translated with this head as its prefix.
                ++n;
                itemPrefix = base + "<" + word + "(" + std::to_string(n) + ")>.";
            } else {
                // Every property of every item is kept: the entry's list names only
                // the collection itself.
                Translate(i, itemPrefix, out);
            }
        }
    }

    void TranslateValue(std::size_t& i, const std::string& prefix, TLines& out)
    {
        const std::string_view line = TrimControls(FText[i]);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            ++i; // no value to keep
            return;
        }
        std::string_view path = line.substr(0, eq);
        if (path.ends_with(' '))
            path.remove_suffix(1);
        // The text form puts one blank on either side of the equals sign, and just that one is
        // removed. `Color = clRed` becomes Color=clRed.
        std::string_view value = line.substr(eq + 1);
        if (value.starts_with(' '))
            value.remove_prefix(1);
        out.push_back(prefix + std::string(path) + "=" + Cut(value));
        const std::string firstName = FirstName(FText[i]);
        ++i;
        // The line was trimmed at both ends, so an empty value means that nothing but blanks
        // followed the equals sign and the string's pieces come on the next lines.
        if (!value.empty())
            return;
        // `Text = ` and its piece lines: a string longer than 64 characters.
        out.back() += "@";
        // The line above is now Text=@, and the pieces follow as @Text1='...', @Text2='...'. The
        // number keeps their keys different, since storage keeps one value for a key. A piece
        // starts with an apostrophe or with "#" for a character code; the first line that does not
        // belongs to the next property.
        for (int n = 1; i < FLimit; ++n) {
            const std::string_view piece = TrimControls(FText[i]);
            if (!piece.starts_with('\'') && !piece.starts_with('#'))
                break;
            out.push_back(prefix + "@" + firstName + std::to_string(n) + "=" + std::string(piece));
            ++i;
        }
    }

    TComponent* FComponent;
    const TLines& FText;
    std::size_t FLimit;
    const TWriteBinaryLines& FWriteBinary;
};

// The pieces of property text rebuilt from one component's stored lines.
class TRebuilder {
public:
    explicit TRebuilder(const TReadBinaryLines& readBinary) : FReadBinary(readBinary) {}

    void Add(int level, std::string_view line)
    {
        FLines.push_back(std::string(static_cast<std::size_t>(level) * 2, ' ') + std::string(line));
    }

    // Translates line p of `lines` back at `level`, moving p past the lines it took.
    // Top-level collections are noted in `collections` when it is given.
    void Translate(const TLines& lines, std::size_t& p, int level, TLines* collections)
    {
        const std::string_view line = lines[p];
        // Only the key is looked at, so brackets inside a value do not count. "<" is tested first
        // because an item's key also holds "(": Items<item(0)>.Caption is a collection, not a
        // list.
        const std::string_view key = Before(line, '=');
        if (key.find('<') != std::string_view::npos)
            TranslateCollection(lines, p, level, collections);
        else if (key.find('(') != std::string_view::npos)
            TranslateList(lines, p, level);
        else if (key.find('{') != std::string_view::npos)
            TranslateBinary(lines, p, level);
        else
            TranslateValue(lines, p, level);
    }

    std::string Text() const
    {
        std::string text;
        for (const std::string& line : FLines)
            text += line + "\r\n";
        return text;
    }

private:
    // True when the line holds `c` and its text before the first one is `name`.
    static bool NamedBefore(std::string_view line, char c, std::string_view name)
    {
        const std::size_t pos = line.find(c);
        return pos != std::string_view::npos && line.substr(0, pos) == name;
    }

    // `Items<item(0)>` of `Items<item(0)>.Caption='x'`: the text up to the first ">".
    static std::string_view ItemHead(std::string_view line)
    {
        // Stopping at the first ">" gives the outermost item. The rest of a key such as
        // Items<item(0)>.Parts<item(1)>.Name is left for the nested call.
        const std::size_t gt = line.find('>');
        return gt == std::string_view::npos ? line : line.substr(0, gt + 1);
    }

    void TranslateCollection(const TLines& lines, std::size_t& p, int level, TLines* collections)
    {
        const std::string_view line = lines[p];
        const std::size_t lt = line.find('<');
        const std::string name(line.substr(0, lt));
        const std::size_t open = line.find('(', lt + 1);
        // In Items<item(0)>.Caption the "<" is at 5 and the "(" at 10, so the word is the 4
        // characters from 6 on, "item". Without a "(" the word runs to the end of the key.
        const std::size_t wordEnd = open != std::string_view::npos ? open : Before(line, '=').size();
        const std::string word(line.substr(lt + 1, wordEnd > lt ? wordEnd - lt - 1 : 0));
        // Nested calls pass no list, so only collections of the component itself are noted; nested
        // ones go when the items that hold them are cleared.
        if (collections != nullptr)
            collections->push_back(name);
        Add(level, name + " = <");
        // The collection reaches as far as consecutive lines carry its name. Line p carries it
        // too, so at least one line is taken and the caller's loop moves on.
        std::size_t end = p;
        while (end < lines.size() && NamedBefore(lines[end], '<', name))
            ++end;
        bool first = true;
        while (p < end) {
            const std::string head(ItemHead(lines[p]));
            TLines itemLines;
            // The head and the dot after it are dropped: Items<item(0)> is 14 characters long, so
            // position 15 starts Caption='a'. What is left looks like a component's own lines and
            // can be translated by the same method.
            while (p < end && ItemHead(lines[p]) == head)
                itemLines.push_back(Cut(From(lines[p++], head.size() + 1)));
            // "end" is written in front of each item but the first, because the last item is
            // closed by the "end>" after the loop.
            if (!first)
                Add(level + 1, "end");
            first = false;
            Add(level + 1, word);
            for (std::size_t q = 0; q < itemLines.size();)
                Translate(itemLines, q, level + 2, nullptr);
        }
        Add(level + 1, "end>");
    }

    void TranslateList(const TLines& lines, std::size_t& p, int level)
    {
        // The numbers in the brackets are not read; the items come back in the order of their
        // lines.
        const std::string name(Before(lines[p], '('));
        Add(level, name + " = (");
        while (p < lines.size() && NamedBefore(lines[p], '(', name))
            Add(level + 1, Cut(ValueAfterEquals(lines[p++])));
        FLines.back() += ")";
    }

    void TranslateBinary(const TLines& lines, std::size_t& p, int level)
    {
        const std::string_view line = lines[p++];
        const std::string name(Before(Before(line, '='), '{'));
        // The value of the line is the path under which TSaver stored the digits.
        const TLines digits = FReadBinary(std::string(ValueAfterEquals(line)));
        Add(level, name + "= {");
        for (const std::string& digitLine : digits)
            Add(level + 1, digitLine);
        // The bracket goes behind the last digit line or, when there are no digits, behind the
        // opening one, which gives "= {}".
        FLines.back() += "}";
    }

    void TranslateValue(const TLines& lines, std::size_t& p, int level)
    {
        const std::string_view line = lines[p++];
        // A quoted value ends in an apostrophe even when its text ends in "@", so the bare mark
        // shows a long string.
        if (!line.ends_with('@')) {
            Add(level, line);
            return;
        }
        Add(level, line.substr(0, line.size() - 1));
        // The pieces must directly follow their first line; their keys are not compared with its
        // name.
        while (p < lines.size() && lines[p].starts_with('@'))
            Add(level + 1, Cut(ValueAfterEquals(lines[p++])));
    }

    const TReadBinaryLines& FReadBinary;
    TLines FLines;
};

} // namespace

TComponent* FindStoredComponent(TComponent* owner, const std::string& name)
{
    // An unnamed object block gives an empty name and so finds no component.
    if (owner == nullptr || name.empty())
        return nullptr;
    // The owned components are asked before the owner itself, whose own name is compared with
    // regard to case.
    if (TComponent* component = owner->FindComponent(name))
        return component;
    return owner->Name() == name ? owner : nullptr;
}

std::vector<std::string> SplitTextLines(const std::string& text)
{
    TLines lines;
    std::size_t start = 0;
    // CR, LF and CR LF each end one line. "a", CR LF, LF, "b" gives "a", an empty line and "b"; a
    // line end at the very end of the text adds no empty line.
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

std::vector<std::string> SaveStoredLines(TComponent* owner, const std::vector<std::string>& ownerText,
                                         const TEntryProperties& entryProperties, const TWriteBinaryLines& writeBinary)
{
    TLines out;
    const std::size_t count = ownerText.size();
    auto nextBlock = [&](std::size_t from) {
        while (from < count && !IsBlockLine(ownerText[from]))
            ++from;
        return from;
    };
    std::size_t i = 0;
    while ((i = nextBlock(i)) < count) {
        const std::string name = BlockName(ownerText[i]);
        TComponent* component = FindStoredComponent(owner, name);
        const TStrings* names = component != nullptr ? entryProperties(component) : nullptr;
        // Components that are not found or have no entry are passed over, but the blocks inside
        // them are still visited, since the search goes on from the very next line.
        if (names == nullptr) {
            ++i;
            continue;
        }
        // A component's own properties end where the next object block begins, be it a child's or
        // a neighbour's. Each block is thus handled once, under its own name.
        const std::size_t end = nextBlock(i + 1);
        ++i;
        // The first property sets the depth for the block. Lines indented further belong to the
        // property above them.
        const std::size_t base = i < end ? Indentation(ownerText[i]) : 0;
        TSaver saver(component, ownerText, end, writeBinary);
        TLines done;
        while (i < end) {
            const std::string firstName = FirstName(ownerText[i]);
            // Passes over a property that is not listed together with its deeper lines, such as
            // list items or collection items. The block's closing "end" has no first name and is
            // passed over here too.
            if (firstName.empty() || !Holds(*names, firstName)) {
                ++i;
                while (i < end && Indentation(ownerText[i]) > base)
                    ++i;
                continue;
            }
            TLines translated;
            saver.Translate(i, "", translated);
            for (const std::string& line : translated)
                out.push_back(name + "." + line);
            // Remembered for the loop below, so that a property found in the text is not written a
            // second time from the live component.
            done.push_back(firstName);
        }
        // An enumerated property at its default is not in the text: a check box's
        // Checked never is, and must still be remembered.
        for (int k = 0; k < names->Count(); ++k) {
            const std::string listed = names->Get(k);
            bool isDone = false;
            for (const std::string& d : done)
                isDone = isDone || SameText(d, listed);
            if (isDone)
                continue;
            // Other kinds of property that the text does not hold get no line. For an unchecked
            // CheckBox1 the line is CheckBox1.Checked=False.
            const TPropInfo* prop = component->ClassType().FindProperty(listed);
            if (prop != nullptr && prop->Kind == TTypeKind::tkEnumeration)
                out.push_back(name + "." + listed + "=" + GetEnumName(*prop, GetOrdProp(component, *prop)));
        }
    }
    return out;
}

std::vector<TStoredGroup> GroupStoredLines(const std::vector<std::string>& lines)
{
    // Edit1.Text='a', Edit1.Color=clRed, Box1.Checked=True gives a group Edit1 with two lines and
    // a group Box1 with one. Groups are made of neighbouring lines, so a name that comes back
    // after another component's lines starts a further group.
    std::vector<TStoredGroup> groups;
    const std::size_t count = lines.size();
    std::size_t j = 0;
    auto nameOf = [&](std::size_t x) {
        const std::size_t dot = lines[x].find('.');
        return dot == std::string::npos ? std::string()
                                        : std::string(TrimControls(std::string_view(lines[x]).substr(0, dot)));
    };
    // The name of the next group, leaving j at its first line when it differs from
    // `current`, or past the consecutive lines named `current` when it does not.
    auto nextName = [&](const std::string& current) {
        while (j < count && lines[j].find('.') == std::string::npos)
            ++j;
        if (j >= count)
            return std::string();
        std::string name = nameOf(j);
        if (name != current)
            return name;
        while (j < count) {
            const std::size_t dot = lines[j].find('.');
            if (dot == std::string::npos || dot < 1 || nameOf(j) != current)
                break;
            ++j;
        }
        return j < count ? nameOf(j) : std::string();
    };
    std::string current;
    while (j < count) {
        // Two calls work as a pair: this one gives the name of the next group, and the one below,
        // asked with that name, moves j past its lines. Only the place where the second leaves j
        // is used, not the name it returns.
        current = nextName(current);
        const std::size_t start = j;
        nextName(current);
        if (j == start) {
            ++j; // a key that begins with "." makes no group
            continue;
        }
        if (current.empty())
            continue;
        TStoredGroup group{current, {}};
        for (std::size_t x = start; x < j; ++x) {
            // Takes off the component's name and the dot: for Edit1.Text='a' the first 6
            // characters go and Text='a' stays.
            std::string line = Cut(From(lines[x], current.size() + 1));
            if (!TrimControls(line).empty())
                group.Lines.push_back(std::move(line));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

TComponentPiece BuildComponentPiece(TComponent* component, const std::vector<std::string>& groupLines,
                                    const TReadBinaryLines& readBinary)
{
    TComponentPiece piece;
    TRebuilder rebuilder(readBinary);
    // The name and class come from the live component, not from the stored lines. The line
    // Text='a' of Edit1 becomes an object block that opens with "object Edit1: TEdit", holds the
    // property at level 1 and closes with "end".
    rebuilder.Add(0, "object " + component->Name() + ": " + component->ClassName());
    for (std::size_t p = 0; p < groupLines.size();)
        rebuilder.Translate(groupLines, p, 1, &piece.Collections);
    rebuilder.Add(0, "end");
    piece.Text = rebuilder.Text();
    return piece;
}

void EmptyStoredCollections(TComponent* component, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        TPersistent* object = component;
        std::size_t start = 0;
        // Follows the path one property at a time: for Grid.Columns the first step gives the
        // object Grid and the second its Columns. A step that is missing or does not hold an
        // object makes the pointer null and ends the walk, and the cast below then finds nothing
        // to clear.
        while (object != nullptr) {
            const std::size_t dot = path.find('.', start);
            const std::string step = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            const TPropInfo* prop = object->ClassType().FindProperty(step);
            object = prop != nullptr && prop->Kind == TTypeKind::tkClass ? GetObjectProp(object, *prop) : nullptr;
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        if (auto* collection = dynamic_cast<TCollection*>(object))
            collection->Clear();
    }
}

namespace {

// The property a stored key (its text before "=") belongs to: `Font.Color` and
// `Lines.Strings(0)` to Font and Lines, `Items<item(0)>.Caption` to Items.
std::string StoredPropertyName(std::string_view line)
{
    const std::string_view key = Before(line, '=');
    return std::string(TrimControls(key.substr(0, key.find_first_of(".(<{"))));
}

// A group's lines cut into properties: consecutive lines of one property name, a
// long string's "@" lines with the line they continue. Only the properties the
// entry names are kept.
std::vector<TLines> EntryProperties(const TLines& lines, const TStrings& names)
{
    // Font.Color, Font.Size, Text=@ and @Text1 give two units, one with both Font lines and one
    // with the long string, provided the entry lists Font and Text.
    std::vector<TLines> units;
    std::string current;
    bool keeping = false;
    for (const std::string& line : lines) {
        if (line.starts_with('@')) {
            // Pieces of a string that was not kept are dropped with it. They leave the current
            // name as it is.
            if (keeping)
                units.back().push_back(line);
            continue;
        }
        const std::string name = StoredPropertyName(line);
        // Must be worked out before `keeping` changes: a line joins the last unit only if the line
        // before it was kept under the same name. Otherwise it would land in the unit of some
        // earlier property.
        const bool same = keeping && SameText(name, current);
        keeping = !name.empty() && Holds(names, name);
        if (!keeping)
            continue;
        if (!same)
            units.emplace_back();
        units.back().push_back(line);
        current = name;
    }
    return units;
}

std::string Reason(const std::exception& error)
{
    const std::string message = error.what();
    // The reader counts lines of the rebuilt piece, which mean nothing to the user.
    if (dynamic_cast<const EReadError*>(&error) != nullptr) {
        // Everything up to the first colon and blank is dropped; a message without them stays
        // whole.
        const std::size_t colon = message.find(": ");
        if (colon != std::string::npos)
            return message.substr(colon + 2);
    }
    return message;
}

} // namespace

std::vector<TRestoreFailure> RestoreStoredLines(TComponent* owner, const std::vector<std::string>& lines,
                                                const TEntryProperties& entryProperties,
                                                const TReadBinaryLines& readBinary)
{
    std::vector<TRestoreFailure> failures;
    for (const TStoredGroup& group : GroupStoredLines(lines)) {
        TComponent* component = FindStoredComponent(owner, group.Name);
        const TStrings* names = component != nullptr ? entryProperties(component) : nullptr;
        // Lines of a component that no longer exists or has no entry are not reported as failures.
        if (names == nullptr)
            continue;
        std::vector<std::string> allowed;
        for (int k = 0; k < names->Count(); ++k)
            allowed.push_back(names->Get(k));
        for (const TLines& unit : EntryProperties(group.Lines, *names)) {
            // Each property is read on its own, so one that fails adds an entry to the failures
            // and the rest are still restored.
            try {
                // The order matters. The piece is built in full first, so an error while binary
                // data is fetched leaves the component as it was; the collections are emptied only
                // then, before the new items are read.
                const TComponentPiece piece = BuildComponentPiece(component, unit, readBinary);
                EmptyStoredCollections(component, piece.Collections);
                ReadStoredComponentText(piece.Text, component, owner, allowed);
            } catch (const std::exception& error) {
                // The failure is named after the first line of the unit: a bad Font.Color of Edit1
                // is reported as Edit1.Font.Color.
                failures.push_back(
                    {group.Name + "." + std::string(TrimControls(Before(unit.front(), '='))), Reason(error)});
            }
        }
    }
    return failures;
}
