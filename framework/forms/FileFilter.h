#pragma once
// The open dialogs' filter text: "Text files (*.txt)|*.txt|All files (*.*)|*.*",
// pairs of a description and its patterns separated by "|", several patterns in one
// entry separated by ";".

#include <string>
#include <vector>

struct TFileFilter {
    std::string Description;           // shown as it stands
    std::vector<std::string> Patterns; // "*.*" already turned into "*"
};

// Splits the filter text into its entries. A trailing description without patterns
// matches every name. "*.*" becomes "*" so that it matches names without an
// extension too, as the user expects of "All files".
std::vector<TFileFilter> ParseFileFilter(const std::string& filter);
