/*
 * Carries unsaved editor text from a page that goes away to the next one through a keyed map,
 * where a take empties the slot, and separately keeps one process-wide deadline that the editor
 * focus check compares with the clock.
 */
#include "app/unsavededits.h"

#include "platform/threading.h"

#include <QDeadlineTimer>

namespace quorlin::app {

QString UnsavedEdits::wikiKey(const QString &wikiId)
{
    return QStringLiteral("wiki:") + wikiId;
}

void UnsavedEdits::store(const QString &key, Edit edit)
{
    Q_ASSERT(isGuiThread());
    m_edits.insert(key, std::move(edit));
}

std::optional<UnsavedEdits::Edit> UnsavedEdits::take(const QString &key)
{
    Q_ASSERT(isGuiThread());
    const auto found = m_edits.constFind(key);
    if (found == m_edits.constEnd())
        return std::nullopt;
    // Copied out before the erase, which destroys the entry and leaves found invalid.
    Edit edit = *found;
    m_edits.erase(found);
    return edit;
}

namespace {
// The end of the suppression on the monotonic clock; expired (the distant past) at first.
QDeadlineTimer &suppressionEnd()
{
    static QDeadlineTimer end(0);
    return end;
}
} // namespace

void EditorFocusSuppression::suppressNow()
{
    Q_ASSERT(isGuiThread());
    suppressionEnd() = QDeadlineTimer(window);
}

bool EditorFocusSuppression::isSuppressed()
{
    Q_ASSERT(isGuiThread());
    return !suppressionEnd().hasExpired();
}

} // namespace quorlin::app
