#pragma once

#include "storage/wiki.h"
#include "wiki/wikifilter.h"
#include "wiki/wikilint.h"

#include <QList>
#include <QSet>
#include <QStringList>

namespace quorlin::wiki {

// What the wiki list shows below the lint cards.
enum class WikiListBody {
    cardsOnly,   // attention on, nothing matches, suggestion cards shown: the cards stand alone
    filterEmpty, // "조건에 맞는 위키가 없어요" with "필터 풀기"
    flat,        // one card of the visible pages
    groups,      // the folder groups
};

struct WikiListSection {
    bool showsCards = false;     // the lint cards first: only while the attention flag is on
    WikiListBody body = WikiListBody::flat;
    bool rowsShowFolder = false; // flat rows name their folder unless narrowed to one folder

    bool operator==(const WikiListSection &) const = default;
};

// The list section for the page's filter, number of visible pages, suggestions and folders.
WikiListSection wikiListSection(const WikiFilter &filter, qsizetype visibleCount,
                                qsizetype suggestionCount, qsizetype folderCount);

// Whether the page shows "아직 위키가 없어요" instead of any section.
bool showsEmptyWikiPage(qsizetype wikiCount, qsizetype suggestionCount);

// The attention set: pages whose Markdown failed and every page a suggestion names.
QSet<QString> wikiAttentionIds(const QList<storage::Wiki> &wikis,
                               const QList<LintSuggestion> &suggestions);

// The banner's count text, "확인할 위키 " + count + "개", and its reasons in order: "정리 실패 N",
// "합칠 만한 위키 N", "빈 위키 N", each only when its number is above 0.
QString attentionBannerTitle(qsizetype attentionCount);
QStringList attentionBannerReasons(const QList<storage::Wiki> &wikis,
                                   const QList<LintSuggestion> &suggestions);

} // namespace quorlin::wiki
