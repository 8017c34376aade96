/*
 * Counts Escape presses for one popup and passes each new total to the connected views.
 */
#include "capture/dialogescaperelay.h"

#include "platform/threading.h"

namespace quorlin::capture {

DialogEscapeRelay::DialogEscapeRelay(QObject *parent) : QObject(parent) {}

void DialogEscapeRelay::press()
{
    Q_ASSERT(isGuiThread());
    ++m_pressCount;
    Q_EMIT pressed(m_pressCount);
}

} // namespace quorlin::capture
