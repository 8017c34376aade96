// One real window over a real application state and workspace, offscreen: its layout, the
// overlays and their order, covering, the status toast's timing, the onboarding gate and the
// damaged-database notices.
#include "platform/settings.h"
#include "search/modelstatus.h"
#include "ui/detail/sourcedetailmodel.h"
#include "ui/detail/sourcedetailview.h"
#include "ui/window/routing/routedcontent.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlintoast.h"
#include "ui/design/controls/googlesigninbutton.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/onboarding/onboardingview.h"
#include "ui/settings/signincard.h"
#include "ui/sidebar/sidebarlayout.h"
#include "ui/window/status/modelstatusindicator.h"
#include "storage/appdatabase.h"
#include "storage/databaseerror.h"
#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"
#include "support/eventpolls.h"
#include "ui/window/panes/panearea.h"
#include "ui/window/tabs/tabbar.h"
#include "ui/window/windowfixture.h"
#include "workspace/tabtitle.h"
#include "workspace/windowtabs.h"

#include <QAction>
#include <QMenuBar>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMessageBox>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace quorlin::ui::window {
namespace {

using namespace std::chrono_literals;
using design::QuorlinToast;

class MainWindowTest : public windowtest::WindowFixture {
protected:
    void completeOnboarding()
    {
        platform::Settings::setValue(QStringLiteral("hasCompletedOnboarding"), true);
    }
    static QPushButton *button(QMessageBox *box, const QString &text)
    {
        for (QAbstractButton *found : box->buttons())
            if (found->text() == text)
                return qobject_cast<QPushButton *>(found);
        return nullptr;
    }
    // Waits until the window has drawn its status toast (it fades in from nothing).
    static bool toastDrawn(MainWindow &window)
    {
        return QTest::qWaitFor([&window] {
            return window.statusToastView() && window.statusToastView()->hasBeenDrawn();
        });
    }
    static QStringList buttonTexts(QMessageBox *box)
    {
        QStringList texts;
        for (QAbstractButton *found : box->buttons())
            texts.append(found->text());
        return texts;
    }
};

TEST_F(MainWindowTest, LaysOutSidebarHandleAndPanesSideBySide)
{
    m_keychain.storeSession();
    completeOnboarding();
    auto window = shown();
    EXPECT_TRUE(window->objectName().contains(QStringLiteral("main")));
    const QRect sidebar = window->sidebar()->geometry();
    const QRect handle = window->resizeHandle()->geometry();
    const QRect panes = window->panes()->geometry();
    EXPECT_EQ(sidebar.left(), 0);
    EXPECT_EQ(handle.left(), sidebar.right() + 1);
    EXPECT_EQ(panes.left(), handle.right() + 1);
    EXPECT_EQ(panes.right(), window->width() - 1);
    EXPECT_GE(panes.width(), MainWindow::minimumPaneWidth);
    EXPECT_EQ(window->paneTitle()->text(), workspace::tabTitle(workspace::AppRoute::home()));

    // Even at the smallest width the panes keep their 520, and still end at the window's edge
    // rather than past it, with the sidebar open or collapsed (at once, without its glide).
    design::AppTheme::setInstantAnimations(true);
    for (const bool collapsed : {false, true}) {
        SCOPED_TRACE(collapsed);
        if (collapsed)
            window->sidebarLayout().toggle();
        QCoreApplication::processEvents();
        window->resize(window->minimumWidth(), 600);
        QCoreApplication::processEvents();
        EXPECT_GE(window->panes()->width(), MainWindow::minimumPaneWidth);
        EXPECT_EQ(window->panes()->geometry().right(), window->width() - 1);
    }
    design::AppTheme::setInstantAnimations(false);

    // The model badge follows the application state's status and reason.
    state().setModelStatus(search::ModelStatus::failed());
    state().setModelFailureReason(QStringLiteral("디스크가 가득 찼어요"));
    EXPECT_EQ(window->modelStatusIndicator()->status(), state().modelStatus());
    EXPECT_EQ(window->modelStatusIndicator()->failureReason(), state().modelFailureReason());
}

TEST_F(MainWindowTest, StacksOverlaysAndClosesALayerByItsDimming)
{
    m_keychain.storeSession();
    completeOnboarding();
    auto window = shown();
    // Later overlays are stacked above earlier ones, all above the row.
    const QObjectList children = window->children();
    qsizetype previous = -1;
    for (QWidget *overlay : window->overlays()) {
        const qsizetype at = children.indexOf(overlay);
        EXPECT_GT(at, previous) << overlay->objectName().toStdString();
        previous = at;
    }

    window->setShowShortcuts(true);
    window->setShowPalette(true, QStringLiteral("회의록"));
    EXPECT_TRUE(window->paletteLayer()->isVisible());
    EXPECT_FALSE(window->shortcutsLayer()->isVisible());
    EXPECT_EQ(window->state().paletteQuery, QStringLiteral("회의록"));

    // A click on the palette itself keeps it open.
    QWidget *card = window->paletteLayer()->findChild<QWidget *>(QStringLiteral("commandPalette"));
    ASSERT_TRUE(card);
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(window->state().showPalette);

    // A click on the dimming (outside the card) closes the palette and forgets its query,
    // revealing the shortcut sheet.
    QTest::mouseClick(window->paletteLayer(), Qt::LeftButton, {}, QPoint(10, window->height() - 10));
    EXPECT_FALSE(window->state().showPalette);
    EXPECT_TRUE(window->state().paletteQuery.isEmpty());
    EXPECT_FALSE(window->paletteLayer()->isVisible());
    EXPECT_TRUE(window->shortcutsLayer()->isVisible());
    QTest::mouseClick(window->shortcutsLayer(), Qt::LeftButton, {}, QPoint(10, window->height() - 10));
    EXPECT_FALSE(window->shortcutsLayer()->isVisible());

    // The drop target covers the whole window while a drag is over it.
    window->setDragOver(true);
    EXPECT_TRUE(window->dropTarget()->isVisible());
    EXPECT_EQ(window->dropTarget()->geometry(), window->rect());
    window->setDragOver(false);
    EXPECT_FALSE(window->dropTarget()->isVisible());
}

TEST_F(MainWindowTest, ACoveredWindowTakesNoInputButTheHandleStillResizes)
{
    m_keychain.storeSession();
    completeOnboarding();
    auto window = shown();
    EXPECT_TRUE(window->sidebar()->isEnabled());
    window->openSettings();
    EXPECT_TRUE(window->settingsLayer()->isVisible());
    EXPECT_FALSE(window->sidebar()->isEnabled());
    EXPECT_FALSE(window->panes()->isEnabled());
    EXPECT_TRUE(window->resizeHandle()->isEnabled());
    window->panes()->setFocus();
    EXPECT_FALSE(window->panes()->hasFocus());

    // A click into the panes ends on the settings layer (its shell), never on the panes.
    const QPoint inPanes = window->panes()->geometry().center();
    QWidget *covering = window->childAt(inPanes);
    ASSERT_TRUE(covering);
    EXPECT_TRUE(covering == window->settingsLayer() || window->settingsLayer()->isAncestorOf(covering));
    // The handle is left uncovered, so dragging it still resizes the sidebar.
    const QPoint onHandle = window->resizeHandle()->geometry().center();
    QWidget *hit = window->childAt(onHandle);
    ASSERT_EQ(hit, window->resizeHandle());
    const int before = window->sidebar()->width();
    // The sidebar glides to its new width; instantly here.
    design::AppTheme::setInstantAnimations(true);
    QTest::mousePress(hit, Qt::LeftButton, {}, QPoint(3, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(33, 10), hit->mapToGlobal(QPointF(33, 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(hit, &move);
    QTest::mouseRelease(hit, Qt::LeftButton, {}, QPoint(33, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->sidebar()->width(), before + 30);
    // The moved handle can be taken again.
    EXPECT_EQ(window->childAt(window->resizeHandle()->geometry().center()), window->resizeHandle());
    design::AppTheme::setInstantAnimations(false);

    window->closeSettings();
    EXPECT_TRUE(window->panes()->isEnabled());
    EXPECT_FALSE(window->settingsLayer()->isVisible());
}

// A save that a full disk kept out is told while the GUI thread may be busy (a large library's
// start-up work). The toast's time used to run from the call: a stall longer than it left one
// frame of the toast on screen before the overdue hide took it away.
TEST_F(MainWindowTest, AToastToldWhileTheWindowIsBusyStaysItsFullTimeOnScreen)
{
    m_keychain.storeSession();
    completeOnboarding();
    auto window = shown();
    const QImage before = window->grab().toImage();
    window->showStatusToast(storage::DatabaseError::noSpaceText, QuorlinToast::Kind::failure);
    m_calls.advance(MainWindow::toastDuration + 3000ms); // busy: nothing drawn meanwhile
    ASSERT_TRUE(window->state().statusToast);
    ASSERT_TRUE(toastDrawn(*window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->statusToastView()->opacity() == 1.0; }));
    const QImage up = window->grab().toImage();
    const QRect toast(window->statusToastView()->mapTo(window.get(), QPoint(0, 0)),
                      window->statusToastView()->size());
    EXPECT_NE(up.copy(toast), before.copy(toast)) << "the toast was not drawn";
    m_calls.advance(MainWindow::toastDuration - 1ms);
    EXPECT_EQ(window->state().statusToast, storage::DatabaseError::noSpaceText);
    EXPECT_NE(window->grab().toImage().copy(toast), before.copy(toast));
    m_calls.advance(1ms);
    EXPECT_FALSE(window->state().statusToast);
    EXPECT_EQ(window->grab().toImage().copy(toast), before.copy(toast));
}

TEST_F(MainWindowTest, ANewerToastGetsItsFullTime)
{
    m_keychain.storeSession();
    completeOnboarding();
    auto window = shown();
    window->showStatusToast(QStringLiteral("첫 번째"), QuorlinToast::Kind::success);
    EXPECT_TRUE(window->statusToastView()->isVisible());
    ASSERT_TRUE(toastDrawn(*window)); // its time starts
    m_calls.advance(2000ms);
    window->showStatusToast(QStringLiteral("두 번째"), QuorlinToast::Kind::failure);
    ASSERT_TRUE(toastDrawn(*window));
    m_calls.advance(2399ms); // 4.399 s: the first timer has long passed
    ASSERT_TRUE(window->state().statusToast);
    EXPECT_EQ(*window->state().statusToast, QStringLiteral("두 번째"));
    EXPECT_EQ(window->statusToastView()->kind(), QuorlinToast::Kind::failure);
    EXPECT_TRUE(window->statusToastView()->isVisible());
    // 26 above the bottom edge, centred.
    const QRect toast(window->statusToastView()->mapTo(window.get(), QPoint(0, 0)),
                      window->statusToastView()->size());
    EXPECT_EQ(toast.bottom(), window->height() - MainWindow::toastBottomDistance - 1);
    EXPECT_LE(std::abs(toast.center().x() - window->rect().center().x()), 1);
    m_calls.advance(1ms); // 4.4 s
    EXPECT_FALSE(window->state().statusToast);
    EXPECT_FALSE(window->statusToastView()->isVisibleTo(window.get()));
}

TEST_F(MainWindowTest, TheGateFollowsTheStartStateAndSignOut)
{
    const struct {
        const char *name;
        bool completed;
        bool signedIn;
        bool authorizing;
        bool gate;
    } cases[] = {
        {"first launch, signed in", false, true, false, true},
        {"completed, signed in", true, true, false, false},
        {"completed, signed out", true, false, false, true},
        {"completed, authorizing", true, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_keychain = {};
        SetUp();
        if (c.signedIn)
            m_keychain.storeSession();
        if (c.completed)
            completeOnboarding();
        if (c.authorizing)
            state().auth().startSignIn();
        auto window = shown();
        EXPECT_EQ(window->gateLayer()->isVisible(), c.gate);
        EXPECT_EQ(window->state().isCovered(), c.gate);
        EXPECT_EQ(state().isOnboardingPresented(), c.gate);
        if (c.gate) {
            // A click on the gate's dimming does nothing.
            QTest::mouseClick(window->gateLayer(), Qt::LeftButton, {}, QPoint(5, 5));
            EXPECT_TRUE(window->gateLayer()->isVisible());
        }
    }
}

// Counts the paints any widget of the application gets while installed.
class IdlePaintCounter : public QObject {
public:
    IdlePaintCounter() { qApp->installEventFilter(this); }
    ~IdlePaintCounter() override { qApp->removeEventFilter(this); }
    QStringList painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted.append(QString::fromLatin1(watched->metaObject()->className()));
        return false;
    }
};

// A window nobody touches costs no CPU: once its first paints are done nothing schedules another
// (the first-run card's shadowed page used to repaint without end and keep a core busy).
TEST_F(MainWindowTest, AnIdleWindowPaintsNothing)
{
    const struct {
        const char *name;
        bool completed;
    } cases[] = {{"first-run card", false}, {"signed in, home", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_keychain = {};
        SetUp();
        m_keychain.storeSession();
        if (c.completed)
            completeOnboarding();
        // What may move on a settled window is left still: the search model is ready (its
        // status spinner turns only while it loads) and the caret does not blink.
        state().setModelStatus(search::ModelStatus::ready());
        QApplication::setCursorFlashTime(0);
        auto window = shown();
        ASSERT_EQ(window->gateLayer()->isVisible(), !c.completed);
        window->repaint();
        ASSERT_TRUE(quorlin::test::drainPostedEvents());

        // A stretch of time is the thing under test here: what must not happen is a paint in it.
        IdlePaintCounter counter;
        QEventLoop idle;
        QTimer::singleShot(2s, &idle, &QEventLoop::quit);
        idle.exec();
        EXPECT_TRUE(counter.painted.isEmpty()) << counter.painted.join(QLatin1Char(' ')).toStdString();
    }
    QApplication::setCursorFlashTime(1000);
}

TEST_F(MainWindowTest, SigningOutBringsTheCardBackAtReadyAndOneSignInClosesEveryCard)
{
    m_keychain.storeSession();
    completeOnboarding();
    QList<services::UsageStats::Event> counted;
    state().setUsageRecorder([&](services::UsageStats::Event event) { counted.append(event); });
    auto first = shown();
    auto second = shown({}, workspace::WindowId::main());
    ASSERT_FALSE(first->gateLayer()->isVisible());
    EXPECT_FALSE(first->gateCard());
    first->setShowIntroTour(true);
    ASSERT_TRUE(first->tourCard());
    EXPECT_EQ(first->tourCard()->flow().mode(), onboarding::OnboardingMode::tour);

    state().auth().signOut();
    for (MainWindow *window : {first.get(), second.get()}) {
        EXPECT_TRUE(window->gateLayer()->isVisible());
        onboarding::OnboardingView *card = window->gateCard();
        ASSERT_TRUE(card);
        // A returning user starts at sign-in, with no way back and "시작하기" disabled.
        EXPECT_EQ(card->flow().currentStep(), onboarding::OnboardingStep::ready);
        EXPECT_FALSE(card->backButton()->isVisibleTo(card));
        EXPECT_FALSE(card->leftButton()->isVisibleTo(card));
        EXPECT_EQ(card->forwardButton()->text(), QStringLiteral("시작하기"));
        EXPECT_FALSE(card->forwardButton()->isEnabled());
        // Escape and a click on the dimming leave the first-run card where it is.
        QTest::keyClick(card, Qt::Key_Escape);
        QTest::mouseClick(window->gateLayer(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(window->gateCard(), card);
        const QRect placed(card->mapTo(window, QPoint()), card->size());
        EXPECT_EQ(card->size(), QSize(560, 520));
        EXPECT_LE(std::abs(placed.center().x() - window->gateLayer()->geometry().center().x()), 1);
    }
    EXPECT_TRUE(state().isOnboardingPresented());
    // The gate lies above the tour, and no tour opens under it.
    const QObjectList children = first->children();
    EXPECT_GT(children.indexOf(first->gateLayer()), children.indexOf(first->introTourLayer()));
    second->setShowIntroTour(true);
    EXPECT_FALSE(second->state().showIntroTour);

    // One sign-in closes both cards and counts the onboarding once.
    m_keychain.storeSession();
    state().auth().cancelSignIn(); // re-reads the stored session: signed in
    ASSERT_TRUE(state().auth().state().isSignedIn());
    QCoreApplication::processEvents();
    for (MainWindow *window : {first.get(), second.get()}) {
        EXPECT_FALSE(window->gateLayer()->isVisible());
        EXPECT_FALSE(window->gateCard());
    }
    EXPECT_FALSE(state().isOnboardingPresented());
    EXPECT_EQ(counted, QList<services::UsageStats::Event>{services::UsageStats::Event::onboardingDone});
    EXPECT_EQ(platform::Settings::value(QStringLiteral("onboardingStepID")).toString(), QStringLiteral("welcome"));
}

TEST_F(MainWindowTest, TheFirstRunCardKeepsItsStepWhenSigningInFails)
{
    auto window = shown();
    ASSERT_TRUE(window->gateLayer()->isVisible());
    onboarding::OnboardingView *card = window->gateCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->flow().currentStep(), onboarding::OnboardingStep::welcome);
    EXPECT_EQ(platform::Settings::value(QStringLiteral("onboardingStepID")).toString(), QStringLiteral("welcome"));
    QTest::mouseClick(card->leftButton(), Qt::LeftButton); // "나중에"
    QCoreApplication::processEvents();
    auto *signIn = card->page()->findChild<settings::SignInCard *>();
    ASSERT_TRUE(signIn);
    QTest::mouseClick(signIn->signInButton(), Qt::LeftButton);
    EXPECT_EQ(state().auth().state().kind, services::AuthController::State::Kind::authorizing);
    state().auth().handleAuthCallback(QUrl(QStringLiteral("quorlin://auth/callback?error=access_denied")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->gateLayer()->isVisible());
    EXPECT_EQ(window->gateCard(), card);
    EXPECT_EQ(card->flow().currentStep(), onboarding::OnboardingStep::ready);
    EXPECT_TRUE(card->page()->findChild<settings::SignInCard *>()->errorLabel()->isVisibleTo(card));
}

TEST_F(MainWindowTest, TheHelpMenuOpensTheTourWhichItsDimmingAndEscapeClose)
{
    m_keychain.storeSession();
    completeOnboarding();
    auto window = shown();
    installMenus(*window);
    const auto before = platform::Settings::value(QStringLiteral("onboardingStepID"));
    QAction *tourItem = nullptr;
    for (QAction *action : window->menuBar()->findChildren<QAction *>())
        if (action->text() == QStringLiteral("Quorlin 소개 다시 보기"))
            tourItem = action;
    ASSERT_TRUE(tourItem);
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape);
        tourItem->trigger();
        QCoreApplication::processEvents();
        onboarding::OnboardingView *tour = window->tourCard();
        ASSERT_TRUE(tour);
        EXPECT_TRUE(window->introTourLayer()->isVisible());
        EXPECT_EQ(tour->progress()->count(), 5);
        EXPECT_EQ(tour->flow().currentStep(), onboarding::OnboardingStep::welcome);
        tour->flow().goNext();
        // A click on the card stays on it.
        QTest::mouseClick(tour, Qt::LeftButton, {}, QPoint(10, 10));
        ASSERT_EQ(window->tourCard(), tour);
        if (byEscape)
            QTest::keyClick(tour, Qt::Key_Escape);
        else
            QTest::mouseClick(window->introTourLayer(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(window->tourCard());
        EXPECT_FALSE(window->introTourLayer()->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(platform::Settings::value(QStringLiteral("onboardingStepID")), before);
}

TEST_F(MainWindowTest, ARecoveredDatabaseIsToldOncePerWindowAndRevealsItsFolder)
{
    m_keychain.storeSession();
    completeOnboarding();
    const QString moved = tempPath() + QStringLiteral("/support/Quorlin.sqlite.damaged-1");
    auto window = shown(moved);
    QMessageBox *alert = window->recoveredAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("저장소를 새로 만들었어요"));
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("저장소 파일을 읽을 수 없어 옆으로 옮기고 새로 시작했어요.\n\n메모·정리본·위키 글은 "
                             "파일로 그대로 남아 있어요(설정 › 저장소 › 파일 관리자에서 보기). 대화 기록과 "
                             "메모–위키 연결은 새로 만들어져요."));
    EXPECT_EQ(buttonTexts(alert),
              (QStringList{QStringLiteral("손상된 파일 보기"), QStringLiteral("확인")}));
    EXPECT_TRUE(window->state().showsDatabaseRecovered);
    // The file no longer exists: its folder is opened all the same.
    QTest::mouseClick(button(alert, QStringLiteral("손상된 파일 보기")), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_opened, (QList<QUrl>{QUrl::fromLocalFile(tempPath() + QStringLiteral("/support"))}));
    EXPECT_FALSE(window->state().showsDatabaseRecovered);
    EXPECT_FALSE(window->recoveredAlert() && window->recoveredAlert()->isVisible());

    // Shown once: showing the window again does not repeat it; another window tells again.
    window->hide();
    window->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->recoveredAlert());
    auto torn = shown(moved);
    ASSERT_TRUE(torn->recoveredAlert());
    QTest::mouseClick(button(torn->recoveredAlert(), QStringLiteral("확인")), Qt::LeftButton);
    EXPECT_EQ(m_opened.size(), 1);

    // Without a location: no alert, and the reveal does nothing.
    auto healthy = shown();
    EXPECT_FALSE(healthy->recoveredAlert());
    healthy->revealDamagedDatabase();
    EXPECT_EQ(m_opened.size(), 1);
}

TEST_F(MainWindowTest, DamageFoundLaterIsShownOnceByTheMainWindowOnly)
{
    m_keychain.storeSession();
    completeOnboarding();
    auto window = shown();
    QPromise<std::optional<storage::DatabaseError>> promise;
    promise.start();
    window->attachDamageCheck(promise.future());
    EXPECT_FALSE(window->damageAlert());
    promise.addResult(storage::DatabaseError(11, QStringLiteral("database disk image is malformed")));
    promise.finish();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->damageAlert());
    EXPECT_EQ(window->damageAlert()->text(), QStringLiteral("저장소 파일 일부가 손상됐어요"));
    EXPECT_EQ(window->damageAlert()->informativeText(),
              QStringLiteral("메모·정리본·위키 글은 파일로 그대로 남아 있어요."));

    // A sound file: nothing.
    auto second = shown();
    QPromise<std::optional<storage::DatabaseError>> sound;
    sound.start();
    second->attachDamageCheck(sound.future());
    sound.addResult(std::nullopt);
    sound.finish();
    QCoreApplication::processEvents();
    EXPECT_FALSE(second->damageAlert());

    // A check that ends after its window is gone does nothing.
    QPromise<std::optional<storage::DatabaseError>> late;
    late.start();
    second->attachDamageCheck(late.future());
    second.reset();
    late.addResult(storage::DatabaseError(11, QStringLiteral("malformed")));
    late.finish();
    QCoreApplication::processEvents();
}

TEST_F(MainWindowTest, TheActivePanesTabBarSelectsClosesAndOpensTabs)
{
    m_keychain.storeSession();
    completeOnboarding();
    auto window = shown();
    TabBar *bar = window->tabBar();
    ASSERT_TRUE(bar);
    // The bar sits at the top of its own pane.
    PaneView *paneView = window->paneTree()->paneView(space().window(workspace::WindowId::main())->activePane());
    ASSERT_TRUE(paneView);
    EXPECT_TRUE(paneView->isAncestorOf(bar));
    EXPECT_EQ(bar->mapTo(paneView, QPoint(0, 0)), QPoint(0, 0));
    ASSERT_EQ(bar->items().size(), 1);
    EXPECT_FALSE(bar->items()[0]->closeButton()->isVisible()); // the main window's only tab

    QTest::mouseClick(bar->inlineNewTab(), Qt::LeftButton);
    workspace::PaneTabs *pane = space().window(workspace::WindowId::main())->activePaneTabs();
    ASSERT_EQ(pane->group().tabs.size(), 2);
    ASSERT_EQ(window->tabBar()->items().size(), 2);
    EXPECT_TRUE(window->tabBar()->items()[1]->isActive());

    QTest::mouseClick(window->tabBar()->items()[0], Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_EQ(pane->group().activeId, pane->group().tabs[0].id);
    const QUuid second = pane->group().tabs[1].id;
    QTest::mouseClick(window->tabBar()->items()[0]->closeButton(), Qt::LeftButton);
    ASSERT_EQ(pane->group().tabs.size(), 1);
    EXPECT_EQ(pane->group().tabs[0].id, second);
    EXPECT_EQ(window->tabBar()->items().size(), 1);
}

// Each pane has its own strip: a memo dropped on the second pane's strip opens there, and the
// pane shows that memo's screen.
TEST_F(MainWindowTest, AMemoDroppedOnAPanesStripOpensInThatPane)
{
    m_keychain.storeSession();
    completeOnboarding();
    storage::Source memo;
    memo.id = QStringLiteral("m1");
    memo.type = storage::SourceType::note;
    memo.title = QStringLiteral("끌어온 메모");
    memo.capturedAt = memo.createdAt = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) { memo.save(db); }).ok());
    workspace::WindowTabs *tabs = space().window(workspace::WindowId::main());
    const workspace::PaneId first = tabs->activePane();
    workspace::AppTab tab(workspace::AppRoute::convos());
    const workspace::PaneId second =
        *tabs->split(first, workspace::SplitEdge::trailing, workspace::TabGroup({tab}, tab.id));
    tabs->focus(first);
    auto window = shown();
    PaneView *target = window->paneTree()->paneView(second);
    ASSERT_TRUE(target && target->tabBar());
    TabBar *bar = target->tabBar();
    QMimeData mime;
    mime.setText(QStringLiteral("quorlin-memos:m1"));
    const QPoint at(bar->width() - 60, bar->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &drop);
    QCoreApplication::processEvents();
    settleStorage(); // the dropped memo is read off the GUI thread

    const workspace::TabGroup group = tabs->paneTabs(second)->group();
    ASSERT_EQ(group.tabs.size(), 2);
    EXPECT_EQ(group.activeTab()->route.kind(), workspace::AppRoute::Kind::source);
    EXPECT_EQ(target->tabBar()->items().value(1)->title(), QStringLiteral("끌어온 메모"));
    // The pane shows that memo's page, once its row is read.
    const auto page = [target] { return qobject_cast<detail::SourceDetailView *>(target->routedContent()->screen()); };
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return page() != nullptr; }));
    EXPECT_EQ(page()->model().source().id, QStringLiteral("m1"));
    EXPECT_EQ(tabs->paneTabs(first)->group().tabs.size(), 1);
}

} // namespace
} // namespace quorlin::ui::window
