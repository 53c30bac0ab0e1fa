#pragma once
// The toolkit's own texts (standard buttons, the file dialog) in Russian, like every
// text of the windows, whatever the desktop's language.

#include <string>

// Loads qtbase_ru.qm from the folder (by default the toolkit's translations folder)
// into the running QApplication. Without a QApplication, or when the file is not
// there (the translations package is only recommended), returns false and the
// toolkit stays English. Loading again replaces the earlier translation.
bool InstallToolkitTranslation(const std::string& folder = {});
// Takes the translation out again; the toolkit is English afterwards.
void RemoveToolkitTranslation();
