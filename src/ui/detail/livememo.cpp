/*
 * Holds the page's current picture of one memo and refreshes it from asynchronous storage reads.
 * load() starts the cycle: its answer may schedule a poll, and a poll schedules the next one only
 * after its own read came back, until the note is completed, failed or gone, or stopPolling() was
 * called. refresh() is the fuller reread, which also replaces the original shown. A change of the
 * original bumps a revision number, by which a late character count is recognised as outdated.
 */
#include "ui/detail/livememo.h"

#include "platform/whenfinished.h"
#include "platform/workpool.h"
#include "ui/detail/sourcedetailstorage.h"

#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace quorlin::ui::detail {

using storage::MarkdownStatus;
using storage::Source;

bool LiveMemo::isBeingMade(MarkdownStatus status)
{
    return status == MarkdownStatus::pending || status == MarkdownStatus::processing;
}

qsizetype LiveMemo::characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder returns -1 once the text is used up, so an empty text counts 0. A letter followed
    // by a combining accent is two UTF-16 units but one step here.
    while (finder.toNextBoundary() >= 0 && finder.position() > 0)
        ++count;
    return count;
}

LiveMemo::LiveMemo(const Source &source, SourceDetailStorage &storage, platform::DelayedCalls &delayedCalls,
                   QObject &page, Hooks hooks)
    : m_source(source), m_storage(storage), m_delayedCalls(delayedCalls), m_page(page), m_hooks(std::move(hooks)),
      m_live(source), m_markdownUpdatedAt(source.markdownUpdatedAt), m_noteManuallyEdited(source.markdownEdited),
      m_displayContent(source.content)
{
    countDisplayCharacters();
}

// ---- Keeping current ------------------------------------------------------------------------

void LiveMemo::load()
{
    m_pollsEnded = false;
    m_isLoading = true;
    m_storage.readStateThen(bool(m_source.markdownPath), [this](StoredMemoState state) {
        m_isLoading = false;
        takeState(state);
        // Without a note path the read was not asked for the note, so the text held is left alone.
        if (m_source.markdownPath)
            m_markdownText = state.markdown;
        // m_pollsEnded is tested when the answer arrives, because stopPolling() may have been
        // called while the read was under way.
        if (!m_pollsEnded && isBeingMade(noteStatus()))
            schedulePoll();
    });
}

void LiveMemo::reload()
{
    m_storage.readStateThen(false, [this](StoredMemoState state) { takeState(state); });
}

void LiveMemo::takeRowStatus(const Source &row)
{
    // Progress counts only with both numbers and a total of at least 1: 3 of 8 is kept as (3, 8),
    // while a total of 0 clears it, so a reader can divide by the total.
    if (row.markdownProgressDone && row.markdownProgressTotal && *row.markdownProgressTotal >= 1)
        m_markdownProgress = std::make_pair(*row.markdownProgressDone, *row.markdownProgressTotal);
    else
        m_markdownProgress.reset();
    m_liveStatus = row.markdownStatus;
}

void LiveMemo::takeState(const StoredMemoState &state)
{
    m_revisions = state.revisions;
    if (!state.row)
        return;
    const Source &row = *state.row;
    m_currentReason = row.markdownReason;
    // Versions start at 1, so a stored 0 is taken as 1.
    m_currentVersion = std::max<qint64>(row.markdownVersion, 1);
    m_noteManuallyEdited = row.markdownEdited;
    m_markdownError = row.markdownError;
    takeRowStatus(row);
}

void LiveMemo::schedulePoll()
{
    if (m_pollCall)
        m_pollCall->cancel();
    m_pollCall = m_delayedCalls.callLater(pollInterval, &m_page, [this] {
        // The call has fired, so it is dropped before the read starts; isPolling() is thus true
        // only while a timer waits.
        m_pollCall.reset();
        pollOnce();
    });
}

void LiveMemo::stopPolling()
{
    // Cancelling reaches only a waiting timer. The flag is what keeps a read already under way
    // from scheduling another.
    m_pollsEnded = true;
    if (m_pollCall) {
        m_pollCall->cancel();
        m_pollCall.reset();
    }
}

void LiveMemo::pollOnce()
{
    m_storage.readStateThen(true, [this](StoredMemoState state) {
        if (!state.row)
            return; // gone or unreadable: polling ends
        const Source &row = *state.row;
        takeRowStatus(row);
        // Completion is taken in even after stopPolling(); only the scheduling branch below looks
        // at the flag.
        if (row.markdownStatus == MarkdownStatus::completed) {
            m_live = row;
            m_markdownText = state.markdown;
            m_markdownUpdatedAt = row.markdownUpdatedAt;
            // Adds the revisions, reason and version before the hook runs, so that noteCompleted()
            // finds the whole new state.
            takeState(state);
            m_hooks.noteCompleted();
        } else if (row.markdownStatus == MarkdownStatus::failed || row.markdownError) {
            m_live = row;
            m_markdownError = row.markdownError;
        } else if (!m_pollsEnded) {
            schedulePoll();
        }
    });
}

void LiveMemo::refresh()
{
    m_storage.readStateThen(true, [this](StoredMemoState state) {
        if (const auto &row = state.row) {
            m_live = *row;
            m_markdownText = state.markdown;
            m_markdownUpdatedAt = row->markdownUpdatedAt;
            m_noteManuallyEdited = row->markdownEdited;
            m_markdownError = row->markdownError;
            takeRowStatus(*row);
            setDisplayContent(row->content);
        }
        // Runs for an absent row as well, to take the revisions, and processed() follows in either
        // case.
        takeState(state);
        m_hooks.processed();
    });
}

void LiveMemo::followRename(const Source &row)
{
    // Copies just the fields a rename touches; the rest of m_live stays as last read.
    m_live.title = row.title;
    m_live.titleEdited = row.titleEdited;
    m_live.markdownPath = row.markdownPath;
}

// ---- The original shown ---------------------------------------------------------------------

QString LiveMemo::displayContent() const
{
    return m_displayContent.value_or(m_source.content.value_or(QString()));
}

void LiveMemo::countDisplayCharacters()
{
    constexpr qsizetype countedAtOnce = 100'000;
    const QString text = displayContent();
    // The limit is in UTF-16 units, not characters: 100,000 are counted here, 100,001 go to the
    // worker.
    if (text.size() <= countedAtOnce) {
        m_displayCount = characterCount(text);
        return;
    }
    m_displayCount.reset();
    // The worker gets its own copy of the text. The revision captured now is compared on return,
    // so a slow count of an older text cannot overwrite a newer one.
    platform::whenFinished(QtConcurrent::run(&platform::workPool(), [text] { return characterCount(text); }),
                           &m_page, [this, revision = m_displayContentRevision](qsizetype count) {
                               if (revision != m_displayContentRevision)
                                   return; // a newer text is being counted
                               m_displayCount = count;
                               m_hooks.changed();
                           });
}

void LiveMemo::setDisplayContent(const std::optional<QString> &content)
{
    if (content == m_displayContent)
        return;
    m_displayContent = content;
    // Must go up before the count starts, since the count captures this number.
    ++m_displayContentRevision;
    countDisplayCharacters();
}

void LiveMemo::markRetrying()
{
    // Set ahead of storage: noteStatus() reports pending until a later read brings the row's own
    // status. No poll is started here.
    m_liveStatus = MarkdownStatus::pending;
    m_markdownError.reset();
}

} // namespace quorlin::ui::detail
