#pragma once
// Stored property lines: the property store keeps each remembered value as one
// "<component name>.<key>=<value>" line, the value spelled in the property text
// form. Saving turns the owner's whole property text into the lines of the
// components that have an entry; restoring groups the lines by component name,
// rebuilds one piece of property text per component and has the text form's
// reader apply it, as if a form description had held it.
//
// Stored files are kept in these spellings, so every one of them binds:
//
//   InputFile.Text='C:\MP3\Rock.m3u'               single-line value
//   FmtTitle.Text=@   FmtTitle.@Text1='...' +       a string longer than 64 characters
//   RichEdit1.Lines.Strings(0)='%1:s - ID3 Artist'  a string list, one line an item
//   InButton.Glyph.Data{}=MainForm.InButton.Glyph.Data   binary data; the digits go
//                                                   to the binary data file's section
//   AutoPropertiesStore.Items<item(0)>.Component=FmtTitle   a collection's items
//   Items<item(0)>.SubItems<item(1)>.Caption         ... nested
//
// Limits: wherever a value or line is copied, at most 255 characters are taken.

#include "core/Classes.h"

#include <functional>
#include <string>
#include <vector>

// The binary data file's two operations, bound to a store's names: the digit lines
// of the section named by an owner path, and their replacement.
using TReadBinaryLines = std::function<std::vector<std::string>(const std::string& ownerPath)>;
using TWriteBinaryLines = std::function<void(const std::string& ownerPath, const std::vector<std::string>& lines)>;

// The property names of a component's first entry, or null when it has none.
using TEntryProperties = std::function<const TStrings*(TComponent* component)>;

// A component of the owner by name: among the components the owner owns, without
// regard to case; only when none has the name, the owner itself if its own name is
// the same exactly. An empty name finds nothing. Null without owner.
TComponent* FindStoredComponent(TComponent* owner, const std::string& name);

// The lines of a property text (CR LF, CR or LF end a line).
std::vector<std::string> SplitTextLines(const std::string& text);

// Saving: the owner's whole property text, as lines, to the stored lines of the
// components that have an entry, in text order; each entry's enumerated
// properties that the text leaves out are written from their current value.
// Binary data met on the way is written through writeBinary.
std::vector<std::string> SaveStoredLines(TComponent* owner, const std::vector<std::string>& ownerText,
                                         const TEntryProperties& entryProperties, const TWriteBinaryLines& writeBinary);

// One group of consecutive stored lines of one component name: the lines with
// the name and its "." taken off, blank ones left out.
struct TStoredGroup {
    std::string Name;
    std::vector<std::string> Lines;
    friend bool operator==(const TStoredGroup&, const TStoredGroup&) = default;
};

// The groups in line order. A group whose name equals that of the group before it,
// the two separated only by lines without ".", is passed over; so is a group
// whose name is empty (only a file edited by hand holds one).
std::vector<TStoredGroup> GroupStoredLines(const std::vector<std::string>& lines);

// One component's piece of property text: `object <name>: <class>`, its lines
// translated back, "end"; and the paths of the collections at its top level.
struct TComponentPiece {
    std::string Text;
    std::vector<std::string> Collections;
};
TComponentPiece BuildComponentPiece(TComponent* component, const std::vector<std::string>& groupLines,
                                    const TReadBinaryLines& readBinary);

// Empties each collection that a path (property names split at ".") leads to from
// the component through its held objects. A path that leads to no collection is
// passed over and touches nothing.
void EmptyStoredCollections(TComponent* component, const std::vector<std::string>& paths);

// A property that could not be restored: its stored key ("<component>.<key>", the
// first of its lines) and the reader's or the binary data's reason.
struct TRestoreFailure {
    std::string Key;
    std::string Reason;
    friend bool operator==(const TRestoreFailure&, const TRestoreFailure&) = default;
};

// Restoring: each group whose name is a component of the owner (or the owner) that
// has an entry is put back property by property, each rebuilt, its collections
// emptied and read into the component with the owner as root and the component's
// parent kept. Only the properties the entry names are set (a settings file is
// data: a line naming another property, or an event, is passed over and nothing is
// ever bound). A property whose lines cannot be read keeps its value and is
// reported in the result; every other one is restored.
std::vector<TRestoreFailure> RestoreStoredLines(TComponent* owner, const std::vector<std::string>& lines,
                                                const TEntryProperties& entryProperties,
                                                const TReadBinaryLines& readBinary);
