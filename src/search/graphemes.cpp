/*
 * Finds cluster boundaries with Qt's boundary finder; counting and cutting both work from that one
 * list, so they agree on what a character is.
 */
#include "search/graphemes.h"

#include <QTextBoundaryFinder>

namespace quorlin::search::graphemes {

QList<qsizetype> boundaries(const QString &text)
{
    QList<qsizetype> bounds{0};
    if (text.isEmpty())
        return bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        bounds.append(at);
    if (bounds.last() != text.size())
        bounds.append(text.size());
    return bounds;
}

qsizetype count(const QString &text)
{
    // There is one more boundary than clusters: "ab" gives {0, 1, 2}, so 2; empty text gives {0},
    // so 0.
    return boundaries(text).size() - 1;
}

QString left(const QString &text, qsizetype n)
{
    if (n <= 0)
        return QString();
    const QList<qsizetype> bounds = boundaries(text);
    return n < bounds.size() ? text.left(bounds.at(n)) : text;
}

} // namespace quorlin::search::graphemes
