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

} // namespace quorlin::ui::wiki
