#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::ui::library {

// The selection mode of a memo library screen: whether it is on, the picked memo ids and folder
// paths, and the anchor of Shift ranges. Items are named by selection keys, "m:" + a memo id or
// "f:" + a folder path, so one list of keys in display order covers both kinds.
//
//   off ──begin()──▶ on (both sets empty) ──end()──▶ off (both sets empty)
//
// The anchor survives end() and begin(); a range needs it to be in the current keys.
//
// GUI thread only.
class LibrarySelection : public QObject {
    Q_OBJECT

public:
    explicit LibrarySelection(QObject *parent = nullptr) : QObject(parent) {}

    static QString memoKey(const QString &id) { return QStringLiteral("m:") + id; }
    static QString folderKey(const QString &path) { return QStringLiteral("f:") + path; }

    bool isSelecting() const { return m_selecting; }
    const QSet<QString> &ids() const { return m_ids; }
    const QSet<QString> &folders() const { return m_folders; }
    const std::optional<QString> &anchor() const { return m_anchor; }

    // Turns the mode on with nothing picked (also when it was on).
    void begin();
    // Turns the mode off and empties both sets.
    void end();
    // Makes the item the anchor and flips whether it is picked.
    void toggleMemo(const QString &id);
    void toggleFolder(const QString &path);
    // Adds every item between the anchor and key (both included) in keys; false, changing
    // nothing, when there is no anchor or either is missing from keys. Never removes an item;
    // the anchor stays.
    bool selectRange(const QString &key, const QStringList &keys);
    // Whether something is visible and every visible memo id and folder path is picked.
    bool allSelected(const QStringList &memoIDs, const QStringList &folderPaths) const;
    // Removes the given items when all are picked, else adds them all; others are untouched.
    void toggleSelectAll(bool allSelected, const QStringList &memoIDs,
                         const QStringList &folderPaths);
    void removeIDs(const QStringList &ids);
    void clearFolders();

Q_SIGNALS:
    void changed();

private:
    bool m_selecting = false;
    QSet<QString> m_ids;
    QSet<QString> m_folders;
    std::optional<QString> m_anchor;
};

} // namespace quorlin::ui::library
