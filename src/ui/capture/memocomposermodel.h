#pragma once

#include "app/memosaves.h"
#include "capture/capturedvalues.h"
#include "capture/fileimporter.h"
#include "platform/delayedcalls.h"
#include "platform/serialstore.h"
#include "services/usagestats.h"
#include "storage/source.h"
#include "storage/sourcerepository.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorlin::capture {
class ComposerDrafts;
class DialogEscapeRelay;
}

namespace quorlin::ui::captureui {

// Which frame a memo composer is shown in: the quick-note popup or a compose tab of a pane.
enum class ComposerChrome { popup, tab };

// The state and rules of one memo composer, without its widgets: what was typed, whether the
// quote was removed, the attached files, the last save error, the drop highlight and the
// discard confirmation; the draft it writes through to; the save that writes a memo row and
// imports the attached files; and when closing must ask first.
//
// A save that another program's lock or a full disk kept out is tried again on the composer's
// own timer and at the next edit of the text (with the text as it is then); once stored, the tab
// moves on and the popup closes with its toast. Once the composer goes (closed without
// discarding, or another screen opened in the tab) or the program quits, the text goes to the
// program's store (Setup::saves), which outlives the composer and the run and keeps trying; the
// draft then goes, so the text is not saved a second time. Meanwhile the draft is marked kept
// (ComposerDrafts::setSaveKept), and closing asks nothing. Every try of one composer writes the
// memo under the same id, so the memo is stored once however often it is tried.
//
// GUI thread only. The memo row is written by the program's store (Setup::saves), the one writer
// of the memo however often it is tried or handed on, and read back on the composer's own storage
// thread; without a store the composer writes it there itself. That thread goes on alone when the
// composer goes, so closing never waits for a write another program's lock holds up; attached
// files are imported on a worker thread by importAttachments(), which outlives the composer.
class MemoComposerModel : public QObject {
    Q_OBJECT

public:
    struct Setup {
        ComposerChrome chrome = ComposerChrome::popup;
        QString draftId;                   // the key of this composer's draft
        std::optional<quorlin::capture::CapturedText> quote; // the popup's quoted selection; never in a tab
        // Must outlive the composer and its row write (platform::SerialStore::waitForDetached).
        storage::SourceRepository *repository = nullptr;
        quorlin::capture::WakeQueue wakeQueue;               // the processing queue; empty when there is none
        services::UsageRecorder recordUsage; // counts the saved memos; empty counts nothing
        quorlin::capture::DialogEscapeRelay *escape = nullptr; // the popup's relay; null in a tab
        // The tab's continuation: the saved memo, or none after a save of files only.
        std::function<void(const std::optional<storage::Source> &)> onSaved;
        // The tab's report of a failed save (a toast in the window that holds the tab); empty
        // asks AppCommands for a failure toast, which the receiving window shows.
        std::function<void(const QString &)> onSaveFailed;
        std::function<void()> dismiss;     // closes the composer
        quorlin::capture::ComposerDrafts *drafts = nullptr;  // null for ComposerDrafts::shared()
        platform::DelayedCalls *delayedCalls = nullptr;      // null: the Qt timers
        // The program's store of typed texts, which writes the memo's row; must outlive the
        // composer. Null: the composer writes the row itself, and a failed save is tried again
        // only while the composer lives.
        app::MemoSaves *saves = nullptr;
    };

    // A tab's save that another program's lock or a full disk kept out is tried again this long
    // after, on its own, until it is stored (its failure toast is not repeated meanwhile).
    static constexpr std::chrono::milliseconds saveRetryDelay{2000};

    // "저장하지 못했어요. 다시 눌러 주세요.": the failed save's message (a lock or a full disk
    // is told as DatabaseError describes it).
    static const QString saveFailedMessage;
    // "저장하지 않고 닫으면 되돌릴 수 없어요.": the discard confirmation's message.
    static const QString discardMessage;

    explicit MemoComposerModel(Setup setup, QObject *parent = nullptr);
    ~MemoComposerModel() override;

    ComposerChrome chrome() const { return m_setup.chrome; }
    const QString &draftId() const { return m_setup.draftId; }
    const std::optional<quorlin::capture::CapturedText> &quote() const { return m_setup.quote; }

    const QString &noteText() const { return m_noteText; }
    bool quoteCleared() const { return m_quoteCleared; }
    const QList<QUrl> &attachments() const { return m_attachments; }
    const std::optional<QString> &saveError() const { return m_saveError; }
    bool isDropTarget() const { return m_isDropTarget; }
    bool showsDiscardConfirm() const { return m_showsDiscardConfirm; }

    // A quote was given and not removed.
    bool isQuoteShown() const { return m_setup.quote.has_value() && !m_quoteCleared; }
    // The quote is shown, a file is attached, or the text has more than white space.
    bool canSave() const;
    // "작성 중인 메모를 버릴까요?" with text; else "가져온 인용을 버릴까요?" without files; else
    // "가져온 파일 N개를 버릴까요?".
    QString discardTitle() const;

    // When the composer comes on screen: the fields are read from the draft (whose folder, for a
    // new memo of a folder, was set with its key by whoever opened the tab). From then on every
    // change of the text, the attachments or the quote's removal is written to the draft, and
    // the escape relay's presses count.
    void restoreDraft();

    void setNoteText(const QString &text);
    // Files dropped or pasted: see chat::ChatAttachmentChips::add. Returns whether any of them
    // was not attached before (accepted or refused alike).
    bool addFiles(const QList<QUrl> &urls);
    // A drag hovers over the composer (or left it). Files of the program's own drags (memos,
    // folders) are no drop: ownDragInFlight keeps the highlight off.
    void setDropTargeted(bool targeted, bool ownDragInFlight);
    void removeAttachment(const QUrl &url);
    // The quote's "지우기"; nothing brings the quote back but a restored draft.
    void clearQuote();
    // The popup's "닫기", and every Escape: ask first when there is something to lose, else
    // dismiss at once; a save kept for later (isSaveKept()) goes to the store without asking.
    void requestClose();
    // The confirmation's "버리기" (dismiss without saving) and "계속 쓰기" (back to writing).
    void confirmDiscard();
    void cancelDiscard();

    // Saves: files only import their files; otherwise one memo row (a note, or selected text
    // with the quote) is written, filed into the draft's folder, announced, and then the files
    // are imported. Afterwards the draft is removed and the tab moves on (onSaved) or the popup
    // closes (dismiss). A failed row write sets saveError, and in a tab, which has no footer to
    // show it, also calls onSaveFailed (else asks AppCommands for a failure toast) with the
    // message; nothing else happens and the draft stays.
    // The memo row is written off the GUI thread (by the store, else on the composer's storage)
    // and the rest follows when it is back; a save asked while one runs does nothing. Returns the
    // end of the whole save (the row, then the attachment import when one was started); a
    // finished future when nothing was saved.
    QFuture<void> save();
    // A save's row write is under way.
    bool isSaving() const { return m_saving; }
    // A save the user asked for is under way or failed and is tried again, and closing hands it
    // to the program's store (there is one, and a text or a quote to store).
    bool isSaveKept() const;
    // The quit closes the popup without asking: what a save would keep (the text or the quote as
    // a memo under the id every try uses, and the files) goes to the program's store, whether or
    // not a save was asked, unless the user discarded it. Once; nothing without a store.
    void handOverAtQuit();

    // Imports files one after another on a worker thread, files each into folder when given,
    // and posts one "captureSaved" with the summary when all are done: the message (the memo's
    // toast, when the save wrote one), "파일 N개" for the files read, "파일을 가져오지 못했어요"
    // when there is nothing to say, and " · N개는 못 읽었어요" for the files that failed. Holds
    // copies of everything it needs, so the composer may close at once. The repository's
    // database queue must outlive it.
    static QFuture<void> importAttachments(const QList<QUrl> &urls,
                                           const storage::SourceRepository &repository,
                                           const quorlin::capture::WakeQueue &wakeQueue,
                                           const services::UsageRecorder &recordUsage,
                                           const std::optional<QString> &folder,
                                           const std::optional<QString> &message);

    // The toast text of importAttachments() for `imported` of `total` files read.
    static QString attachmentToast(const std::optional<QString> &message, int imported, int total);

Q_SIGNALS:
    void noteTextChanged();
    void quoteClearedChanged();
    void attachmentsChanged();
    void saveErrorChanged();
    void dropTargetChanged();
    void showsDiscardConfirmChanged();

private:
    quorlin::capture::ComposerDrafts &drafts() const;
    QString trimmedText() const { return m_noteText.trimmed(); }
    void setAttachments(const QList<QUrl> &attachments);
    void setQuoteCleared(bool cleared);
    void setSaveError(const std::optional<QString> &error);
    void setShowsDiscardConfirm(bool shows);
    void finish(const std::optional<storage::Source> &saved);
    // Shows message as the save's error, in a toast too where the composer has no footer (once:
    // not again for the tab's own retries); a tab tries a lock or a full disk again later.
    void failSave(const QString &message, bool retried);
    void cancelSaveRetry();
    // Keeps the draft's kept mark in step with isSaveKept().
    void markSaveKept();
    // A failed (or still running) save goes to the store, with its files' import; once.
    void handToStore();
    // What the composer holds goes to the store, and its files to their import.
    void handOver();
    // Counts, wakes the queue and (postSaved) posts "sourceSaved" for a memo just written.
    void announceSaved(const storage::Source &memo, bool quoted, bool postSaved);
    // The quote as the store keeps it, when it is shown.
    std::optional<app::MemoSaves::Quote> storeQuote() const;
    // The store wrote the memo's row: read back, then on as after the composer's own write.
    void storeStored();
    // The row's write failed with failure (what the user is told).
    void rowFailed(const QString &failure);
    // The row is written: the rest of the save (whole ends with it). postSaved: "sourceSaved" is
    // still to be posted (the store posts its own).
    void rowStored(const storage::Source &memo, const std::shared_ptr<void> &whole, bool quoted,
                   const std::optional<QString> &folder, const QList<QUrl> &attachments, bool postSaved);
    storage::Source newMemo() const;

    Setup m_setup;
    bool m_onScreen = false;
    QString m_noteText;
    bool m_quoteCleared = false;
    QList<QUrl> m_attachments;
    std::optional<QString> m_saveError;
    bool m_isDropTarget = false;
    bool m_showsDiscardConfirm = false;
    bool m_saving = false;
    bool m_retrying = false; // the save under way is the tab's own retry
    bool m_handedOff = false; // the store has the memo's text
    bool m_discarded = false; // the user confirmed the discard
    QString m_memoId;         // the id every try of the next memo writes it under
    bool m_inStore = false;   // the store has this memo's row to write and has not written it
    std::shared_ptr<void> m_savingEnd; // the end of the save the store is writing
    std::shared_ptr<platform::DelayedCalls::Call> m_saveRetry;
    // Closed detached when the composer goes: a row write asked still lands, nothing comes back,
    // and the window does not wait for it. Its work holds the repository's queue, which the
    // program keeps until every detached store has ended.
    platform::SerialStore m_storage;
};

} // namespace quorlin::ui::captureui
