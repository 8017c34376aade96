#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace quorlin::workspace {

class PaneTabs;

// Keeps the memo-library folder tabs of one pane in step with the note folders: on
// "noteFolderMoved" ("from", "to") a tab on the folder or below it follows to the new path; on
// "noteFoldersChanged" a tab whose folder no longer exists shows all memos ("전체 메모").
// Folder operations post the move before the store reloads, so a moved tab already names an
// existing folder when the change notice arrives. Back stacks and the active tab stay; each
// changed tab is one write of the pane (groupChanged, then its onChange).
//
// GUI thread only. Does nothing once the pane is gone.
class FolderTabFollow : public QObject {
    Q_OBJECT

public:
    // folders: the current folder paths (the application's folder store).
    FolderTabFollow(PaneTabs &pane, std::function<QStringList()> folders, QObject *parent = nullptr);

    // Retargets folder tabs at from, or below it, to the same place under to.
    void retarget(const QString &from, const QString &to);
    // Turns folder tabs whose path is not in existing into all memos.
    void dropVanished(const QSet<QString> &existing);

private:
    QPointer<PaneTabs> m_pane;
    std::function<QStringList()> m_folders;
};

} // namespace quorlin::workspace
