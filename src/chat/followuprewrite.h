#pragma once

#include "services/cancellationtoken.h"

#include <QString>

#include <optional>

namespace quorlin::services {
class ChatCompletionsClient;
}
namespace quorlin::storage {
class MessageRepository;
}

namespace quorlin::chat {

// A follow-up question ("그건 얼마였지?") finds nothing by itself; these turn it into a search
// query that stands alone. Neither the rewrite nor the title ever fails the answer: every error
// of theirs gives no result and the caller goes on.

// Asks the model to rewrite question into a standalone search query from the conversation's
// newest 6 messages (without those equal to the question, each cut to 600 characters). None,
// without sending anything, when no earlier message is left (a failed read counts as none);
// none when the request fails. Sent with effort "low" and traced as "chat.rewrite".
// Blocks on the request: never call it on the GUI thread.
std::optional<QString> rewriteFollowUp(const services::ChatCompletionsClient &client,
                                       const storage::MessageRepository &messages,
                                       const QString &question, const QString &conversationId,
                                       const services::CancellationToken &token = {});

// The query in a rewrite reply: its first line without a "Query:", "Search query:" or "검색어:"
// label and surrounding quotes; question itself when that leaves nothing or more than 200
// characters. Pure; any thread.
QString cleanRewrittenQuery(const QString &reply, const QString &question);

// True when question holds a word that points back ("그건", "아까", "said", …, case-sensitive)
// or has no query terms at all. Pure; any thread.
bool isFollowUpQuestion(const QString &question);

// previousUserQuestion() over the conversation's newest 6 messages; a failed read counts as no
// messages. One database read; any thread but the GUI thread.
std::optional<QString> previousQuestionInConversation(const storage::MessageRepository &messages,
                                                      const QString &conversationId,
                                                      const QString &question);

// The search query without a rewrite: the previous question, trimmed, + " " + question when
// question is a follow-up and the previous one is not blank; question otherwise. Pure.
QString composeFollowUpQuery(const QString &question,
                             const std::optional<QString> &previousQuestion);

// A 2-4 word title for a conversation that starts with question, at most 40 characters; none
// when the request fails or the reply cleans up to nothing. Traced as "chat"; the effort is
// chatReasoningEffort(). Blocks on the request: never call it on the GUI thread.
std::optional<QString> generateTitle(const services::ChatCompletionsClient &client,
                                     const QString &question,
                                     const services::CancellationToken &token = {});

// The title in a title reply: without straight double quotes, its first non-empty line without
// control characters (platform::withoutControlCharacters), cut to 40 characters, trimmed; none
// when empty. Pure; any thread.
std::optional<QString> cleanTitle(const QString &reply);

} // namespace quorlin::chat
