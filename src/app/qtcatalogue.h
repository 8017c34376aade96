#pragma once

class QCoreApplication;
class QTranslator;

namespace quorlin::app {

// Installs Qt's own Korean texts in application: the standard buttons ("취소"), the file
// dialog, the text fields' context menus and the other texts that Qt's widgets show by
// themselves. The catalogue is Qt's "qtbase" one for Korean, from Qt's translations folder
// (Debian's qt6-translations-l10n). Logs the outcome either way.
//
// Returns the installed translator, owned by application; null when the catalogue could not be
// loaded, in which case Qt's texts stay in English and nothing else changes. GUI thread, once.
QTranslator *installQtKoreanCatalogue(QCoreApplication &application);

} // namespace quorlin::app
