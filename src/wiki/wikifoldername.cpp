/*
 * Helpers for making a folder out of ticked pages: the count text, the check that enables
 * creation, and the filter from ids to pages.
 */
#include "wiki/wikifoldername.h"

namespace quorlin::wiki {

QString pickedWikisText(qsizetype pickedCount)
{
    if (pickedCount <= 0)
        return QStringLiteral("고른 위키 없음");
    return QStringLiteral("위키 ") + QString::number(pickedCount) + QStringLiteral("개");
}

bool canCreateWikiFolder(const QString &typedName, qsizetype pickedCount)
{
    return pickedCount > 0 && !wikiFolderNameProblem(typedName);
}

QList<storage::Wiki> pickedWikis(const QList<storage::Wiki> &loaded, const QSet<QString> &picked)
{
    QList<storage::Wiki> out;
    for (const storage::Wiki &wiki : loaded) {
        // Walking loaded gives a stable order, which the QSet lacks.
        if (picked.contains(wiki.id))
            out.append(wiki);
    }
    return out;
}

} // namespace quorlin::wiki
