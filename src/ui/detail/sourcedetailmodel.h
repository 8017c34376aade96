#pragma once

#include "platform/delayedcalls.h"
#include "storage/source.h"
#include "storage/sourcerevision.h"
#include "ui/detail/livememo.h"
#include "ui/detail/revisionhistory.h"
#include "ui/detail/sourcedetailedits.h"
#include "ui/detail/sourcedetailqueue.h"
#include "ui/detail/writtenmemo.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace quorlin::app {
class MemoSaves;
class UnsavedEdits;
}
namespace quorlin::processing {
class ProcessingQueue;
}
namespace quorlin::storage {
class SourceRepository;
}

namespace quorlin::ui::detail {

class SourceDetailStorage;

// The two tabs of a memo page: the AI note ("정리본") and the original ("원본"/"메모").
enum class SourceDetailTab { markdown, original };

// The state of one memo page and everything it does without drawing. The editors and the
// history list are thin views over it. It owns the page's parts and answers for them:
//   SourceDetailStorage  the page's own storage thread, its reads and writes in order;
//   LiveMemo             the memo as stored now: loading, polling while the note is being made,
//                        following processing notices;
//   WrittenMemo          a written memo's autosave, title from its first line and note remake;
//   SourceDetailEdits    the polish edit of the note, a ticked box, the edit of the original,
//                        and an open edit kept while the page is away;
//   RevisionHistory      the history of the note, its restores and deletions.
// The tabs, the title, the overwrite question, the toast and the page's life stay here.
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
// The quit collects a memo text not yet handed in (MemoSaves::collectDrafts).
//
// Threads: GUI thread only (asserted). The written memo's text is stored by the program's
// MemoSaves; the other reads and writes of the memo's row and files run on the model's own
// storage thread, one at a time in the order asked, and their results come back on the GUI thread
// (changed() once none is left under way); until the first read is back the page is loading. The
// destructor never waits: work asked still runs to its end without the page. The processing
// queue's work is awaited through its futures.
class SourceDetailModel : public QObject {
    Q_OBJECT

public:
    using QueueCalls = SourceDetailQueueCalls;
    // The calls of queue (kept alive by them); none for a null queue.
    static std::optional<QueueCalls> queueCalls(const std::shared_ptr<processing::ProcessingQueue> &queue);

    // Everything shared the page works with. repository, unsavedEdits and memoSaves are required
    // and must outlive the model (the repository also the page's detached writes).
    struct Setup {
        const storage::SourceRepository *repository = nullptr;
        app::UnsavedEdits *unsavedEdits = nullptr;
        // The program's store of typed memo texts, which outlives the page.
        app::MemoSaves *memoSaves = nullptr;
        // The queue as it is at the moment of asking; empty or none before the application
        // started one.
        SourceDetailQueue queue;
        // Null: the Qt timers.
        platform::DelayedCalls *delayedCalls = nullptr;
    };

    static constexpr std::chrono::milliseconds memoAutosaveDelay = WrittenMemo::autosaveDelay;
    static constexpr std::chrono::milliseconds summaryRefreshDelay = WrittenMemo::remakeDelay;
    static constexpr std::chrono::milliseconds pollInterval = LiveMemo::pollInterval;

    static inline const QString &autosaveFailedText = WrittenMemo::autosaveFailedText;
    static inline const QString overwriteTitle = QStringLiteral("정리본을 다시 만들까요?");
    static inline const QString overwriteMessage = QStringLiteral(
        "정리본을 다시 만들면 직접 고친 내용을 덮어써요. 이전 버전은 갱신 이력에서 되돌릴 수 있어요.");

    // One row of the revision history.
    using HistoryEntry = RevisionHistory::Entry;

    // source: the memo as read when the page was made. initialTab: the tab to open on, else the
    // rule of the memo's kind. isPreview: a preview never takes the editor focus.
    SourceDetailModel(storage::Source source, Setup setup,
                      std::optional<SourceDetailTab> initialTab = std::nullopt, bool isPreview = false,
                      QObject *parent = nullptr);
    ~SourceDetailModel() override;

    // ---- Life ----
    void appear();
    void leave();
    bool isPolling() const { return m_memo.isPolling(); }
    // The first read of the note since appear() is not back yet.
    bool isLoading() const { return m_memo.isLoading(); }
    // A read or write of the memo's storage is under way, or the memo's text handed to the
    // store is not answered yet.
    bool isWorking() const;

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
    bool titleLivesInMemo() const { return m_written.titleLivesInMemo(); }
    bool focusesEditor() const { return m_focusesEditor; }
    // "메모" for a written memo, else "원본".
    QString originalTabLabel() const;

    // ---- State ----
    SourceDetailTab selectedTab() const { return m_selectedTab; }
    bool opensNoteWhenReady() const { return m_opensNoteWhenReady; }
    const storage::Source &live() const { return m_memo.row(); }
    const std::optional<QString> &markdownText() const { return m_memo.markdownText(); }
    const std::optional<QDateTime> &markdownUpdatedAt() const { return m_memo.markdownUpdatedAt(); }
    const std::optional<QString> &markdownError() const { return m_memo.markdownError(); }
    const std::optional<std::pair<qint64, qint64>> &markdownProgress() const { return m_memo.markdownProgress(); }
    storage::MarkdownStatus noteStatus() const { return m_memo.noteStatus(); }
    bool noteManuallyEdited() const { return m_memo.noteManuallyEdited(); }
    // The original as last stored.
    QString displayContent() const { return m_memo.displayContent(); }
    // Goes up whenever displayContent() changes: the page compares it instead of a body that
    // can run to millions of characters.
    quint64 displayContentRevision() const { return m_memo.displayContentRevision(); }
    // User-perceived characters of displayContent(); none while a long one is still counted
    // off the GUI thread (a few hundred milliseconds per ten million characters; changed()
    // follows).
    const std::optional<qsizetype> &displayCharacterCount() const { return m_memo.displayCharacterCount(); }
    // User-perceived characters (grapheme clusters) of text.
    static qsizetype characterCount(const QString &text) { return LiveMemo::characterCount(text); }
    const std::optional<QString> &toastMessage() const { return m_toastMessage; }
    // The tab control is disabled while an edit is open or a regeneration runs.
    bool isBusyEditing() const
    {
        return m_edits.isEditing() || m_edits.isEditingOriginal() || m_edits.isRegenerating();
    }

    // ---- Title ----
    // The title field's commit: a blank or unchanged title is dropped; the rest is stored off the
    // GUI thread and announced as "sourceRenamed", which the page follows. The future finishes
    // once the write and its announcement are done.
    QFuture<void> rename(const QString &title);

    // ---- Tabs ----
    // The user's choice: ends the automatic switch; for a written memo moving to the note, saves
    // the memo and remakes a changed note.
    void selectTab(SourceDetailTab tab);

    // ---- Written memo (autosave and remake: WrittenMemo) ----
    const QString &noteDraft() const { return m_written.draft(); }
    const QString &savedContent() const { return m_written.savedContent(); }
    // The failure of the last memo save (its description); none after a good save.
    const std::optional<QString> &noteSaveError() const { return m_written.saveError(); }
    // "저장 못 함" while the last save failed: the editor's save label.
    std::optional<QString> memoSaveStatus() const
    {
        return noteSaveError() ? std::optional<QString>(autosaveFailedText) : std::nullopt;
    }
    bool isRefreshingNote() const { return m_written.isRefreshingNote(); }
    bool noteChangedSinceSummary() const { return m_written.noteChangedSinceSummary(); }
    // Every change of the editor's text: restarts the 0.6 s wait before the save.
    void setNoteDraft(const QString &text) { m_written.setDraft(text); }
    // Stores the memo's text now (the content column only) when it changed; also before the
    // wiki promotion and on leaving.
    void saveMemo() { m_written.save(); }
    void scheduleSummaryRefresh() { m_written.scheduleRemake(); }
    void refreshSummary(bool force) { m_written.remake(force); }
    // The summary card's "remake now": asks first when the note was edited by hand.
    void regenerateNow();

    // ---- Note tab ----
    static inline const QString &checkboxFailedText = SourceDetailEdits::checkboxFailedText;
    // The note without its leading "# " title line and the blank lines around it, and the
    // number of stored lines dropped; the text unchanged and 0 when its first non-blank line
    // is no "# " title.
    static std::pair<QString, int> stripLeadingTitle(const QString &text);
    // The memo's tags: topics as a JSON array of strings; none when absent or malformed.
    static std::optional<QStringList> tagsOf(const storage::Source &memo);
    // See SourceDetailEdits::toggleCheckbox.
    void toggleCheckbox(int storedLine) { m_edits.toggleCheckbox(storedLine); }
    // "다시 정리": marks the note pending and asks the queue to make it again; nothing without a
    // queue that retries.
    void retryNote();

    // ---- Overwrite question ----
    bool showsOverwriteConfirm() const { return m_showOverwriteConfirm; }
    void confirmOverwrite();
    void cancelOverwrite();

    // ---- Polish edit of the note (SourceDetailEdits) ----
    bool isEditing() const { return m_edits.isEditing(); }
    const QString &draft() const { return m_edits.draft(); }
    const std::optional<QString> &saveError() const { return m_edits.saveError(); }
    bool canSaveEdit() const { return m_edits.canSaveEdit(); }
    void startEditing() { m_edits.startEditing(); }
    void setDraft(const QString &text) { m_edits.setDraft(text); }
    void cancelEditing() { m_edits.cancelEditing(); }
    void saveEdit() { m_edits.saveEdit(); }

    // ---- Edit of the original (SourceDetailEdits) ----
    bool isEditingOriginal() const { return m_edits.isEditingOriginal(); }
    const QString &originalDraft() const { return m_edits.originalDraft(); }
    const std::optional<QString> &originalSaveError() const { return m_edits.originalSaveError(); }
    bool isRegenerating() const { return m_edits.isRegenerating(); }
    bool canSaveOriginal() const { return m_edits.canSaveOriginal(); }
    void startEditingOriginal() { m_edits.startEditingOriginal(); }
    void setOriginalDraft(const QString &text) { m_edits.setOriginalDraft(text); }
    void cancelEditingOriginal() { m_edits.cancelEditingOriginal(); }
    // Asks first when a hand-edited note would be overwritten; else applies.
    void saveOriginalEdit();
    // See SourceDetailEdits::applyOriginal.
    void applyOriginal(const QString &text) { m_edits.applyOriginal(text); }

    // ---- Revision history (RevisionHistory) ----
    static QString revisionReasonLabel(storage::SourceRevisionReason reason)
    {
        return RevisionHistory::reasonLabel(reason);
    }
    const QList<storage::SourceRevision> &revisions() const { return m_memo.revisions(); }
    storage::SourceRevisionReason currentReason() const { return m_memo.currentReason(); }
    qint64 currentVersion() const { return m_memo.currentVersion(); }
    // The revisions and the present note, higher versions first (stable).
    QList<HistoryEntry> historyEntries() const { return m_history.entries(); }
    bool showsHistory() const { return m_history.isShown(); }
    const std::optional<storage::SourceRevision> &pendingDelete() const { return m_history.pendingDelete(); }
    const std::optional<QString> &restoreError() const { return m_history.restoreError(); }
    void toggleHistory() { m_history.toggle(); }
    void restore(const storage::SourceRevision &revision) { m_history.restore(revision); }
    void askDelete(const storage::SourceRevision &revision) { m_history.askDelete(revision); }
    void cancelDelete() { m_history.cancelDelete(); }
    void deletePendingRevision() { m_history.deletePending(); }

Q_SIGNALS:
    // Any state above changed; views read it again.
    void changed();
    // A message for the page's toast (also kept in toastMessage()).
    void toastRequested(const QString &message);
    // The tab moved by itself once the note was ready (views animate it).
    void noteOpenedByItself();

private:
    // The queue's work on the memo is read back.
    void noteProcessed();
    void openNoteIfReady();
    void showToast(const QString &message);
    platform::DelayedCalls &delayedCalls() const;

    // The parts keep references to what is declared before them.
    storage::Source m_source;
    Setup m_setup; // its queue is never empty
    std::unique_ptr<SourceDetailStorage> m_storage;
    LiveMemo m_memo;
    WrittenMemo m_written;
    SourceDetailEdits m_edits;
    RevisionHistory m_history;

    bool m_focusesEditor = false;
    bool m_appeared = false;
    bool m_left = false;
    SourceDetailTab m_selectedTab = SourceDetailTab::original;
    bool m_opensNoteWhenReady = false;
    bool m_showOverwriteConfirm = false;
    std::optional<QString> m_pendingOriginal;
    std::optional<QString> m_toastMessage;
};

} // namespace quorlin::ui::detail
