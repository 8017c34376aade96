#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/embeddingrepository.h"
#include "storage/source.h"
#include "storage/sourcerepository.h"
#include "storage/wiki.h"
#include "storage/wikirepository.h"

#include <QHashFunctions>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace quorlin::wiki {

// One page proposed for a memo. Any thread (a value).
struct WikiRoutingCandidate {
    storage::Wiki wiki;         // the whole page as read
    double score = 0;           // 0.7 × cosine + 0.3 × topic overlap; at least 0.5
    bool autoSelected = false;  // proposed as a destination without the user choosing it

    bool operator==(const WikiRoutingCandidate &other) const = default;
};

size_t qHash(const WikiRoutingCandidate &candidate, size_t seed = 0);

// The routing of one memo. Any thread (a value).
struct WikiRoutingSuggestion {
    storage::Source source;
    QList<WikiRoutingCandidate> candidates; // at most 5, best first
    QString representativeTopic;            // first topic as stored, else the display title

    // The auto-selected candidates in order, cut to three when there are four or more.
    QList<WikiRoutingCandidate> preselectedCandidates() const;
};

// Filters the (page, score) pairs of one memo (best first): scores of at least 0.5, at most 5.
// Either every kept page at or above threshold is selected, or, when none reaches it, only the
// best one when it is alone or leads the second by at least 0.025.
QList<WikiRoutingCandidate> selectRoutingCandidates(
    const QList<QPair<storage::Wiki, double>> &scored, double threshold);

// Proposes the existing pages each memo belongs to from stored vectors, the memos' topics and the
// pages' titles and topic keys; never runs the embedding model.
//
// A value of repositories around the shared queue: copies may be used from any thread;
// routeNoteToWikis blocks on the queue and computes in the calling thread.
class WikiRouter {
public:
    // Memo id and every page's (title, score), best first, before any filtering.
    using SignalObserver = std::function<void(const QString &, const QList<QPair<QString, double>> &)>;

    WikiRouter(storage::EmbeddingRepository embeddingRepository,
               storage::WikiRepository wikiRepository, storage::SourceRepository sourceRepository)
        : m_embeddingRepository(std::move(embeddingRepository)),
          m_wikiRepository(std::move(wikiRepository)),
          m_sourceRepository(std::move(sourceRepository))
    {
    }

    // Set by callers that want every score; empty by default.
    SignalObserver observeSignals;

    // One suggestion per memo, in input order. The page data is read first (also for no memos);
    // a failure to read the pages, the page vectors, a page's member ids or a member's mean
    // vector is returned and nothing else.
    Result<QList<WikiRoutingSuggestion>, storage::DatabaseError>
    routeNoteToWikis(const QList<storage::Source> &sources) const;

private:
    storage::EmbeddingRepository m_embeddingRepository;
    storage::WikiRepository m_wikiRepository;
    storage::SourceRepository m_sourceRepository;
};

} // namespace quorlin::wiki
