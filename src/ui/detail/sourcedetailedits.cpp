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

// ---- Polish edit ----------------------------------------------------------------------------

void SourceDetailEdits::startEditing()
{
    m_draft = m_memo.markdownText().value_or(QString());
    m_saveError.reset();
    m_hooks.showNote();
    m_isEditing = true;
    m_hooks.changed();
}

void SourceDetailEdits::setDraft(const QString &text)
{
    if (text == m_draft)
        return;
    m_draft = text;
    m_hooks.changed();
}

void SourceDetailEdits::cancelEditing()
{
    m_isEditing = false;
    m_hooks.changed();
}

void SourceDetailEdits::saveEdit()
{
    const QString text = m_draft.trimmed();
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
                m_saveError = memoUnreadableText;
                return;
            }
            if (written.failure) {
                m_saveError = written.failure;
                qWarning().noquote() << "[Quorlin] Markdown save failed for " + m_storage.sourceId() + ": "
                                            + *written.failure;
                return;
            }
            m_memo.setMarkdownText(text);
            m_memo.setMarkdownUpdatedAt(written.row->markdownUpdatedAt);
            m_memo.setNoteManuallyEdited(true);
            m_isEditing = false;
            m_saveError.reset();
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
    m_originalDraft = m_memo.displayContent();
    m_originalSaveError.reset();
    m_hooks.showOriginal();
    m_isEditingOriginal = true;
    m_hooks.changed();
}

void SourceDetailEdits::setOriginalDraft(const QString &text)
{
    if (text == m_originalDraft)
        return;
    m_originalDraft = text;
    m_hooks.changed();
}

void SourceDetailEdits::cancelEditingOriginal()
{
    m_isEditingOriginal = false;
    m_hooks.changed();
}

void SourceDetailEdits::applyOriginal(const QString &text)
{
    if (!m_queue()) {
        m_originalSaveError = noQueueText;
        m_hooks.changed();
        return;
    }
    // Stored before the remake, so the text is kept even when the queue stops before its turn.
    m_storage.run([repository = &m_storage.repository(), id = m_storage.sourceId(),
                   text] { return SourceDetailStorage::storeContent(*repository, id, text); },
                  [this, text](std::optional<QString> failure) {
                      if (failure) {
                          m_originalSaveError = failure;
                          qWarning().noquote() << "[Quorlin] Original save failed for " + m_storage.sourceId() + ": "
                                                      + *failure;
                          return;
                      }
                      const auto calls = m_queue();
                      if (!calls) {
                          m_originalSaveError = noQueueText;
                          return;
                      }
                      m_memo.setDisplayContent(text);
                      m_isEditingOriginal = false;
                      m_isRegenerating = true;
                      m_memo.setMarkdownText(std::nullopt);
                      m_originalSaveError.reset();
                      m_hooks.showNote();
                      app::onFinished(calls->reprocess(m_storage.sourceId(), text), &m_page,
                                      [this] { m_memo.refresh(); });
                  });
}

// ---- Kept edits -----------------------------------------------------------------------------

void SourceDetailEdits::stashUnsaved()
{
    using Kind = app::UnsavedEdits::Edit::Kind;
    if (m_isEditing && m_draft != m_memo.markdownText().value_or(QString())) {
        m_unsavedEdits.store(m_storage.sourceId(), {Kind::markdown, m_draft});
        return;
    }
    if (m_isEditingOriginal && m_originalDraft != m_memo.displayContent())
        m_unsavedEdits.store(m_storage.sourceId(), {Kind::original, m_originalDraft});
}

bool SourceDetailEdits::restoreUnsaved()
{
    const auto edit = m_unsavedEdits.take(m_storage.sourceId());
    if (!edit)
        return false;
    if (edit->kind == app::UnsavedEdits::Edit::Kind::original) {
        startEditingOriginal();
        m_originalDraft = edit->text;
    } else {
        startEditing();
        m_draft = edit->text;
    }
    return true;
}

} // namespace quorlin::ui::detail
