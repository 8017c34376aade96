/*
 * Detects saves made in other applications by comparing file modification dates instead of
 * watching the file system. track() records a path with its date at that moment; once
 * startObserving() has run, each activation of the application leads to checkForChanges(), which
 * compares the dates and moves them on. Reported ids stay listed until acknowledge() removes them.
 */
#include "app/editwatcher.h"

#include "platform/threading.h"

#include <QFileInfo>
#include <QGuiApplication>

namespace quorlin::app {

EditWatcher::EditWatcher(QObject *parent) : QObject(parent)
{
    Q_ASSERT(isGuiThread());
}

void EditWatcher::track(const QString &id, const QString &path)
{
    Q_ASSERT(isGuiThread());
    if (!m_tracked.contains(id))
        m_order.append(id);
    m_tracked.insert(id, Tracked{path, modificationDate(path)});
}

void EditWatcher::startObserving()
{
    Q_ASSERT(isGuiThread());
    // Without a GUI application the flag stays false, so a later call can still connect.
    if (m_observing || !qGuiApp)
        return;
    m_observing = true;
    // Queued: the check runs after the activation has been handled, not inside it.
    connect(
        qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                checkForChanges();
        },
        Qt::QueuedConnection);
}

void EditWatcher::checkForChanges()
{
    Q_ASSERT(isGuiThread());
    bool changed = false;
    for (const QString &id : std::as_const(m_order)) {
        Tracked &tracked = m_tracked[id];
        const std::optional<QDateTime> current = modificationDate(tracked.path);
        // With a baseline of 10:00, a date of 10:05 passes and an equal one does not; without a
        // baseline, whatever date can be read passes.
        if (!current || (tracked.baseline && *current <= *tracked.baseline))
            continue;
        // Moved even when the id is already listed, so a save seen before acknowledge() is not
        // reported again after it.
        tracked.baseline = current;
        if (!m_changedSourceIds.contains(id)) {
            m_changedSourceIds.append(id);
            changed = true;
        }
    }
    if (changed)
        Q_EMIT changedSourceIdsChanged();
}

void EditWatcher::acknowledge(const QString &id)
{
    Q_ASSERT(isGuiThread());
    if (m_changedSourceIds.removeAll(id) > 0)
        Q_EMIT changedSourceIdsChanged();
}

std::optional<QDateTime> EditWatcher::modificationDate(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return modified;
}

} // namespace quorlin::app
