#include "storage/keywordtables.h"

#include "storage/sqlconnection.h"

#include "platform/controlcharacters.h"

#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace quorlin::storage {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// ASCII punctuation, spaces and controls separate tokens of the "ascii" tokenizer and can be
// part of no search term, so no pair holds one.
bool isSeparator(char32_t c)
{
    return c < 0x80 && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
}

char32_t foldAscii(char32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Calls fn(first, second) for every pair of adjacent code points that makes a token. A lone
// surrogate counts as U+FFFD, as it is stored (UTF-8 cannot hold it).
template <typename Fn>
void forEachPair(QStringView text, Fn &&fn)
{
    char32_t previous = 0;
    bool havePrevious = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = replacementCharacter;
        }
        if (isSeparator(c)) {
            havePrevious = false;
            continue;
        }
        c = foldAscii(c);
        if (havePrevious)
            fn(previous, c);
        previous = c;
        havePrevious = true;
    }
}

void appendCodePoint(QString &out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

// The text as SQLite will hand it back: UTF-16 that UTF-8 cannot carry is replaced on the way
// in (SqlStatement binds it so), and the pairs must be those of what is stored.
QString asStored(const QString &text)
{
    return platform::withUnpairedSurrogatesReplaced(text);
}

void insertPairs(SqlConnection &db, qint64 rowid, QStringView text)
{
    const QString document = KeywordTables::pairDocument(text);
    if (document.isEmpty())
        return;
    db.execute(QStringLiteral("INSERT INTO source_bigram (rowid, text) VALUES (?, ?)"),
               {rowid, document});
}

} // namespace

QStringList KeywordTables::pairs(QStringView text)
{
    QStringList result;
    forEachPair(text, [&](char32_t first, char32_t second) {
        QString pair;
        appendCodePoint(pair, first);
        appendCodePoint(pair, second);
        result.append(pair);
    });
    return result;
}

QString KeywordTables::pairDocument(QStringView text)
{
    // Code points have 21 bits, so a pair packs into one integer; sorting those gives the
    // distinct pairs in a fixed order without building a string per pair.
    std::vector<std::uint64_t> keys;
    keys.reserve(std::size_t(text.size()));
    forEachPair(text, [&](char32_t first, char32_t second) {
        keys.push_back(std::uint64_t(first) << 21 | second);
    });
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    QString document;
    document.reserve(qsizetype(keys.size()) * 3);
    for (const std::uint64_t key : keys) {
        if (!document.isEmpty())
            document.append(QLatin1Char(' '));
        appendCodePoint(document, char32_t(key >> 21));
        appendCodePoint(document, char32_t(key & 0x1FFFFF));
    }
    return document;
}

void KeywordTables::remove(SqlConnection &db, const QString &sourceId)
{
    QList<qint64> rowids;
    for (const QVariantMap &row :
         db.queryAll(QStringLiteral("SELECT fts_rowid FROM source_keyword_row WHERE source_id = ?"),
                     {sourceId}))
        rowids.append(row.value(QStringLiteral("fts_rowid")).toLongLong());
    for (const qint64 rowid : std::as_const(rowids)) {
        const QVariant text =
            db.queryValue(QStringLiteral("SELECT text FROM source_fts WHERE rowid = ?"), {rowid});
        const QString document = pairDocument(text.toString());
        if (!document.isEmpty()) {
            db.execute(QStringLiteral("INSERT INTO source_bigram (source_bigram, rowid, text) "
                                      "VALUES ('delete', ?, ?)"),
                       {rowid, document});
        }
        db.execute(QStringLiteral("DELETE FROM source_fts WHERE rowid = ?"), {rowid});
    }
    db.execute(QStringLiteral("DELETE FROM source_keyword_row WHERE source_id = ?"), {sourceId});
}

void KeywordTables::replace(SqlConnection &db, const QString &sourceId, const QString &text)
{
    remove(db, sourceId);
    if (text.isEmpty())
        return;
    db.execute(QStringLiteral("INSERT INTO source_fts (source_id, text) VALUES (?, ?)"),
               {sourceId, text});
    const qint64 rowid = db.lastInsertRowId();
    db.execute(QStringLiteral("INSERT INTO source_keyword_row (fts_rowid, source_id) VALUES (?, ?)"),
               {rowid, sourceId});
    insertPairs(db, rowid, asStored(text));
}

bool KeywordTables::fillMissing(SqlConnection &db, int maxRows)
{
    // Rows are filled in rowid order and nothing else writes while the schema is migrated, so
    // the highest mapped rowid marks how far earlier calls got.
    const QVariant last =
        db.queryValue(QStringLiteral("SELECT max(fts_rowid) FROM source_keyword_row"));
    SqlStatement rows = db.prepare(QStringLiteral("SELECT rowid, source_id, text FROM source_fts\n"
                                                  "WHERE rowid > ?\n"
                                                  "ORDER BY rowid\n"
                                                  "LIMIT ?"));
    rows.bindAll({last.isNull() ? QVariant(std::numeric_limits<qint64>::min()) : last, maxRows});
    SqlStatement map = db.prepare(
        QStringLiteral("INSERT INTO source_keyword_row (fts_rowid, source_id) VALUES (?, ?)"));
    int filled = 0;
    while (rows.next()) {
        const qint64 rowid = rows.value(0).toLongLong();
        map.reset();
        map.bindAll({rowid, rows.value(1)});
        map.run();
        insertPairs(db, rowid, rows.value(2).toString());
        ++filled;
    }
    return filled < maxRows;
}

} // namespace quorlin::storage
