#pragma once

#include "storage/sourcerepository.h"
#include "storage/wiki.h"
#include "storage/wikirepository.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::search {
class EmbeddingService;
class VectorSearchEngine;
} // namespace quorlin::search

namespace quorlin::wiki {

// Keeps each wiki page in step with its member memos and with the page graph: the page's
// embeddings (model "bge-m3", version "v2"), its related-topic links and its similarity links.
//
// No operation throws: failures are logged and leave the stored data as it was.
//
// Threads: any thread; every operation blocks (database, files, the embedding model) and must
// not run on the GUI thread. The repositories, the embedding service and the vector search engine
// must outlive it.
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

    // Re-embeds a page after the user saved an edit of it, then rewrites its similarity links.
    // Nothing happens when the page or its text is missing or the text is empty. Its
    // related-topic links are left alone.
    virtual void reindexWiki(const QString &wikiId);

    // Replaces the page's vectors with those of its non-empty title, summary and markdown joined
    // by "\n", one per chunk in order. Loads the model first. Any failure (model, chunking, a
    // chunk, the write) is logged and keeps the old rows; an empty text writes nothing.
    virtual void embedWiki(const storage::Wiki &wiki, const std::optional<QString> &summary,
                           const QString &markdown);

    // Embeds every page that has a page file but no "bge-m3"/"v2" vectors, reading the list again
    // after each sweep (pages embedded meanwhile are not done twice). Each page is tried at most
    // once per call, so a missing or empty file or a failing embedding ends the loop.
    virtual void backfillEmbeddings();

    // Links the page both ways (weight 0.8, relatedTopic) to each existing page whose topic key
    // a topic name maps to, replacing a link of another kind for that pair. The page's own key
    // and id, and names that match no page, are skipped; failed reads and saves are ignored.
    virtual void applyRelatedTopics(const QStringList &topics, const storage::Wiki &wiki);

private:
    void rewriteSimilarityLinks(const QString &wikiId);

    storage::SourceRepository m_sourceRepository;
    storage::WikiRepository m_wikiRepository;
    search::EmbeddingService &m_embeddingService;
    search::VectorSearchEngine *m_vectorSearch;
};

} // namespace quorlin::wiki
