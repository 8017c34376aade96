#pragma once

#include "platform/delayedcalls.h"
#include "platform/serialstore.h"
#include "storage/source.h"
#include "storage/wiki.h"
#include "storage/wikirevision.h"
#include "wiki/wikidocument.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorlin::app {
class MemoSaves;
class UnsavedEdits;
} // namespace quorlin::app
namespace quorlin::storage {
class SourceRepository;
class WikiRepository;
} // namespace quorlin::storage
namespace quorlin::wiki {
class WikiResynthesizer;
}

namespace quorlin::ui::wiki {

// The state of one wiki page without its widgets: the page row, its Markdown and document, the
// member memos, the related pages and the revisions, read again by reload(); the toolbar text,
// the status line and the placeholder derived from them; hand editing, the rebuild from the
// member memos, and restoring or deleting revisions.
//
// Reload order: the page row (a failed read counts as none: title and text stay), the members
// (newest capture first, stable), the related pages, the revisions; a failed read of a later
// list logs "[Quorlin] Failed to load wiki detail: …" and stops, keeping what was assigned.
// "wikiUpdated" reloads, except while editing. A hand save or a restore posts "wikiUpdated" with
// the page's id once the row is written, so every other screen of the page follows.
//
// Rebuild: idle --rebuildFromMembers--> rebuilding (the member ids are read and the page is
// re-synthesized from them on the work pool) --> idle with a toast or saveError. A
// rebuild that ends after the model is gone touches nothing; the re-synthesis itself completes.
//
// A hand save kept out by another program's lock or a full disk is tried again on the page's own
// timer while its text is the one in the editor. It goes to the program's store (Setup::saves),
// which outlives the page and the run and keeps trying, when the page leaves, when the program
// quits, or when the user edits on (the next keystroke tries it again there); the page then
// follows the store: its failure is the page's saveError, and "저장됨" shows only once it is
// stored. A page opened while the store still holds a text of it reopens the editor with it.
//
// Threads: GUI thread only (asserted). The page's reads and its writes (the hand edit's save, a
// restore, a revision's removal) run in the order asked on the model's own storage thread and
// come back on the GUI thread, so a reload asked after a write reads what it wrote; a failed
// write is logged and shown (saveError) when it is back. The rebuild, with the read of what it
// stored, and the re-indexing run on the thread pool. The destructor waits for the reads and
// writes under way.
class WikiPageModel : public QObject {
    Q_OBJECT

public:
    struct Setup {
        // Required; must outlive the model and the work it leaves running (SerialStore::waitForDetached).
        const storage::WikiRepository *wikis = nullptr;
        const storage::SourceRepository *sources = nullptr;
        app::UnsavedEdits *unsavedEdits = nullptr;
        // The application's re-synthesizer as now; empty or null without one.
        std::function<std::shared_ptr<quorlin::wiki::WikiResynthesizer>()> resynthesizer;
        // The blocking rebuild, run off the GUI thread; empty: the re-synthesizer's
        // resynthesize(id, memoIds, rebuild on).
        std::function<void(const QString &wikiId, const QStringList &memoIds)> rebuild;
        // Whether the page can be written by the AI; empty: a re-synthesizer whose synthesizer is
        // set (the AI wiring sets it on every route change), so nothing reads the keychain here.
        std::function<bool()> canSynthesize;
        // Null: the Qt timers (the toast's 2.4 s).
        platform::DelayedCalls *delayedCalls = nullptr;
        // The program's store of typed texts; must outlive the model. Null: a failed hand save
        // is tried again only while the page lives.
        app::MemoSaves *saves = nullptr;
    };

    // What stands in place of the body when the document has no section and no lead.
    enum class Placeholder { none, waiting, failed, empty, writing };

    struct HistoryEntry {
        QString id;
        qint64 version = 1;
        QString label;
        std::optional<QDateTime> date;
        bool isCurrent = false;
        std::optional<storage::WikiRevision> revision;
    };

    static constexpr std::chrono::milliseconds toastDuration{2400};
    // A failed hand save is tried again this long after, while its text is still being edited.
    static constexpr std::chrono::milliseconds saveRetryDelay{2000};
    static inline const QString cannotRebuildText =
        QStringLiteral("로그인하거나 내 키를 넣어야 다시 만들 수 있어요.");
    static inline const QString rebuildFailedText = QStringLiteral("다시 만들지 못했어요.");
    static inline const QString rebuiltToast = QStringLiteral("구성 메모로 다시 만들었어요");
    static inline const QString savedToast = QStringLiteral("저장됨 · 직접 편집으로 표시");
    static inline const QString restoredToast = QStringLiteral("되돌렸어요 · 직접 편집으로 표시");
    static inline const QString rebuildingText = QStringLiteral("구성 메모로 다시 만드는 중…");
    static inline const QString rebuildTitle = QStringLiteral("구성 메모로 다시 만들까요?");

    WikiPageModel(storage::Wiki wiki, Setup setup, QObject *parent = nullptr);
    ~WikiPageModel() override;

    // ---- Life ----
    // Reloads, then reopens an edit kept for this page.
    void appear();
    // Keeps an open edit's text for the next page of this wiki.
    void leave();
    // Reads the page again off the GUI thread; changed() follows when it is back.
    void reload();
    // A read or a write of the page is under way.
    bool isWorking() const { return m_storage.isWorking(); }

    // ---- Stored-data notices ----
    // Wiki pages were written (wikiIds; empty when the writers did not say which): read again
    // unless an edit is open. Any page's write may change this one's related pages.
    void wikisUpdated(const QStringList &wikiIds);

    // ---- Read state ----
    const storage::Wiki &wiki() const { return m_wiki; }
    const storage::Wiki &current() const { return m_current; }
    const std::optional<QString> &markdown() const { return m_markdown; }
    const quorlin::wiki::WikiDocument &document() const { return m_document; }
    const QList<storage::Source> &members() const { return m_members; }
    const QList<storage::Wiki> &related() const { return m_related; }
    const QList<storage::WikiRevision> &revisions() const { return m_revisions; }
    const std::optional<QString> &saveError() const { return m_saveError; }
    const std::optional<QString> &toast() const { return m_toast; }

    // "위키 · 메모 N개 종합".
    QString eyebrow() const;
    // The page is still being written ("정리 중" beside the title).
    bool isUnfinished() const;
    // "<relative time> 갱신 · 자동 정리 꺼짐|켜짐[ · 읽는 데 N분]" against now.
    QString toolbarSummary(const QDateTime &now) const;
    // The "더 보기" items: copies with Markdown, the rebuild with members.
    bool offersCopies() const { return m_markdown.has_value(); }
    bool offersRebuild() const { return !m_members.isEmpty(); }
    // The status line: the rebuild indicator first; else saveError while not editing; else the
    // page's own error. None: no line.
    std::optional<QString> statusMessage() const;
    Placeholder placeholder() const;
    // A re-synthesizer with a synthesizer set: the page can be written by the AI.
    bool canSynthesize() const;

    // ---- Copies ----
    void copyMarkdown();
    void copyPlainText();

    // ---- Editing ----
    bool isEditing() const { return m_isEditing; }
    const QString &draft() const { return m_draft; }
    bool canSaveEdit() const { return !m_draft.trimmed().isEmpty(); }
    void beginEditing();
    void setDraft(const QString &text);
    void cancelEditing();
    void saveEdit();

    // ---- Rebuild ----
    bool showsRebuildConfirm() const { return m_showRebuildConfirm; }
    bool isRebuilding() const { return m_isRebuilding; }
    // "지금 페이지를 버리고 구성 메모 N개로 처음부터 세워요. 지금 내용은 이력에 남아 되돌릴 수 있어요."
    QString rebuildMessage() const;
    void askRebuild();
    void cancelRebuild();
    void rebuildFromMembers();

    // ---- History ----
    static QString revisionReasonLabel(storage::WikiRevisionReason reason);
    QList<HistoryEntry> historyEntries() const;
    bool showsHistory() const { return m_showHistory; }
    const std::optional<storage::WikiRevision> &pendingDelete() const { return m_pendingDelete; }
    void toggleHistory();
    void restore(const storage::WikiRevision &revision);
    void askDelete(const storage::WikiRevision &revision);
    void cancelDelete();
    void deletePendingRevision();

Q_SIGNALS:
    void changed();
    // A toast to show for toastDuration (also kept in toast() until then).
    void toastRequested(const QString &message);

private:
    // What one read of the page brings back; a part is none when its read failed (logged), and
    // so are the parts after it.
    struct StoredPage {
        std::optional<storage::Wiki> row;
        std::optional<QString> markdown;
        std::optional<QList<storage::Source>> members;
        std::optional<QList<storage::Wiki>> related;
        std::optional<QList<storage::WikiRevision>> revisions;
    };
    // Off the GUI thread.
    static StoredPage readPage(const storage::WikiRepository &wikis, const QString &id);
    // What a restore brings back: the written page and its text, or the failure's message (and
    // whether the page is to be read again then).
    struct Restored {
        std::optional<storage::Wiki> page;
        std::optional<QString> markdown;
        std::optional<QString> failure;
        bool reread = false;
    };
    // Off the GUI thread.
    static Restored restoreStored(const storage::WikiRepository &wikis, const QString &id,
                                  const storage::WikiRevision &revision);
    // Runs work on the storage thread, after everything asked before it, then done(result) on
    // the GUI thread unless the model is gone by then.
    template <typename Work, typename Done>
    void onStorageThread(Work work, Done done);
    void takePage(const StoredPage &page);
    void setMarkdown(std::optional<QString> markdown);
    void finishRebuild(const std::optional<QString> &failure);
    void retrySaveLater(const QString &text);
    void cancelSaveRetry();
    // The text of the store (Setup::saves) not stored yet; none without one.
    std::optional<QString> heldByStore() const;
    // Gives the failed (or still running) hand save's text to the store, which goes on trying.
    void handToStore();
    void storeStored(const QString &text);
    void showToast(const QString &message);
    void reindexLater();
    // "wikiUpdated" with the page's id, after a write of the page's text by this model; any thread.
    static void postPageChanged(const QString &wikiId);
    std::shared_ptr<quorlin::wiki::WikiResynthesizer> resynthesizer() const;
    platform::DelayedCalls &delayedCalls() const;

    storage::Wiki m_wiki;
    Setup m_setup;
    storage::Wiki m_current;
    std::optional<QString> m_markdown;
    quorlin::wiki::WikiDocument m_document;
    QList<storage::Source> m_members;
    QList<storage::Wiki> m_related;
    QList<storage::WikiRevision> m_revisions;
    std::optional<storage::WikiRevision> m_pendingDelete;
    bool m_showRebuildConfirm = false;
    bool m_isRebuilding = false;
    bool m_showHistory = false;
    std::optional<QString> m_toast;
    bool m_isEditing = false;
    QString m_draft;
    std::optional<QString> m_saveError;
    std::shared_ptr<platform::DelayedCalls::Call> m_saveRetry; // the next try of a failed hand save
    std::optional<QString> m_failedSave; // the text of the failed hand save the page tries again
    std::optional<QString> m_savingText; // the text of the page's own save under way
    bool m_followsStore = false;         // the store holds a text of the page: its outcome is shown
    bool m_appeared = false;
    bool m_left = false;
    platform::SerialStore m_storage; // the page's reads and writes in order
};

} // namespace quorlin::ui::wiki
