/*
 * Writes wiki pages from their memos with a language model and keeps status, vectors and links in
 * step with the text. A run locks its page, marks it as processing, sends the memos in passes that
 * each revise the previous text, and then either stores the result or records the failure. Storing
 * is followed by embedding, related-topic links, similarity links and an update event. Shared
 * between runs are the synthesizer, the map of page locks and a stop token, which is checked
 * between pages and after each model reply. Other entry points repair pages left in processing,
 * reindex one page and fill in missing vectors.
 */
#include "wiki/wikiresynthesizer.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "search/embeddingservice.h"
#include "search/vectorsearchengine.h"
#include "services/markdowngeneratorerror.h"
#include "storage/databasequeue.h"
#include "storage/recordrow.h"
#include "storage/sqlconnection.h"
#include "storage/wikiembeddings.h"
#include "storage/wikilinks.h"
#include "wiki/topicslug.h"
#include "wiki/wikifailuremessage.h"
#include "wiki/wikisimilarity.h"
#include "wiki/wikisynthesisprompt.h"

#include <QSet>

namespace quorlin::wiki {
namespace {

// embedWiki stores vectors under this model and version, and backfillEmbeddings looks for pages
// lacking them under the same pair; the two must agree, or finished pages would keep turning up as
// missing.
const QString pageModel = QString::fromLatin1(pageVectorModel);
const QString pageVersion = QString::fromLatin1(pageVectorVersion);
constexpr double relatedTopicWeight = 0.8;

const QString interruptedText =
    QStringLiteral("정리하는 도중에 앱이 멈췄어요. 다시 정리를 눌러 주세요.");

QString partialText(const QString &failureText)
{
    return QStringLiteral("메모가 길어 일부만 정리했어요. '구성 메모로 다시 만들기'로 이어서 만들 수 "
                          "있어요. (")
           + failureText + QStringLiteral(")");
}

// Without arguments the event names no page, which suits a change to several pages at once.
void postWikiUpdated(const QVariantMap &userInfo = {})
{
    platform::EventBus::instance().post(events::wikiUpdated, userInfo);
}

void postWikiUpdated(const storage::Wiki &wiki)
{
    postWikiUpdated({{events::keys::title, wiki.title}, {events::keys::id, wiki.id}});
}

void logEmbeddingFailed(const QString &wikiId, const QString &error)
{
    logInfo(QStringLiteral("Wiki embedding failed ") + wikiId + QStringLiteral(": ") + error);
}

} // namespace

// vectorSearch may be null, in which case nobody is told about replaced vectors.
WikiResynthesizer::WikiResynthesizer(storage::SourceRepository sourceRepository,
                                     storage::WikiRepository wikiRepository,
                                     search::EmbeddingService &embeddingService,
                                     search::VectorSearchEngine *vectorSearch)
    : m_sourceRepository(std::move(sourceRepository)),
      m_wikiRepository(std::move(wikiRepository)),
      m_embeddingService(embeddingService),
      m_vectorSearch(vectorSearch)
{
}

WikiResynthesizer::~WikiResynthesizer() = default;

// Hands out a shared pointer copied under the lock, so a run keeps its synthesizer alive even
// after setSynthesizer has put another in its place.
std::shared_ptr<const WikiSynthesizer> WikiResynthesizer::synthesizer() const
{
    std::lock_guard lock(m_mutex);
    return m_synthesizer;
}

void WikiResynthesizer::setSynthesizer(std::shared_ptr<const WikiSynthesizer> synthesizer)
{
    std::lock_guard lock(m_mutex);
    m_synthesizer = std::move(synthesizer);
}

// Gives the mutex that serializes the runs of one page. The map holds only weak references, so the
// caller has to keep the returned pointer for as long as it holds the lock; once the last holder
// lets go, the entry expires and a later call erases it. m_mutex guards the map alone and is
// released before anyone waits on a page.
std::shared_ptr<std::mutex> WikiResynthesizer::pageLock(const QString &wikiId)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_pageLocks.begin(); it != m_pageLocks.end();) {
        if (it.value().expired())
            it = m_pageLocks.erase(it);
        else
            ++it;
    }
    std::shared_ptr<std::mutex> pageMutex = m_pageLocks.value(wikiId).lock();
    if (!pageMutex) {
        pageMutex = std::make_shared<std::mutex>();
        m_pageLocks.insert(wikiId, pageMutex);
    }
    return pageMutex;
}

std::optional<storage::Wiki> WikiResynthesizer::readWiki(const QString &wikiId) const
{
    return valueOrLog(m_wikiRepository.dbQueue().read([&](storage::SqlConnection &db) {
                          return storage::WikiRepository::wiki(db, wikiId);
                      }),
                      QStringLiteral("Reading wiki page ") + wikiId);
}

// Takes the columns to write by name, because the caller's copy of the row can be old: a title or
// folder changed meanwhile is not among the columns passed here.
void WikiResynthesizer::saveColumns(const storage::Wiki &wiki,
                                    const QList<QLatin1String> &columns) const
{
    logIfFailed(m_wikiRepository.dbQueue().write([&](storage::SqlConnection &db) {
                    storage::WikiRepository::updateColumns(db, wiki, columns);
                }),
                QStringLiteral("Saving the status of wiki page ") + wiki.id);
}

void WikiResynthesizer::stop()
{
    m_stopToken.cancel();
}

// Rebuilds the pending pages one after another from all their members. The list is read once at
// the start, so a page that becomes pending later waits for the next call.
void WikiResynthesizer::resynthesizeAll()
{
    const QList<storage::Wiki> wikis =
        valueOrLog(m_wikiRepository.dbQueue().read(&storage::WikiRepository::fetchAll),
                   QStringLiteral("Reading the wiki pages to re-synthesize"));
    for (const storage::Wiki &wiki : wikis) {
        if (m_stopToken.isCancelled())
            return;
        // A page edited by hand is skipped here because resynthesize is called with rebuild set,
        // which would otherwise override the edit.
        if (wiki.markdownStatus != storage::MarkdownStatus::pending || wiki.markdownEdited)
            continue;
        const QStringList members =
            valueOrLog(m_wikiRepository.dbQueue().read([&](storage::SqlConnection &db) {
                           return storage::WikiRepository::memberLinks(db, wiki.id);
                       }),
                       QStringLiteral("Reading the members of wiki page ") + wiki.id);
        // A page without members has nothing to be written from and stays pending.
        if (!members.isEmpty())
            resynthesize(wiki.id, members, true);
    }
}

// Passes on just the newly added memos with rebuild off, so the model extends the stored text
// instead of starting over.
void WikiResynthesizer::resynthesizePromoted(const QList<QPair<QString, QStringList>> &addedByWiki)
{
    for (const auto &[wikiId, memoIds] : addedByWiki) {
        if (m_stopToken.isCancelled())
            return;
        resynthesize(wikiId, memoIds, false);
    }
}

void WikiResynthesizer::resynthesize(const QString &wikiId, const QStringList &memoIds, bool rebuild)
{
    // The synthesizer of this moment serves every pass, even if the shell replaces it meanwhile.
    const std::shared_ptr<const WikiSynthesizer> synthesizer = this->synthesizer();
    // Leaving before the status changes keeps a pending page pending, so a later resynthesizeAll
    // can still pick it up.
    if (!synthesizer || m_stopToken.isCancelled())
        return;
    // A later run of the page waits here and then starts from the page this one stores.
    const std::shared_ptr<std::mutex> pageMutex = pageLock(wikiId);
    // The guard is declared after pageMutex and so is destroyed first; the mutex outlives its
    // unlocking. The lock is held through the model calls, while runs of other pages can go on.
    std::lock_guard pageGuard(*pageMutex);

    // Read only after the lock is taken, since an earlier run may have changed the row during the
    // wait.
    std::optional<storage::Wiki> read = readWiki(wikiId);
    if (!read)
        return;
    storage::Wiki wiki = *read;
    if (wiki.markdownEdited && !rebuild) {
        logInfo(QStringLiteral("Skip resynthesis (user-edited): ") + wikiId);
        return;
    }
    const storage::DataLocations &locations = m_wikiRepository.locations();
    std::optional<QString> stored = wiki.loadMarkdown(locations);
    // Kept apart from the text: a rebuild hides the old text from the model, yet a failure still
    // has to know whether there is an earlier page to show.
    const bool hadPage = stored.has_value();

    // Saved before the first model call, so that a run cut off in the middle leaves a mark that
    // recoverInterrupted can find.
    wiki.markdownStatus = storage::MarkdownStatus::processing;
    wiki.updatedAt = storage::recordrow::now();
    saveColumns(wiki, {storage::Wiki::Columns::markdownStatus, storage::Wiki::Columns::updatedAt});
    postWikiUpdated({{events::keys::id, wikiId}});

    std::optional<QString> existing = rebuild ? std::nullopt : std::move(stored);
    QList<QList<WikiNoteInput>> passes = batchNoteInputs(noteInputs(memoIds), wikiPassCharacters);
    if (passes.isEmpty()) {
        if (!existing) {
            // Nothing to write from: the row must not stay in processing.
            const services::MarkdownGeneratorError empty = services::MarkdownGeneratorError::emptyInput();
            endWithoutPage(wiki, empty.description(), empty.description(), hadPage);
            return;
        }
        // The single empty pass makes the loop below run once. From here on passes is never empty,
        // which is what allows latest to be dereferenced after the loop.
        passes.append(QList<WikiNoteInput>()); // the model revises the stored page
    }

    std::optional<WikiSynthesisReply> latest;
    const qsizetype count = passes.size();
    for (qsizetype i = 0; i < count; ++i) {
        // Each pass builds on the text before it. With three passes, the first gets the stored
        // page (or none on a rebuild), the second the text of the first, and the third the text of
        // the second; i + 1 makes the pass number start at 1.
        const QString message = buildWikiSynthesisMessage(wiki.title, existing, passes.at(i),
                                                          int(i + 1), int(count));
        const auto reply = synthesizer->synthesize(wikiSynthesisMessages(message), m_stopToken);
        // Stopped for quitting: the page stays processing, and the next launch repairs it.
        if (m_stopToken.isCancelled())
            return;
        if (!reply.ok()) {
            logInfo(QStringLiteral("Wiki %1 pass %2/%3 failed: %4")
                        .arg(wikiId)
                        .arg(i + 1)
                        .arg(count)
                        .arg(reply.error().description()));
            const QString failureText = wikiFailureMessage(reply.error());
            // If pass 3 of 3 fails, the text of pass 2 is stored with a note that it is partial.
            // If pass 1 fails there is no new text, and the run ends without storing a page.
            if (latest)
                storeResult(wiki, *latest, rebuild, partialText(failureText), hadPage);
            else
                endWithoutPage(wiki, failureText, reply.error().description(), hadPage);
            return;
        }
        latest = decodeSynthesisReply(reply.value(), wiki.title);
        existing = latest->markdown;
    }
    storeResult(wiki, *latest, rebuild, std::nullopt, hadPage);
}

// Stores the text first and everything derived from it afterwards. Once the text is in, a failure
// to embed or to link is only logged and does not take the page back.
void WikiResynthesizer::storeResult(const storage::Wiki &wiki, const WikiSynthesisReply &result,
                                    bool rebuild, const std::optional<QString> &note, bool hadPage)
{
    // The row as it is now: the user may have renamed or moved the page, or a promotion
    // recounted it, while the passes ran. A page deleted meanwhile is not brought back.
    std::optional<storage::Wiki> current = readWiki(wiki.id);
    if (!current)
        return;
    storage::Wiki page = *current;
    if (rebuild)
        page.markdownEdited = false;
    // Copied after the edited flag is cleared, so that this change alone does not look like a
    // stored page in the comparison below.
    const storage::Wiki before = page;
    const auto stored = m_wikiRepository.writeMarkdown(result.markdown, page,
                                                       storage::WikiRevisionReason::resynthesis);
    // A failed pruning of old revisions comes back after the page was stored; only a page that
    // was not stored is a failure. A store failure is plain: the passes' note never applies.
    if (!stored.ok() && page == before) {
        endWithoutPage(page, wikiFailureMessage(stored.error()), stored.error().description(),
                       hadPage);
        return;
    }

    // A complete run passes no note, which clears the error text of an earlier failure; a partial
    // run leaves its note on a completed page.
    page.markdownError = note;
    // An unchanged text keeps the row's other page columns; the status is written here.
    page.markdownStatus = storage::MarkdownStatus::completed;
    // A reply without a summary keeps the one the row already has.
    if (result.summary)
        page.summary = result.summary;
    page.updatedAt = storage::recordrow::now();
    saveColumns(page, {storage::Wiki::Columns::markdownError, storage::Wiki::Columns::markdownStatus,
                       storage::Wiki::Columns::summary, storage::Wiki::Columns::updatedAt});

    embedWiki(page, result.summary, result.markdown);
    applyRelatedTopics(result.relatedTopics, page);
    quorlin::wiki::rewriteSimilarityLinks(page.id, m_wikiRepository);
    logInfo(QStringLiteral("Resynthesized wiki ") + page.id + QStringLiteral(": completed"));
    // Posted last, so a listener that reads the page again finds the final status, vectors and
    // links.
    postWikiUpdated(page);
}

// Ends a run that stored no text. failureText goes into the row for the user, error only into the
// log. The row is taken by value, so the changes here do not reach the caller's copy.
void WikiResynthesizer::endWithoutPage(storage::Wiki wiki, const QString &failureText,
                                       const QString &error, bool hadPage)
{
    logInfo(QStringLiteral("Resynthesis failed for wiki ") + wiki.id + QStringLiteral(": ") + error);
    // A page from an earlier run stays shown, with the failure as its note.
    wiki.markdownError = failureText;
    // A failed rebuild of a page that had text ends as completed with a note; the same failure on
    // a page that never had text ends as failed.
    wiki.markdownStatus = hadPage ? storage::MarkdownStatus::completed : storage::MarkdownStatus::failed;
    wiki.updatedAt = storage::recordrow::now();
    saveColumns(wiki, {storage::Wiki::Columns::markdownError, storage::Wiki::Columns::markdownStatus,
                       storage::Wiki::Columns::updatedAt});
    // The title the page has now: it may have been renamed while the model was asked.
    postWikiUpdated(readWiki(wiki.id).value_or(wiki));
}

// Settles pages that an earlier session left in processing. It takes no page lock, and a page
// being synthesized right now has the same status, so it has to run before any synthesis starts.
void WikiResynthesizer::recoverInterrupted()
{
    const QList<storage::Wiki> interrupted =
        valueOrLog(m_wikiRepository.dbQueue().read(&storage::WikiRepository::fetchProcessing),
                   QStringLiteral("Reading interrupted wiki pages"));
    if (interrupted.isEmpty())
        return;
    for (storage::Wiki wiki : interrupted) {
        // A readable page file decides the outcome: the old text is still good to show, so the
        // page counts as completed and its error column is written back unchanged. Only a page
        // without text gets the interruption message.
        if (wiki.loadMarkdown(m_wikiRepository.locations())) {
            wiki.markdownStatus = storage::MarkdownStatus::completed;
        } else {
            wiki.markdownStatus = storage::MarkdownStatus::failed;
            wiki.markdownError = interruptedText;
        }
        wiki.updatedAt = storage::recordrow::now();
        saveColumns(wiki, {storage::Wiki::Columns::markdownStatus,
                           storage::Wiki::Columns::markdownError, storage::Wiki::Columns::updatedAt});
    }
    logInfo(QStringLiteral("Recovered %1 interrupted wiki(s)").arg(interrupted.size()));
    // One event without an id covers all repaired pages.
    postWikiUpdated();
}

// Loads the memos in the order of memoIds. An id without a source is skipped, so the result can be
// shorter than the list or empty, which resynthesize handles.
QList<WikiNoteInput> WikiResynthesizer::noteInputs(const QStringList &memoIds) const
{
    const QList<storage::Source> sources =
        valueOrLog(m_sourceRepository.dbQueue().read([&](storage::SqlConnection &db) {
                       QList<storage::Source> found;
                       for (const QString &memoId : memoIds) {
                           if (std::optional<storage::Source> source =
                                   storage::SourceRepository::source(db, memoId))
                               found.append(std::move(*source));
                       }
                       return found;
                   }),
                   QStringLiteral("Reading the memos of a wiki page"));
    // The note files are read after the database read, so the queue is not held meanwhile.
    QList<WikiNoteInput> inputs;
    for (const storage::Source &source : sources) {
        std::optional<QString> body = source.loadMarkdown(m_sourceRepository.locations());
        // The first text that is present wins, in the order file, content, ocrText, transcript,
        // summary. With no file and no content but an ocrText of "abc", the body is "abc" and the
        // transcript is not looked at. The test is for presence, not length: an empty text that is
        // present also ends the search.
        for (const std::optional<QString> *text :
             {&source.content, &source.ocrText, &source.transcript, &source.summary}) {
            if (!body)
                body = *text;
        }
        WikiNoteInput input;
        input.title = source.displayTitle();
        input.summary = source.summary;
        // With no text at all the body stays empty, and formatWikiNoteInput then leaves out its
        // line.
        input.body = body.value_or(QString());
        input.capturedAt = source.capturedAt;
        inputs.append(input);
    }
    return inputs;
}

// Refreshes vectors and similarity links from the text as stored, with no synthesis. Status,
// summary and related-topic links stay as they are, and no event is posted.
void WikiResynthesizer::reindexWiki(const QString &wikiId)
{
    const std::optional<storage::Wiki> read = readWiki(wikiId);
    if (!read)
        return;
    const storage::Wiki &wiki = *read;
    const std::optional<QString> markdown = wiki.loadMarkdown(m_wikiRepository.locations());
    // A page emptied by hand keeps its vectors and links until it has text again.
    if (!markdown || markdown->isEmpty())
        return;
    embedWiki(wiki, wiki.summary, *markdown);
    quorlin::wiki::rewriteSimilarityLinks(wiki.id, m_wikiRepository);
}

// Replaces the page's vectors with those of its title, summary and text. Failures are logged and
// not reported to the caller, which carries on with the page's earlier vectors still in place.
void WikiResynthesizer::embedWiki(const storage::Wiki &wiki, const std::optional<QString> &summary,
                                  const QString &markdown)
{
    if (const auto loaded = m_embeddingService.load(); !loaded.ok()) {
        logInfo(QStringLiteral("Embedding model unavailable for wiki ") + wiki.id);
        return;
    }
    QStringList parts;
    // Empty parts are dropped before joining, so a page titled "A" with no summary and the text
    // "B" gives "A" and "B" on two lines with no blank line between.
    for (const QString &part : {wiki.title, summary.value_or(QString()), markdown}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    const QString text = parts.join(QLatin1Char('\n'));
    if (text.isEmpty())
        return;

    const auto chunks = m_embeddingService.chunks(text);
    if (!chunks.ok()) {
        logEmbeddingFailed(wiki.id, chunks.error().description());
        return;
    }
    // No chunks means no new vectors; going on would replace the old set with an empty one.
    if (chunks.value().isEmpty())
        return;
    // Every vector is ready before the one replacement: a failing chunk leaves the old set whole.
    QList<QList<float>> vectors;
    vectors.reserve(chunks.value().size());
    for (const QString &chunk : chunks.value()) {
        const auto vector = m_embeddingService.embed(chunk);
        if (!vector.ok()) {
            logEmbeddingFailed(wiki.id, vector.error().description());
            return;
        }
        vectors.append(QList<float>(vector.value().cbegin(), vector.value().cend()));
    }
    // The vectors were computed outside this write, so the database queue is not held while the
    // model works.
    const auto written = m_wikiRepository.dbQueue().write([&](storage::SqlConnection &db) {
        storage::WikiEmbeddings::replaceEmbeddings(db, wiki.id, vectors, pageModel, pageVersion);
    });
    if (!written.ok()) {
        logEmbeddingFailed(wiki.id, written.error().description());
        return;
    }
    // Told only after the write has succeeded, so the engine never hears of a replacement that did
    // not happen.
    if (m_vectorSearch)
        m_vectorSearch->wikiVectorsReplaced(wiki.id);
}

// Embeds pages that lack vectors for the current model and version. The list is read again after
// each round, which also catches pages added meanwhile.
void WikiResynthesizer::backfillEmbeddings()
{
    if (const auto loaded = m_embeddingService.load(); !loaded.ok()) {
        logInfo(QStringLiteral("Embedding model unavailable for wiki backfill"));
        return;
    }
    // Pages whose file is missing or whose embedding fails stay in the missing list; trying each
    // once per call is what ends the loop.
    QSet<QString> attempted;
    while (true) {
        const QList<storage::Wiki> missing =
            valueOrLog(m_wikiRepository.dbQueue().read([&](storage::SqlConnection &db) {
                           return storage::WikiEmbeddings::wikisMissingEmbeddings(db, pageModel,
                                                                                  pageVersion);
                       }),
                       QStringLiteral("Reading wiki pages without vectors"));
        // If A, B and C are missing and B has no file, the first round embeds A and C; the second
        // read returns only B, which was already tried, so pending is empty and the loop ends.
        QList<storage::Wiki> pending;
        for (const storage::Wiki &wiki : missing) {
            if (!attempted.contains(wiki.id))
                pending.append(wiki);
        }
        if (pending.isEmpty())
            return;
        for (const storage::Wiki &wiki : pending) {
            if (m_stopToken.isCancelled())
                return;
            // Noted before the attempt, so a page that fails or has no text counts as tried as
            // well.
            attempted.insert(wiki.id);
            const std::optional<QString> markdown = wiki.loadMarkdown(m_wikiRepository.locations());
            if (markdown && !markdown->isEmpty())
                embedWiki(wiki, wiki.summary, *markdown);
        }
    }
}

// Links the page to the existing pages its reply named as related. Topics are matched by slug, so
// a differently written title can still find its page; a topic without a page is passed over and
// none is created for it.
void WikiResynthesizer::applyRelatedTopics(const QStringList &topics, const storage::Wiki &wiki)
{
    for (const QString &topic : topics) {
        const QString key = topicSlug(topic);
        // An empty key names no topic, and the page's own key would link it to itself.
        if (key.isEmpty() || key == wiki.topicSlug)
            continue;
        const auto related = m_wikiRepository.dbQueue().read([&](storage::SqlConnection &db) {
            return storage::WikiRepository::wikiWithTopicSlug(db, key);
        });
        // The id is compared as well, because the lookup reads the current rows while the slug
        // above comes from this copy of the page.
        if (!related.ok() || !related.value() || related.value()->id == wiki.id)
            continue;
        const QString otherId = related.value()->id;
        // Both directions in one write, so a failure never leaves a one-way related link.
        logIfFailed(m_wikiRepository.dbQueue().write([&](storage::SqlConnection &db) {
                        storage::WikiWikiLink::save(db, wiki.id, otherId, relatedTopicWeight,
                                                    storage::WikiLinkKind::relatedTopic);
                        storage::WikiWikiLink::save(db, otherId, wiki.id, relatedTopicWeight,
                                                    storage::WikiLinkKind::relatedTopic);
                    }),
                    QStringLiteral("Linking wiki page %1 to its related page %2").arg(wiki.id, otherId));
    }
}


} // namespace quorlin::wiki
