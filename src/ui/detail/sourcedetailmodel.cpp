/*
 * Drives one memo page: wires its parts together, holds the tab, the toast and the overwrite
 * question, and decides what passes between the parts. Change notices arrive as lists of ids.
 * Those of this memo make the live memo read its row again, and its callbacks then end a running
 * regeneration and may move the page to the note. Both ways of replacing a note, from the written
 * memo and from an edited original, stop at the same question when the note was edited by hand,
 * and confirmOverwrite() picks the path again by the memo's kind.
 */
#include "ui/detail/sourcedetailmodel.h"

#include "app/memorenaming.h"
#include "app/unsavededits.h"
#include "platform/storedchanges.h"
#include "platform/threading.h"
#include "processing/processingqueue.h"
#include "ui/detail/sourcedetailstorage.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace quorlin::ui::detail {

using storage::Source;

namespace {

// setup with a queue that answers none when the caller gave no queue, so the parts can ask it.
SourceDetailModel::Setup withQueue(SourceDetailModel::Setup setup)
{
    Q_ASSERT(setup.repository && setup.unsavedEdits && setup.memoSaves);
    // Calling an empty std::function throws, and the code below calls m_setup.queue() without a
    // check.
    if (!setup.queue)
        setup.queue = []() -> std::optional<SourceDetailQueueCalls> { return std::nullopt; };
    return setup;
}

} // namespace

std::optional<SourceDetailModel::QueueCalls>
SourceDetailModel::queueCalls(const std::shared_ptr<processing::ProcessingQueue> &queue)
{
    if (!queue)
        return std::nullopt;
    // The three fields share one type, so their order here must match the struct: a swap would
    // still compile.
    return QueueCalls{
        [queue](const QString &id) { return queue->reprocess(id); },
        [queue](const QString &id) { return queue->reindex(id); },
        [queue](const QString &id) { return queue->retry(id); }};
}

// The initializers depend on member order: m_setup is filled before *m_setup.repository is read,
// and m_storage exists before the parts that refer to it. The callbacks given to m_memo reach
// m_written and m_edits, which are built later, so they must not run before construction ends.
SourceDetailModel::SourceDetailModel(Source source, Setup setup, std::optional<SourceDetailTab> initialTab,
                                     bool isPreview, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_setup(withQueue(std::move(setup))),
      m_storage(std::make_unique<SourceDetailStorage>(*m_setup.repository, m_source.id, [this] { Q_EMIT changed(); })),
      m_memo(m_source, *m_storage, delayedCalls(), *this,
             {[this] { Q_EMIT changed(); }, [this] { openNoteIfReady(); }, [this] { noteProcessed(); }}),
      m_written(m_source, *m_storage, *m_setup.memoSaves, m_memo, m_setup.queue, delayedCalls(), *this,
                [this] { Q_EMIT changed(); }),
      m_edits(*m_storage, m_memo, m_setup.queue, *m_setup.unsavedEdits, *m_setup.memoSaves, *this,
              {[this] { Q_EMIT changed(); }, [this] { m_selectedTab = SourceDetailTab::markdown; },
               [this] { m_selectedTab = SourceDetailTab::original; }}),
      m_history(*m_storage, m_memo, m_setup.queue, [this] { Q_EMIT changed(); })
{
    Q_ASSERT(isGuiThread());
    m_focusesEditor = !isPreview && !app::EditorFocusSuppression::isSuppressed();
    // With no tab asked for, only a captured memo that already has a note path opens on the note.
    if (initialTab)
        m_selectedTab = *initialTab;
    else
        m_selectedTab = isWrittenMemo() || !m_source.markdownPath ? SourceDetailTab::original
                                                                  : SourceDetailTab::markdown;
    // Armed only when the page falls back to the original while the note is still being made; a
    // requested tab counts as a choice and is left alone. Nothing sets this again later.
    m_opensNoteWhenReady = !initialTab && !isWrittenMemo() && !m_source.markdownPath
                           && LiveMemo::isBeingMade(m_source.markdownStatus);

    // The stored changes that concern the page: processing of this memo and renames made anywhere.
    platform::StoredChanges &changes = platform::StoredChanges::instance();
    // One notice can name many memos; sourceProcessed() drops the ids of others.
    const auto followProcessing = [this](const QStringList &ids) {
        for (const QString &id : ids)
            sourceProcessed(id);
    };
    connect(&changes, &platform::StoredChanges::sourcesProcessed, this, followProcessing);
    connect(&changes, &platform::StoredChanges::sourcesReprocessed, this, followProcessing);
    connect(&changes, &platform::StoredChanges::sourcesRenamed, this, [this](const QStringList &ids) {
        for (const QString &id : ids)
            sourceRenamed(id);
    });
}

SourceDetailModel::~SourceDetailModel()
{
    // Nobody shows the model any more.
    blockSignals(true);
    // Has to run in the destructor's body, while the parts still exist, and before detach() closes
    // the storage. A page that never appeared has nothing to leave.
    if (m_appeared && !m_left)
        leave();
    // Nothing waits here: the memo's text is with the program's MemoSaves (which also starts the
    // remake due after it), and the page's other writes still reach the database on a worker of
    // their own.
    m_storage->detach();
}

bool SourceDetailModel::isWorking() const
{
    return m_storage->isWorking() || m_written.isSaving();
}

QString SourceDetailModel::originalTabLabel() const
{
    return isWrittenMemo() ? QStringLiteral("메모") : QStringLiteral("원본");
}

platform::DelayedCalls &SourceDetailModel::delayedCalls() const
{
    // Already called from the constructor's initializer list, so it may use nothing but m_setup.
    return m_setup.delayedCalls ? *m_setup.delayedCalls : platform::DelayedCalls::system();
}

void SourceDetailModel::showToast(const QString &message)
{
    // Kept before the signal, so a slot that reads toastMessage() finds this message.
    m_toastMessage = message;
    Q_EMIT toastRequested(message);
}

// ---- Life -----------------------------------------------------------------------------------

void SourceDetailModel::appear()
{
    Q_ASSERT(isGuiThread());
    m_appeared = true;
    // Lets a page that comes back be left, and its open edit kept, a second time.
    m_left = false;
    m_written.appear();
    m_memo.load();
    if (m_edits.restoreUnsaved())
        showToast(app::UnsavedEdits::restoredNotice);
    Q_EMIT changed();
}

void SourceDetailModel::leave()
{
    Q_ASSERT(isGuiThread());
    // Makes a second call harmless, such as the destructor's after the page has already left.
    if (m_left)
        return;
    m_left = true;
    m_memo.stopPolling();
    m_written.leave();
    m_edits.stashUnsaved();
}

// The queue's work on the memo is read back: each part takes its end.
void SourceDetailModel::noteProcessed()
{
    // Ends the regeneration before the tab can move, so a view that checks isBusyEditing() on
    // noteOpenedByItself() no longer finds it running.
    m_edits.processed();
    openNoteIfReady();
    m_written.processed();
}

void SourceDetailModel::openNoteIfReady()
{
    const std::optional<QString> &note = m_memo.markdownText();
    // An open editor or an empty note only postpones the switch: the flag stays set for the next
    // call.
    if (!m_opensNoteWhenReady || m_edits.isEditing() || m_edits.isEditingOriginal() || !note || note->isEmpty())
        return;
    m_opensNoteWhenReady = false;
    m_selectedTab = SourceDetailTab::markdown;
    Q_EMIT noteOpenedByItself();
}

// The one place that listens to the stored-data notices; the entry points below take the id.
void SourceDetailModel::sourceProcessed(const QString &sourceId)
{
    if (sourceId == m_source.id)
        m_memo.refresh();
}

void SourceDetailModel::sourceRenamed(const QString &sourceId)
{
    if (sourceId != m_source.id)
        return;
    // The notice carries only the id, so the new title is read from the row. Without a row the
    // page keeps the title it has.
    m_storage->readRowThen([this](std::optional<Source> row) {
        if (!row)
            return;
        m_memo.followRename(*row);
        if (row->title)
            m_written.followTitle(*row->title);
    });
}

// ---- Title ----------------------------------------------------------------------------------

QFuture<void> SourceDetailModel::rename(const QString &title)
{
    // Starts from the live row, since m_source may still carry the title from before an earlier
    // rename.
    return app::renameMemo(m_memo.row(), title, *m_setup.repository);
}

// ---- Tabs -----------------------------------------------------------------------------------

void SourceDetailModel::selectTab(SourceDetailTab tab)
{
    m_selectedTab = tab;
    // Choosing the tab already shown also ends the automatic switch.
    m_opensNoteWhenReady = false;
    if (isWrittenMemo() && tab == SourceDetailTab::markdown)
        m_written.saveThenRemake();
    Q_EMIT changed();
}

// ---- Written memo ---------------------------------------------------------------------------

void SourceDetailModel::regenerateNow()
{
    if (m_memo.noteManuallyEdited()) {
        // Saved before the answer is known: cancelling gives up the remake, not the typed text.
        m_written.save();
        m_pendingOriginal = m_written.draft();
        m_showOverwriteConfirm = true;
        Q_EMIT changed();
        return;
    }
    m_written.saveThenRemake();
}

// ---- Note tab -------------------------------------------------------------------------------

std::pair<QString, int> SourceDetailModel::stripLeadingTitle(const QString &text)
{
    // For "\n# Plan\n\nBody" the lines are "", "# Plan", "" and "Body": index stops at 1 on the
    // title, moves to 2, skips the blank to 3, and the result is "Body" with 3. Adding that count
    // to a line number of the rest gives its line in the stored note.
    const QStringList lines = text.split(u'\n');
    const auto isBlank = [](const QString &line) {
        return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
    };
    int index = 0;
    while (index < lines.size() && isBlank(lines[index]))
        ++index;
    if (index == lines.size())
        return {text, 0};
    QString first = lines[index];
    while (!first.isEmpty() && (first.front() == u' ' || first.front() == u'\t'))
        first.remove(0, 1);
    // "  # Plan" counts as a title, while "## Plan" and "#Plan" do not.
    if (!first.startsWith(QStringLiteral("# ")))
        return {text, 0};
    ++index;
    while (index < lines.size() && isBlank(lines[index]))
        ++index;
    return {lines.mid(index).join(u'\n'), index};
}

std::optional<QStringList> SourceDetailModel::tagsOf(const Source &memo)
{
    if (!memo.topics)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(memo.topics->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList tags;
    for (const QJsonValue &value : document.array()) {
        // One element that is no string voids the whole list: ["a", 1] gives none, while [] gives
        // an empty list.
        if (!value.isString())
            return std::nullopt;
        tags << value.toString();
    }
    return tags;
}

void SourceDetailModel::retryNote()
{
    const auto calls = m_setup.queue();
    // Returns before the note is marked, so it does not show as pending with no queue to make it.
    if (!calls || !calls->retry)
        return;
    m_memo.markRetrying();
    // The page learns of the new note through the processing notices.
    calls->retry(m_source.id);
    Q_EMIT changed();
}

// ---- Overwrite question ---------------------------------------------------------------------

void SourceDetailModel::saveOriginalEdit()
{
    const QString text = m_edits.originalDraft().trimmed();
    if (text.isEmpty())
        return;
    const std::optional<QString> &note = m_memo.markdownText();
    // With no note text loaded there is nothing to overwrite, so the question is skipped.
    if (m_memo.noteManuallyEdited() && note && !note->isEmpty()) {
        m_pendingOriginal = text;
        m_showOverwriteConfirm = true;
        Q_EMIT changed();
        return;
    }
    m_edits.applyOriginal(text);
}

void SourceDetailModel::confirmOverwrite()
{
    m_showOverwriteConfirm = false;
    if (isWrittenMemo()) {
        m_written.remakeOverHandEdit();
    } else if (m_pendingOriginal) {
        // Copied out first, because applyOriginal() takes a reference and the reset would destroy
        // the text behind it.
        const QString text = *m_pendingOriginal;
        m_pendingOriginal.reset();
        m_edits.applyOriginal(text);
    }
    // Clears what regenerateNow() put here for a written memo, whose branch does not use it.
    m_pendingOriginal.reset();
    Q_EMIT changed();
}

void SourceDetailModel::cancelOverwrite()
{
    // The editor of the original is not touched, so its draft stays open for another try.
    m_showOverwriteConfirm = false;
    m_pendingOriginal.reset();
    Q_EMIT changed();
}

} // namespace quorlin::ui::detail
