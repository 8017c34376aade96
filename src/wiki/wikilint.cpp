/*
 * Produces clean-up proposals for stored pages. computeLintSuggestions() reads the pages and their
 * mean vectors, then passes them to two functions that touch no database: one compares pages
 * pairwise for duplicates, the other picks pages without members. Nothing is merged or deleted
 * here; a proposal only carries the ids and the text to show.
 */
#include "wiki/wikilint.h"

#include "storage/databasequeue.h"
#include "storage/wikiembeddings.h"
#include "storage/wikirepository.h"
#include "wiki/wikisimilarity.h"

#include <QSet>

namespace quorlin::wiki {

namespace {

const QString duplicateTitle = QStringLiteral("이름이 같은 위키");
const QString orphanTitle = QStringLiteral("메모가 연결되지 않은 위키");

QString quoted(const QString &text)
{
    return QChar(0x2018) + text + QChar(0x2019);
}

// Vectors can only veto a title match. A page without one counts as agreeing, so pages that have
// not been embedded are still compared by title.
bool vectorsAgree(const QHash<QString, QList<float>> &pageVectors, const QString &a,
                  const QString &b)
{
    const auto va = pageVectors.constFind(a);
    const auto vb = pageVectors.constFind(b);
    if (va == pageVectors.cend() || vb == pageVectors.cend())
        return true;
    return singleCosine(*va, *vb) >= 0.8f;
}

} // namespace

QString lintKindName(LintKind kind)
{
    return kind == LintKind::duplicate ? QStringLiteral("duplicate") : QStringLiteral("orphan");
}

// Hashing has_value() as well keeps a missing second page distinct from an empty id. Whatever is
// hashed here must also take part in operator==, or equal suggestions could hash differently.
size_t qHash(const LintSuggestion &suggestion, size_t seed)
{
    return qHashMulti(seed, suggestion.id, int(suggestion.kind), suggestion.primaryWikiId,
                      suggestion.secondaryWikiId.value_or(QString()),
                      suggestion.secondaryWikiId.has_value(), suggestion.title,
                      suggestion.message);
}

QString normalizedWikiTitle(const QString &title)
{
    static const QString removed = QStringLiteral("·-–—_()[]/");
    QString result;
    result.reserve(title.size());
    for (const QChar c : title.normalized(QString::NormalizationForm_C)) {
        if (c.isSpace() || removed.contains(c))
            continue;
        result.append(c);
    }
    // Composed a second time because removing a character can bring a letter next to a combining
    // mark. As an example of the whole, "Qt - 6 (Notes)" becomes "qt6notes".
    return result.toLower().normalized(QString::NormalizationForm_C);
}

QList<LintSuggestion> lintDuplicateSuggestions(const QList<storage::Wiki> &wikis,
                                               const QHash<QString, QList<float>> &pageVectors)
{
    QList<LintSuggestion> suggestions;
    if (wikis.size() < 2)
        return suggestions;
    // Computed once per page, at the same index as in wikis, so the pairwise loop does not
    // normalise again for every comparison.
    QStringList slugs, titles;
    for (const storage::Wiki &wiki : wikis) {
        slugs.append(wiki.topicSlug.normalized(QString::NormalizationForm_C));
        titles.append(normalizedWikiTitle(wiki.title));
    }
    QSet<QString> seen;
    for (qsizetype i = 0; i < wikis.size(); ++i) {
        for (qsizetype j = i + 1; j < wikis.size(); ++j) {
            const storage::Wiki &a = wikis.at(i);
            const storage::Wiki &b = wikis.at(j);
            // Equal topic keys suffice without consulting vectors; equal titles also need the
            // vectors to agree.
            const bool duplicate = slugs.at(i) == slugs.at(j)
                                   || (titles.at(i) == titles.at(j)
                                       && vectorsAgree(pageVectors, a.id, b.id));
            if (!duplicate)
                continue;
            // The smaller id goes first, so pages "b" and "a" give "dup:a|b" in either list order
            // and the suggestion id survives a reordering of the list.
            const QString key = a.id < b.id ? a.id + u'|' + b.id : b.id + u'|' + a.id;
            if (seen.contains(key))
                continue;
            seen.insert(key);
            // The page with more members is kept: with 3 and 5 members it is the one with 5. On a
            // tie a stays, the earlier in the list.
            const storage::Wiki &primary = a.memberCount < b.memberCount ? b : a;
            // Comparing addresses works because primary is a reference to a or b, not a copy.
            const storage::Wiki &secondary = &primary == &a ? b : a;
            suggestions.append({QStringLiteral("dup:") + key, LintKind::duplicate, primary.id,
                                secondary.id, duplicateTitle,
                                quoted(secondary.title) + QStringLiteral("를 ")
                                    + quoted(primary.title) + QStringLiteral("에 합치고 ")
                                    + quoted(secondary.title)
                                    + QStringLiteral("는 지웁니다. 메모는 옮겨져 그대로 남아요.")});
        }
    }
    return suggestions;
}

QList<LintSuggestion> lintOrphanSuggestions(const QList<storage::Wiki> &wikis)
{
    QList<LintSuggestion> suggestions;
    for (const storage::Wiki &wiki : wikis) {
        if (wiki.memberCount != 0)
            continue;
        suggestions.append(
            {QStringLiteral("orphan:") + wiki.id, LintKind::orphan, wiki.id, std::nullopt,
             orphanTitle,
             quoted(wiki.title)
                 + QStringLiteral("에 연결된 메모가 없어요. 본문은 남아 있을 수 있어요 — 메모를 "
                                  "넣거나 삭제할까요?")});
    }
    return suggestions;
}

QList<LintSuggestion> computeLintSuggestions(const storage::WikiRepository &repository)
{
    auto wikis = repository.dbQueue().read(
        [](storage::SqlConnection &db) { return storage::WikiRepository::fetchAll(db); });
    if (!wikis.ok() || wikis.value().isEmpty())
        return {};
    auto vectors = storage::WikiEmbeddings::meanVectorsByWiki(
        repository.dbQueue(), QString::fromLatin1(pageVectorModel),
        QString::fromLatin1(pageVectorVersion));
    // With an empty hash vectorsAgree() returns true for every pair, so a failed vector read
    // leaves equal titles enough for a proposal.
    const QHash<QString, QList<float>> pageVectors =
        vectors.ok() ? vectors.value() : QHash<QString, QList<float>>();
    return lintDuplicateSuggestions(wikis.value(), pageVectors) + lintOrphanSuggestions(wikis.value());
}

} // namespace quorlin::wiki
