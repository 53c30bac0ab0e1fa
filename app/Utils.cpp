/*
 * Cuts text by bytes, and shows an error box even while no Application object exists.
 */
#include "Utils.h"

#include "forms/Application.h"

#include <cstddef>

std::string LeftPart(std::string_view text, int count)
{
    // Cast to size_t, a negative count would turn huge and return the whole text.
    if (count <= 0)
        return {};
    return std::string(text.substr(0, static_cast<std::size_t>(count)));
}

int ErrorBox(const std::string& text)
{
    if (Application == nullptr)
        return ShowScreenMessageBox({text, "Ошибка", MB_ICONERROR});
    return Application->MessageBox(text, "Ошибка", MB_ICONERROR);
}
