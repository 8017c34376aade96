/*
 * Builds a topic key from free text.
 */
#include "wiki/topicslug.h"

#include <QRegularExpression>

namespace quorlin::wiki {

QString topicSlug(const QString &text)
{
    static const QRegularExpression whiteSpaceRun(QStringLiteral("\\s+"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    // Trimming comes before replacing, so " Deep  Work " gives "deep-work" and not "-deep-work-".
    return text.toLower().trimmed().replace(whiteSpaceRun, QStringLiteral("-"));
}

} // namespace quorlin::wiki
