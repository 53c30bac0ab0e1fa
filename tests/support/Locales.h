#pragma once
// Locales for tests: the machine's may have none but C.

#include <string>

// Makes the locale name (say "ru_RU.UTF-8") in folder, for LOCPATH. False when
// localedef cannot make it here.
bool MakeLocale(const std::string& folder, const std::string& name);
