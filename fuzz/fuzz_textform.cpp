// Feeds the text form's reader arbitrary descriptions: as a whole form and as one
// component's text. Whatever it accepts must write back to a text that reads back
// to the same text.
#include "../tests/test_textform_fixture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = (RegisterSampleClasses(), true);
    (void)registered;
    const std::string text(reinterpret_cast<const char*>(data), size);

    TSampleForm form(nullptr);
    try {
        ReadRootText(text, &form);
    } catch (const Exception&) {
        return 0;
    }
    const std::string written = WriteComponentText(&form);
    TSampleForm copy(nullptr);
    ReadRootText(written, &copy);
    if (WriteComponentText(&copy) != written)
        std::abort();

    // The same text as one component's restored text, into a control of the copy.
    auto* control = new TSampleControl(&copy);
    control->SetName("Target");
    try {
        ReadComponentText(text, control, &copy);
    } catch (const Exception&) {
    }
    return 0;
}
