/*
 * Converts a Markdown status to its stored text and back through one table, so the two directions
 * cannot drift apart.
 */
#include "storage/markdownstatus.h"

#include "platform/enumnames.h"

namespace quorlin::storage {

namespace {

// Rows already stored hold these texts: after a rename here, markdownStatusFromName returns none
// for them.
const platform::EnumName<MarkdownStatus> markdownStatusNames[]{
    {MarkdownStatus::pending, QLatin1String("pending")},
    {MarkdownStatus::processing, QLatin1String("processing")},
    {MarkdownStatus::completed, QLatin1String("completed")},
    {MarkdownStatus::failed, QLatin1String("failed")},
};

} // namespace

QString markdownStatusName(MarkdownStatus status)
{
    return platform::enumName(markdownStatusNames, status);
}

std::optional<MarkdownStatus> markdownStatusFromName(const QString &name)
{
    return platform::enumFromName(markdownStatusNames, name);
}

} // namespace quorlin::storage
