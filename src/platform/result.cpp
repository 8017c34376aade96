/*
 * Keeps the UTF-8 text in the error, so what()'s pointer outlives the call.
 */
#include "platform/result.h"

namespace quorlin {

const char *QuorlinError::what() const noexcept
{
    m_what = description().toUtf8();
    return m_what.constData();
}

} // namespace quorlin
