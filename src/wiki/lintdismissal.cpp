/*
 * Hides a lint suggestion for a fixed period by storing the dismissal time in the settings under a
 * key made from the suggestion's id, and filters lists by reading those records back.
 */
#include "wiki/lintdismissal.h"

#include "platform/settings.h"

namespace quorlin::wiki {

QString lintDismissalKey(const QString &suggestionId)
{
    return QStringLiteral("lint.dismiss.") + suggestionId;
}

bool hidesSuggestion(const QVariant &record, const QDateTime &now)
{
    // A text that merely looks like a date is not a record this program wrote.
    if (record.typeId() != QMetaType::QDateTime)
        return false;
    const QDateTime dismissedAt = record.toDateTime();
    if (!dismissedAt.isValid())
        return false;
    // The bound is exclusive: after 1,209,599 seconds the suggestion is still hidden, at 1,209,600
    // it shows again. A record later than now gives a negative difference and hides too.
    return dismissedAt.secsTo(now) < lintDismissalPeriodSeconds;
}

QList<LintSuggestion> visibleLintSuggestions(const QList<LintSuggestion> &all,
                                             const QDateTime &now)
{
    QList<LintSuggestion> kept;
    for (const LintSuggestion &suggestion : all) {
        if (!hidesSuggestion(platform::Settings::value(lintDismissalKey(suggestion.id)), now))
            kept.append(suggestion);
    }
    return kept;
}

void dismissLintSuggestion(const QString &suggestionId, const QDateTime &now)
{
    platform::Settings::setValue(lintDismissalKey(suggestionId), now);
}

} // namespace quorlin::wiki
