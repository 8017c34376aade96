#pragma once

#include "chat/appguide.h"
#include "chat/chatattachment.h"
#include "chat/chatengineprotocol.h"
#include "chat/chatprompt.h"
#include "chat/querydaterange.h"
#include "chat/termcoverage.h"
#include "platform/result.h"
#include "search/searchresult.h"
#include "services/cancellationtoken.h"
#include "services/chatcompletionerror.h"
#include "services/chatcompletions.h"
#include "storage/databaseerror.h"
#include "storage/datalocations.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorlin::search {
class Reranker;
class VectorSearchEngine;
}
namespace quorlin::storage {
class DatabaseQueue;
}

namespace quorlin::chat {

// What retrieval hands on: wiki pages and notes in ranked order (wiki n / memo n of the sources
// text is element n) and the passages of those whose chunks could be lined up.
struct RetrievalResult {
    QList<search::WikiSearchResult> wikiResults;
    QList<search::SearchResult> noteResults;
    PassageMap wikiPassages;
    PassageMap notePassages;
};

// Fixed limits of the answer pipeline.
namespace answerlimits {
inline constexpr int wikiSearchLimit = 8;
inline constexpr float wikiMinScore = 0.45f;
inline constexpr int noteSearchLimit = 48;
inline constexpr float noteMinScore = 0.30f;
inline constexpr float closenessMargin = 0.1f;
inline constexpr float scoreFloor = 0.45f; // threshold floor and the score of notes added here
inline constexpr int maxWikis = 8;
inline constexpr int maxThresholdNotes = 20;
inline constexpr int maxNotesBesideWikis = 16;
inline constexpr int maxNotes = 48;
inline constexpr int minNotesToRerank = 4;
inline constexpr int rerankMinKeep = 2;
inline constexpr int rerankMaxKeep = 12;
inline constexpr int carryOverAtMost = 2;
} // namespace answerlimits

// The service behind the chat assistant. For one question put to a conversation it decides
// whether the question is about the application, rewrites a follow-up into a search query,
// retrieves wiki pages and notes, narrows the notes by a named date range, reranks them (or
// keeps those near the best score that cover the question's terms), picks their passages and
// builds the request's messages; then it streams the answer and can title the conversation.
//
// It holds no state between questions: every call reads the repositories and the search anew.
// Threads: any thread but the GUI thread (every call blocks on the database, the models or the
// network); calls may overlap. The search engine, the queue and the reranker must outlive it.
class NyraChatEngine : public ChatEngineProtocol {
public:
    // The current texts of the three global shortcuts for the guide. They live on the GUI
    // thread, so the application's function hops there and back.
    using ShortcutTexts = std::function<AppGuideShortcutTexts()>;
    using Clock = std::function<QDateTime()>;

    // client carries the route and the model id; reranker may be null (then the threshold path
    // always runs). sourceText is sourcePromptText, the text the search indexed.
    NyraChatEngine(search::VectorSearchEngine &searchEngine, storage::DatabaseQueue &dbQueue,
                   storage::DataLocations locations, services::ChatCompletionsClient client,
                   search::Reranker *reranker, SourceText sourceText, ShortcutTexts shortcutTexts);

    // The moment and calendar a question's date words are read against (the system's by
    // default).
    void setClock(Clock clock, QueryCalendar calendar);

    // Guide decision (always none with attachments), retrieval (none for a guide-only
    // question), the sources text within 60000 characters and the request's messages. Fails
    // with the error of a wiki or note search, or of the prompt history read.
    Result<AnswerContext, storage::DatabaseError>
    prepareAnswer(const QString &question, const QString &conversationId,
                  const QList<ChatAttachment> &attachments) const override;

    // Streams the answer to messages; see ChatCompletionsClient::streamAnswer.
    Result<QString, services::ChatCompletionError>
    streamAnswer(const QJsonArray &messages, const DeltaHandler &onDelta,
                 const services::CancellationToken &token = {}) const override;

    // A short title for a conversation that starts with question, or none.
    std::optional<QString> generateTitle(const QString &question,
                                         const services::CancellationToken &token = {}) const override;

    // The standalone search query of a follow-up question, or none.
    std::optional<QString> rewriteFollowUp(const QString &question,
                                           const QString &conversationId) const;

    // Rewrite, retrieve (once more with the previous question when the plain question found
    // nothing), then carry over the previous answer's notes. Fails with a search error.
    Result<RetrievalResult, storage::DatabaseError> gatherSources(const QString &question,
                                                                  const QString &conversationId) const;

    // The retrieval steps over searchQuery (question when none). Fails with a search error.
    Result<RetrievalResult, storage::DatabaseError>
    retrieve(const QString &question, const std::optional<QString> &searchQuery) const;

    // With 2 notes or fewer, appends the "memo:" sources of the conversation's newest assistant
    // message that are not among them (score 0.45, no passages), up to 48 notes. Malformed,
    // unknown or unreadable ids are skipped. Never fails.
    RetrievalResult carryOverSources(RetrievalResult results, const QString &conversationId) const;

private:
    QList<search::WikiSearchResult> selectWikis(QList<search::WikiSearchResult> wikis) const;
    QList<search::SearchResult> applyDateRange(QList<search::SearchResult> notes,
                                               const QueryDateRange &range) const;
    std::optional<QList<search::SearchResult>> rerank(const QList<search::SearchResult> &notes,
                                                      const QString &searchText) const;
    QList<search::SearchResult> thresholdNotes(const QList<search::SearchResult> &notes) const;
    QList<search::SearchResult> dropWikiMembers(QList<search::SearchResult> notes,
                                                const QList<search::WikiSearchResult> &wikis) const;
    QList<storage::Message> recentHistory(const QString &conversationId) const;

    search::VectorSearchEngine *m_searchEngine;
    storage::DatabaseQueue *m_dbQueue;
    storage::DataLocations m_locations;
    services::ChatCompletionsClient m_client;
    search::Reranker *m_reranker;
    SourceText m_sourceText;
    ShortcutTexts m_shortcutTexts;
    Clock m_clock;
    QueryCalendar m_calendar;
};

} // namespace quorlin::chat
