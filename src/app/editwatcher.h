#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::app {

// Remembers which memos' originals were opened in another application and, each time this
// application becomes active again, notices which of them were saved since. A memo is reported
// (appended to changedSourceIds, oldest first, no duplicates) only when its file's modification
// date is strictly later than the last date seen, which then becomes the baseline, so one save is
// reported once. A file that is missing or unreadable at a check is skipped and keeps its
// baseline; one unreadable when tracked counts as never modified, so its first readable date is
// reported. Tracked originals are kept for the life of the process; nothing is stored.
//
// One per process, owned by AppState. GUI thread only (asserted).
class EditWatcher : public QObject {
    Q_OBJECT

public:
    explicit EditWatcher(QObject *parent = nullptr);

    // Starts (or restarts, with a new path and baseline) watching the original of memo id.
    void track(const QString &id, const QString &path);
    // Checks every tracked original shortly after each activation of the application (not
    // inside the notification). Further calls do nothing.
    void startObserving();
    bool isObserving() const { return m_observing; }
    // Compares every tracked original with its baseline, in the order they were first tracked.
    void checkForChanges();
    // Removes id from changedSourceIds; nothing when it is not there.
    void acknowledge(const QString &id);

    // Memos whose original changed and that were not answered yet, oldest first.
    const QStringList &changedSourceIds() const { return m_changedSourceIds; }

    // The file's modification date; none when it cannot be read (missing file, no permission).
    static std::optional<QDateTime> modificationDate(const QString &path);

Q_SIGNALS:
    void changedSourceIdsChanged();

private:
    struct Tracked {
        QString path;
        std::optional<QDateTime> baseline; // none: never readable, earlier than any date
    };

    QStringList m_order; // tracked ids, first tracked first
    QHash<QString, Tracked> m_tracked;
    QStringList m_changedSourceIds;
    bool m_observing = false;
};

} // namespace quorlin::app
