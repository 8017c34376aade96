#pragma once

#include "platform/coalescer.h"
#include "storage/conversation.h"
#include "storage/source.h"
#include "storage/sourcepages.h"
#include "storage/wiki.h"
#include "storage/packedsource.h"
#include "ui/palette/palettesearch.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace quorlin::app {
class UndoableDeletion;
}
namespace quorlin::storage {
class ConversationRepository;
class DatabaseQueue;
}

namespace quorlin::ui::palette {

// The searchable snapshot the command palette searches: every wiki page, the newest memos and the
// recent conversations, with one PaletteSearch entry per page and per memo. Built off the GUI
// thread, rebuilt after every library change (the library events coalesced over 0.3 s), and
// never built twice at once: requests during a build make exactly one more build after it, which
// starts once the finished build's snapshot is stored.
//
// Items whose deletion can still be undone are left out of every snapshot; "pendingDeletionsChanged"
// (among the library events) rebuilds, so an undone deletion brings them back.
//
// States:
//   not prepared  no reads: rebuild requests and events do nothing
//   idle          prepared, no build running        rebuild() → building
//   building      isBuilding                        rebuild() → needsRebuild set
//   the build's end: snapshot stored, generation + 1, then a follow-up build when one was asked.
// snapshot goes from absent to present with the first finished build and is only replaced;
// generation only grows.
//
// One store per process, owned by the window manager (or a test). GUI thread only (asserted);
// only the reads and buildEntries run on a worker thread.
class PaletteIndexStore : public QObject {
    Q_OBJECT

public:
    static constexpr int fullMemoLimit = 100000;
    static constexpr int partialMemoLimit = 50;
    static constexpr int widerPartialMemoLimit = 2000;
    static constexpr std::chrono::milliseconds coalesceDelay{300};

    struct Snapshot {
        QList<storage::Wiki> wikis;              // most recently updated first
        QList<PaletteSearch::Entry> wikiIndex;   // parallel to wikis
        // Most recently captured first, without their bodies: the bodies live only in
        // sourceIndex, whose titles are the memos' display titles.
        QList<storage::PackedSource> sources;
        QList<PaletteSearch::Entry> sourceIndex; // parallel to sources
        QList<storage::Conversation> conversations;
        bool isPartial = false;
    };

    // The ids hidden by a pending deletion.
    struct Hidden {
        QSet<QString> memos;
        QSet<QString> conversations;
        QSet<QString> wikis;
    };

    // How the store reads. The three reads run on a worker thread (they must be safe there);
    // each returns none when it failed (the failure is logged by the read), which leaves its list
    // empty. hidden runs on the GUI thread when a build starts; empty: nothing hidden.
    //
    // pagedSources, when set, is the full build's read of the memos: it hands every memo to
    // visit a page at a time, so the build keeps each page's entries and lets the page's
    // bodies go, and gives false when a read failed or once isCancelled turns true (the store
    // is going). Without it the full build reads through sources too.
    //
    // interrupt, when set, is called on the GUI thread as the store goes, after the build was
    // told to stop: it ends the read under way (which then fails) and any the build has asked
    // for and not begun, so the store's end waits for no read (the program's abandons all of
    // the queue's reads). The build makes no further read once told to stop.
    using VisitPage = std::function<void(const QList<storage::Source> &page)>;
    struct Reads {
        std::function<std::optional<QList<storage::Wiki>>()> wikis;
        std::function<std::optional<QList<storage::Source>>(int limit)> sources;
        std::function<bool(const storage::SourcePages::IsCancelled &isCancelled, const VisitPage &visit)>
            pagedSources;
        std::function<std::optional<QList<storage::Conversation>>()> conversations;
        std::function<Hidden()> hidden;
        std::function<void()> interrupt;
    };

    // Reads through the application's database and its pending deletion (ui/window's
    // paletteReads hands over the application's).
    static Reads applicationReads(storage::DatabaseQueue &database,
                                  const storage::ConversationRepository &conversations,
                                  app::UndoableDeletion &deletion);

    explicit PaletteIndexStore(platform::DelayedCalls &calls = platform::DelayedCalls::system(),
                               QObject *parent = nullptr);
    ~PaletteIndexStore() override;

    // Takes reads when the store has none yet (later calls keep the first ones), starts
    // observing the library events once, and starts a build when there is neither a snapshot
    // nor a build running.
    void prepare(const Reads &reads);
    // A build in the background; while one runs, one more after it. Nothing before prepare().
    void rebuild();

    const std::optional<Snapshot> &snapshot() const { return m_snapshot; }
    // The snapshot of at most partialMemoLimit memos the first build reads before the rest, for a
    // palette opened before the first build ends (partialReady()), then, when the library may hold
    // more, one of at most widerPartialMemoLimit (partialReady() again); none until it is in.
    const std::optional<Snapshot> &partial() const { return m_partial; }
    int generation() const { return m_generation; }
    bool isBuilding() const { return m_building; }
    bool isPrepared() const { return m_reads.has_value(); }
    // A snapshot of at most partialMemoLimit memos, read now on the calling thread through the
    // store's reads; the empty snapshot before prepare(). Leaves the store untouched. Never on
    // the GUI thread: the read may wait behind long ones.
    Snapshot partialSnapshot() const;

    // The entries of the three lists, leaving out hidden ids (isPartial false). A wiki page's
    // body is its summary; a memo's is title, summary, content, ocrText, transcript, userNote and
    // windowTitle, those present, each cut to its first PaletteSearch::bodyLimit, joined by "\n"
    // (a present empty field keeps its line); the memos are kept packed
    // (storage::PackedSource). Any thread.
    static Snapshot buildEntries(QList<storage::Wiki> wikis, QList<storage::Source> sources,
                                 QList<storage::Conversation> conversations, const Hidden &hidden = {});
    // A memo's searchable body, as above.
    static QString sourceBody(const storage::Source &source);

Q_SIGNALS:
    // A build's snapshot was stored.
    void generationChanged(int generation);
    // One of the first build's partial snapshots came in, before any full one.
    void partialReady();

private:
    static Snapshot read(const Reads &reads, int memoLimit, const Hidden &hidden,
                         const storage::SourcePages::IsCancelled &isCancelled = {});
    // The memos' entries built page by page through pagedSources; none when the walk failed.
    static std::optional<std::pair<QList<storage::PackedSource>, QList<PaletteSearch::Entry>>>
    readPagedMemos(const Reads &reads, int memoLimit, const QSet<QString> &hidden,
                   const storage::SourcePages::IsCancelled &isCancelled);
    // partial with the newest memoLimit memos in place of its own.
    static Snapshot widened(const Reads &reads, Snapshot partial, int memoLimit, const Hidden &hidden);
    // The build on its worker: the partial snapshots first when withPartial, then the full one.
    // Once stop is set it reads nothing more, hands nothing over and gives an empty snapshot.
    Snapshot build(const Reads &reads, const Hidden &hidden, const std::shared_ptr<std::atomic_bool> &stop,
                   bool withPartial);
    void finishBuild(Snapshot snapshot);
    void takePartial(Snapshot partial);

    platform::Coalescer m_coalescer;
    std::optional<Reads> m_reads;
    std::optional<Snapshot> m_snapshot;
    std::optional<Snapshot> m_partial; // until the first full snapshot
    int m_generation = 0;
    bool m_building = false;
    bool m_needsRebuild = false;
    bool m_observing = false;
    // The running build, which the store's end stops and waits for; set from the GUI thread,
    // read by the build's worker.
    QFuture<Snapshot> m_build;
    std::shared_ptr<std::atomic_bool> m_stopBuilds = std::make_shared<std::atomic_bool>(false);
};

} // namespace quorlin::ui::palette
