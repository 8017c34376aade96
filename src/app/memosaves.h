#pragma once

#include "platform/delayedcalls.h"
#include "platform/serialstore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorlin::storage {
class SourceRepository;
}

namespace quorlin::app {

// The texts the user typed into memos, on their way to the database: one store for the whole
// program, which outlives every memo page, so leaving a page never waits for its save and never
// drops it. A page hands in the text (save()); the store writes the memo's content column only,
// off the GUI thread and with the user's priority, so it goes before background work, and tells
// how it went (stored(), failed()).
//
// A text that could not be stored (another program held the database past the wait, the disk
// was full) stays pending: it is kept in the draft file beside the database (so neither a quit
// nor a crash loses it) and tried again on its own, retryDelay after a failure and whenever a
// text is handed in, until it is stored. A newer text of a memo replaces its older pending one.
// Each try waits for another program's lock at most attemptLockWait, so a page learns soon that
// its text is not stored yet, and a quit never waits long for a try under way.
//
// Quit (the application's aboutToQuit, or the destructor): asks the pages for the texts they hold
// back (collectDrafts()), then tries once more, waiting for a lock at most quitLockWait; what is
// still not stored stays in the draft file. The store of the next start reads the file first and
// stores what it kept (the file goes once all of it is stored).
//
// Threads: GUI thread only (asserted); the writes and the draft file run on the store's worker.
class MemoSaves : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds retryDelay{2000};
    static constexpr std::chrono::milliseconds attemptLockWait{1000};
    static constexpr std::chrono::milliseconds quitLockWait{500};
    // The draft file's name in the support folder.
    static inline const QString draftFileName = QStringLiteral("pending-drafts.json");

    // repository must outlive the store; draftFile is where pending texts are kept (what an
    // earlier run kept there is taken as pending at once); delayedCalls null: the Qt timers.
    MemoSaves(const storage::SourceRepository &repository, QString draftFile,
              platform::DelayedCalls *delayedCalls = nullptr, QObject *parent = nullptr);
    ~MemoSaves() override;
    MemoSaves(const MemoSaves &) = delete;
    MemoSaves &operator=(const MemoSaves &) = delete;

    // What follows the store of a text once it is stored, on the GUI thread, given that text:
    // for a page that is gone by then (a note remade from the text the user left it with).
    using AfterStored = std::function<void(const QString &storedText)>;

    // Stores text as the memo's content; a newer text of the same memo replaces a pending one
    // (and takes over its afterStored when it brings none).
    void save(const QString &memoId, const QString &text, AfterStored afterStored = {});
    // Has afterStored follow the store of text when that is still the memo's pending text (it is
    // not, once stored or replaced: then nothing happens).
    void followStore(const QString &memoId, const QString &text, AfterStored afterStored);
    // The text of the memo handed in and not stored yet; none when all is stored.
    std::optional<QString> pendingText(const QString &memoId) const;
    // Why the memo's pending text was not stored at its last try (Korean); none before a try
    // failed and once it is stored.
    std::optional<QString> failure(const QString &memoId) const;
    // A try is under way or its outcome is not back yet.
    bool isWorking() const { return m_roundRunning || m_worker.isWorking(); }

    // The quit's last try (see above); later texts are still kept in the draft file. Once only.
    void finishAtQuit();

    // The draft file in a support folder.
    static QString draftFileIn(const QString &supportDirectory);

Q_SIGNALS:
    // text is now the memo's stored content.
    void stored(const QString &memoId, const QString &text);
    // text was not stored (reason in Korean); it stays pending and is tried again.
    void failed(const QString &memoId, const QString &text, const QString &reason);
    // At quit, before the last try: whoever holds back a text hands it in now (save()).
    void collectDrafts();

private:
    struct Pending {
        QString text;
        std::optional<QString> failure;
        AfterStored afterStored;
    };
    struct Outcome {
        QString memoId;
        QString text;
        std::optional<QString> failure;
    };
    struct Draft {
        QString memoId;
        QString text;
    };
    // Off the GUI thread: stores every draft, then keeps those not stored in the draft file.
    static QList<Outcome> storeRound(const storage::SourceRepository &repository, const QList<Draft> &drafts,
                                     const QString &draftFile, std::chrono::milliseconds lockWait);
    // Off the GUI thread: the drafts the file holds; none when it is missing or unreadable.
    static QList<Draft> readKept(const QString &draftFile);
    static void keep(const QString &draftFile, const QList<Draft> &drafts);

    // Takes the texts the draft file kept as pending, unless newer ones came meanwhile.
    void restoreKept();
    void startRound(std::chrono::milliseconds lockWait);
    void finishRound(const QList<Outcome> &outcomes);
    // Once a round (or the read of the kept texts) is back: the next one, now or later.
    void continueAfterRound();
    void scheduleRetry();
    void cancelRetry();

    const storage::SourceRepository &m_repository;
    const QString m_draftFile;
    platform::DelayedCalls &m_delayedCalls;
    QHash<QString, Pending> m_pending;
    bool m_roundRunning = false;
    bool m_again = false;    // a text came in while a round ran
    bool m_quitting = false;
    bool m_lastRoundAsked = false;
    std::shared_ptr<platform::DelayedCalls::Call> m_retryCall;
    // Last, so it goes first: a round under way ends before the rest of the store goes.
    platform::SerialStore m_worker;
};

} // namespace quorlin::app
