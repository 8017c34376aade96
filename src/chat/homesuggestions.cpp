/*
 * Builds the home page's suggestion cards by filling a fixed number of places from three sources
 * in turn: a recent conversation, wiki pages with memos, then fixed prompts. Each step sees how
 * many places are already taken, so the order of the blocks in build sets both the order and the
 * share of the cards. Storage and clock are not read here; the caller passes in the lists, the
 * hidden ids and the time.
 */
#include "chat/homesuggestions.h"

#include "chat/chatstarter.h"

#include <algorithm>

namespace quorlin::chat {

const QList<HomeSuggestion> &HomeSuggestions::fixedPrompts()
{
    static const QList<HomeSuggestion> prompts{
        {QStringLiteral("이번 주에 저장한 내용 요약해줘"), QStringLiteral("최근 메모 훑기"), std::nullopt},
        {QStringLiteral("오늘 저장한 메모 정리해줘"), QStringLiteral("하루 되짚기"), std::nullopt},
        {QStringLiteral("이번 주에 해야 할 일 있어?"), QStringLiteral("할 일 챙기기"), std::nullopt},
        {QStringLiteral("지난달에 저장한 자료 중 중요한 것"), QStringLiteral("지난 자료 되짚기"), std::nullopt},
    };
    return prompts;
}

QList<HomeSuggestion> HomeSuggestions::build(const std::optional<QList<storage::Conversation>> &recentConversations,
                                             const std::optional<QList<storage::Wiki>> &wikis,
                                             const QSet<QString> &hiddenConversationIds, const QDateTime &now)
{
    QList<HomeSuggestion> suggestions;
    // A conversation updated exactly at the cutoff still counts, because only earlier ones are
    // skipped.
    const QDateTime cutoff = now.addSecs(-recentSeconds);
    if (recentConversations) {
        for (const storage::Conversation &conversation : *recentConversations) {
            if (conversation.updatedAt < cutoff || conversation.title == ChatStarter::newTitle
                || hiddenConversationIds.contains(conversation.id))
                continue;
            suggestions.append({QStringLiteral("이어서 묻기 · ") + conversation.title, QStringLiteral("최근 대화"),
                                conversation.id});
            break;
        }
    }
    if (wikis) {
        QList<storage::Wiki> pages;
        for (const storage::Wiki &page : *wikis)
            if (page.memberCount > 0)
                pages.append(page);
        // Stable, so pages with the same update time keep the order they came in.
        std::stable_sort(pages.begin(), pages.end(),
                         [](const storage::Wiki &a, const storage::Wiki &b) { return a.updatedAt > b.updatedAt; });
        const qsizetype taken = std::min<qsizetype>(maximumWikiCards, count - suggestions.size());
        for (const storage::Wiki &page : pages.mid(0, taken))
            suggestions.append({page.title + QStringLiteral("에 대해 정리해줘"),
                                QStringLiteral("위키 · 메모 %1개").arg(page.memberCount), std::nullopt});
    }
    // One conversation and two wiki cards leave 4 - 3 = 1 place; with no cards so far, all four
    // prompts are taken.
    suggestions.append(fixedPrompts().mid(0, count - suggestions.size()));
    return suggestions;
}

} // namespace quorlin::chat
