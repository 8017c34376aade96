#include "storage/databasequeue.h"

#include "platform/log.h"

namespace quorlin::storage {

DatabaseQueue::DatabaseQueue(std::unique_ptr<SqlConnection> connection)
    : m_connection(std::move(connection))
{
}

DatabaseQueue::~DatabaseQueue() = default;

void DatabaseQueue::rollback()
{
    try {
        if (m_connection->inTransaction())
            m_connection->executeScript(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError &error) {
        // SQLite may already have rolled back on its own (for example after SQLITE_FULL).
        logInfo(QStringLiteral("Rollback failed: %1").arg(error.message()));
    }
}

DatabaseError DatabaseQueue::closedError()
{
    return DatabaseError::closed();
}

void DatabaseQueue::close()
{
    assertNotNested();
    std::unique_lock lock(m_mutex);
    m_connection.reset();
}

bool DatabaseQueue::isOpen() const
{
    assertNotNested();
    std::unique_lock lock(m_mutex);
    return m_connection != nullptr;
}

QString DatabaseQueue::path() const
{
    assertNotNested();
    std::unique_lock lock(m_mutex);
    return m_connection ? m_connection->path() : QString();
}

} // namespace quorlin::storage
