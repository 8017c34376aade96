#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace quorlin::storage {

class SqlConnection;

// The tables behind keyword search, always written together through this class so they agree:
//
//  - "source_fts" (FTS5, trigram tokenizer): one row per source, its id (UNINDEXED) and its
//    whole search text. Terms of three or more characters are matched here.
//  - "source_bigram" (FTS5, contentless, detail=none, "ascii" tokenizer): under the same rowid,
//    every distinct pair of adjacent characters of that text as one token (pairDocument), so a
//    two-character term is a lookup of one token instead of a LIKE over every text.
//  - "source_keyword_row": source id -> rowid of its "source_fts" row (indexed both ways), so
//    replacing or deleting a source's row does not scan the UNINDEXED id column.
//
// A contentless table cannot delete a row by itself: the delete command must repeat the tokens
// that were inserted. The pair document is therefore a pure function of the stored text, and
// removing a row recomputes it from the text "source_fts" still holds. pairDocument is thus
// part of the stored format: changing what it produces needs a migration that rebuilds the
// table.
//
// Static bodies run inside the caller's read or write and throw DatabaseError.
class KeywordTables {
public:
    // Replaces the source's entry: its rows are removed, then, for a non-empty text, written
    // anew with text stored as given. Run inside a write.
    static void replace(SqlConnection &db, const QString &sourceId, const QString &text);
    // Removes every row of the source from all three tables; an unknown id changes nothing.
    static void remove(SqlConnection &db, const QString &sourceId);

    // Adds the pair tokens and the id mapping of at most maxRows "source_fts" rows that have no
    // mapping yet, in rowid order, continuing after the highest mapped rowid. Returns true when
    // no row was left to add. Run inside a write: each call commits on its own, so a build that
    // is interrupted resumes where its last committed call ended.
    static bool fillMissing(SqlConnection &db, int maxRows);

    // The pair tokens of a text, in text order, repeats kept: every two adjacent code points
    // of which neither is an ASCII character other than a letter or digit, ASCII letters folded
    // to lower case, others as they are. This is exactly what SQLite's LIKE compares (code
    // points, ASCII case ignored), and each token is one token of the "ascii" tokenizer.
    static QStringList pairs(QStringView text);
    // The distinct pair tokens of a text joined by spaces, in a fixed order: what
    // "source_bigram" holds for a row with this text. Empty when the text has no pair.
    static QString pairDocument(QStringView text);
};

} // namespace quorlin::storage
