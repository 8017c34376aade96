#include "wiki/wikirowmarks.h"

namespace quorlin::wiki {

WikiRowMark wikiRowMark(storage::MarkdownStatus status, bool needsAttention)
{
    switch (status) {
    case storage::MarkdownStatus::pending:
    case storage::MarkdownStatus::processing:
        return WikiRowMark::organizing;
    case storage::MarkdownStatus::failed:
        return WikiRowMark::failed;
    case storage::MarkdownStatus::completed:
        return needsAttention ? WikiRowMark::attention : WikiRowMark::none;
    }
    return WikiRowMark::none;
}

QStringList wikiRowMetaParts(const storage::Wiki &wiki, qint64 relatedCount, bool showsFolder)
{
    QStringList parts;
    const QString folder = wiki.folder.value_or(QString());
    if (showsFolder && !folder.isEmpty())
        parts.append(folder);
    parts.append(QStringLiteral("메모 ") + QString::number(wiki.memberCount) + QStringLiteral("개"));
    if (relatedCount > 0)
        parts.append(QStringLiteral("관련 위키 ") + QString::number(relatedCount));
    return parts;
}

} // namespace quorlin::wiki
