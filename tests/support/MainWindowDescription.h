#pragma once
// The program's main window description without its property store, which belongs
// to the store's own suites and would read the settings folder.

#include <string>

std::string MainWindowDescriptionWithoutStore();
