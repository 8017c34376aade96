#pragma once

#include "ui/design/containers/folderreveal.h"
#include "ui/design/containers/quorlinsettings.h"
#include "ui/settings/pathfield.h"

#include <QLineEdit>
#include <QPointer>
#include <QUrl>

#include <functional>

#include <QMessageBox>

namespace quorlin::ui::design {
class CopyField;
class FolderNotOpened;
class QuorlinButton;
class SpacedText;
} // namespace quorlin::ui::design

namespace quorlin::ui::settings {

// The storage page: where the memos live ("파일 관리자에서 보기" opens the folder) and "모두 지우기".
// When no file manager opened the folder, design::FolderNotOpened follows the path line (its
// message and the folder's path to copy), until a later reveal works.
// After the confirmation ("이 컴퓨터의 Quorlin 자료를 모두 지울까요?", "모두 지우고 닫기") all local
// data is erased and the program ends; when some entries stayed, they are listed with their paths
// first, and the program ends when that notice is closed.
//
// Threads: GUI thread only.
class StorageSettingsSection : public design::QuorlinSettingsSection {
    Q_OBJECT

public:
    struct Setup {
        QString dataRoot;
        std::function<QStringList()> eraseAllLocalData;
        // Ends the program after the erase; empty: endProgram().
        std::function<void()> quit;
        // Opens the folder in the file manager; empty: app::openInBrowser.
        design::OpenFolder openFolder;
    };

    static const QString confirmTitle;
    static const QString confirmButtonText;
    static const QString leftoverTitle;
    // The confirmation's message for a data root.
    static QString confirmMessage(const QString &dataRoot);

    explicit StorageSettingsSection(Setup setup, QWidget *parent = nullptr);

    // Hides every top-level window and ends the event loop: a quit no window can refuse.
    static void endProgram();

    PathField *pathField() const { return m_path; }
    design::QuorlinButton *revealButton() const { return m_reveal; }
    // What follows a reveal no file manager took: the message and the path to copy.
    design::FolderNotOpened *revealFailure() const { return m_revealFailure; }
    design::SpacedText *revealFailureLabel() const;
    design::CopyField *revealPathField() const;
    design::QuorlinButton *eraseButton() const { return m_erase; }
    // The confirmation while shown, then the notice of what stayed; null otherwise.
    QMessageBox *dialog() const { return m_dialog; }

private:
    void reveal();
    void showRevealFailure(bool failed);
    void confirmErase();
    void erase();

    Setup m_setup;
    PathField *m_path = nullptr;
    design::QuorlinButton *m_reveal = nullptr;
    design::FolderNotOpened *m_revealFailure = nullptr;
    design::QuorlinButton *m_erase = nullptr;
    QPointer<QMessageBox> m_dialog;
};

} // namespace quorlin::ui::settings
