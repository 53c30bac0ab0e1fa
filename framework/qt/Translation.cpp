#include "qt/Translation.h"

#include "qt/QtGlue.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator> Installed;

} // namespace

bool InstallToolkitTranslation(const std::string& folder)
{
    RemoveToolkitTranslation();
    if (QCoreApplication::instance() == nullptr)
        return false;
    const QString where = folder.empty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : ToQString(folder);
    auto translator = std::make_unique<QTranslator>();
    // By its exact name: a search by the desktop's locale would leave a German
    // desktop with English buttons in a Russian window.
    if (!translator->load(QStringLiteral("qtbase_ru"), where) || !QCoreApplication::installTranslator(translator.get()))
        return false;
    Installed = std::move(translator);
    return true;
}

void RemoveToolkitTranslation()
{
    if (!Installed)
        return;
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::removeTranslator(Installed.get());
    Installed.reset();
}
