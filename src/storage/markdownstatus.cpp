#include "storage/markdownstatus.h"

namespace quorlin::storage {

QString markdownStatusName(MarkdownStatus status)
{
    switch (status) {
    case MarkdownStatus::pending:
        return QStringLiteral("pending");
    case MarkdownStatus::processing:
        return QStringLiteral("processing");
    case MarkdownStatus::completed:
        return QStringLiteral("completed");
    case MarkdownStatus::failed:
        return QStringLiteral("failed");
    }
    return QString();
}

std::optional<MarkdownStatus> markdownStatusFromName(const QString &name)
{
    for (MarkdownStatus status : {MarkdownStatus::pending, MarkdownStatus::processing,
                                  MarkdownStatus::completed, MarkdownStatus::failed}) {
        if (markdownStatusName(status) == name)
            return status;
    }
    return std::nullopt;
}

} // namespace quorlin::storage
