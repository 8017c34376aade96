#pragma once

#include "platform/delayedcalls.h"
#include "platform/serialstore.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QJsonObject;

namespace quorlin::storage {
class DataLocations;
class SourceRepository;
class SqlConnection;
class WikiRepository;
} // namespace quorlin::storage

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
// Quit (its step of the quit, platform::QuitSteps, or the destructor): asks the pages for the texts they hold
// back (collectDrafts()), then tries once more, waiting for a lock at most quitLockWait; what is
// still not stored stays in the draft file. The store of the next start reads the file first and
// stores what it kept (the file goes once all of it is stored).
//
// The texts go in rounds of at most roundBudget (at least one text each), texts handed in this
// run first; after each round the draft file is rewritten to hold only what is still not stored,
// so a quit between rounds stores nothing twice and the next start goes on from there. A quit
// ends the round under way at its next text, and its last try (lastRoundBudget) takes only the
// texts handed in this run: the kept ones wait in the file.
//
// The draft file is read as anything in a folder others can write to: only a regular file of at
// most draftFileByteLimit, never through a link and never waiting on a pipe or a device. A file
// that cannot be read whole (any of these, a cut file, junk) is set aside beside it under a
// dated name ("pending-drafts.json.unreadable-<date>"), what of it could be read is still taken,
// and the user is told once (takeUnreadableNotice()). Writing replaces a link at the file's place,
// never what it points at. A text whose memo or wiki page was deleted meanwhile is not dropped:
// it is kept beside, in the draft file's form ("pending-drafts.json.orphaned-<date>", one file a
// run), and logged once when the work settles. A new screenshot memo whose file is not inside the
// data root (an absolute path, a ".." part, a link leading out) is an entry that cannot be read.
//
// Two more kinds of text go the same way once their page hands them in: a wiki page's hand save
// (stored as that page's hand edit, as the page's own save does) and a new memo: a new-memo
// tab's, a quick memo's, or a screenshot with its note, which a capture popup open at the quit
// hands in (stored under the id the composer gave it: a memo of that id already there takes the
// text as its content, or as its note, so a text stored twice, as after a kill between the store
// and the file's rewrite, still makes one memo). Their outcomes come as draftStored() and
// draftFailed().
//
// Threads: GUI thread only (asserted); the writes and the draft file run on the store's worker.
class MemoSaves : public QObject {
    Q_OBJECT

public:
    // What a pending text is: a memo's content, a wiki page's Markdown, a memo not written yet.
    enum class Kind { memo, wikiPage, newMemo };
    Q_ENUM(Kind)

    static constexpr std::chrono::milliseconds retryDelay{2000};
    static constexpr std::chrono::milliseconds attemptLockWait{1000};
    static constexpr std::chrono::milliseconds quitLockWait{500};
    // How long a round stores before the draft file is rewritten (a quit stops it sooner, at its
    // next text), and how long the quit's last round does.
    static constexpr std::chrono::milliseconds roundBudget{1000};
    static constexpr std::chrono::milliseconds lastRoundBudget{250};
    // The draft file's name in the support folder.
    static inline const QString draftFileName = QStringLiteral("pending-drafts.json");
    // The longest draft file read: far above what the texts pending at once make, but not all
    // the memory there is.
    static constexpr qint64 draftFileByteLimit = qint64(1) << 30;

    // repository must outlive the store; draftFile is where pending texts are kept (what an
    // earlier run kept there is taken as pending at once); delayedCalls null: the Qt timers.
    MemoSaves(const storage::SourceRepository &repository, QString draftFile,
              platform::DelayedCalls *delayedCalls = nullptr, QObject *parent = nullptr);
    // The same, storing wiki pages' texts through wikis (must outlive the store); without it a
    // wiki page's text stays pending.
    MemoSaves(const storage::SourceRepository &repository, const storage::WikiRepository *wikis,
              QString draftFile, platform::DelayedCalls *delayedCalls = nullptr, QObject *parent = nullptr);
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
    // Stores markdown as the wiki page's hand edit (a new revision, marked as edited by hand); a
    // newer text of the page replaces a pending one, as save() does.
    void saveWikiPage(const QString &wikiId, const QString &markdown, AfterStored afterStored = {});
    // What a memo made from selected text quotes: the selection and where it was taken from.
    struct Quote {
        QString content;
        std::optional<QString> application;
        std::optional<QString> windowTitle;
        std::optional<QString> url;
    };
    // Stores a memo the user wrote and saved: a note of text captured at capturedAt, filed into
    // folder when given (best effort), under memoId; a newer text replaces a pending one. With a
    // quote, the memo is that selected text and text is the user's note on it (may be empty).
    void saveNewMemo(const QString &memoId, const QString &text, const std::optional<QString> &folder,
                     const QDateTime &capturedAt, AfterStored afterStored = {},
                     const std::optional<Quote> &quote = std::nullopt);
    // Takes back a new memo handed in and not stored yet (the user discarded it): it is not
    // tried again and leaves the draft file. Nothing when none is pending; a try already under
    // way may still store it.
    void withdrawNewMemo(const QString &memoId);
    // A screenshot the user captured: its file (relative to the data root, as its memo keeps it)
    // and where it was taken.
    struct Screenshot {
        QString path;
        std::optional<QString> application;
        std::optional<QString> windowTitle;
        std::optional<QString> url;
    };
    // Stores a screenshot memo under memoId, captured at capturedAt, with note as the user's note
    // on it (may be empty); a newer note replaces a pending one.
    void saveScreenshot(const QString &memoId, const QString &note, const QDateTime &capturedAt,
                        const Screenshot &screenshot, AfterStored afterStored = {});
    // pendingText() and failure() of a text of any kind.
    std::optional<QString> pendingText(Kind kind, const QString &id) const;
    std::optional<QString> failure(Kind kind, const QString &id) const;
    // A try is under way or its outcome is not back yet.
    bool isWorking() const { return m_roundRunning || m_worker.isWorking(); }

    // The quit's last try (see above); later texts are still kept in the draft file. Once only.
    void finishAtQuit();

    // What to tell the user (Korean) when the draft file found at the start could not be read
    // whole; taking it clears it, so it is told once. None before the file has been read
    // (unreadableNoticeReady() tells when it is), when it read whole, and once taken.
    std::optional<QString> takeUnreadableNotice();

    // The draft file in a support folder.
    static QString draftFileIn(const QString &supportDirectory);

Q_SIGNALS:
    // text is now the memo's stored content.
    void stored(const QString &memoId, const QString &text);
    // text was not stored (reason in Korean); it stays pending and is tried again.
    void failed(const QString &memoId, const QString &text, const QString &reason);
    // A wiki page's or a new memo's text is stored (draftStored) or was not (draftFailed, it
    // stays pending); memo contents come as stored() and failed() only.
    void draftStored(quorlin::app::MemoSaves::Kind kind, const QString &id, const QString &text);
    void draftFailed(quorlin::app::MemoSaves::Kind kind, const QString &id, const QString &text,
                     const QString &reason);
    // At quit, before the last try: whoever holds back a text hands it in now (save()).
    void collectDrafts();
    // The draft file found at the start could not be read whole: takeUnreadableNotice() has
    // what to tell.
    void unreadableNoticeReady();

private:
    struct Draft {
        Kind kind = Kind::memo;
        QString id;
        QString text;
        std::optional<QString> folder; // a new memo's
        QDateTime capturedAt;          // a new memo's
        std::optional<Quote> quote;    // a new memo's, when it is selected text
        std::optional<Screenshot> screenshot; // a new memo's, when it is a screenshot
    };
    struct Pending {
        Draft draft;
        std::optional<QString> failure;
        AfterStored afterStored;
        bool kept = false; // read from the draft file, not handed in this run
    };
    struct Outcome {
        Draft draft;
        std::optional<QString> failure;
    };
    // How the store of one draft went.
    struct Stored {
        std::optional<QString> failure; // why it was not stored
        bool recordGone = false;        // its memo or page was deleted meanwhile
    };
    // How a round went: the outcomes of the drafts it tried, in its order.
    struct Round {
        QList<Outcome> outcomes;
        bool cut = false;     // it ended before trying every draft it was given
        int orphaned = 0;     // texts of records deleted meanwhile it kept beside
        QString orphanedFile; // where those are
    };
    // What the rounds share on the worker: the quit's stop, and this run's texts of records
    // deleted meanwhile, all in one file beside the draft file.
    struct RoundState {
        std::atomic<bool> stop = false;
        QString orphanedFile;    // worker only
        QList<Draft> orphaned;   // worker only
    };
    // How many entries of the file could not be read, and how many of those name a file outside
    // the data root.
    struct Decoded {
        int unreadable = 0;
        int outside = 0;
    };
    // What the start found in the draft file.
    struct Kept {
        QList<Draft> drafts;
        QString setAsideTo; // where the file went, when it could not be read whole
        bool stuck = false; // it could not be read whole, nor set aside
    };
    // The pending table's key: a memo's id, the other kinds' ids with a prefix of their kind.
    static QString keyOf(Kind kind, const QString &id);
    void hand(Draft draft, AfterStored afterStored);
    // Off the GUI thread: stores the first toTry drafts in order for at most roundBudget (the
    // last round lastRoundBudget; the others until the state's stop), keeps those whose record is
    // gone beside the draft file, then keeps those not stored or not tried in the draft file
    // unless the file is stuck.
    static Round storeRound(const storage::SourceRepository &repository, const storage::WikiRepository *wikis,
                            const QList<Draft> &drafts, qsizetype toTry, const QString &draftFile, bool fileStuck,
                            std::chrono::milliseconds lockWait, RoundState &state, bool last);
    // Off the GUI thread: one wiki page's text, through wikis.
    static Stored storeWikiPage(const storage::WikiRepository *wikis, const Draft &draft);
    // Off the GUI thread, inside a write: one memo's content or one new memo, taken back alone
    // when it fails.
    static Stored storeRow(storage::SqlConnection &db, const Draft &draft);
    // Inside a write: a new memo under its id, or its text given to the memo of that id stored
    // before; true when its row is new.
    static bool storeNewMemo(storage::SqlConnection &db, const Draft &draft);
    // Off the GUI thread: the drafts the file holds, the file set aside when not read whole.
    static Kept readKept(const QString &draftFile, const storage::DataLocations &locations);
    static void keep(const QString &draftFile, const QList<Draft> &drafts);
    // The drafts of the file's document, appended to drafts; returns how many entries could not
    // be read (an array that is none, an entry without its id or text, a screenshot whose file is
    // not inside the data root of locations).
    static Decoded decode(const QJsonObject &document, QList<Draft> &drafts, const storage::DataLocations &locations);
    // The file's form of drafts.
    static QByteArray encode(const QList<Draft> &drafts);
    // Off the GUI thread: adds the texts of records deleted meanwhile to this run's file of them
    // beside the draft file; the failure's text when it could not be written.
    static std::optional<QString> keepOrphaned(const QString &draftFile, RoundState &state, const QList<Draft> &drafts);

    // Takes the texts the draft file kept as pending, unless newer ones came meanwhile.
    void restoreKept();
    void startRound(std::chrono::milliseconds lockWait);
    void finishRound(const Round &round);
    // Some pending text was handed in this run, not read from the draft file.
    bool handedInPending() const;
    // Logs the texts of deleted records kept beside since the last time, in one line.
    void logOrphaned();
    // Once a round (or the read of the kept texts) is back: the next one, now or later.
    void continueAfterRound();
    void scheduleRetry();
    void cancelRetry();

    const storage::SourceRepository &m_repository;
    const storage::WikiRepository *m_wikis = nullptr;
    const QString m_draftFile;
    platform::DelayedCalls &m_delayedCalls;
    QHash<QString, Pending> m_pending;
    bool m_roundRunning = false;
    bool m_again = false;    // a text came in while a round ran
    bool m_roundCut = false; // the last round left drafts untried
    bool m_quitting = false;
    bool m_lastRoundAsked = false;
    // The draft file could not be read whole nor set aside: writing it would lose it.
    bool m_fileStuck = false;
    std::optional<QString> m_unreadableNotice;
    std::shared_ptr<platform::DelayedCalls::Call> m_retryCall;
    int m_orphanedUnlogged = 0;
    QString m_orphanedFile;
    const std::shared_ptr<RoundState> m_roundState = std::make_shared<RoundState>();
    // Last, so it goes first: a round under way ends before the rest of the store goes.
    platform::SerialStore m_worker;
};

} // namespace quorlin::app
