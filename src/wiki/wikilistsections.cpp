/*
 * Decides what the wiki list shows and what its attention banner says, from the filter, a few
 * counts and the lint suggestions. These are pure functions: the section choice works on counts
 * alone, while the attention set and the banner reasons go through the same pages and suggestions
 * but count different things.
 */
#include "wiki/wikilistsections.h"

namespace quorlin::wiki {

WikiListSection wikiListSection(const WikiFilter &filter, qsizetype visibleCount,
                                qsizetype suggestionCount, qsizetype folderCount)
{
    WikiListSection section;
    section.showsCards = filter.attention && suggestionCount > 0;
    const bool active = filter.isActive();
    // The order of the tests matters. An active filter without matches is settled first, so the
    // flat branch gets an active filter only when it has pages to show; groups need an inactive
    // filter and at least one folder.
    if (active && visibleCount == 0)
        section.body = section.showsCards ? WikiListBody::cardsOnly : WikiListBody::filterEmpty;
    else if (active || folderCount == 0)
        section.body = WikiListBody::flat;
    else
        section.body = WikiListBody::groups;
    // Under a named folder scope the rows would all repeat the same folder, and in groups the
    // header already names it.
    section.rowsShowFolder = section.body == WikiListBody::flat
                             && filter.folder.kind() != WikiFilter::FolderScope::Kind::named;
    return section;
}

bool showsEmptyWikiPage(qsizetype wikiCount, qsizetype suggestionCount)
{
    return wikiCount == 0 && suggestionCount == 0;
}

QSet<QString> wikiAttentionIds(const QList<storage::Wiki> &wikis,
                               const QList<LintSuggestion> &suggestions)
{
    QSet<QString> ids;
    for (const storage::Wiki &wiki : wikis) {
        if (wiki.markdownStatus == storage::MarkdownStatus::failed)
            ids.insert(wiki.id);
    }
    for (const LintSuggestion &suggestion : suggestions) {
        // The set counts a page once, even if it failed and is also named by suggestions.
        ids.insert(suggestion.primaryWikiId);
        if (suggestion.secondaryWikiId)
            ids.insert(*suggestion.secondaryWikiId);
    }
    return ids;
}

QString attentionBannerTitle(qsizetype attentionCount)
{
    return QStringLiteral("확인할 위키 ") + QString::number(attentionCount) + QStringLiteral("개");
}

QStringList attentionBannerReasons(const QList<storage::Wiki> &wikis,
                                   const QList<LintSuggestion> &suggestions)
{
    qsizetype failed = 0;
    for (const storage::Wiki &wiki : wikis)
        failed += wiki.markdownStatus == storage::MarkdownStatus::failed ? 1 : 0;
    qsizetype duplicates = 0;
    qsizetype orphans = 0;
    // Counts suggestions, not pages: one duplicate suggestion naming two pages adds 1 here but two
    // ids to wikiAttentionIds, so the reasons need not add up to the banner's count. A kind other
    // than duplicate counts as an orphan.
    for (const LintSuggestion &suggestion : suggestions)
        (suggestion.kind == LintKind::duplicate ? duplicates : orphans) += 1;
    QStringList reasons;
    if (failed > 0)
        reasons.append(QStringLiteral("정리 실패 ") + QString::number(failed));
    if (duplicates > 0)
        reasons.append(QStringLiteral("합칠 만한 위키 ") + QString::number(duplicates));
    if (orphans > 0)
        reasons.append(QStringLiteral("빈 위키 ") + QString::number(orphans));
    return reasons;
}

} // namespace quorlin::wiki
