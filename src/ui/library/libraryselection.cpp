/*
 * Keeps the picked memos and folders in two sets and announces changes through changed(). The
 * toggles record the anchor that selectRange later measures from, so a range needs an earlier
 * toggle. Apart from a selectRange that returns false, the mutating calls emit even when the sets
 * end up as they were, so a listener cannot take the signal as proof of a difference.
 */
#include "ui/library/libraryselection.h"

namespace quorlin::ui::library {

void LibrarySelection::begin()
{
    m_ids.clear();
    m_folders.clear();
    m_selecting = true;
    Q_EMIT changed();
}

void LibrarySelection::end()
{
    m_ids.clear();
    m_folders.clear();
    m_selecting = false;
    Q_EMIT changed();
}

void LibrarySelection::toggleMemo(const QString &id)
{
    m_anchor = memoKey(id);
    // remove() returns false when the id was not in the set, which is the case where it has to be
    // inserted.
    if (!m_ids.remove(id))
        m_ids.insert(id);
    Q_EMIT changed();
}

void LibrarySelection::toggleFolder(const QString &path)
{
    m_anchor = folderKey(path);
    if (!m_folders.remove(path))
        m_folders.insert(path);
    Q_EMIT changed();
}

bool LibrarySelection::selectRange(const QString &key, const QStringList &keys)
{
    if (!m_anchor)
        return false;
    const qsizetype i = keys.indexOf(*m_anchor);
    const qsizetype j = keys.indexOf(key);
    if (i < 0 || j < 0)
        return false;
    // Works in both directions: with the anchor at 4 and key at 1, items 1 to 4 are added.
    for (qsizetype k = std::min(i, j); k <= std::max(i, j); ++k) {
        const QString &item = keys.at(k);
        // Both prefixes are two characters long, so mid(2) restores the raw value: "f:a/b" gives
        // "a/b".
        if (item.startsWith(QLatin1String("f:")))
            m_folders.insert(item.mid(2));
        else
            m_ids.insert(item.mid(2));
    }
    Q_EMIT changed();
    return true;
}

bool LibrarySelection::allSelected(const QStringList &memoIDs,
                                   const QStringList &folderPaths) const
{
    // Without this check two empty lists would pass both loops and count as fully selected.
    if (memoIDs.isEmpty() && folderPaths.isEmpty())
        return false;
    for (const QString &id : memoIDs) {
        if (!m_ids.contains(id))
            return false;
    }
    for (const QString &path : folderPaths) {
        if (!m_folders.contains(path))
            return false;
    }
    return true;
}

void LibrarySelection::toggleSelectAll(bool allSelected, const QStringList &memoIDs,
                                       const QStringList &folderPaths)
{
    // allSelected is taken from the caller and not recomputed, so it has to describe these same
    // lists.
    for (const QString &id : memoIDs) {
        if (allSelected)
            m_ids.remove(id);
        else
            m_ids.insert(id);
    }
    for (const QString &path : folderPaths) {
        if (allSelected)
            m_folders.remove(path);
        else
            m_folders.insert(path);
    }
    Q_EMIT changed();
}

void LibrarySelection::removeIDs(const QStringList &ids)
{
    for (const QString &id : ids)
        m_ids.remove(id);
    Q_EMIT changed();
}

void LibrarySelection::clearFolders()
{
    m_folders.clear();
    Q_EMIT changed();
}

} // namespace quorlin::ui::library
