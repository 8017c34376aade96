#pragma once

#include "platform/delayedcalls.h"
#include "storage/source.h"
#include "storage/sourcerevision.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorlin::app {
class UnsavedEdits;
}
namespace quorlin::platform {
class EventBus;
} // namespace quorlin::platform
namespace quorlin::processing {
class ProcessingQueue;
}
namespace quorlin::storage {
class SourceRepository;
}

namespace quorlin::ui::detail {

// The two tabs of a memo page: the AI note ("정리본") and the original ("원본"/"메모").
enum class SourceDetailTab { markdown, original };

// The state of one memo page and everything it does without drawing: loading and polling the
// note, following renames and processing notices, the written memo's autosave and note remake,
// the polish edit of the note, the edit of the original, the overwrite question and the
// revision history. The editors and the history list are thin views over it.
//
// Life: appear() when the page comes on screen (load, reopen a kept edit, poll while the note is
// being made); leave() when it goes (save a written memo, start its due remake, keep an open
// edit in UnsavedEdits). The destructor leaves when nobody did. Timers, polls and queue
// completions are bound to the model: once it is gone they touch nothing, while the queue's
// work itself runs to its end.
//
// Timers: the memo's autosave 0.6 s after the last change; the note remake 30 s after the last
// save (never on its own for a hand-edited note; again 30 s later while the memo's row says the
// queue is still at work on it); polling every 2 s while the note is pending or processing.
// The application's aboutToQuit saves a pending memo text at once.
//
// Threads: GUI thread only (asserted). Reads and writes of the memo's row and files run on the
// model's own storage thread, one at a time in the order asked, and their results come back on
// the GUI thread (changed() once none is left under way); until the first read is back the page
// is loading. The one exception is the application's aboutToQuit, which stores a pending memo
// text at once because the process is ending. The destructor waits for the work asked before it
// and lets what follows it start. The processing queue's work is awaited through its futures.
class SourceDetailModel : public QObject {
    Q_OBJECT

public:
    // What the page asks of the processing queue.
    struct QueueCalls {
        std::function<QFuture<void>(const QString &sourceId, const QString &content)> reprocess;
        std::function<QFuture<void>(const QString &sourceId)> reindex;
        // "다시 정리" of a failed note; empty where the caller offers none.
        std::function<QFuture<void>(const QString &sourceId)> retry;
    };
    // The calls of queue (kept alive by them); none for a null queue.
    static std::optional<QueueCalls> queueCalls(const std::shared_ptr<processing::ProcessingQueue> &queue);

    // Everything shared the page works with. repository and unsavedEdits are required and must
    // outlive the model.
    struct Setup {
        const storage::SourceRepository *repository = nullptr;
        app::UnsavedEdits *unsavedEdits = nullptr;
        // The queue as it is at the moment of asking; empty or none before the application
        // started one.
        std::function<std::optional<QueueCalls>()> queue;
        // Null: the Qt timers.
        platform::DelayedCalls *delayedCalls = nullptr;
    };

    static constexpr std::chrono::milliseconds memoAutosaveDelay{600};
    static constexpr std::chrono::milliseconds summaryRefreshDelay{30000};
    static constexpr std::chrono::milliseconds pollInterval{2000};

    static inline const QString noQueueText = QStringLiteral("처리 엔진을 사용할 수 없어요.");
    static inline const QString memoUnreadableText =
        QStringLiteral("메모를 다시 읽지 못해 저장하지 않았어요.");
    static inline const QString snapshotMissingText = QStringLiteral("스냅샷 파일을 찾을 수 없어요.");
    static inline const QString restoreUnreadableText = QStringLiteral("메모를 불러오지 못했어요.");
    static inline const QString autosaveFailedText = QStringLiteral("저장 못 함");
    static inline const QString overwriteTitle = QStringLiteral("정리본을 다시 만들까요?");
    static inline const QString overwriteMessage = QStringLiteral(
        "정리본을 다시 만들면 직접 고친 내용을 덮어써요. 이전 버전은 갱신 이력에서 되돌릴 수 있어요.");

    // One row of the revision history.
    struct HistoryEntry {
        QString id; // the revision's id; "current" for the present note
        qint64 version = 1;
        QString label;
        std::optional<QDateTime> date;
        bool isCurrent = false;
        std::optional<storage::SourceRevision> revision;
    };

    // source: the memo as read when the page was made. initialTab: the tab to open on, else the
    // rule of the memo's kind. isPreview: a preview never takes the editor focus.
    SourceDetailModel(storage::Source source, Setup setup,
                      std::optional<SourceDetailTab> initialTab = std::nullopt, bool isPreview = false,
                      QObject *parent = nullptr);
    ~SourceDetailModel() override;

    // ---- Life ----
    void appear();
    void leave();
    bool isPolling() const { return m_pollCall != nullptr; }
    // The first read of the note since appear() is not back yet.
    bool isLoading() const { return m_isLoading; }
    // A read or write of the memo's storage is under way.
    bool isWorking() const { return m_storageCalls > 0; }

    // ---- Stored-data notices (the memo's id; other ids change nothing) ----
    // The queue made or remade the note: read it again.
    void sourceProcessed(const QString &sourceId);
    // The memo was renamed: follow its title.
    void sourceRenamed(const QString &sourceId);

    // ---- Fixed ----
    const storage::Source &source() const { return m_source; }
    const storage::SourceRepository &repository() const { return *m_setup.repository; }
    bool isWrittenMemo() const { return m_source.type == storage::SourceType::note; }
    // The written memo's first non-blank line is its "# " title.
    bool titleLivesInMemo() const { return m_titleLivesInMemo; }
    bool focusesEditor() const { return m_focusesEditor; }
    // "메모" for a written memo, else "원본".
    QString originalTabLabel() const;

    // ---- State ----
    SourceDetailTab selectedTab() const { return m_selectedTab; }
    bool opensNoteWhenReady() const { return m_opensNoteWhenReady; }
    const storage::Source &live() const { return m_live; }
    const std::optional<QString> &markdownText() const { return m_markdownText; }
    const std::optional<QDateTime> &markdownUpdatedAt() const { return m_markdownUpdatedAt; }
    const std::optional<QString> &markdownError() const { return m_markdownError; }
    const std::optional<std::pair<qint64, qint64>> &markdownProgress() const { return m_markdownProgress; }
    storage::MarkdownStatus noteStatus() const { return m_liveStatus.value_or(m_source.markdownStatus); }
    bool noteManuallyEdited() const { return m_noteManuallyEdited; }
    // The original as last stored.
    QString displayContent() const;
    // Goes up whenever displayContent() changes: the page compares it instead of a body that
    // can run to millions of characters.
    quint64 displayContentRevision() const { return m_displayContentRevision; }
    // User-perceived characters of displayContent(); none while a long one is still counted
    // off the GUI thread (a few hundred milliseconds per ten million characters; changed()
    // follows).
    const std::optional<qsizetype> &displayCharacterCount() const { return m_displayCount; }
    // User-perceived characters (grapheme clusters) of text.
    static qsizetype characterCount(const QString &text);
    const std::optional<QString> &toastMessage() const { return m_toastMessage; }
    // The tab control is disabled while an edit is open or a regeneration runs.
    bool isBusyEditing() const { return m_isEditing || m_isEditingOriginal || m_isRegenerating; }

    // ---- Title ----
    // The title field's commit: a blank or unchanged title is dropped; the rest is stored off the
    // GUI thread and announced as "sourceRenamed", which the page follows. The future finishes
    // once the write and its announcement are done.
    QFuture<void> rename(const QString &title);

    // ---- Tabs ----
    // The user's choice: ends the automatic switch; for a written memo moving to the note, saves
    // the memo and remakes a changed note.
    void selectTab(SourceDetailTab tab);

    // ---- Written memo (autosave and remake) ----
    const QString &noteDraft() const { return m_noteDraft; }
    const QString &savedContent() const { return m_savedContent; }
    // The failure of the last memo save (its description); none after a good save.
    const std::optional<QString> &noteSaveError() const { return m_noteSaveError; }
    // "저장 못 함" while the last save failed: the editor's save label.
    std::optional<QString> memoSaveStatus() const
    {
        return m_noteSaveError ? std::optional<QString>(autosaveFailedText) : std::nullopt;
    }
    bool isRefreshingNote() const { return m_isRefreshingNote; }
    bool noteChangedSinceSummary() const { return m_noteChangedSinceSummary; }
    // Every change of the editor's text: restarts the 0.6 s wait before the save.
    void setNoteDraft(const QString &text);
    // Stores the memo's text now (the content column only) when it changed; also before the
    // wiki promotion and on leaving.
    void saveMemo();
    void scheduleSummaryRefresh();
    void refreshSummary(bool force);
    // The summary card's "remake now": asks first when the note was edited by hand.
    void regenerateNow();

    // ---- Note tab ----
    static inline const QString checkboxFailedText = QStringLiteral("체크 표시를 저장하지 못했어요.");
    // The note without its leading "# " title line and the blank lines around it, and the
    // number of stored lines dropped; the text unchanged and 0 when its first non-blank line
    // is no "# " title.
    static std::pair<QString, int> stripLeadingTitle(const QString &text);
    // The memo's tags: topics as a JSON array of strings; none when absent or malformed.
    static std::optional<QStringList> tagsOf(const storage::Source &memo);
    // Ticks or clears the box on line storedLine of the note file. A toggle the file store
    // declined (the file changed outside) reloads the note from its file; a failed one shows a
    // failure toast; neither shows the box changed. A missing row or a line without a box
    // changes nothing.
    void toggleCheckbox(int storedLine);
    // "다시 정리": marks the note pending and asks the queue to make it again; nothing without a
    // queue that retries.
    void retryNote();

    // ---- Overwrite question ----
    bool showsOverwriteConfirm() const { return m_showOverwriteConfirm; }
    void confirmOverwrite();
    void cancelOverwrite();

    // ---- Polish edit of the note ----
    bool isEditing() const { return m_isEditing; }
    const QString &draft() const { return m_draft; }
    const std::optional<QString> &saveError() const { return m_saveError; }
    bool canSaveEdit() const { return !m_draft.trimmed().isEmpty(); }
    void startEditing();
    void setDraft(const QString &text);
    void cancelEditing();
    void saveEdit();

    // ---- Edit of the original ----
    bool isEditingOriginal() const { return m_isEditingOriginal; }
    const QString &originalDraft() const { return m_originalDraft; }
    const std::optional<QString> &originalSaveError() const { return m_originalSaveError; }
    bool isRegenerating() const { return m_isRegenerating; }
    bool canSaveOriginal() const { return !m_originalDraft.trimmed().isEmpty(); }
    void startEditingOriginal();
    void setOriginalDraft(const QString &text);
    void cancelEditingOriginal();
    // Asks first when a hand-edited note would be overwritten; else applies.
    void saveOriginalEdit();
    // Stores text as the memo's content, then has the queue make the note again from it. A
    // failed store keeps the editor open with the error.
    void applyOriginal(const QString &text);

    // ---- Revision history ----
    static QString revisionReasonLabel(storage::SourceRevisionReason reason);
    const QList<storage::SourceRevision> &revisions() const { return m_revisions; }
    storage::SourceRevisionReason currentReason() const { return m_currentReason; }
    qint64 currentVersion() const { return m_currentVersion; }
    // The revisions and the present note, higher versions first (stable).
    QList<HistoryEntry> historyEntries() const;
    bool showsHistory() const { return m_showHistory; }
    const std::optional<storage::SourceRevision> &pendingDelete() const { return m_pendingDelete; }
    const std::optional<QString> &restoreError() const { return m_restoreError; }
    void toggleHistory();
    void restore(const storage::SourceRevision &revision);
    void askDelete(const storage::SourceRevision &revision);
    void cancelDelete();
    void deletePendingRevision();

Q_SIGNALS:
    // Any state above changed; views read it again.
    void changed();
    // A message for the page's toast (also kept in toastMessage()).
    void toastRequested(const QString &message);
    // The tab moved by itself once the note was ready (views animate it).
    void noteOpenedByItself();

private:
    // What one read of the memo's storage brings back.
    struct StoredState {
        std::optional<storage::Source> row; // none: gone or unreadable (logged)
        QList<storage::SourceRevision> revisions;
        std::optional<QString> markdown; // the note file's text, when asked for
    };
    // Off the GUI thread.
    static std::optional<storage::Source> readRow(const storage::SourceRepository &repository, const QString &id);
    static StoredState readState(const storage::SourceRepository &repository, const QString &id, bool withMarkdown);
    // The description of a failed store of text as the memo's content; none on success.
    static std::optional<QString> storeContent(const storage::SourceRepository &repository, const QString &id,
                                               const QString &text);
    template <typename Work, typename Done>
    void onStorage(Work work, Done done);
    void readStateThen(bool withMarkdown, std::function<void(StoredState)> done);
    void takeState(const StoredState &state);
    bool takeMemoDraft();
    void saveMemoNow();
    void saveThenRemake();
    void finishMemoSave(const QString &text, const std::optional<QString> &failure);
    void loadNote();
    void reload();
    // Keeps content as the original shown, counting a change in displayContentRevision().
    void setDisplayContent(const std::optional<QString> &content);
    // Counts displayContent()'s characters: at once when short, else on a worker.
    void countDisplayCharacters();
    void takeRowStatus(const storage::Source &row);
    void schedulePoll();
    void pollOnce();
    void stopPolling();
    void refreshAfterProcessing();
    void openNoteIfReady();
    void retitleFromMemo();
    void finishRemake();
    void restoreUnsavedEdits();
    void stashUnsavedEdits();
    void deleteRevision(const storage::SourceRevision &revision);
    void requestReindex();
    void showToast(const QString &message);
    std::optional<QueueCalls> queue() const;
    platform::DelayedCalls &delayedCalls() const;

    storage::Source m_source;
    Setup m_setup;
    bool m_titleLivesInMemo = false;
    bool m_focusesEditor = false;
    bool m_appeared = false;
    bool m_left = false;

    SourceDetailTab m_selectedTab = SourceDetailTab::original;
    storage::Source m_live;
    bool m_opensNoteWhenReady = false;
    QString m_noteDraft;
    QString m_savedContent;
    std::optional<QString> m_noteSaveError;
    bool m_noteChangedSinceSummary = false;
    bool m_isRefreshingNote = false;
    std::optional<QString> m_markdownText;
    std::optional<QDateTime> m_markdownUpdatedAt;
    std::optional<QString> m_markdownError;
    std::optional<std::pair<qint64, qint64>> m_markdownProgress;
    std::optional<storage::MarkdownStatus> m_liveStatus;
    bool m_isEditing = false;
    QString m_draft;
    std::optional<QString> m_saveError;
    std::optional<QString> m_displayContent;
    quint64 m_displayContentRevision = 0;
    std::optional<qsizetype> m_displayCount;
    bool m_isEditingOriginal = false;
    QString m_originalDraft;
    std::optional<QString> m_originalSaveError;
    bool m_isRegenerating = false;
    bool m_noteManuallyEdited = false;
    bool m_showOverwriteConfirm = false;
    std::optional<QString> m_pendingOriginal;
    QList<storage::SourceRevision> m_revisions;
    storage::SourceRevisionReason m_currentReason = storage::SourceRevisionReason::generation;
    qint64 m_currentVersion = 1;
    bool m_showHistory = false;
    std::optional<storage::SourceRevision> m_pendingDelete;
    std::optional<QString> m_restoreError;
    std::optional<QString> m_toastMessage;

    std::shared_ptr<platform::DelayedCalls::Call> m_saveCall; // the pending autosave
    std::shared_ptr<platform::DelayedCalls::Call> m_refreshCall; // the pending remake
    std::shared_ptr<platform::DelayedCalls::Call> m_pollCall; // the next poll

    bool m_isLoading = false;
    int m_storageCalls = 0; // asked and not yet back on the GUI thread
    std::optional<QString> m_storingContent; // the memo text a save under way stores
    std::optional<QString> m_remakeAfterSaveOf; // the save of this text is followed by a remake
    QThreadPool m_storage; // one thread: the page's reads and writes in order
};

} // namespace quorlin::ui::detail
