#include "Utils.h"

#include <cstddef>

std::string LeftPart(std::string_view text, int count)
{
    if (count <= 0)
        return {};
    return std::string(text.substr(0, static_cast<std::size_t>(count)));
}
