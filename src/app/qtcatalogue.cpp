#include "app/qtcatalogue.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quorlin::app {

QTranslator *installQtKoreanCatalogue(QCoreApplication &application)
{
    // The program speaks Korean whatever the desktop's locale, so the catalogue is chosen by
    // name, not by the system's languages.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(&application);
    if (!translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder)
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        logWarning(QStringLiteral("Qt's Korean texts not found in %1: its own dialogs and menus "
                                  "stay in English")
                       .arg(folder));
        return nullptr;
    }
    logInfo(QStringLiteral("Qt's own texts in Korean from ") + translator->filePath());
    return translator;
}

} // namespace quorlin::app
