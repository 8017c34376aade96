#pragma once

#include "ui/detail/sourcedetailqueue.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quorlin::app {
class MemoSaves;
class UnsavedEdits;
} // namespace quorlin::app

namespace quorlin::ui::detail {

class LiveMemo;
class SourceDetailStorage;

// The memo page's edits of a captured memo's note and original: the polish edit of the note, a
// ticked box in the note, the edit of the original with the remake it sets off, and an open
// edit kept in UnsavedEdits while the page is away.
//
// Threads: GUI thread only. The changed original goes to the program's MemoSaves, the one writer
// of a memo's text, and the remake follows its store; the other writes go through the page's
// storage. What comes back is bound to the page, so once it is gone it touches nothing.
class SourceDetailEdits {
public:
    static inline const QString noQueueText = QStringLiteral("처리 엔진을 사용할 수 없어요.");
    static inline const QString memoUnreadableText =
        QStringLiteral("메모를 다시 읽지 못해 저장하지 않았어요.");
    static inline const QString checkboxFailedText = QStringLiteral("체크 표시를 저장하지 못했어요.");

    struct Hooks {
        // The edits' state changed outside a storage call.
        std::function<void()> changed;
        // The page moves to the note tab, or to the original tab.
        std::function<void()> showNote;
        std::function<void()> showOriginal;
    };

    // Every argument must outlive this.
    SourceDetailEdits(SourceDetailStorage &storage, LiveMemo &memo, const SourceDetailQueue &queue,
                      app::UnsavedEdits &unsavedEdits, app::MemoSaves &saves, QObject &page, Hooks hooks);
    SourceDetailEdits(const SourceDetailEdits &) = delete;
    SourceDetailEdits &operator=(const SourceDetailEdits &) = delete;

    // ---- Polish edit of the note ----
    bool isEditing() const { return m_note.isOpen; }
    const QString &draft() const { return m_note.draft; }
    const std::optional<QString> &saveError() const { return m_note.saveError; }
    bool canSaveEdit() const { return !m_note.draft.trimmed().isEmpty(); }
    void startEditing();
    void setDraft(const QString &text);
    void cancelEditing();
    // Writes the trimmed draft as a hand edit of the note (the old note becomes a revision).
    void saveEdit();

    // ---- A box in the note ----
    // Ticks or clears the box on line storedLine of the note file. A toggle the file store
    // declined (the file changed outside) reloads the note from its file; a failed one shows a
    // failure toast; neither shows the box changed. A missing row or a line without a box
    // changes nothing.
    void toggleCheckbox(int storedLine);

    // ---- Edit of the original ----
    bool isEditingOriginal() const { return m_original.isOpen; }
    const QString &originalDraft() const { return m_original.draft; }
    const std::optional<QString> &originalSaveError() const { return m_original.saveError; }
    bool isRegenerating() const { return m_isRegenerating; }
    bool canSaveOriginal() const { return !m_original.draft.trimmed().isEmpty(); }
    void startEditingOriginal();
    void setOriginalDraft(const QString &text);
    void cancelEditingOriginal();
    // Hands text to MemoSaves as the memo's content; once stored, the queue makes the note again
    // from it (also when the page is gone by then). A failed store keeps the editor open with the
    // error while MemoSaves tries again.
    void applyOriginal(const QString &text);
    // The reread after processing is taken in: the remake of the note is over.
    void processed() { m_isRegenerating = false; }

    // ---- Kept edits ----
    // The page goes: an open edit that changed something is kept under the memo's id.
    void stashUnsaved();
    // The page comes back: reopens a kept edit (taking it); whether there was one.
    bool restoreUnsaved();

private:
    // One of the two editors.
    struct Editor {
        bool isOpen = false;
        QString draft;
        std::optional<QString> saveError; // of its last save
    };
    // Opens editor on text, on the tab showTab moves to.
    void open(Editor &editor, const QString &text, const std::function<void()> &showTab);
    void setDraft(Editor &editor, const QString &text);
    void close(Editor &editor);

    SourceDetailStorage &m_storage;
    LiveMemo &m_memo;
    const SourceDetailQueue &m_queue;
    app::UnsavedEdits &m_unsavedEdits;
    app::MemoSaves &m_saves;
    QObject &m_page;
    Hooks m_hooks;

    Editor m_note; // the polish edit of the note
    Editor m_original;
    std::optional<QString> m_applied; // the original handed to the store and not stored yet
    bool m_isRegenerating = false;
};

} // namespace quorlin::ui::detail
