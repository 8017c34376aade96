#include "support/pdffiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <algorithm>

namespace quorlin::test {

void writeTextPdf(const QString &path, const QStringList &pageTexts)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setResolution(72);
    QPainter painter;
    ASSERT_TRUE(painter.begin(&writer)) << path.toStdString();
    painter.setFont(QFont(QStringLiteral("Noto Sans CJK KR"), 14));
    for (qsizetype page = 0; page < pageTexts.size(); ++page) {
        if (page > 0)
            writer.newPage();
        if (!pageTexts[page].isEmpty())
            painter.drawText(QRect(20, 20, 360, 500), Qt::TextWordWrap, pageTexts[page]);
    }
    painter.end();
}

void writeLargeTextPdf(const QString &path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    QList<qint64> offsets; // of the objects 1, 2, …
    const auto object = [&](const QByteArray &body) {
        offsets.append(file.pos());
        file.write(QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n");
    };
    // One page's lines: 400 of 100 characters in a 2-point font, inside a large page.
    QByteArray lines = "BT /F1 2 Tf 4 TL 10 1990 Td\n";
    for (int line = 0; line < 400; ++line) {
        const QByteArray words = "Quarterly budget review line " + QByteArray::number(line).rightJustified(3, '0') + " ";
        lines += "(" + words.repeated(100 / words.size() + 1).left(100) + ") '\n";
    }
    lines += "ET";
    const QByteArray page = "<< /Length " + QByteArray::number(lines.size()) + " >>\nstream\n" + lines
                            + "\nendstream";
    const qint64 pages = std::max<qint64>(1, bytes / (page.size() + 120));
    file.write("%PDF-1.4\n");
    // 1: the catalogue, 2: the page tree, 3: the font; then each page and its lines.
    object("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (qint64 i = 0; i < pages; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (qint64 i = 0; i < pages; ++i) {
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 2000 2000] /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents " + QByteArray::number(5 + 2 * i) + " 0 R >>");
        object(page);
    }
    const qint64 xref = file.pos();
    file.write("xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n");
    for (qint64 offset : std::as_const(offsets))
        file.write(QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n");
    file.write("trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
               + QByteArray::number(xref) + "\n%%EOF\n");
    ASSERT_TRUE(file.flush()) << file.errorString().toStdString();
    ASSERT_EQ(file.error(), QFileDevice::NoError) << file.errorString().toStdString();
}

QByteArray passwordProtectedPdf()
{
    const QByteArray filler(32, 'A');
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Filter /Standard /V 1 /R 2 /O <" + filler.toHex() + "> /U <" + filler.toHex()
            + "> /P -4 >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
           + " /Root 1 0 R /Encrypt 4 0 R /ID [<" + QByteArray(16, 'B').toHex() + "> <"
           + QByteArray(16, 'B').toHex() + ">] >>\nstartxref\n" + QByteArray::number(xref)
           + "\n%%EOF\n";
    return pdf;
}

} // namespace quorlin::test
