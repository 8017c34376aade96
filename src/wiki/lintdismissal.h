#pragma once

#include "wiki/wikilint.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace quorlin::wiki {

// A dismissed lint suggestion stays hidden this long (14 days).
inline constexpr qint64 lintDismissalPeriodSeconds = 1'209'600;

// The user-defaults key of a suggestion's dismissal record: "lint.dismiss." + its id.
QString lintDismissalKey(const QString &suggestionId);

// Whether a record read under lintDismissalKey hides its suggestion at now: only a date less
// than lintDismissalPeriodSeconds before now does. A missing record or one that is not a date
// keeps the suggestion shown.
bool hidesSuggestion(const QVariant &record, const QDateTime &now);

// The suggestions whose dismissal records do not hide them at now, in their order.
// GUI thread (reads the user defaults).
QList<LintSuggestion> visibleLintSuggestions(const QList<LintSuggestion> &all,
                                             const QDateTime &now);

// Records the dismissal at now, overwriting an earlier one. GUI thread.
void dismissLintSuggestion(const QString &suggestionId, const QDateTime &now);

} // namespace quorlin::wiki
