#include "platform/log.h"

#include <QDebug>

namespace quorlin {

void logWithPrefix(const QString &prefix, const QString &message)
{
    qInfo().noquote() << prefix + message;
}

void logInfo(const QString &message)
{
    logWithPrefix(QStringLiteral("[Quorlin] "), message);
}

void logWarning(const QString &message)
{
    qWarning().noquote() << QStringLiteral("[Quorlin] ") + message;
}

void logAuth(const QString &message)
{
    logWithPrefix(QStringLiteral("[Quorlin][auth] "), message);
}

} // namespace quorlin
