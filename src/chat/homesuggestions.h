#pragma once

#include "storage/conversation.h"
#include "storage/wiki.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quorlin::chat {

// One ready-made question under the home page's input: the prompt shown (and asked), a small
// second line, and for the card that continues a recent conversation that conversation's id.
struct HomeSuggestion {
    QString prompt;
    QString hint;
    std::optional<QString> conversationId;

    bool operator==(const HomeSuggestion &) const = default;
};

// The four cards of the home page, in order: at most one that continues a conversation updated
// within the last 72 hours (the first of the recent ones that has a title of its own and is not
// hidden by a pending deletion), at most two that ask for a summary of a wiki page with memos
// (newest first), then the fixed prompts up to four. A list that could not be read is passed
// as none and simply gives no card. Pure; any thread.
class HomeSuggestions {
public:
    static constexpr qint64 recentSeconds = 259200;
    static constexpr int count = 4;
    static constexpr int maximumWikiCards = 2;

    static QList<HomeSuggestion> build(const std::optional<QList<storage::Conversation>> &recentConversations,
                                       const std::optional<QList<storage::Wiki>> &wikis,
                                       const QSet<QString> &hiddenConversationIds, const QDateTime &now);

    // The fixed prompts, in the order they fill the remaining places.
    static const QList<HomeSuggestion> &fixedPrompts();
};

} // namespace quorlin::chat
