#pragma once

#include <functional>

namespace quorlin::ui::design {
class QuorlinEmptyState;
} // namespace quorlin::ui::design

namespace quorlin::ui::wiki {

// The wiki list's empty page: "아직 위키가 없어요" with the solid "새 위키" calling createWiki.
design::QuorlinEmptyState *makeEmptyWikiPage(std::function<void()> createWiki);

// The list section when the filter matches nothing: "조건에 맞는 위키가 없어요" with the outline
// "필터 풀기" calling clearFilter.
design::QuorlinEmptyState *makeWikiFilterEmptyState(std::function<void()> clearFilter);

// The map when no pages are linked: "아직 이어진 위키가 없어요" with the outline "관계도 다시
// 그리기" calling relink, disabled while a relink runs.
design::QuorlinEmptyState *makeWikiNoLinksState(bool isRelinking, std::function<void()> relink);

} // namespace quorlin::ui::wiki
