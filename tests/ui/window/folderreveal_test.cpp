// "파일 관리자에서 보기" from each of its places in a real window, through the program's own
// launcher found on a PATH the test makes: one that cannot start a file manager is told, with
// the folder's path to copy.
#include "windowfixture.h"

#include "app/notefolderstore.h"
#include "storage/notefolders.h"
#include "support/eventpolls.h"
#include "support/screenshots.h"
#include "support/testfiles.h"
#include "ui/design/containers/foldernotopened.h"
#include "ui/design/containers/folderreveal.h"
#include "ui/design/controls/copyfield.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/library/memoriesview.h"
#include "ui/library/memorylistview.h"
#include "ui/settings/storagesettingssection.h"
#include "ui/sidebar/sidebarfolderrow.h"
#include "ui/sidebar/sidebarframe.h"
#include "ui/sidebar/sidebarmemotree.h"
#include "ui/window/panes/paneview.h"
#include "ui/window/routing/routedcontent.h"
#include "ui/window/routing/routeopener.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quorlin::ui::window {
namespace {

using workspace::AppRoute;
using workspace::LibraryItem;

const QString revealText = QStringLiteral("파일 관리자에서 보기");

// Triggers the row of menu titled text; false when it has none.
bool trigger(QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions())
        if (action->text() == text) {
            action->trigger();
            return true;
        }
    return false;
}

class FolderRevealTest : public windowtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        signIn();
        ASSERT_TRUE(m_bin.isValid());
        m_path = qgetenv("PATH");
        qputenv("PATH", m_bin.path().toLocal8Bit());
        ASSERT_TRUE(storage::NoteFolders::create(locations(), folder, std::nullopt).ok());
        state().noteFolders().reload(true);
        // The program's own opener: the window is given none.
        MainWindow::Setup made = setup();
        made.openFolder = {};
        m_window = std::make_unique<MainWindow>(made);
        m_window->resize(1100, 720);
        m_window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        m_window.reset();
        qputenv("PATH", m_path);
        WindowFixture::TearDown();
    }

    // The desktop's launcher on the test's PATH: none when body is empty, else a script.
    void setLauncher(const QByteArray &body)
    {
        const QString launcher = QDir(m_bin.path()).filePath(QStringLiteral("xdg-open"));
        QFile::remove(launcher);
        if (!body.isEmpty())
            test::writeScript(launcher, body);
    }

    // The visible notice that no file manager opened a folder; null when none shows.
    design::FolderNotOpened *told() const
    {
        for (design::FolderNotOpened *notice : m_window->findChildren<design::FolderNotOpened *>())
            if (notice->isVisible())
                return notice;
        return nullptr;
    }

    static bool launchersEnded()
    {
        return QCoreApplication::instance()->findChildren<QProcess *>(Qt::FindDirectChildrenOnly).isEmpty();
    }

    sidebar::SidebarFolderRow *sidebarRow() const
    {
        for (sidebar::SidebarFolderRow *row : m_window->sidebar()->memoTree()->folderRows())
            if (row->path() == folder)
                return row;
        return nullptr;
    }

    library::MemoryListView *library() const
    {
        for (library::MemoriesView *view : m_window->findChildren<library::MemoriesView *>())
            if (view->isVisible())
                return view->list();
        return nullptr;
    }

    static inline const QString folder = QStringLiteral("업무");
    QTemporaryDir m_bin;
    QByteArray m_path;
    std::unique_ptr<MainWindow> m_window;
};

// Before, the sidebar's and the library's folder menus asked QDesktopServices, which answers
// nothing: without a file manager the click did nothing and only Qt's log said why.
TEST_F(FolderRevealTest, EveryPlaceTellsAFolderNoFileManagerOpenedWithItsPath)
{
    const QString notes = QDir::toNativeSeparators(locations().notesFolder(folder));
    const QString root = QDir::toNativeSeparators(locations().dataRoot());
    const struct {
        const char *name;
        std::function<void()> reveal;
        QString path;
        bool inAlert; // else under the settings' path line
    } places[] = {
        {"the sidebar's folder menu",
         [&] {
             m_window->routeOpener().selectDestination(platform::SidebarDestination::memories);
             ASSERT_TRUE(test::processEventsUntil([&] { return sidebarRow() != nullptr; }));
             QMenu menu;
             sidebarRow()->buildMenu(menu);
             ASSERT_TRUE(trigger(menu, revealText));
         },
         notes, true},
        {"the library's folder menu",
         [&] {
             m_window->routeOpener().openRoute(AppRoute::memories(LibraryItem::all()));
             ASSERT_TRUE(test::processEventsUntil([&] { return library() != nullptr; }));
             const std::unique_ptr<QMenu> menu(library()->folderContextMenu(folder, nullptr));
             ASSERT_TRUE(trigger(*menu, revealText));
         },
         notes, true},
        {"the storage settings",
         [&] {
             m_window->openSettings(platform::SettingsPage::storage);
             QCoreApplication::processEvents();
             auto *section = m_window->findChild<settings::StorageSettingsSection *>();
             ASSERT_TRUE(section);
             section->revealButton()->click();
         },
         root, false},
    };
    const struct {
        const char *name;
        QByteArray launcher; // none: no launcher on PATH
    } launchers[] = {
        {"no launcher to start", {}},
        {"a launcher that finds no file manager", "exit 3\n"},
    };
    for (const auto &place : places) {
        for (const auto &launcher : launchers) {
            SCOPED_TRACE(std::string(place.name) + ", " + launcher.name);
            setLauncher(launcher.launcher);
            place.reveal();
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(test::processEventsUntil([&] { return told() != nullptr; }));
            design::FolderNotOpened *notice = told();
            EXPECT_EQ(notice->messageLabel()->text(), design::FolderNotOpened::message);
            EXPECT_EQ(notice->pathField()->field()->text(), place.path);
            QApplication::clipboard()->clear();
            notice->pathField()->copyButton()->click();
            EXPECT_EQ(QApplication::clipboard()->text(), place.path);
            auto *alert = qobject_cast<QDialog *>(notice->window());
            EXPECT_EQ(alert != nullptr, place.inAlert);
            if (alert) {
                EXPECT_EQ(alert->objectName(), design::folderNotOpenedAlertName);
                EXPECT_EQ(alert->windowTitle(), design::folderNotOpenedTitle);
                test::checkAndSaveShot(*alert, QStringLiteral("folder-not-opened-alert"), QStringLiteral("light"));
                alert->findChild<QPushButton *>()->click();
            } else {
                // The page is made afresh at each opening, without the message.
                m_window->closeSettings();
                ASSERT_TRUE(test::processEventsUntil(
                    [&] { return !m_window->findChild<settings::StorageSettingsSection *>(); }));
            }
            ASSERT_TRUE(test::processEventsUntil([&] { return told() == nullptr; }));
        }
        // A launcher that works tells nothing (and takes the settings' message away).
        SCOPED_TRACE(std::string(place.name) + ", a launcher that works");
        setLauncher("exit 0\n");
        place.reveal();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(test::processEventsUntil(&launchersEnded));
        QCoreApplication::processEvents();
        EXPECT_EQ(told(), nullptr);
        m_window->closeSettings();
    }
}

} // namespace
} // namespace quorlin::ui::window
