#pragma once

#include <QList>
#include <QString>

// Counting and cutting texts in user-perceived characters (extended grapheme clusters), as the
// search terms and passage budgets are measured. Pure functions; any thread.
namespace quorlin::search::graphemes {

// Offsets of the cluster boundaries of text, from 0 to text.size(); {0} for an empty text.
QList<qsizetype> boundaries(const QString &text);
qsizetype count(const QString &text);
// The first n clusters of text (all of it when it has no more).
QString left(const QString &text, qsizetype n);

} // namespace quorlin::search::graphemes
