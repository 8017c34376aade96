/*
 * Runs the two editors of a memo page, one for the note and one for the original text, along with
 * ticking boxes in the note. Both editors share open, setDraft and close, but save differently:
 * the note is written through the page's storage, while the original goes to the MemoSaves store
 * and is followed by a remake of the note. A failed save leaves its editor open with the draft and
 * a reason. Drafts that differ from the memo can be stashed in UnsavedEdits and reopened from
 * there.
 */
#include "ui/detail/sourcedetailedits.h"

#include "app/futurewatch.h"
#include "app/memosaves.h"
#include "app/unsavededits.h"
#include "markdown/markdownsyntax.h"
#include "platform/appcommands.h"
#include "storage/sourcenotefiles.h"
#include "storage/sourcerepository.h"
#include "ui/detail/livememo.h"
#include "ui/detail/sourcedetailstorage.h"

#include <QDebug>
#include <QPointer>

namespace quorlin::ui::detail {

using storage::Source;
using storage::SourceRevisionReason;

SourceDetailEdits::SourceDetailEdits(SourceDetailStorage &storage, LiveMemo &memo, const SourceDetailQueue &queue,
                                     app::UnsavedEdits &unsavedEdits, app::MemoSaves &saves, QObject &page,
                                     Hooks hooks)
    : m_storage(storage), m_memo(memo), m_queue(queue), m_unsavedEdits(unsavedEdits), m_saves(saves), m_page(page),
      m_hooks(std::move(hooks))
{
    // A changed original that could not be stored stays in its editor with the reason; the store
    // tries again on its own.
    QObject::connect(&saves, &app::MemoSaves::failed, &page,
                     [this](const QString &id, const QString &text, const QString &reason) {
                         // The store reports failures for other memos and for earlier texts too.
                         // If text A was applied and then B, a failure of A is ignored here
                         // because m_applied holds B; with nothing applied, the empty optional
                         // differs from any text.
                         if (id != m_storage.sourceId() || m_applied != text)
                             return;
                         m_original.saveError = reason;
                         qWarning().noquote() << "[Quorlin] Original save failed for " + id + ": " + reason;
                         m_hooks.changed();
                     });
}

// Starts afresh: an earlier draft and error are overwritten, so a caller that wants another draft
// must set it afterwards, as restoreUnsaved does.
void SourceDetailEdits::open(Editor &editor, const QString &text, const std::function<void()> &showTab)
{
    editor.draft = text;
    editor.saveError.reset();
    showTab();
    editor.isOpen = true;
    m_hooks.changed();
}

void SourceDetailEdits::setDraft(Editor &editor, const QString &text)
{
    // An unchanged text raises no changed(), so a listener that writes the draft back into its
    // field cannot start a loop.
    if (text == editor.draft)
        return;
    editor.draft = text;
    m_hooks.changed();
}

// Only the flag falls; the draft stays in memory but is no longer considered by stashUnsaved, and
// the next open replaces it.
void SourceDetailEdits::close(Editor &editor)
{
    editor.isOpen = false;
    m_hooks.changed();
}

// ---- Polish edit ----------------------------------------------------------------------------

void SourceDetailEdits::startEditing()
{
    // A memo without a note opens with an empty draft.
    open(m_note, m_memo.markdownText().value_or(QString()), m_hooks.showNote);
}

void SourceDetailEdits::setDraft(const QString &text)
{
    setDraft(m_note, text);
}

void SourceDetailEdits::cancelEditing()
{
    close(m_note);
}

void SourceDetailEdits::saveEdit()
{
    // The trimmed text is what gets stored and shown. A draft of nothing but spaces and line
    // breaks becomes empty and is not saved, and the editor stays open.
    const QString text = m_note.draft.trimmed();
    if (text.isEmpty())
        return;
    struct Written {
        std::optional<Source> row;
        std::optional<QString> failure;
    };
    m_storage.run(
        [repository = &m_storage.repository(), id = m_storage.sourceId(), text] {
            Written written{SourceDetailStorage::readRow(*repository, id), std::nullopt};
            if (!written.row)
                return written;
            // Set before the call, so the row handed to writeMarkdown already carries the mark of
            // a manual edit.
            written.row->markdownEdited = true;
            auto stored = storage::SourceNoteFiles(*repository).writeMarkdown(text, *written.row,
                                                                              SourceRevisionReason::edit);
            if (!stored.ok())
                written.failure = stored.error().description();
            return written;
        },
        [this, text](Written written) {
            if (!written.row) {
                m_note.saveError = memoUnreadableText;
                return;
            }
            if (written.failure) {
                m_note.saveError = written.failure;
                qWarning().noquote() << "[Quorlin] Markdown save failed for " + m_storage.sourceId() + ": "
                                            + *written.failure;
                return;
            }
            m_memo.setMarkdownText(text);
            m_memo.setMarkdownUpdatedAt(written.row->markdownUpdatedAt);
            m_memo.setNoteManuallyEdited(true);
            // The editor closes only here, after both failure cases have returned, so a failed
            // save never costs the user the draft.
            m_note.isOpen = false;
            m_note.saveError.reset();
            m_memo.reload();
            requestReindex(m_queue, m_storage.sourceId());
        });
}

// ---- A box in the note ----------------------------------------------------------------------

void SourceDetailEdits::toggleCheckbox(int storedLine)
{
    if (!m_memo.markdownText())
        return;
    // Works on the text held by the memo and yields the complete new note, which is what gets
    // written; with no result there is nothing to store.
    const auto toggled = markdown::toggleCheckbox(storedLine, *m_memo.markdownText());
    if (!toggled)
        return;
    struct Toggle {
        std::optional<Source> row;
        std::optional<QString> failure;
        bool applied = false;
        std::optional<QString> fileText;
    };
    m_storage.run(
        [repository = &m_storage.repository(), id = m_storage.sourceId(), text = *toggled] {
            Toggle toggle;
            toggle.row = SourceDetailStorage::readRow(*repository, id);
            if (!toggle.row)
                return toggle;
            const auto applied = storage::SourceNoteFiles(*repository).applyCheckboxToggle(text, *toggle.row);
            if (!applied.ok())
                toggle.failure = applied.error().description();
            else if (!(toggle.applied = applied.value()))
                toggle.fileText = toggle.row->loadMarkdown(repository->locations());
            return toggle;
        },
        [this, text = *toggled](Toggle toggle) {
            if (!toggle.row)
                return;
            if (toggle.failure) {
                qWarning().noquote() << "[Quorlin] Checkbox toggle failed for" << m_storage.sourceId() << ":"
                                     << *toggle.failure;
                platform::AppCommands::instance().showFailureToast(checkboxFailedText);
            } else if (toggle.applied) {
                m_memo.setMarkdownText(text);
                m_memo.setMarkdownUpdatedAt(toggle.row->markdownUpdatedAt);
            } else {
                // The file no longer matches what is shown (changed outside): show what it holds now.
                m_memo.setMarkdownText(toggle.fileText);
            }
        });
}

// ---- Edit of the original -------------------------------------------------------------------

void SourceDetailEdits::startEditingOriginal()
{
    open(m_original, m_memo.displayContent(), m_hooks.showOriginal);
}

void SourceDetailEdits::setOriginalDraft(const QString &text)
{
    setDraft(m_original, text);
}

void SourceDetailEdits::cancelEditingOriginal()
{
    close(m_original);
}

void SourceDetailEdits::applyOriginal(const QString &text)
{
    const auto calls = m_queue();
    // Without a queue the text is not stored either; the editor keeps it and shows the reason.
    if (!calls) {
        m_original.saveError = noQueueText;
        m_hooks.changed();
        return;
    }
    // Stored by the program's store of typed texts, in order with every other text of the memo
    // handed in there, before the remake, which makes the note from the text stored when it
    // runs (and so the text is kept even when the queue stops before its turn). The remake
    // follows the store also once the page is gone.
    m_applied = text;
    // The callback may run after the page is gone, so the page's life stands for this object's.
    // The remake uses only the captured reprocess and id; members may be touched only after the
    // check of page, which therefore comes first in the condition.
    const QPointer<QObject> page(&m_page);
    m_saves.save(m_storage.sourceId(), text, [this, page, reprocess = calls->reprocess,
                                               id = m_storage.sourceId()](const QString &stored) {
        const QFuture<void> remade = reprocess(id);
        // When A and then B are applied, A's callback still starts a remake but leaves the editor
        // alone, and B's callback closes it.
        if (!page || m_applied != stored)
            return;
        // With this emptied, a later failure signal for the memo no longer puts an error on the
        // closed editor.
        m_applied.reset();
        m_memo.setDisplayContent(stored);
        m_original.isOpen = false;
        m_isRegenerating = true;
        // The old note was made from the previous text, so it is taken off the page until the
        // refresh after the remake.
        m_memo.setMarkdownText(std::nullopt);
        m_original.saveError.reset();
        m_hooks.showNote();
        m_hooks.changed();
        app::onFinished(remade, &m_page, [this] { m_memo.refresh(); });
    });
}

// ---- Kept edits -----------------------------------------------------------------------------

void SourceDetailEdits::stashUnsaved()
{
    using Kind = app::UnsavedEdits::Edit::Kind;
    // At most one edit is stashed, and a changed note draft wins over the original's. A note
    // editor that is open but unchanged does not count, so the original is still checked.
    if (m_note.isOpen && m_note.draft != m_memo.markdownText().value_or(QString())) {
        m_unsavedEdits.store(m_storage.sourceId(), {Kind::markdown, m_note.draft});
        return;
    }
    if (m_original.isOpen && m_original.draft != m_memo.displayContent())
        m_unsavedEdits.store(m_storage.sourceId(), {Kind::original, m_original.draft});
}

bool SourceDetailEdits::restoreUnsaved()
{
    const auto edit = m_unsavedEdits.take(m_storage.sourceId());
    if (!edit)
        return false;
    if (edit->kind == app::UnsavedEdits::Edit::Kind::original) {
        startEditingOriginal();
        // Must follow the opening call, which fills the draft with the memo's present text and
        // would overwrite the kept one.
        m_original.draft = edit->text;
    } else {
        startEditing();
        m_note.draft = edit->text;
    }
    return true;
}

} // namespace quorlin::ui::detail
