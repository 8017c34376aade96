/*
 * Builds the callable that starts a search by meaning: it asks for the engine, hands the work to
 * the shared pool and tells the caller at once whether a search began. The pool task runs two
 * engine queries side by side, merges their outcomes and queues a single done call to the
 * application object's thread.
 */
#include "ui/library/librarysearch.h"

#include "platform/workpool.h"
#include "search/vectorsearchengine.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <future>

namespace quorlin::ui::library {

namespace {

constexpr int memoLimit = 12;
constexpr float memoMinScore = 0.45f;
constexpr int wikiLimit = 5;
constexpr float wikiMinScore = 0.3f;

} // namespace

LibraryModel::SemanticSearch
semanticSearchOver(std::function<std::shared_ptr<search::VectorSearchEngine>()> engineOf)
{
    return [engineOf = std::move(engineOf)](const QString &query,
                                            LibraryModel::SemanticDone done) {
        // An empty engineOf is treated like one that returns null: the caller gets false and done
        // is not called.
        std::shared_ptr<search::VectorSearchEngine> engine = engineOf ? engineOf() : nullptr;
        if (!engine)
            return false;
        platform::workPool().start([engine, query, done = std::move(done)] {
            // The references stay valid because this future is waited for before the pool task,
            // which owns engine and query, ends.
            auto wikis = std::async(std::launch::async, [&] {
                return engine->searchWikis(query, wikiLimit, wikiMinScore);
            });
            auto notes = engine->searchNotes(query, memoLimit, memoMinScore);
            auto pages = wikis.get();
            std::optional<LibraryModel::SemanticMatches> matches;
            QString error;
            // If both searches fail, the notes' error is the one reported. One failure also drops
            // the other list, leaving matches empty.
            if (!notes.ok()) {
                error = notes.error().description();
            } else if (!pages.ok()) {
                error = pages.error().description();
            } else {
                matches.emplace();
                for (const search::SearchResult &result : notes.value())
                    matches->memoIDs.append(result.source.id);
                matches->wikis = pages.value();
            }
            // Both lists reach the model together, on the GUI thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [done, matches = std::move(matches), error] { done(matches, error); },
                Qt::QueuedConnection);
        });
        return true;
    };
}

} // namespace quorlin::ui::library
