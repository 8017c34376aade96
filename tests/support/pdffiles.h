#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quorlin::test {

// Writes a PDF with one page per entry of pageTexts, each text drawn in the Noto CJK font (so
// Korean text has a real text layer); an empty entry gives a page with nothing on it. Fails the
// test when the file cannot be written. Needs a QGuiApplication (the GUI test main).
void writeTextPdf(const QString &path, const QStringList &pageTexts);

// A one-page PDF whose trailer names the standard security handler with a user password the
// empty password does not open: what a password-protected document looks like to a reader.
QByteArray passwordProtectedPdf();

} // namespace quorlin::test
