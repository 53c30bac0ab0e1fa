/*
 * Copies the main form's text line by line, leaving out the store object from its opening line to
 * the "end" at the same indent, so that ends nested deeper do not stop the skipping.
 */
#include "support/MainWindowDescription.h"

#include "FormTexts.h"

#include <gtest/gtest.h>

#include <sstream>

std::string MainWindowDescriptionWithoutStore()
{
    std::istringstream in(FormText("TagRead.form"));
    std::string text;
    bool skipping = false;
    for (std::string line; std::getline(in, line);) {
        const std::string bare = line.empty() || line.back() != '\r' ? line : line.substr(0, line.size() - 1);
        if (bare.rfind("  object AutoPropertiesStore", 0) == 0)
            skipping = true;
        if (!skipping)
            text += line + "\n";
        if (skipping && bare == "  end")
            skipping = false;
    }
    return text;
}
