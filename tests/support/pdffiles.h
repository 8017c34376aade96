#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quorlin::test {

// Writes a PDF with one page per entry of pageTexts, each text drawn in the Noto CJK font (so
// Korean text has a real text layer); an empty entry gives a page with nothing on it. Fails the
// test when the file cannot be written. Needs a QGuiApplication (the GUI test main).
void writeTextPdf(const QString &path, const QStringList &pageTexts);

// Writes a PDF of about bytes bytes of plain text: pages of lines in a standard font, each page's
// lines uncompressed, so the whole file is text for a reader to take out (a large PDF's read
// takes minutes). Needs no application. Fails the test when the file cannot be written.
void writeLargeTextPdf(const QString &path, qint64 bytes);

// A one-page PDF whose trailer names the standard security handler with a user password the
// empty password does not open: what a password-protected document looks like to a reader.
QByteArray passwordProtectedPdf();

} // namespace quorlin::test
