/*
 * Supplies the one fixed sentence, whatever the kind, and a hash that agrees with operator==.
 */
#include "services/nyraerror.h"

#include <QHashFunctions>

namespace quorlin::services {

QString NyraError::description() const
{
    return QStringLiteral("AI 응답을 해석하지 못했어요.");
}

size_t qHash(const NyraError &error, size_t seed)
{
    return ::qHash(int(error.kind()), seed);
}

} // namespace quorlin::services
