/*
 * Keeps the composer drafts in one map and reports changes two ways: changed() for views and the
 * onChange callback for saving. The field setters all pass through setField(), which drops a write
 * that alters nothing, and then store(), which announces the rest. sessionDrafts() and restore()
 * convert between the map and its saved form; restoring skips onChange, so loading a session does
 * not itself ask for a save.
 */
#include "capture/composerdrafts.h"

#include "platform/log.h"
#include "platform/threading.h"

#include <QFileInfo>

namespace quorlin::capture {

namespace {

bool draftHasContent(const ComposerDrafts::Draft &draft)
{
    // QString::trimmed() strips every Unicode white space, line breaks included.
    return !draft.text.trimmed().isEmpty() || !draft.attachments.isEmpty();
}

} // namespace

ComposerDrafts::ComposerDrafts(QObject *parent) : QObject(parent) {}

ComposerDrafts &ComposerDrafts::shared()
{
    // Never deleted, so this QObject's destructor does not run during static teardown, when the
    // application object may already be gone.
    static ComposerDrafts *instance = new ComposerDrafts(); // lives as long as the process
    return *instance;
}

ComposerDrafts::Draft ComposerDrafts::draft(const QString &key) const
{
    return m_drafts.value(key);
}

bool ComposerDrafts::hasContent(const QString &key) const
{
    const auto found = m_drafts.constFind(key);
    return found != m_drafts.constEnd() && draftHasContent(*found);
}

template <typename Field, typename Value>
void ComposerDrafts::setField(const QString &key, Field Draft::*field, const Value &value)
{
    Q_ASSERT(isGuiThread());
    const auto found = m_drafts.constFind(key);
    // The change is made on a copy, which leaves the stored draft intact for the comparison below.
    // Without a stored draft there is no comparison: setting an empty text on a new key still
    // stores an empty draft and announces it.
    Draft next = found != m_drafts.constEnd() ? *found : Draft();
    next.*field = value;
    if (found != m_drafts.constEnd() && *found == next)
        return;
    store(key, next);
}

void ComposerDrafts::setText(const QString &key, const QString &text)
{
    setField(key, &Draft::text, text);
}

void ComposerDrafts::setAttachments(const QString &key, const QList<QUrl> &attachments)
{
    setField(key, &Draft::attachments, attachments);
}

void ComposerDrafts::setQuoteCleared(const QString &key, bool quoteCleared)
{
    setField(key, &Draft::quoteCleared, quoteCleared);
}

void ComposerDrafts::setFolder(const QString &key, const std::optional<QString> &folder)
{
    setField(key, &Draft::folder, folder);
}

void ComposerDrafts::store(const QString &key, const Draft &draft)
{
    // Inserted before the announcements, so listeners that read the draft back already get the new
    // one.
    m_drafts.insert(key, draft);
    Q_EMIT changed();
    if (m_onChange)
        m_onChange();
}

void ComposerDrafts::removeDraft(const QString &key)
{
    Q_ASSERT(isGuiThread());
    const bool removed = m_drafts.remove(key) > 0;
    m_saveKept.remove(key);
    Q_EMIT changed();
    if (removed && m_onChange)
        m_onChange();
}

void ComposerDrafts::setSaveKept(const QString &key, bool kept)
{
    // The mark is kept apart from the drafts, so changing it emits no changed() and runs no
    // onChange.
    Q_ASSERT(isGuiThread());
    if (kept)
        m_saveKept.insert(key);
    else
        m_saveKept.remove(key);
}

QMap<QString, SessionDraft> ComposerDrafts::sessionDrafts() const
{
    QMap<QString, SessionDraft> result;
    for (auto it = m_drafts.constBegin(); it != m_drafts.constEnd(); ++it) {
        // A draft whose text is only spaces and which has no attachment is skipped, even if it has
        // a folder or a cleared quote.
        if (!draftHasContent(*it))
            continue;
        SessionDraft stored{it->text, {}, it->quoteCleared};
        for (const QUrl &url : it->attachments)
            stored.attachments.append(url.toLocalFile());
        result.insert(it.key(), stored);
    }
    return result;
}

QSet<QString> ComposerDrafts::attachmentPaths() const
{
    QSet<QString> paths;
    for (const Draft &draft : m_drafts)
        for (const QUrl &url : draft.attachments)
            if (url.isLocalFile())
                paths.insert(url.toLocalFile());
    return paths;
}

void ComposerDrafts::restore(const QMap<QString, SessionDraft> &stored)
{
    Q_ASSERT(isGuiThread());
    QMap<QString, Draft> restored;
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        Draft draft{it->text, {}, it->quoteCleared, std::nullopt};
        for (const QString &path : it->attachments) {
            if (QFileInfo::exists(path))
                draft.attachments.append(QUrl::fromLocalFile(path));
            else
                logWarning(QStringLiteral("A draft's attachment is gone and was dropped: ") + loggable(path));
        }
        // Inserted even when nothing is left of it: a draft with blank text whose only attachment
        // is gone comes back as an empty draft.
        restored.insert(it.key(), draft);
    }
    // Folders take part in this comparison and restored drafts have none, so a current draft with
    // a folder always counts as different and is replaced.
    if (restored == m_drafts)
        return;
    m_drafts = restored;
    Q_EMIT changed();
}

} // namespace quorlin::capture
