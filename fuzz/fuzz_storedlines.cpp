// Restores arbitrary stored lines into a small form, as a hand-edited settings
// file would, then saves the form again. Input: the stored lines, one a line
// (LF); lines after a line "~" are the digit lines the binary data file gives
// for every owner path. Reader errors are expected; anything else, a crash or a
// sanitizer report is a fault.
#include "../tests/test_storedlines_fixture.h"

#include "aprstore/StoredLines.h"
#include "core/TextForm.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = (RegisterClasses<TGadget>(), true);
    (void)registered;

    std::vector<std::string> stored;
    std::vector<std::string> digits;
    std::vector<std::string>* into = &stored;
    std::string line;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\n') {
            line += static_cast<char>(data[i]);
            continue;
        }
        if (line == "~" && into == &stored)
            into = &digits;
        else
            into->push_back(line);
        line.clear();
    }

    TGadgetForm form;
    TFakeStore store;
    for (TGadget* g : {form.Form, form.G1(), form.G2(), form.P1(), form.G3()})
        store.Entry(g, {"Text", "Lines", "Notes", "FileName", "Items", "Extra", "Glyph", "Mode", "Checked", "Font"});
    auto readBinary = [&](const std::string&) {
        return digits;
    };
    try {
        RestoreStoredLines(form.Form, stored, store.Props(), readBinary);
    } catch (const Exception&) {
    }
    SaveStoredLines(form.Form, SplitTextLines(WriteComponentText(form.Form)), store.Props(), store.Writer());
    return 0;
}
