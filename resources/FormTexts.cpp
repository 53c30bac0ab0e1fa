/*
 * Finds a compiled-in form description by name and hands out its text as a copy or its parsed
 * layout as a view; an unknown name raises.
 */
#include "FormTexts.h"

#include "rtl/Exceptions.h"

#include <cstddef>

namespace {

struct TFormTextEntry {
    std::string_view Name;
    const unsigned char* Data;
    // The packed arrays carry no closing zero, so each length travels with its pointer.
    std::size_t Size;
    const unsigned char* Parsed;
    std::size_t ParsedSize;
};

// Generated from resources/*.form by the build's form packer (FormPack.cpp).
#include "FormTextTable.inc"

const TFormTextEntry& Entry(std::string_view name)
{
    for (const TFormTextEntry& entry : FormTextTable) {
        if (entry.Name == name)
            return entry;
    }
    throw Exception("Resource " + std::string(name) + " not found");
}

} // namespace

std::string FormText(std::string_view name)
{
    const TFormTextEntry& entry = Entry(name);
    return std::string(reinterpret_cast<const char*>(entry.Data), entry.Size);
}

std::string_view ParsedFormText(std::string_view name)
{
    const TFormTextEntry& entry = Entry(name);
    // The view points into static data, so it stays valid for the whole run.
    return std::string_view(reinterpret_cast<const char*>(entry.Parsed), entry.ParsedSize);
}
