#include "workspace/sessionstore.h"

#include "platform/filemoves.h"
#include "platform/log.h"
#include "platform/threading.h"
#include "platform/workwaits.h"
#include "storage/markdownfiles.h"

#include <QFileInfo>

namespace quorlin::workspace {

SessionStore::SessionStore(QString filePath, platform::DelayedCalls &calls, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_coalescer(saveDelay, calls)
{
    m_writer.setMaxThreadCount(1);
}

SessionStore::~SessionStore()
{
    platform::waitForPoolAtExit(m_writer);
}

void SessionStore::schedule(std::function<SessionSnapshot()> build)
{
    Q_ASSERT(isGuiThread());
    if (m_closed)
        return;
    // The snapshot is built when the save runs, so it holds the state after the whole burst.
    m_coalescer.schedule(this, [this, build = std::move(build)] { writeLater(build()); });
}

void SessionStore::cancel()
{
    m_coalescer.cancel();
}

void SessionStore::close()
{
    Q_ASSERT(isGuiThread());
    m_closed = true;
    cancel();
    const std::lock_guard lock(m_writing);
    m_writingClosed = true;
}

void SessionStore::flush(const SessionSnapshot &snapshot)
{
    Q_ASSERT(isGuiThread());
    cancel();
    if (!m_closed)
        writeLater(snapshot);
}

void SessionStore::waitForWrites()
{
    platform::waitForPool(m_writer);
}

void SessionStore::writeLater(SessionSnapshot snapshot)
{
    m_writer.start([this, snapshot = std::move(snapshot), path = m_filePath] {
        const std::lock_guard lock(m_writing);
        if (!m_writingClosed)
            write(snapshot, path);
    });
}

bool SessionStore::write(const SessionSnapshot &snapshot, const QString &path)
{
    const std::optional<QByteArray> bytes = snapshot.encoded();
    if (!bytes) {
        logWarning(QStringLiteral("Session not saved: the snapshot holds a number that is not "
                                  "finite"));
        return false;
    }
    if (!setAsideUnusableFile(path))
        return false;
    if (auto written = storage::writeFileAtomically(path, *bytes); !written) {
        logWarning(QStringLiteral("Session not saved to %1: %2").arg(path, written.error().reason()));
        return false;
    }
    return true;
}

bool SessionStore::setAsideUnusableFile(const QString &path)
{
    if (m_checkedExistingFile)
        return true;
    if (!QFileInfo::exists(path) || readSessionFile(path)) {
        m_checkedExistingFile = true;
        return true;
    }
    QString error;
    const QString aside = platform::moveAsideDated(path, QStringLiteral("unreadable"), &error);
    if (aside.isEmpty()) {
        // Writing now would lose what the file holds; the next save tries again.
        logWarning(QStringLiteral("Session not saved: the unreadable session file could not be "
                                  "set aside (%1)")
                       .arg(error));
        return false;
    }
    logWarning(QStringLiteral("Session file could not be read; kept as %1").arg(aside));
    m_checkedExistingFile = true;
    return true;
}

} // namespace quorlin::workspace
