#include "FormTexts.h"

#include "rtl/Exceptions.h"

#include <cstddef>

namespace {

struct TFormTextEntry {
    std::string_view Name;
    const unsigned char* Data;
    std::size_t Size;
};

// Generated from resources/*.form when the build is configured.
#include "FormTextTable.inc"

} // namespace

std::string FormText(std::string_view name)
{
    for (const TFormTextEntry& entry : FormTextTable) {
        if (entry.Name == name)
            return std::string(reinterpret_cast<const char*>(entry.Data), entry.Size);
    }
    throw Exception("Resource " + std::string(name) + " not found");
}
