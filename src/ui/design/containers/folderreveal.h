#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QDialog;
class QWidget;

namespace quorlin::ui::design {

// Opens a folder in the desktop's file manager and calls done exactly once, on the GUI thread,
// with whether one took it (app::openInBrowser in the program: QDesktopServices gives no such
// answer).
using OpenFolder = std::function<void(const QUrl &folder, std::function<void(bool opened)> done)>;

// The alert's title and object name.
inline const QString folderNotOpenedTitle = QStringLiteral("파일 관리자를 열지 못했어요");
inline const QString folderNotOpenedAlertName = QStringLiteral("folderNotOpenedAlert");

// Tells over parent's window that no file manager opened folder: a window-modal alert holding
// FolderNotOpened with the folder's path, closed by "확인". A child of parent's window, deleted
// once closed; shown before this returns. GUI thread.
QDialog *showFolderNotOpened(const QString &folder, QWidget *parent);

// "파일 관리자에서 보기" of a folder's menu: asks open for folder and, when no file manager took
// it, tells so (showFolderNotOpened) over parent's window, unless that window has gone by then.
// Nothing without open. parent is not null. GUI thread.
void revealFolder(const QString &folder, const OpenFolder &open, QWidget *parent);

} // namespace quorlin::ui::design
