#pragma once

#include <QString>

namespace quorlin::wiki {

// The toast after a relink, from the number of linked page pairs before and after it. Compares
// totals only: two pairs dropped and two others linked read as no change.
QString relinkMessage(qint64 before, qint64 after);

} // namespace quorlin::wiki
