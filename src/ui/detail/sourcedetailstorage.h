#pragma once

#include "platform/serialstore.h"
#include "storage/source.h"
#include "ui/detail/storedmemostate.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace quorlin::storage {
class SourceRepository;
}

namespace quorlin::ui::detail {

// The memo page's reads and writes of its memo's row and files. They run on a thread of their
// own, one at a time in the order asked, so the page's writes are stored in the order they were
// made; each result comes back on the GUI thread. The page owns this, so no result arrives once
// the page is gone. Every work given uses only the repository and values it holds itself, so it
// may end after the page.
//
// Threads: GUI thread only, apart from the static reads and writes, which any thread may call
// (the work given to run() calls them on the storage thread).
class SourceDetailStorage {
public:
    using StoredState = StoredMemoState;

    // repository must outlive this; settled is called on the GUI thread whenever the last call
    // under way is back, after its own done.
    SourceDetailStorage(const storage::SourceRepository &repository, QString sourceId, std::function<void()> settled);
    SourceDetailStorage(const SourceDetailStorage &) = delete;
    SourceDetailStorage &operator=(const SourceDetailStorage &) = delete;

    const storage::SourceRepository &repository() const { return m_repository; }
    const QString &sourceId() const { return m_sourceId; }
    // A call is asked and not yet back on the GUI thread.
    bool isWorking() const { return m_thread.isWorking(); }

    // Runs work on the storage thread, then done with its result on the GUI thread, unless the
    // page is gone by then.
    template <typename Work, typename Done>
    void run(Work work, Done done)
    {
        m_thread.run(std::move(work), std::move(done));
    }
    void readRowThen(std::function<void(std::optional<storage::Source>)> done);
    void readStateThen(bool withMarkdown, std::function<void(StoredState)> done);
    // For the page's destructor: returns at once; no result comes back any more, while the work
    // asked still runs (a write the user made lands). The repository must outlive that work:
    // its owner waits for platform::SerialStore::waitForDetached() before releasing it.
    void detach();

    // Off the GUI thread.
    static std::optional<storage::Source> readRow(const storage::SourceRepository &repository, const QString &id);
    static StoredState readState(const storage::SourceRepository &repository, const QString &id, bool withMarkdown);

private:
    const storage::SourceRepository &m_repository;
    const QString m_sourceId;
    platform::SerialStore m_thread; // the page's reads and writes in order
};

} // namespace quorlin::ui::detail
