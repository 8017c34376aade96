#include "search/keywordindex.h"

#include "platform/graphemes.h"
#include "search/queryterms.h"
#include "storage/databasequeue.h"
#include "storage/keywordtables.h"
#include "storage/sqlconnection.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace quorlin::search {

namespace {

// Sums of more terms than this are split in halves: SQLite refuses expressions nested deeper
// than 1000 levels, and "a + b + c" nests one level per term.
constexpr qsizetype flatSumLimit = 64;

QString sum(qsizetype count)
{
    if (count <= flatSumLimit) {
        QStringList parts;
        for (qsizetype i = 0; i < count; ++i)
            parts.append(QStringLiteral("(text LIKE ?)"));
        return parts.join(QStringLiteral(" + "));
    }
    const qsizetype half = count / 2;
    return QStringLiteral("(%1) + (%2)").arg(sum(half), sum(count - half));
}

QStringList fullTextIds(storage::SqlConnection &db, const QStringList &longTerms, int limit)
{
    if (longTerms.isEmpty())
        return {};
    QStringList ids;
    for (const QVariantMap &row :
         db.queryAll(QStringLiteral("SELECT source_id FROM source_fts\n"
                                    "WHERE source_fts MATCH ?\n"
                                    "ORDER BY bm25(source_fts)\n"
                                    "LIMIT ?"),
                     {KeywordIndex::matchExpression(longTerms), limit}))
        ids.append(row.value(QStringLiteral("source_id")).toString());
    return ids;
}

// A row holding short terms: its source id and how many of the terms its text contains.
struct Hit {
    QString sourceId;
    qint64 count;
};

QList<Hit> scannedHits(storage::SqlConnection &db, const QStringList &shortTerms, int limit)
{
    QVariantList args;
    for (const QString &term : shortTerms)
        args.append(QLatin1Char('%') + term + QLatin1Char('%'));
    args.append(limit);
    QList<Hit> hits;
    for (const QVariantMap &row : db.queryAll(
             QStringLiteral("SELECT source_id, %1 AS hits FROM source_fts\n"
                            "WHERE hits > 0\n"
                            "ORDER BY hits DESC\n"
                            "LIMIT ?")
                 .arg(KeywordIndex::hitsExpression(shortTerms.size())),
             args))
        hits.append({row.value(QStringLiteral("source_id")).toString(),
                     row.value(QStringLiteral("hits")).toLongLong()});
    return hits;
}

std::vector<qint64> rowids(storage::SqlStatement &statement)
{
    std::vector<qint64> result;
    while (statement.next())
        result.push_back(statement.value(0).toLongLong());
    return result;
}

// The rowids of the "source_fts" rows whose text contains term as LIKE '%term%' sees it,
// ascending.
std::vector<qint64> rowsContaining(storage::SqlConnection &db, const QString &term)
{
    const QString pattern = QLatin1Char('%') + term + QLatin1Char('%');
    const QString expression = KeywordIndex::pairExpression(term);
    if (expression.isEmpty()) {
        // No pair to look up (not a letter-and-digit term): the scan is the only way. LIKE is
        // kept out of the constraints FTS5 sees: its trigram index finds nothing for a pattern
        // of fewer than three characters.
        storage::SqlStatement scan = db.prepare(
            QStringLiteral("SELECT rowid FROM source_fts WHERE (text LIKE ?) > 0 ORDER BY rowid"));
        scan.bind(1, pattern);
        return rowids(scan);
    }
    storage::SqlStatement lookup = db.prepare(QStringLiteral(
        "SELECT rowid FROM source_bigram WHERE source_bigram MATCH ? ORDER BY rowid"));
    lookup.bind(1, expression);
    std::vector<qint64> rows = rowids(lookup);
    // One pair of code points is the whole term: a row has the pair exactly when LIKE finds the
    // term. A longer term (a letter with a mark that has no composed form) is only narrowed
    // down by its pairs; LIKE decides on those rows.
    if (term.toUcs4().size() == 2)
        return rows;
    storage::SqlStatement check =
        db.prepare(QStringLiteral("SELECT text LIKE ? FROM source_fts WHERE rowid = ?"));
    std::erase_if(rows, [&](qint64 rowid) {
        check.reset();
        check.bindAll({pattern, rowid});
        return !(check.next() && check.value(0).toLongLong() == 1);
    });
    return rows;
}

QList<Hit> indexedHits(storage::SqlConnection &db, const QStringList &shortTerms, int limit)
{
    // Every term's rows, counted per row, then ordered as the scan orders them: most terms
    // first, ties in rowid order (the order SQLite's scan meets the rows in and its sorter keeps).
    std::vector<qint64> all;
    for (const QString &term : shortTerms) {
        const std::vector<qint64> rows = rowsContaining(db, term);
        all.insert(all.end(), rows.begin(), rows.end());
    }
    std::sort(all.begin(), all.end());
    std::vector<std::pair<qint64, qint64>> counted; // rowid, count
    for (const qint64 rowid : all) {
        if (!counted.empty() && counted.back().first == rowid)
            ++counted.back().second;
        else
            counted.emplace_back(rowid, 1);
    }
    std::stable_sort(counted.begin(), counted.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });

    QList<Hit> hits;
    storage::SqlStatement id =
        db.prepare(QStringLiteral("SELECT source_id FROM source_fts WHERE rowid = ?"));
    for (const auto &[rowid, count] : counted) {
        // A negative limit is no limit, as for SQLite's LIMIT.
        if (limit >= 0 && hits.size() >= limit)
            break;
        id.reset();
        id.bind(1, rowid);
        if (id.next())
            hits.append({id.value(0).toString(), count});
    }
    return hits;
}

} // namespace

void KeywordIndex::index(storage::SqlConnection &db, const QString &sourceId, const QString &text)
{
    storage::KeywordTables::replace(db, sourceId, text.normalized(QString::NormalizationForm_C));
}

KeywordIndex::SearchTerms KeywordIndex::searchTerms(const QString &query)
{
    SearchTerms result;
    QSet<QString> longSeen;
    QStringList terms = queryTermsInTextOrder(query);
    terms = terms.first(std::min(terms.size(), maxSearchTerms));
    for (const QString &term : std::as_const(terms)) {
        const std::vector<qsizetype> bounds = platform::graphemeBoundaries(term);
        const qsizetype length = std::ssize(bounds) - 1;
        if (length == 2)
            result.shortTerms.append(term);
        // The term, then shorter and shorter prefixes down to 3 characters; the 2-character
        // beginning of a longer term is not searched.
        for (qsizetype n = std::min(length, maxVariantLength); n >= 3; --n) {
            const QString variant = term.left(bounds.at(n));
            if (!longSeen.contains(variant)) {
                longSeen.insert(variant);
                result.longTerms.append(variant);
            }
        }
    }
    std::sort(result.longTerms.begin(), result.longTerms.end(), codePointLess);
    std::sort(result.shortTerms.begin(), result.shortTerms.end(), codePointLess);
    return result;
}

QString KeywordIndex::matchExpression(const QStringList &longTerms)
{
    QStringList phrases;
    phrases.reserve(longTerms.size());
    for (QString term : longTerms) {
        term.remove(QLatin1Char('"'));
        phrases.append(QLatin1Char('"') + term + QLatin1Char('"'));
    }
    std::sort(phrases.begin(), phrases.end(), codePointLess);
    return phrases.join(QStringLiteral(" OR "));
}

QString KeywordIndex::hitsExpression(qsizetype count)
{
    return sum(count);
}

QString KeywordIndex::pairExpression(const QString &term)
{
    QStringList pairs = storage::KeywordTables::pairs(term);
    pairs.removeDuplicates();
    for (QString &pair : pairs)
        pair = QLatin1Char('"') + pair + QLatin1Char('"');
    return pairs.join(QStringLiteral(" AND "));
}

QStringList KeywordIndex::keywordSearch(storage::SqlConnection &db, const QStringList &longTerms,
                                        int limit, const QStringList &shortTerms,
                                        ShortTermLookup lookup)
{
    const QStringList fullText = fullTextIds(db, longTerms, limit);
    if (shortTerms.isEmpty())
        return fullText;

    QHash<QString, qint64> hits;
    QStringList hitOrder;
    for (const Hit &hit : lookup == ShortTermLookup::index ? indexedHits(db, shortTerms, limit)
                                                           : scannedHits(db, shortTerms, limit)) {
        auto it = hits.find(hit.sourceId);
        if (it == hits.end()) {
            hits.insert(hit.sourceId, hit.count);
            hitOrder.append(hit.sourceId);
        } else if (hit.count > *it) {
            *it = hit.count;
        }
    }

    QHash<QString, qsizetype> positions;
    for (qsizetype i = 0; i < fullText.size(); ++i) {
        if (!positions.contains(fullText.at(i)))
            positions.insert(fullText.at(i), i);
    }

    struct Candidate {
        QString id;
        qint64 score;
        qsizetype position; // -1: not in the full-text list
    };
    QList<Candidate> candidates;
    QSet<QString> seen;
    auto add = [&](const QString &id) {
        if (seen.contains(id))
            return;
        seen.insert(id);
        const qsizetype position = positions.value(id, -1);
        candidates.append({id, hits.value(id, 0) + (position >= 0 ? 1 : 0), position});
    };
    for (const QString &id : fullText)
        add(id);
    for (const QString &id : hitOrder)
        add(id);

    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.score != b.score)
            return a.score > b.score;
        if ((a.position < 0) != (b.position < 0))
            return b.position < 0;
        return a.position < b.position;
    });

    QStringList result;
    for (qsizetype i = 0; i < candidates.size() && i < limit; ++i)
        result.append(candidates.at(i).id);
    return result;
}

Result<QStringList, storage::DatabaseError> KeywordIndex::search(const QString &query,
                                                                 int limit) const
{
    const SearchTerms terms = searchTerms(query);
    if (limit < 1 || (terms.longTerms.isEmpty() && terms.shortTerms.isEmpty()))
        return QStringList();
    return m_dbQueue->read([&](storage::SqlConnection &db) {
        return keywordSearch(db, terms.longTerms, limit, terms.shortTerms);
    });
}

} // namespace quorlin::search
