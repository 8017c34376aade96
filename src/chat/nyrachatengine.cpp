/*
 * Prepares the material for a chat answer and passes requests on to the chat client. prepareAnswer
 * decides on the app guide, has gatherSources find wiki pages and notes, formats them and builds
 * the prompt messages; streamAnswer sends messages to the model. gatherSources settles the search
 * text, calls retrieve, may try again with the previous question if nothing came back, and adds
 * memos from the last answer. retrieve searches and narrows the hits by date, reranker or score.
 * Errors from searching and from building the prompt reach the caller, while failed history,
 * member and date reads do not stop the answer.
 */
#include "chat/nyrachatengine.h"

#include "chat/followuprewrite.h"
#include "platform/log.h"
#include "search/rerankerservice.h"
#include "search/vectorsearchengine.h"
#include "storage/databasequeue.h"
#include "storage/messagerepository.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"

#include <QSet>

#include <algorithm>
#include <numeric>

namespace quorlin::chat {

using namespace answerlimits;
using search::SearchResult;
using search::WikiSearchResult;

namespace {

// No search scored these notes, so they carry scoreFloor, the lowest value thresholdNotes lets its
// threshold take, and a rank that the caller derives from their place in the list.
SearchResult addedNote(const storage::Source &source, int rank)
{
    SearchResult result;
    result.source = source;
    result.score = scoreFloor;
    result.rank = rank;
    return result;
}

QSet<QString> sourceIds(const QList<SearchResult> &notes)
{
    QSet<QString> ids;
    for (const SearchResult &note : notes)
        ids.insert(note.source.id);
    return ids;
}

} // namespace

// The search engine, queue and reranker are held by pointer and must outlive this object. A null
// reranker turns reranking off and shortcutTexts may be empty, but sourceText is called without a
// check.
NyraChatEngine::NyraChatEngine(search::VectorSearchEngine &searchEngine,
                               storage::DatabaseQueue &dbQueue, storage::DataLocations locations,
                               services::ChatCompletionsClient client, search::Reranker *reranker,
                               SourceText sourceText, ShortcutTexts shortcutTexts)
    : m_searchEngine(&searchEngine), m_dbQueue(&dbQueue), m_locations(std::move(locations)),
      m_client(std::move(client)), m_reranker(reranker), m_sourceText(std::move(sourceText)),
      m_shortcutTexts(std::move(shortcutTexts)),
      m_clock([] { return QDateTime::currentDateTime(); }), m_calendar(QueryCalendar::system())
{
}

// retrieve reads the dates in a question with both values, so they are replaced together. Nothing
// locks them: call this before answers are being prepared on another thread.
void NyraChatEngine::setClock(Clock clock, QueryCalendar calendar)
{
    m_clock = std::move(clock);
    m_calendar = std::move(calendar);
}

Result<AnswerContext, storage::DatabaseError>
NyraChatEngine::prepareAnswer(const QString &question, const QString &conversationId,
                              const QList<ChatAttachment> &attachments) const
{
    const AppGuideDecision guide =
        attachments.isEmpty() ? AppGuide::decision(question) : AppGuideDecision::none;
    std::optional<QString> guideText;
    if (guide != AppGuideDecision::none) {
        const AppGuideShortcutTexts texts = m_shortcutTexts ? m_shortcutTexts() : AppGuideShortcutTexts{};
        guideText = AppGuide::text(texts.screenCapture, texts.quickMemo, texts.openWindow);
    }

    RetrievalResult retrieved;
    // A guide-only question skips the rewrite request and the searches, so retrieved stays empty
    // and the prompt gets the guide text without sources. Other guide decisions still search.
    if (guide != AppGuideDecision::guideOnly) {
        auto gathered = gatherSources(question, conversationId);
        if (!gathered.ok())
            return fail(gathered.error());
        retrieved = std::move(gathered).value();
    }

    AnswerContext context;
    context.sourcesText = formatSources(retrieved.wikiResults, retrieved.noteResults, sourcesBudget,
                                        retrieved.wikiPassages, retrieved.notePassages);

    ChatPromptInput input;
    input.question = question;
    input.conversationId = conversationId;
    input.wikiResults = retrieved.wikiResults;
    input.noteResults = retrieved.noteResults;
    input.sourcesText = context.sourcesText;
    input.attachments = attachments;
    input.guide = guide;
    input.guideText = guideText;
    input.now = m_clock();
    auto messages = buildChatMessages(storage::MessageRepository(*m_dbQueue), input);
    if (!messages.ok())
        return fail(messages.error());

    // Moved out only now, because formatSources and the prompt input read the same lists above.
    context.wikiResults = std::move(retrieved.wikiResults);
    context.noteResults = std::move(retrieved.noteResults);
    context.wikiPassages = std::move(retrieved.wikiPassages);
    context.notePassages = std::move(retrieved.notePassages);
    context.messages = std::move(messages).value();
    return context;
}

Result<QString, services::ChatCompletionError>
NyraChatEngine::streamAnswer(const QJsonArray &messages, const DeltaHandler &onDelta,
                             const services::CancellationToken &token) const
{
    return m_client.streamAnswer(messages, onDelta, token);
}

std::optional<QString> NyraChatEngine::generateTitle(const QString &question,
                                                     const services::CancellationToken &token) const
{
    // The namespace has to be named, as a plain generateTitle would find this member first.
    return chat::generateTitle(m_client, question, token);
}

std::optional<QString> NyraChatEngine::rewriteFollowUp(const QString &question,
                                                       const QString &conversationId) const
{
    return chat::rewriteFollowUp(m_client, storage::MessageRepository(*m_dbQueue), question,
                                 conversationId);
}

QList<storage::Message> NyraChatEngine::recentHistory(const QString &conversationId) const
{
    return valueOrLog(storage::MessageRepository(*m_dbQueue).recentMessages(conversationId, historyLimit),
                      QStringLiteral("Reading the history of conversation ") + conversationId);
}

Result<RetrievalResult, storage::DatabaseError>
NyraChatEngine::gatherSources(const QString &question, const QString &conversationId) const
{
    const std::optional<QString> previous =
        previousUserQuestion(recentHistory(conversationId), question);
    // The rewrite blocks until the model replies or fails. When it gives nothing, the composed
    // query takes over.
    const std::optional<QString> rewritten = rewriteFollowUp(question, conversationId);
    const QString searchQuery = rewritten ? *rewritten : composeFollowUpQuery(question, previous);

    auto results = retrieve(question, searchQuery);
    if (!results.ok())
        return results;
    // Another try makes sense only if the previous question was not searched yet. The comparison
    // with question ensures that, since a query composed with the previous question differs from
    // it. For "예산은?" after "제주 여행", the second search is "제주 여행 예산은?".
    if (results.value().wikiResults.isEmpty() && results.value().noteResults.isEmpty()
        && searchQuery == question && previous) {
        results = retrieve(question, *previous + QLatin1Char(' ') + question);
        if (!results.ok())
            return results;
    }
    return carryOverSources(std::move(results).value(), conversationId);
}

// Expects the best page first, since its score sets the bar. With a margin of 0.1 and a floor of
// 0.3, say, a best score of 0.8 keeps pages from 0.7 up, while 0.35 keeps those from 0.3. A best
// page below the floor leaves none.
QList<WikiSearchResult> NyraChatEngine::selectWikis(QList<WikiSearchResult> wikis) const
{
    if (wikis.isEmpty())
        return wikis;
    const float threshold = std::max(wikis.first().score - closenessMargin, scoreFloor);
    QList<WikiSearchResult> kept;
    for (const WikiSearchResult &wiki : wikis) {
        if (wiki.score >= threshold && kept.size() < maxWikis)
            kept.append(wiki);
    }
    return kept;
}

QList<SearchResult> NyraChatEngine::applyDateRange(QList<SearchResult> notes,
                                                   const QueryDateRange &range) const
{
    // Half-open like the range itself: a note captured exactly at the end belongs to the next
    // range, in the filter and in the fill read alike.
    QList<SearchResult> kept;
    for (const SearchResult &note : notes) {
        if (range.contains(note.source.capturedAt))
            kept.append(note);
    }
    if (kept.size() >= maxNotes)
        return kept;

    // Reads up to maxNotes rows although fewer places may be open, as some rows may be in kept
    // already. With a limit of 10 and 3 kept, at most 3 of 10 rows repeat and 7 remain to fill the
    // places.
    const QList<storage::Source> captured =
        valueOrLog(m_dbQueue->read([&](storage::SqlConnection &db) {
                       return storage::SourceRepository::fetchCaptured(db, range.start, range.end,
                                                                       maxNotes);
                   }),
                   QStringLiteral("Reading the memos captured in the question's dates"));
    const QSet<QString> known = sourceIds(kept);
    for (const storage::Source &source : captured) {
        if (kept.size() >= maxNotes)
            break;
        if (known.contains(source.id))
            continue;
        kept.append(addedNote(source, int(kept.size()) + 1));
    }
    return kept;
}

// Needs a non-null m_reranker, which retrieve checks. None tells retrieve to fall back on the
// score threshold.
std::optional<QList<SearchResult>> NyraChatEngine::rerank(const QList<SearchResult> &notes,
                                                          const QString &searchText) const
{
    QList<search::RerankCandidate> candidates;
    candidates.reserve(notes.size());
    for (const SearchResult &note : notes)
        candidates.append({note.source.id,
                           m_sourceText(note.source, note.source.loadMarkdown(m_locations))});
    const std::optional<std::vector<float>> scores = m_reranker->rerank(searchText, candidates);
    // Scores are matched to notes by position, so a different count makes them unusable.
    if (!scores || qsizetype(scores->size()) != notes.size())
        return std::nullopt;

    // Sorts positions, leaving notes and scores in place. Scores 0.2, 0.9, 0.5 give the order 1,
    // 2, 0 and the sorted list 0.9, 0.5, 0.2; a cut of 2 keeps the notes at positions 1 and 2 with
    // ranks 1 and 2. Equal scores keep the search order.
    std::vector<qsizetype> order(notes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return (*scores)[a] > (*scores)[b]; });
    std::vector<float> ordered;
    ordered.reserve(order.size());
    for (qsizetype i : order)
        ordered.push_back((*scores)[i]);
    const int cut = search::rerankCutoff(ordered, rerankMinKeep, rerankMaxKeep);

    QList<SearchResult> reranked;
    // Indexes order directly, so the cut must not exceed the number of notes. The score stays the
    // one from the search, while the rank follows the reranker.
    for (int i = 0; i < cut; ++i) {
        SearchResult note = notes[order[i]];
        note.rank = i + 1;
        note.keywordOnly = false;
        reranked.append(std::move(note));
    }
    return reranked;
}

// Keyword-only notes neither set the threshold nor have to meet it, yet they use up places. The
// first other note sets it as in selectWikis; if there is none, it stays at the floor.
QList<SearchResult> NyraChatEngine::thresholdNotes(const QList<SearchResult> &notes) const
{
    float threshold = scoreFloor;
    const auto leading = std::find_if(notes.begin(), notes.end(),
                                      [](const SearchResult &note) { return !note.keywordOnly; });
    if (leading != notes.end())
        threshold = std::max(leading->score - closenessMargin, scoreFloor);
    QList<SearchResult> kept;
    for (const SearchResult &note : notes) {
        if (kept.size() >= maxThresholdNotes)
            break;
        if (note.keywordOnly || note.score >= threshold)
            kept.append(note);
    }
    return kept;
}

// Needs at least one page in wikis, because the first one sets the floor. With a margin of 0.1 and
// that page at 0.8, say, a member memo at 0.65 is dropped and one at 0.75 stays, as does a
// non-member at 0.65, until the places run out.
QList<SearchResult> NyraChatEngine::dropWikiMembers(QList<SearchResult> notes,
                                                    const QList<WikiSearchResult> &wikis) const
{
    QSet<QString> members;
    for (const WikiSearchResult &wiki : wikis) {
        const QStringList links =
            valueOrLog(m_dbQueue->read([&](storage::SqlConnection &db) {
                           return storage::WikiRepository::memberLinks(db, wiki.wiki.id);
                       }),
                       QStringLiteral("Reading the members of wiki page ") + wiki.wiki.id);
        for (const QString &id : links)
            members.insert(id);
    }
    const float floor = wikis.first().score - closenessMargin;
    QList<SearchResult> kept;
    for (const SearchResult &note : notes) {
        if (kept.size() >= maxNotesBesideWikis)
            break;
        if (members.contains(note.source.id) && note.score < floor)
            continue;
        kept.append(note);
    }
    return kept;
}

Result<RetrievalResult, storage::DatabaseError>
NyraChatEngine::retrieve(const QString &question, const std::optional<QString> &searchQuery) const
{
    const QString searchText = searchQuery ? *searchQuery : question;
    RetrievalResult result;

    auto wikis = m_searchEngine->searchWikis(searchText, wikiSearchLimit, wikiMinScore);
    if (!wikis.ok())
        return fail(wikis.error());
    result.wikiResults = selectWikis(std::move(wikis).value());

    auto found = m_searchEngine->searchNotes(searchText, noteSearchLimit, noteMinScore);
    if (!found.ok())
        return fail(found.error());
    QList<SearchResult> notes = std::move(found).value();

    // Dates come before reranking so that notes filled in from the range are scored along with the
    // found ones.
    if (const auto range = parseQueryDateRange(searchText, m_clock(), m_calendar))
        notes = applyDateRange(std::move(notes), *range);

    std::optional<QList<SearchResult>> reranked;
    if (m_reranker && notes.size() >= minNotesToRerank)
        reranked = rerank(notes, searchText);
    // A successful rerank replaces the threshold, the term coverage filter and the removal of wiki
    // members; those run when there is no reranker, too few notes for it, or no usable scores.
    if (reranked) {
        notes = std::move(*reranked);
    } else {
        notes = filterByTermCoverage(thresholdNotes(notes), searchText, m_locations, m_sourceText);
        if (!result.wikiResults.isEmpty())
            notes = dropWikiMembers(std::move(notes), result.wikiResults);
    }
    result.noteResults = std::move(notes);

    for (const WikiSearchResult &wiki : result.wikiResults) {
        const auto pieces = m_searchEngine->wikiPieces(wiki, wiki.wiki.loadMarkdown(m_locations));
        if (pieces && !pieces->isEmpty())
            result.wikiPassages.insert(wiki.wiki.id, {search::scorePieces(searchText, *pieces)});
    }
    for (const SearchResult &note : result.noteResults) {
        // A note whose file is gone has no passages; its summary and text stand in for them.
        const std::optional<QString> markdown = note.source.loadMarkdown(m_locations);
        if (!markdown)
            continue;
        const auto pieces = m_searchEngine->notePieces(note, markdown);
        if (pieces && !pieces->isEmpty())
            result.notePassages.insert(note.source.id, {search::scorePieces(searchText, *pieces)});
    }
    return result;
}

// Tops up a thin result with the memos behind the last answer. They come in after retrieve has
// built the passages, so they get no entry in notePassages.
RetrievalResult NyraChatEngine::carryOverSources(RetrievalResult results,
                                                 const QString &conversationId) const
{
    if (results.noteResults.size() > carryOverAtMost)
        return results;
    const QList<storage::Message> history = recentHistory(conversationId);
    // Only the newest assistant message counts: if it lists no sources, older ones are not tried.
    const auto assistant = std::find_if(history.rbegin(), history.rend(), [](const storage::Message &m) {
        return m.role == storage::MessageRole::assistant;
    });
    if (assistant == history.rend() || !assistant->sourceIds || assistant->sourceIds->isEmpty())
        return results;

    const QSet<QString> known = sourceIds(results.noteResults);
    const QString memoPrefix = QStringLiteral("memo:");
    // Items are comma-separated, and those without the prefix are skipped. From "memo:a,memo:b"
    // with a already among the results, only b is read and, if found, appended.
    for (const QString &item : assistant->sourceIds->split(QLatin1Char(','))) {
        if (!item.startsWith(memoPrefix))
            continue;
        const QString id = item.mid(memoPrefix.size());
        if (id.isEmpty() || known.contains(id) || results.noteResults.size() >= maxNotes)
            continue;
        const auto source = m_dbQueue->read([&](storage::SqlConnection &db) {
            return storage::SourceRepository::source(db, id);
        });
        if (!source.ok() || !source.value())
            continue;
        results.noteResults.append(addedNote(*source.value(), int(results.noteResults.size()) + 1));
    }
    return results;
}

} // namespace quorlin::chat
