#pragma once

#include "services/cancellationtoken.h"
#include "storage/sourcerepository.h"
#include "storage/wiki.h"
#include "storage/wikirepository.h"
#include "wiki/wikinoteinput.h"
#include "wiki/wikisynthesisreply.h"
#include "wiki/wikisynthesizer.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

namespace quorlin::search {
class EmbeddingService;
class VectorSearchEngine;
} // namespace quorlin::search

namespace quorlin::wiki {

// Keeps each wiki page in step with its member memos and with the page graph. A run sends the
// memos' texts to the AI model in one or more passes, stores the page with a revision, its
// summary, its embeddings (model "bge-m3", version "v2") and its related-topic and similarity
// links, and records the outcome on the page row: status and a text the user can read in
// markdownError. "wikiUpdated" tells the screens; callers read the row again when it arrives.
//
// Page status under a run: pending or completed or failed → processing → completed (a page is
// stored, possibly with a note about the last run in markdownError) or, when no page could be
// written, completed again if a page existed before the run, else failed. A page left in
// processing by a crash is repaired by recoverInterrupted() at launch.
//
// No operation throws: failures are logged and written to the page row, or leave the stored data
// as it was. Status, error and summary saves write only their own columns and updatedAt, so a
// rename, move or recount made while a run waits for the model survives it.
//
// Threads: any thread; every operation blocks (database, files, the model requests, the
// embedding model) and must not run on the GUI thread. Runs of one page are serialised, so a
// later run starts from the page the earlier one stored; runs of different pages proceed side by
// side. The synthesizer is set and read under a lock. The repositories, the embedding service and
// the vector search engine must outlive it.
class WikiResynthesizer {
public:
    // vectorSearch, when given, is told whenever a page's vectors are replaced, so that its
    // in-memory copy is read again; it may be null.
    WikiResynthesizer(storage::SourceRepository sourceRepository,
                      storage::WikiRepository wikiRepository,
                      search::EmbeddingService &embeddingService,
                      search::VectorSearchEngine *vectorSearch = nullptr);
    virtual ~WikiResynthesizer();
    WikiResynthesizer(const WikiResynthesizer &) = delete;
    WikiResynthesizer &operator=(const WikiResynthesizer &) = delete;

    // The synthesizer of the current AI route, or null while there is none (then no page is
    // synthesized and pending pages stay pending). A run in progress keeps the one it began with.
    std::shared_ptr<const WikiSynthesizer> synthesizer() const;
    void setSynthesizer(std::shared_ptr<const WikiSynthesizer> synthesizer);

    // For quitting: cancels the request in flight and makes every running and later call end
    // at its next page. A page left mid-run keeps its processing status for recoverInterrupted()
    // at the next launch. Any thread; cannot be undone.
    void stop();

    // Runs every pending page that the user has not edited and that has members (newest
    // updatedAt first), each from all its members with rebuild on. For the shell, once a
    // synthesizer becomes available after a time without one.
    virtual void resynthesizeAll();

    // Re-indexes a page after the user saved an edit of it, then rewrites its similarity links.
    // Nothing happens when the page or its text is missing or the text is empty. Its
    // related-topic links are left alone.
    void reindexWiki(const QString &wikiId);

    // Brings the page in step with memoIds (in order). With rebuild off the memos are integrated
    // into the stored page and a page the user edited is left alone (one log line); with rebuild
    // on the page is written from the memos alone and loses its edited mark. Without a
    // synthesizer, or when the page does not exist, nothing changes. When a later pass fails
    // the page of the last good pass is stored with a note saying so.
    void resynthesize(const QString &wikiId, const QStringList &memoIds, bool rebuild);

    // At launch: pages left in processing become completed when their page file reads, else
    // failed with a text asking the user to run it again. One log line and one bare
    // "wikiUpdated" when there were any; nothing otherwise.
    void recoverInterrupted();

    // The memos as the model receives them, in order, from one database read; ids of no memo are
    // left out, and every memo when that read fails. The body is the memo's note file when it
    // reads, else the first present of content, OCR text, transcript and summary (an empty one
    // counts), else empty.
    QList<WikiNoteInput> noteInputs(const QStringList &memoIds) const;

    // Replaces the page's vectors with those of its non-empty title, summary and markdown joined
    // by "\n", one per chunk in order. Loads the model first. Any failure (model, chunking, a
    // chunk, the write) is logged and keeps the old rows; an empty text writes nothing.
    void embedWiki(const storage::Wiki &wiki, const std::optional<QString> &summary,
                   const QString &markdown);

    // Embeds every page that has a page file but no "bge-m3"/"v2" vectors, reading the list again
    // after each sweep (pages embedded meanwhile are not done twice). Each page is tried at most
    // once per call, so a missing or empty file or a failing embedding ends the loop.
    void backfillEmbeddings();

    // Links the page both ways (weight 0.8, relatedTopic) to each existing page whose topic key
    // a topic name maps to, replacing a link of another kind for that pair. The page's own key
    // and id, and names that match no page, are skipped; failed reads and saves are ignored.
    void applyRelatedTopics(const QStringList &topics, const storage::Wiki &wiki);

    // Runs each page of a promotion's result with its added memos, rebuild off, in order.
    void resynthesizePromoted(const QList<QPair<QString, QStringList>> &addedByWiki);

private:
    std::shared_ptr<std::mutex> pageLock(const QString &wikiId);
    std::optional<storage::Wiki> readWiki(const QString &wikiId) const;
    // Updates only the given columns of the page's row (and nothing when the row is gone).
    void saveColumns(const storage::Wiki &wiki, const QList<QLatin1String> &columns) const;
    void storeResult(const storage::Wiki &wiki, const WikiSynthesisReply &result, bool rebuild,
                     const std::optional<QString> &note, bool hadPage);
    void endWithoutPage(storage::Wiki wiki, const QString &failureText, const QString &error,
                        bool hadPage);

    storage::SourceRepository m_sourceRepository;
    storage::WikiRepository m_wikiRepository;
    search::EmbeddingService &m_embeddingService;
    search::VectorSearchEngine *m_vectorSearch;

    const services::CancellationToken m_stopToken;
    mutable std::mutex m_mutex;
    std::shared_ptr<const WikiSynthesizer> m_synthesizer;  // guarded by m_mutex
    QHash<QString, std::weak_ptr<std::mutex>> m_pageLocks; // guarded by m_mutex
};

} // namespace quorlin::wiki
