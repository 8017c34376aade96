#pragma once

#include "platform/delayedcalls.h"
#include "storage/source.h"
#include "ui/detail/sourcedetailqueue.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorlin::app {
class MemoSaves;
}

namespace quorlin::ui::detail {

class LiveMemo;
class SourceDetailStorage;

// The text of a written memo while it is typed: its autosave, its title taken from the memo's
// "# " first line, and the remake of its note from it.
//
// Saves: 0.6 s after the last change; at once on leaving the page, on moving to the note tab
// and before the wiki promotion (save()); and when the quit collects the texts. A save hands the
// text to the program's MemoSaves, which stores the content column only and outlives the page: a
// failed save keeps the text, says so (saveError()) and is tried again on its own until it is
// stored; the page is told when it is. A page opened on a memo whose text is still pending there
// shows that text, not the stored one.
// Title: when the user gave the memo its title, a saved "# " first line renames the memo; a
// rename made elsewhere rewrites the draft's heading (followTitle()).
// Remake: 30 s after the last save the queue makes the note again from the text stored when it
// gets to it (the page hands it no text: its saves are the text's one writer); never on its own
// for a hand-edited note; again 30 s later while the memo's row says the queue is still at work
// on it. A remake asked while a save is under way follows that save. Leaving the page hands the
// remake due to the queue at once, even while one is under way or the queue works on the memo:
// the queue runs it after that work, so the note follows the text stored last.
//
// Threads: GUI thread only. Saves go through MemoSaves, in the order asked; the page's other
// writes through its storage. Timers, queue completions and the store's answers are bound to the
// page, so once it is gone they touch nothing; a remake due after the save on leaving is handed
// to the store, which asks the queue once the text is stored.
class WrittenMemo {
public:
    static constexpr std::chrono::milliseconds autosaveDelay{600};
    static constexpr std::chrono::milliseconds remakeDelay{30000};
    static inline const QString autosaveFailedText = QStringLiteral("저장 못 함");

    // source: the memo as read when the page was made; every argument must outlive this.
    // changed is called where the memo's state changed outside a storage call.
    WrittenMemo(const storage::Source &source, SourceDetailStorage &storage, app::MemoSaves &saves, LiveMemo &memo,
                const SourceDetailQueue &queue, platform::DelayedCalls &delayedCalls, QObject &page,
                std::function<void()> changed);
    WrittenMemo(const WrittenMemo &) = delete;
    WrittenMemo &operator=(const WrittenMemo &) = delete;

    // A memo the user wrote (not captured): the only kind this saves or remakes.
    bool isWritten() const { return m_isWritten; }
    // The written memo's first non-blank line is its "# " title.
    bool titleLivesInMemo() const { return m_titleLivesInMemo; }
    const QString &draft() const { return m_draft; }
    const QString &savedContent() const { return m_savedContent; }
    // The failure of the last save (its description); none after a good save.
    const std::optional<QString> &saveError() const { return m_saveError; }
    bool isRefreshingNote() const { return m_isRefreshingNote; }
    // A text handed to the store is not answered yet.
    bool isSaving() const { return m_storingContent.has_value(); }
    bool noteChangedSinceSummary() const { return m_noteChangedSinceSummary; }

    // The page appeared: remakes may be scheduled again.
    void appear();
    // The page goes: saves, then starts the remake that is due; nothing waits for later.
    void leave();

    // Every change of the editor's text: restarts the wait before the save.
    void setDraft(const QString &text);
    // A rename made elsewhere: the draft's "# " heading takes title.
    void followTitle(const QString &title);
    // Stores the draft now when it changed (off the GUI thread).
    void save();
    void saveThenRemake();
    void scheduleRemake();
    // force: also over a hand-edited note.
    void remake(bool force);
    // The user agreed to overwrite the hand-edited note: remakes it now.
    void remakeOverHandEdit();
    // The queue's work on the memo is taken in: a text saved meanwhile gets its own remake.
    void processed();

private:
    bool takeDraft();
    // The text the memo's row holds once the store is done with what was handed to it.
    QString textStoredLast() const;
    // The store's answers about this memo.
    void stored(const QString &text);
    void failed(const QString &text, const QString &reason);
    void finishSave(const QString &text, const std::optional<QString> &failure);
    void retitle();
    void finishRemake();
    void cancelRemake();

    const storage::Source &m_source;
    SourceDetailStorage &m_storage;
    app::MemoSaves &m_saves;
    LiveMemo &m_memo;
    const SourceDetailQueue &m_queue;
    platform::DelayedCalls &m_delayedCalls;
    QObject &m_page;
    std::function<void()> m_changed;
    const bool m_isWritten;
    bool m_titleLivesInMemo = false;

    bool m_left = false; // the page left and has not appeared since
    QString m_draft;
    QString m_savedContent;
    std::optional<QString> m_saveError;
    bool m_noteChangedSinceSummary = false;
    bool m_isRefreshingNote = false;
    std::shared_ptr<platform::DelayedCalls::Call> m_saveCall; // the pending autosave
    std::shared_ptr<platform::DelayedCalls::Call> m_refreshCall; // the pending remake
    std::optional<QString> m_storingContent; // the text a save under way stores
    std::optional<QString> m_lastHanded;     // the text this page handed to the store last
    std::optional<QString> m_remakeAfterSaveOf; // the save of this text is followed by a remake
    bool m_readingForRemake = false; // a remake waits for the row's read before it asks the queue
};

} // namespace quorlin::ui::detail
