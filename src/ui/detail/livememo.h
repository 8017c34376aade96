#pragma once

#include "platform/delayedcalls.h"
#include "storage/source.h"
#include "storage/sourcerevision.h"
#include "ui/detail/storedmemostate.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quorlin::ui::detail {

class SourceDetailStorage;

// What the memo page knows of its memo as stored now (the row, the original shown, the note,
// its status and revisions) and how that is kept current: the first read on appearing, a poll
// every 2 s while the note is being made, and a reread once the queue processed the memo. The
// page's own edits report what they stored through the setters.
//
// Threads: GUI thread only. Reads go through the page's storage; the poll timer and the count
// of a long original are bound to the page, so once it is gone they touch nothing.
class LiveMemo {
public:
    static constexpr std::chrono::milliseconds pollInterval{2000};

    struct Hooks {
        // A long original's count came back.
        std::function<void()> changed;
        // A poll found the note made.
        std::function<void()> noteCompleted;
        // The reread after processing is taken in.
        std::function<void()> processed;
    };

    // The queue is at work on a note with this status (pending or processing).
    static bool isBeingMade(storage::MarkdownStatus status);
    // User-perceived characters (grapheme clusters) of text.
    static qsizetype characterCount(const QString &text);

    // source: the memo as read when the page was made; it, storage, delayedCalls and page must
    // outlive this.
    LiveMemo(const storage::Source &source, SourceDetailStorage &storage, platform::DelayedCalls &delayedCalls,
             QObject &page, Hooks hooks);
    LiveMemo(const LiveMemo &) = delete;
    LiveMemo &operator=(const LiveMemo &) = delete;

    // ---- Keeping current ----
    // Reads the row, the revisions and (for a memo with a note) the note; then polls while the
    // note is being made.
    void load();
    // No poll from now until the next load(), not even after a read under way.
    void stopPolling();
    // Reads the row and the revisions again.
    void reload();
    // After the queue processed the memo: reads the row, the original, the note and the
    // revisions again, then calls processed.
    void refresh();
    // Takes what a read brought; an absent row changes only the revisions.
    void takeState(const StoredMemoState &state);
    // Takes the title, its edited mark and the note's path of a renamed memo's row.
    void followRename(const storage::Source &row);
    bool isLoading() const { return m_isLoading; }
    bool isPolling() const { return m_pollCall != nullptr; }

    // ---- Known ----
    const storage::Source &row() const { return m_live; }
    const std::optional<QString> &markdownText() const { return m_markdownText; }
    const std::optional<QDateTime> &markdownUpdatedAt() const { return m_markdownUpdatedAt; }
    const std::optional<QString> &markdownError() const { return m_markdownError; }
    const std::optional<std::pair<qint64, qint64>> &markdownProgress() const { return m_markdownProgress; }
    storage::MarkdownStatus noteStatus() const { return m_liveStatus.value_or(m_source.markdownStatus); }
    bool noteManuallyEdited() const { return m_noteManuallyEdited; }
    const QList<storage::SourceRevision> &revisions() const { return m_revisions; }
    storage::SourceRevisionReason currentReason() const { return m_currentReason; }
    qint64 currentVersion() const { return m_currentVersion; }
    // The original as last stored.
    QString displayContent() const;
    // Goes up whenever displayContent() changes.
    quint64 displayContentRevision() const { return m_displayContentRevision; }
    // User-perceived characters of displayContent(); none while a long one is still counted off
    // the GUI thread (changed follows).
    const std::optional<qsizetype> &displayCharacterCount() const { return m_displayCount; }

    // ---- What the page stored or asked ----
    // Keeps content as the original shown, counting a change in displayContentRevision().
    void setDisplayContent(const std::optional<QString> &content);
    void setMarkdownText(const std::optional<QString> &text) { m_markdownText = text; }
    void setMarkdownUpdatedAt(const std::optional<QDateTime> &at) { m_markdownUpdatedAt = at; }
    void setNoteManuallyEdited(bool edited) { m_noteManuallyEdited = edited; }
    // The note is asked for again: pending, without the last error.
    void markRetrying();

private:
    void takeRowStatus(const storage::Source &row);
    // Counts displayContent()'s characters: at once when short, else on a worker.
    void countDisplayCharacters();
    void schedulePoll();
    void pollOnce();

    const storage::Source &m_source;
    SourceDetailStorage &m_storage;
    platform::DelayedCalls &m_delayedCalls;
    QObject &m_page;
    Hooks m_hooks;

    storage::Source m_live;
    std::optional<QString> m_markdownText;
    std::optional<QDateTime> m_markdownUpdatedAt;
    std::optional<QString> m_markdownError;
    std::optional<std::pair<qint64, qint64>> m_markdownProgress;
    std::optional<storage::MarkdownStatus> m_liveStatus;
    bool m_noteManuallyEdited = false;
    QList<storage::SourceRevision> m_revisions;
    storage::SourceRevisionReason m_currentReason = storage::SourceRevisionReason::generation;
    qint64 m_currentVersion = 1;
    std::optional<QString> m_displayContent;
    quint64 m_displayContentRevision = 0;
    std::optional<qsizetype> m_displayCount;

    bool m_isLoading = false;
    bool m_pollsEnded = false; // since stopPolling(), until the next load()
    std::shared_ptr<platform::DelayedCalls::Call> m_pollCall; // the next poll
};

} // namespace quorlin::ui::detail
