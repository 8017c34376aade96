// The sidebar in a real main window, in both schemes: the conversations tab with its four day
// groups, and the memos tab with an expanded folder, its subfolder, a memo being processed, a
// failed one and the hovered "+". Also checks that every main window carries the frame. The
// pictures are written only when QUORLIN_SHOTS_DIR names a folder.
#include "app/appupdater.h"
#include "platform/settings.h"
#include "storage/wikifolders.h"
#include "storage/wikirepository.h"
#include "support/eventpolls.h"
#include "support/screenshots.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/sidebar/sidebarconversationlist.h"
#include "ui/sidebar/sidebarfolderrow.h"
#include "ui/sidebar/sidebarframe.h"
#include "ui/sidebar/sidebarlayout.h"
#include "ui/sidebar/sidebarmemorow.h"
#include "ui/sidebar/sidebarmemotree.h"
#include "ui/sidebar/sidebartabs.h"
#include "ui/settings/settingsservices.h"
#include "ui/sidebar/sidebarwikirow.h"
#include "ui/sidebar/sidebarwikitree.h"
#include "ui/sidebar/updatebanner.h"
#include "ui/window/status/modelstatusindicator.h"
#include "ui/window/routing/routeopener.h"
#include "ui/window/tabs/tabbar.h"
#include "ui/window/windowfixture.h"
#include "workspace/apptab.h"
#include "workspace/tabgroup.h"
#include "workspace/windowtabs.h"

#include "sidebarfixture.h"

#include <QDragEnterEvent>
#include <QSignalSpy>
#include <QDropEvent>
#include <QEnterEvent>
#include <QInputDialog>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::sidebar::test {
namespace {

using platform::SidebarDestination;
using storage::ProcessingStatus;

// Each test starts with the app's folders, a stored session and onboarding marked done, and then
// makes its own windows. No window exists after SetUp, so a test can write its memos, pages and
// settings first and have the window read them as it opens.
class SidebarWindowTest : public window::windowtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(locations().ensureFolders().ok());
        // The look goes up after the base fixture is ready and comes down in TearDown before the
        // base takes its own set-up apart. It is held in an optional for that reason: a plain
        // member would outlive the base's TearDown.
        m_look.emplace();
        m_keychain.storeSession();
        platform::Settings::setValue(QStringLiteral("hasCompletedOnboarding"), true);
    }
    void TearDown() override
    {
        m_look.reset();
        WindowFixture::TearDown();
    }
    // The caller owns the window. One pass of the event loop delivers the show and layout events,
    // but it does not wait for the lists to finish reading, so tests settle a list before they
    // count its rows or take its picture.
    std::unique_ptr<window::MainWindow> makeWindow()
    {
        auto made = std::make_unique<window::MainWindow>(setup());
        made->resize(1000, 640);
        made->show();
        QCoreApplication::processEvents();
        return made;
    }
    // Null when the frame has no tab for that destination.
    static SidebarTabItem *tab(SidebarFrame &frame, SidebarDestination destination)
    {
        for (SidebarTabItem *item : frame.tabs())
            if (item->destination() == destination)
                return item;
        return nullptr;
    }

    // The window's leading part, where the sidebar is; the whole window is checked.
    static void shootSidebar(window::MainWindow &window, const QString &name, const QString &scheme)
    {
        // The grab takes the left 420 of the window's 1000 pixels at full height: the 240-pixel
        // sidebar and 180 pixels of the content beside it.
        quorlin::test::checkAndSaveShot(window, window.grab(QRect(0, 0, 420, 640)).toImage(), name, scheme,
                                        window::windowtest::mainWindowAllowances());
    }

    std::optional<design::test::ProgramLook> m_look;
};

// One window is walked through a chain of steps, and later steps lean on earlier ones. The memo
// dragged out of its folder, for example, is looked up again further down as a row of the memo
// tree, so steps cannot be reordered freely.
TEST_F(SidebarWindowTest, EveryMainWindowCarriesTheFrameWithItsTabsAndStatus)
{
    auto main = makeWindow();
    SidebarFrame *frame = main->sidebar();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 240);
    EXPECT_TRUE(frame->isAncestorOf(main->modelStatusIndicator()));
    EXPECT_EQ(frame->currentTab(), SidebarDestination::convos);
    EXPECT_EQ(frame->currentContent(), frame->conversationList());
    EXPECT_EQ(frame->createButtons().size(), 1);

    // Picked without opening its screen (a click also opens the memo library).
    frame->selectTab(SidebarDestination::memories);
    EXPECT_EQ(frame->currentContent(), frame->memoTree());
    // A new tab in the same destination (a new chat) leaves the picked tab alone.
    space().newTab(workspace::WindowId::main());
    // Gives the frame the chance to hear about the new tab. Without this pass the check below
    // could succeed merely because nothing had been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->currentTab(), SidebarDestination::memories);
    QStringList labels;
    for (design::QuorlinIconButton *button : frame->createButtons())
        labels.append(button->accessibleName());
    // The lists are compared in order, so this fixes the sequence of the three buttons as well as
    // their names. The conversations tab had a single one.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("새 폴더"), QStringLiteral("파일·폴더 가져오기"),
                                   QStringLiteral("새 메모")}));
    tab(*frame, SidebarDestination::wiki)->click();
    EXPECT_EQ(frame->currentContent(), static_cast<QWidget *>(frame->wikiTree()));

    // Only the memos tab takes a drag of memos, and moves them out of their folder.
    makeFolders(state(), {QStringLiteral("업무")});
    const storage::Source filed = addMemo(state(), QStringLiteral("폴더 안"), QStringLiteral("업무"));
    const QString payload = QStringLiteral("quorlin-memos:") + filed.id;
    for (SidebarTabItem *item : frame->tabs()) {
        // The events only point at the mime data and do not own it. It is declared ahead of both
        // of them so that it is still alive when the drop is handled.
        std::unique_ptr<QMimeData> data(textData(payload));
        // The event is sent straight to the tab with no real drag running. Delivery is
        // synchronous, so acceptance and the drop highlight can be read on the very next lines.
        QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(item, &enter);
        const bool memos = item->destination() == SidebarDestination::memories;
        EXPECT_EQ(enter.isAccepted(), memos);
        EXPECT_EQ(item->isDropTarget(), memos);
        if (memos) {
            // The drop is sent only to the tab that accepted the enter, as in a real drag. The
            // highlight set by the enter has to be gone afterwards.
            QDropEvent dropped(QPointF(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(item, &dropped);
            EXPECT_TRUE(dropped.isAccepted());
            EXPECT_FALSE(item->isDropTarget());
        }
    }
    // The move runs on a worker.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !state().noteFolders().isMemoBusy(filed.id); }));
    auto read = quorlin::test::besideTheWindows([&] {
        return state().sourceRepository().dbQueue().read(
            [&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, filed.id); });
    });
    // Two things are checked here: that the read went through, and that it found a memo with this
    // id. Only then can the folder be looked at.
    ASSERT_TRUE(read.ok() && read.value());
    EXPECT_EQ(read.value()->folder, std::nullopt);

    // A memo opened from the tree shows in the active tab and its row is drawn active.
    const storage::Source memo = addMemo(state(), QStringLiteral("열 메모"));
    tab(*frame, SidebarDestination::memories)->click();
    // The memo was just written to the store, so the tree is told to read again and is settled
    // before its row is looked up.
    frame->memoTree()->reload();
    settleTree(*frame->memoTree());
    // Looks the row up by id on each call instead of keeping a pointer, because handling the click
    // may replace row widgets. The tree builds widgets only for rows near the view, so null can
    // also mean that the memo is scrolled away.
    const auto rowOf = [frame](const QString &id) -> SidebarMemoRow * {
        for (SidebarMemoRow *row : frame->memoTree()->memoRows())
            if (row->source().id == id)
                return row;
        return nullptr;
    };
    ASSERT_TRUE(rowOf(memo.id));
    rowOf(memo.id)->onClick();
    QCoreApplication::processEvents();
    const auto route = main->routeOpener().currentRoute();
    ASSERT_TRUE(route.sourceRecord());
    EXPECT_EQ(route.sourceRecord()->id, memo.id);
    ASSERT_TRUE(rowOf(memo.id));
    EXPECT_TRUE(rowOf(memo.id)->isActive());
    // This memo has a row although its old folder was not opened here: the drop above left it in
    // no folder, among the loose memos.
    EXPECT_FALSE(rowOf(filed.id)->isActive());

    // The toggle sits in the first pane's tab bar and collapses and opens the sidebar.
    design::AppTheme::setInstantAnimations(true);
    ASSERT_TRUE(main->tabBar());
    // Found by its type among the tab bar's children, which is itself the proof that the toggle
    // sits there and not in the sidebar it hides.
    auto *toggle = main->tabBar()->findChild<SidebarToggleButton *>();
    ASSERT_TRUE(toggle);
    toggle->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("사이드바 펴기"));
    toggle->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());

    // A torn-off window has its own frame.
    const workspace::WindowId torn = workspace::WindowId::create();
    workspace::AppTab first(workspace::AppRoute::convos());
    // The space takes in the tabs under the new id before a window is built for that id, so the
    // window finds its tabs when it is made.
    space().adoptWindow(std::make_unique<workspace::WindowTabs>(workspace::TabGroup({first}, first.id),
                                                                locations().notesDirectory()),
                        torn);
    auto other = std::make_unique<window::MainWindow>(setup(torn));
    EXPECT_TRUE(other->sidebar());
    EXPECT_NE(other->sidebar(), frame);
}

TEST_F(SidebarWindowTest, SidebarInBothSchemes)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The times lie 0 and 1 hours, then 1, 4 and 20 days back, to spread the conversations over
    // the day groups. The list must later report 5 rows, one for each conversation, so the group
    // headings are not counted among them.
    addConversation(state(), QStringLiteral("c1"), QStringLiteral("이번 주 회의 정리"), now);
    addConversation(state(), QStringLiteral("c2"), QStringLiteral("여행 준비물"), now.addSecs(-3600));
    addConversation(state(), QStringLiteral("c3"), QStringLiteral("어제 읽은 논문 요약"), now.addDays(-1));
    addConversation(state(), QStringLiteral("c4"), QStringLiteral("프로젝트 일정 조율"), now.addDays(-4));
    addConversation(state(), QStringLiteral("c5"), QStringLiteral("지난달 회고"), now.addDays(-20));
    makeFolders(state(), {QStringLiteral("업무"), QStringLiteral("업무/회의"), QStringLiteral("개인")});
    addMemo(state(), QStringLiteral("회의록 초안"), QStringLiteral("업무/회의"));
    addMemo(state(), QStringLiteral("분기 보고서 정리"), QStringLiteral("업무"), ProcessingStatus::processing, 1);
    addMemo(state(), QStringLiteral("스캔한 계약서"), QStringLiteral("업무"), ProcessingStatus::failed, 2);
    addMemo(state(), QStringLiteral("장보기 목록"), std::nullopt, ProcessingStatus::completed, 3);
    addMemo(state(), QStringLiteral("읽을 책"), std::nullopt, ProcessingStatus::completed, 4);
    // Done once, ahead of the loop: a toggle inside it would close the folder again on the second
    // scheme. The subfolder is not toggled.
    state().noteFolders().toggle(QStringLiteral("업무"));

    for (const auto mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
        design::Appearance::shared().apply(mode);
        const QString scheme = mode == design::AppearanceMode::light ? QStringLiteral("light")
                                                                      : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        // A new window for each scheme, made after the scheme is applied and destroyed at the end
        // of the pass. The stored memos and conversations are shared by both passes.
        auto window = makeWindow();
        SidebarFrame *frame = window->sidebar();
        ASSERT_EQ(frame->width(), 240);
        settleConversations(*frame->conversationList());
        settleTree(*frame->memoTree());
        // Rows added to a shown list appear one turn later.
        QCoreApplication::processEvents();
        EXPECT_EQ(frame->conversationList()->rows().size(), 5);
        shootSidebar(*window, QStringLiteral("sidebar-conversations"), scheme);

        tab(*frame, SidebarDestination::memories)->click();
        settleTree(*frame->memoTree());
        SidebarFolderRow *work = nullptr;
        for (SidebarFolderRow *row : frame->memoTree()->folderRows())
            if (row->path() == QStringLiteral("업무"))
                work = row;
        ASSERT_TRUE(work);
        // A made-up enter event stands for the pointer, which does not move. The button's
        // isVisible is true only if its parents are shown too, so the memos tab has to be picked
        // first.
        QEnterEvent enter(QPointF(30, 10), QPointF(30, 10), work->mapToGlobal(QPointF(30, 10)));
        QCoreApplication::sendEvent(work, &enter);
        QCoreApplication::processEvents();
        EXPECT_TRUE(work->newMemoButton()->isVisible());
        shootSidebar(*window, QStringLiteral("sidebar-memos"), scheme);
    }
    // The appearance is shared by the whole process, so light is put back for the tests that run
    // after this one.
    design::Appearance::shared().apply(design::AppearanceMode::light);
}

TEST_F(SidebarWindowTest, WikiTabWithFoldersLoosePagesBannerAndFooterInBothSchemes)
{
    const storage::WikiRepository &wikis = state().wikiRepository();
    QString activeId;
    // The page is saved first and filed second, since setFolder works on a page that is already
    // stored. The slug is made from the unique id, so no two pages share one.
    const auto addWiki = [&](const QString &title, const std::optional<QString> &folder, int minutesAgo) {
        storage::Wiki page;
        page.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        page.title = title;
        page.topicSlug = page.id.toLower();
        page.createdAt = page.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        ASSERT_TRUE(quorlin::test::besideTheWindows([&] {
            return wikis.dbQueue().write([&](storage::SqlConnection &db) { page.save(db); });
        }).ok());
        if (folder) {
            ASSERT_TRUE(quorlin::test::besideTheWindows([&] { return storage::WikiFolders(wikis).setFolder(folder, page); }).ok());
        }
        // Remembers the first page added, which is in no folder. Its row can therefore be clicked
        // without unfolding anything.
        if (activeId.isEmpty())
            activeId = page.id;
    };
    addWiki(QStringLiteral("분기 계획"), std::nullopt, 0);
    addWiki(QStringLiteral("독서 노트 모음"), std::nullopt, 1);
    addWiki(QStringLiteral("주간 회의"), QStringLiteral("업무"), 2);
    addWiki(QStringLiteral("고객 인터뷰 정리"), QStringLiteral("업무"), 3);
    addWiki(QStringLiteral("제주 여행"), QStringLiteral("여행"), 4);
    addWiki(QStringLiteral("요리법"), std::nullopt, 5);
    // Set before any window exists, so the tree starts with this folder open and the other one
    // closed.
    platform::Settings::setValue(SidebarWikiTree::expandedKey, QStringLiteral("업무"));

    app::AppUpdater::Setup updates;
    updates.feedUrl = QStringLiteral("https://updates.example.org/feed.xml");
    updates.version = QStringLiteral("1.2");
    updates.build = QStringLiteral("120");
    updates.calls = &m_calls;
    // Answers with a fixed feed whatever the URL. It offers 1.3, build 121, against the running
    // 1.2, build 120, so an update is found and the banner appears.
    updates.fetch = [](const QUrl &, int) -> Result<QByteArray, QString> {
        return QByteArrayLiteral("<rss><channel><item><version>1.3</version><build>121</build>"
                                 "<link>https://example.org/releases/1.3</link></item></channel></rss>");
    };
    app::AppUpdater updater(std::move(updates));
    QSignalSpy finished(&updater, &app::AppUpdater::checkFinished);
    updater.start();
    // The count is looked at first because wait only notices a signal that comes after it is
    // called, and the check may already have finished during start.
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
    settings::SettingsServices settingsServices;
    settingsServices.updater = &updater;

    for (const auto mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
        design::Appearance::shared().apply(mode);
        const QString scheme = mode == design::AppearanceMode::light ? QStringLiteral("light")
                                                                      : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        window::MainWindow::Setup made = setup();
        // The updater reaches the window through these services, which is why makeWindow is not
        // used here. Both objects are declared outside the loop and so outlive each window that
        // points to them.
        made.settingsServices = &settingsServices;
        auto window = std::make_unique<window::MainWindow>(made);
        window->resize(1000, 640);
        window->show();
        QCoreApplication::processEvents();
        SidebarFrame *frame = window->sidebar();
        settleWikis(*frame->wikiTree());
        tab(*frame, SidebarDestination::wiki)->click();
        QCoreApplication::processEvents();
        // The click opened the wiki list; a page opened from the tree is drawn active.
        EXPECT_EQ(frame->currentTab(), SidebarDestination::wiki);
        EXPECT_EQ(frame->currentContent(), static_cast<QWidget *>(frame->wikiTree()));
        // Six pages were added: three loose, two in one folder and one in another, hence two
        // headers.
        EXPECT_EQ(frame->wikiTree()->folderHeaders().size(), 2);
        SidebarWikiRow *first = nullptr;
        for (SidebarWikiRow *row : frame->wikiTree()->pageRows())
            if (row->wiki().id == activeId)
                first = row;
        ASSERT_TRUE(first);
        first->onClick();
        QCoreApplication::processEvents();
        // The rows are fetched anew after the click, and each one must be active exactly when it
        // is the clicked page.
        for (SidebarWikiRow *row : frame->wikiTree()->pageRows())
            EXPECT_EQ(row->isActive(), row->wiki().id == activeId) << row->wiki().title.toStdString();
        EXPECT_EQ(frame->currentTab(), SidebarDestination::wiki);
        ASSERT_TRUE(frame->updateBanner());
        EXPECT_TRUE(frame->updateBanner()->isVisible());
        EXPECT_TRUE(frame->settingsButton()->isVisible());
        // Nothing spills out of the column.
        for (QWidget *item : frame->wikiTree()->shownItems())
            EXPECT_LE(item->mapTo(frame, QPoint(item->width(), 0)).x(), frame->width());
        shootSidebar(*window, QStringLiteral("sidebar-wiki"), scheme);
    }
    design::Appearance::shared().apply(design::AppearanceMode::light);
}

// The folder-name prompt opened with F2 on a folder of the memos tab, and the vanished-files
// alert over the window once it is active.
TEST_F(SidebarWindowTest, FolderPromptAndVanishedFilesAlertInBothSchemes)
{
    makeFolders(state(), {QStringLiteral("업무"), QStringLiteral("개인")});
    addMemo(state(), QStringLiteral("회의록 초안"), QStringLiteral("업무"));
    for (const char *title : {"사라진 메모 1", "사라진 메모 2", "사라진 메모 3"}) {
        storage::Source source = addMemo(state(), QString::fromUtf8(title));
        // The path names a file that this test does not create. These three memos are the ones
        // counted in the alert's text further down.
        source.markdownPath = QStringLiteral("notes/") + source.displayTitle() + QStringLiteral(".md");
        ASSERT_TRUE(quorlin::test::besideTheWindows([&] {
            return state().sourceRepository().dbQueue().write([&](storage::SqlConnection &db) { source.save(db); });
        }).ok());
    }
    for (const auto mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
        design::Appearance::shared().apply(mode);
        const QString scheme = mode == design::AppearanceMode::light ? QStringLiteral("light")
                                                                      : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        auto window = makeWindow();
        SidebarFrame *frame = window->sidebar();
        tab(*frame, SidebarDestination::memories)->click();
        settleTree(*frame->memoTree());
        SidebarMemoTree *tree = frame->memoTree();
        tree->setFocus();
        // Down moves the tree's cursor onto the first row, a folder, and F2 then acts on it. The
        // tree needs the focus before the keys are sent.
        QTest::keyClick(tree, Qt::Key_Down);
        QTest::keyClick(tree, Qt::Key_F2);
        ASSERT_TRUE(tree->folderPrompt());
        QCoreApplication::processEvents();
        quorlin::test::checkAndSaveShot(*tree->folderPrompt(),
                                        QStringLiteral("sidebar-folder-prompt"), scheme);
        // Rejecting leaves the folder's name as it was, so the second scheme starts from the same
        // folders.
        tree->folderPrompt()->reject();
        QCoreApplication::processEvents();

        QApplication::setActiveWindow(window.get());
        if (!window->isActiveWindow())
            GTEST_SKIP() << "the platform does not activate windows";
        state().noteFolders().refresh();
        // The alert does not have to be up when refresh returns, so events are handled until it
        // appears.
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return tree->vanishedAlert() != nullptr; }));
        EXPECT_EQ(tree->vanishedAlert()->text(), QStringLiteral("파일 관리자에서 정리본 3개가 사라졌어요"));
        QCoreApplication::processEvents();
        quorlin::test::checkAndSaveShot(*tree->vanishedAlert(),
                                        QStringLiteral("sidebar-vanished-alert"), scheme);
        // Closed without an answer: nothing changes, and it is offered again.
        tree->vanishedAlert()->hide();
        tree->vanishedAlert()->deleteLater();
        // Runs the pending deletion now, so the alert is gone before its window is destroyed at
        // the end of the pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    design::Appearance::shared().apply(design::AppearanceMode::light);
}

} // namespace
} // namespace quorlin::ui::sidebar::test
