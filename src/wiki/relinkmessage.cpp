/*
 * Words the result of a relink by the sign of the change in the total.
 */
#include "wiki/relinkmessage.h"

namespace quorlin::wiki {

QString relinkMessage(qint64 before, qint64 after)
{
    const QString total = QString::number(after);
    if (after > before) {
        return QStringLiteral("관계 ") + QString::number(after - before)
               + QStringLiteral("개를 새로 찾았어요 · 모두 ") + total + QStringLiteral("개");
    }
    if (after < before) {
        return QStringLiteral("관계 ") + QString::number(before - after)
               + QStringLiteral("개를 거뒀어요 · 모두 ") + total + QStringLiteral("개");
    }
    // Here before equals after, so zero means there were none before either; going from 3 to 0 is
    // reported above as 3 removed.
    if (after == 0)
        return QStringLiteral("이을 만큼 가까운 위키가 아직 없어요");
    return QStringLiteral("달라진 관계는 없어요 · 모두 ") + total + QStringLiteral("개");
}

} // namespace quorlin::wiki
