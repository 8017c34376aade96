#include "search/keywordindex.h"

#include "platform/graphemes.h"
#include "search/queryterms.h"
#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"

#include <QHash>
#include <QSet>

#include <algorithm>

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

} // namespace

void KeywordIndex::index(storage::SqlConnection &db, const QString &sourceId, const QString &text)
{
    db.execute(QStringLiteral("DELETE FROM source_fts WHERE source_id = ?"), {sourceId});
    if (text.isEmpty())
        return;
    db.execute(QStringLiteral("INSERT INTO source_fts (source_id, text) VALUES (?, ?)"),
               {sourceId, text.normalized(QString::NormalizationForm_C)});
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

QStringList KeywordIndex::keywordSearch(storage::SqlConnection &db, const QStringList &longTerms,
                                        int limit, const QStringList &shortTerms)
{
    const QStringList fullText = fullTextIds(db, longTerms, limit);
    if (shortTerms.isEmpty())
        return fullText;

    QVariantList args;
    for (const QString &term : shortTerms)
        args.append(QLatin1Char('%') + term + QLatin1Char('%'));
    args.append(limit);
    QHash<QString, qint64> hits;
    QStringList hitOrder;
    for (const QVariantMap &row : db.queryAll(
             QStringLiteral("SELECT source_id, %1 AS hits FROM source_fts\n"
                            "WHERE hits > 0\n"
                            "ORDER BY hits DESC\n"
                            "LIMIT ?")
                 .arg(hitsExpression(shortTerms.size())),
             args)) {
        const QString id = row.value(QStringLiteral("source_id")).toString();
        const qint64 count = row.value(QStringLiteral("hits")).toLongLong();
        auto it = hits.find(id);
        if (it == hits.end()) {
            hits.insert(id, count);
            hitOrder.append(id);
        } else if (count > *it) {
            *it = count;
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
