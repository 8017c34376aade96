#pragma once

#include "chat/appguide.h"
#include "chat/chatattachment.h"
#include "platform/result.h"
#include "search/scorednote.h"
#include "search/searchresult.h"
#include "storage/databaseerror.h"
#include "storage/message.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quorlin::storage {
class MessageRepository;
struct Source;
}

namespace quorlin::chat {

// Fixed sizes of the answer prompt. Character counts are grapheme clusters.
inline constexpr int historyLimit = 6;          // newest messages the follow-up rewrite reads
inline constexpr int historyMessageLimit = 24;  // newest messages read for the answer prompt
inline constexpr int maxHistoryChars = 16000;   // history budget of the answer prompt
inline constexpr int maxAttachmentChars = 6000; // budget of the attachments text
inline constexpr int sourcesBudget = 60000;     // budget of the whole sources text

// The passages retrieved for each note (by source id) and each wiki page (by wiki id).
using PassageMap = QHash<QString, search::ScoredNote>;

// The persona and rules text: who the assistant is, what the user's knowledge is made of, and
// the rules, including the two marker lines the answer is read back for (see answermarkers.h).
// Built once; any thread.
const QString &chatPersonaPrompt();

// "Today is 2026-05-01 (금요일) in the user's local time." and how to resolve relative dates:
// moment in the system's time zone with the Korean weekday name. Pure; any thread.
QString chatDateLine(const QDateTime &moment);

// The numbered sources text: "[WIKI n] " entries, then "[MEMO n] " entries, each kind numbered
// from 1 in list order (label n is element n of that kind's list), each closed by "\n---\n".
// budget characters are shared out as the entries are written: each entry gets the remaining
// budget divided by the entries not yet written (itself included) and is then charged in full;
// once the remainder drops below 1 nothing more is written. Pure; any thread.
QString formatSources(const QList<search::WikiSearchResult> &wikiResults,
                      const QList<search::SearchResult> &noteResults, int budget,
                      const PassageMap &wikiPassages, const PassageMap &notePassages);

// The body of one memo in the sources text: its passage text within budget when that is not
// blank, otherwise "Summary: …\n" (when present) and the start of its main text (content,
// OCR text or transcript by type) within what the summary left of budget. Pure; any thread.
QString memoSourceBody(const storage::Source &source,
                       const std::optional<search::ScoredNote> &passages, int budget);

// The newest messages whose contents fit budget characters together, in chronological order.
// The newest is always kept, whatever its length; the walk back stops at the first message that
// would overflow the budget. Pure; any thread.
QList<storage::Message> trimHistory(const QList<storage::Message> &messages, int budget);

// The content of the newest user message that neither equals nor begins with question; none
// when there is none. Pure; any thread.
std::optional<QString> previousUserQuestion(const QList<storage::Message> &messages,
                                            const QString &question);

// The text of the final user message: the question, the attachments block, then the sources
// block or the sentence that fits the guide decision and the absence of results.
QString chatUserText(const QString &question, const QList<search::WikiSearchResult> &wikiResults,
                     const QList<search::SearchResult> &noteResults, const QString &sourcesText,
                     const QList<ChatAttachment> &attachments, AppGuideDecision guide);

// What one answer prompt is made of. sourcesText is formatSources() of the same two lists.
struct ChatPromptInput {
    QString question;
    QString conversationId;
    QList<search::WikiSearchResult> wikiResults;
    QList<search::SearchResult> noteResults;
    QString sourcesText;
    QList<ChatAttachment> attachments;
    AppGuideDecision guide = AppGuideDecision::none;
    std::optional<QString> guideText; // the "ABOUT QUORLIN" guide, when one was chosen
    QDateTime now;                    // the moment of the date line
};

// The messages of the answer request: the persona, the date line, the guide text (when given),
// the conversation's newest 24 stored messages without "⚠️" notices, trimmed to 16000
// characters, and the user message (a list of content parts when an attachment has an image).
// Fails with the error of the history read. One database read; any thread but the GUI thread.
Result<QJsonArray, storage::DatabaseError> buildChatMessages(
    const storage::MessageRepository &messages, const ChatPromptInput &input);

// {"role": role, "content": content}
QJsonObject chatMessage(const QString &role, const QString &content);

} // namespace quorlin::chat
