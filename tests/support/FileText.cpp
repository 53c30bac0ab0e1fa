/*
 * Moves whole files to and from strings in binary mode, so line ends such as CR LF survive
 * unchanged.
 */
#include "support/FileText.h"

#include <fstream>
#include <sstream>

std::string Slurp(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Put(const std::string& name, const std::string& text)
{
    std::ofstream(name, std::ios::binary) << text;
}
