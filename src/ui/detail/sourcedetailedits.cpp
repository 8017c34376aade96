#include "ui/detail/sourcedetailedits.h"

#include "app/futurewatch.h"
#include "app/unsavededits.h"
#include "markdown/markdownsyntax.h"
#include "platform/appcommands.h"
#include "storage/sourcenotefiles.h"
#include "storage/sourcerepository.h"
#include "ui/detail/livememo.h"
#include "ui/detail/sourcedetailstorage.h"

#include <QDebug>

namespace quorlin::ui::detail {

using storage::Source;
using storage::SourceRevisionReason;

SourceDetailEdits::SourceDetailEdits(SourceDetailStorage &storage, LiveMemo &memo, const SourceDetailQueue &queue,
                                     app::UnsavedEdits &unsavedEdits, QObject &page, Hooks hooks)
    : m_storage(storage), m_memo(memo), m_queue(queue), m_unsavedEdits(unsavedEdits), m_page(page),
      m_hooks(std::move(hooks))
{
}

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
    if (text == editor.draft)
        return;
    editor.draft = text;
    m_hooks.changed();
}

void SourceDetailEdits::close(Editor &editor)
{
    editor.isOpen = false;
    m_hooks.changed();
}

// ---- Polish edit ----------------------------------------------------------------------------

void SourceDetailEdits::startEditing()
{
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
    if (!m_queue()) {
        m_original.saveError = noQueueText;
        m_hooks.changed();
        return;
    }
    // Stored before the remake, which makes the note from the text stored when it runs (and so
    // the text is kept even when the queue stops before its turn).
    m_storage.run([repository = &m_storage.repository(), id = m_storage.sourceId(),
                   text] { return SourceDetailStorage::storeContent(*repository, id, text); },
                  [this, text](std::optional<QString> failure) {
                      if (failure) {
                          m_original.saveError = failure;
                          qWarning().noquote() << "[Quorlin] Original save failed for " + m_storage.sourceId() + ": "
                                                      + *failure;
                          return;
                      }
                      const auto calls = m_queue();
                      if (!calls) {
                          m_original.saveError = noQueueText;
                          return;
                      }
                      m_memo.setDisplayContent(text);
                      m_original.isOpen = false;
                      m_isRegenerating = true;
                      m_memo.setMarkdownText(std::nullopt);
                      m_original.saveError.reset();
                      m_hooks.showNote();
                      app::onFinished(calls->reprocess(m_storage.sourceId()), &m_page,
                                      [this] { m_memo.refresh(); });
                  });
}

// ---- Kept edits -----------------------------------------------------------------------------

void SourceDetailEdits::stashUnsaved()
{
    using Kind = app::UnsavedEdits::Edit::Kind;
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
        m_original.draft = edit->text;
    } else {
        startEditing();
        m_note.draft = edit->text;
    }
    return true;
}

} // namespace quorlin::ui::detail
