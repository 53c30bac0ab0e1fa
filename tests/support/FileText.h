#pragma once
// Whole files read and written as the tests of the settings files need them: a file
// that is not there reads as nothing, and a write that fails is left for the test's
// own checks to notice.

#include <string>

std::string Slurp(const std::string& name);
void Put(const std::string& name, const std::string& text);
