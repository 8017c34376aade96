#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"

#include <QString>
#include <QStringList>

namespace quorlin::storage {
class DatabaseQueue;
class SqlConnection;
} // namespace quorlin::storage

namespace quorlin::search {

// Finds sources by the words of a question. The rows live in the tables of
// storage::KeywordTables: per source, its whole search text in "source_fts" (FTS5, trigram
// tokenizer) and the pairs of adjacent characters of that text in "source_bigram".
//
// The trigram tokenizer cannot match fewer than three characters, so a search uses two lists
// and merges them: the full-text list (bm25 order) of every query term and its prefixes down to
// three characters, and the rows containing two-character terms, counted per row. Korean
// two-syllable words such as 회의 or 계약 are the second kind. Those rows are looked up in the
// pair table; the result is by construction the one a LIKE '%term%' over every text gives (same
// rows, same counts, ties in rowid order as SQLite's scan returns them), and that scan is kept
// as ShortTermLookup::scan, the reference the tests and the benchmark compare with.
//
// Every value reaches SQLite as a bound parameter; query terms are letters and digits only
// (queryTerms), so neither the phrases of the match expressions nor the LIKE patterns can carry
// syntax.
//
// A small value around the shared queue; it keeps no state and takes no locks, so copies may be
// used from any thread. The bodies throw DatabaseError inside the caller's read or write.
class KeywordIndex {
public:
    explicit KeywordIndex(storage::DatabaseQueue &dbQueue) : m_dbQueue(&dbQueue) {}
    storage::DatabaseQueue &dbQueue() const { return *m_dbQueue; }

    // Bounds on what one query searches. Each two-character term costs a lookup that may list
    // most rows, and each character of a long term adds a phrase to the match expression, so a
    // pasted page of text would otherwise hold the database for seconds. A question has far
    // fewer terms, and a word is far shorter: within the bounds nothing changes.
    static constexpr qsizetype maxSearchTerms = 16;
    static constexpr qsizetype maxVariantLength = 32;

    // What a query is searched by.
    struct SearchTerms {
        QStringList longTerms;  // every term and its prefixes of 3 or more characters, distinct
        QStringList shortTerms; // the terms of exactly 2 characters, distinct, ascending
    };

    // Where the rows containing two-character terms come from: the pair table, or a LIKE over
    // every text (the slow reference; same result).
    enum class ShortTermLookup { index, scan };

    // Replaces the source's rows with text (in its NFC form, as queries are); an empty text
    // leaves the source without a row. Run inside the caller's write. Throws DatabaseError.
    static void index(storage::SqlConnection &db, const QString &sourceId, const QString &text);

    // The ids of the sources matching query, best first, at most limit. A query without search
    // terms (only stop words, particles, one-character words or symbols) and a limit below 1
    // give an empty list without touching the database. One read; fails with its error.
    Result<QStringList, storage::DatabaseError> search(const QString &query, int limit) const;

    // The body of search(): the full-text list of longTerms and the rows containing shortTerms
    // (at most limit, most terms first, then rowid), merged: score = hits + 1 when in the
    // full-text list; highest first, then full-text position; at most limit. Throws
    // DatabaseError.
    static QStringList keywordSearch(storage::SqlConnection &db, const QStringList &longTerms,
                                     int limit, const QStringList &shortTerms,
                                     ShortTermLookup lookup = ShortTermLookup::index);

    // The search terms of the first maxSearchTerms terms of the query, in text order. A longer
    // term is searched by its prefixes of maxVariantLength characters and less (every text
    // containing the term contains those).
    static SearchTerms searchTerms(const QString &query);
    // The FTS5 expression of the long terms: each in double quotes (any double quote removed),
    // sorted by code point, joined by " OR ". Empty for no term.
    static QString matchExpression(const QStringList &longTerms);
    // "(text LIKE ?)" count times joined by " + "; long sums are parenthesised in halves so
    // the expression stays within SQLite's depth limit. The scan's hit count.
    static QString hitsExpression(qsizetype count);
    // The FTS5 expression finding a term in "source_bigram": its distinct pair tokens, each in
    // double quotes, joined by " AND ". Empty when the term has no pair.
    static QString pairExpression(const QString &term);

private:
    storage::DatabaseQueue *m_dbQueue;
};

} // namespace quorlin::search
