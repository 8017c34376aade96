// Draws the dialog shell, a settings card, every model badge, the model popover and the sign-in
// button in both schemes, for looking at by eye. The pictures are written only when
// QUORLIN_SHOTS_DIR names a folder; the test itself checks that each one is laid out cleanly.
#include "support/eventpolls.h"
#include "support/manualdelayedcalls.h"
#include "platform/appcommands.h"
#include "support/screenshots.h"
#include "ui/design/controlsfixture.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlindialogshell.h"
#include "ui/design/containers/quorlinpageheader.h"
#include "ui/design/containers/quorlinsettings.h"
#include "app/editwatcher.h"
#include "app/qtcatalogue.h"
#include "platform/eventnames.h"
#include "ui/editors/richmemotextview.h"
#include "ui/window/import/windowimport.h"
#include "ui/window/import/changedoriginalprompter.h"
#include "ui/design/controls/googlesigninbutton.h"
#include "ui/window/status/modelstatusindicator.h"
#include "ui/window/panes/panearea.h"
#include "ui/window/panes/paneview.h"
#include "ui/chat/chatview.h"
#include "ui/window/routing/routedcontent.h"
#include "ui/window/tabs/tabbar.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"
#include "ui/window/windowfixture.h"
#include "ui/window/shell/windowmanager.h"
#include "platform/settings.h"
#include "capture/composerdrafts.h"
#include "workspace/apptab.h"
#include "workspace/panetabs.h"
#include "workspace/tabgroup.h"
#include "workspace/windowtabs.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QTranslator>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QHBoxLayout>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorlin::ui::window {
namespace {

using search::ModelStatus;
using namespace design;

// Shared drawing for the pictures of single controls. page() and caption() read the scheme's
// colours once, when they build a widget, so the scheme has to be applied before they are called
// and the widgets built anew for each scheme.
class ScreenshotsTest : public test::ControlsFixture {
protected:
    // The widget shown at its size, drawn on the scheme's window colour with a margin around,
    // checked and saved.
    static void shoot(QWidget &widget, QSize size, const QString &name, const QString &scheme,
                      const quorlin::test::LayoutAllowances &allowed = {})
    {
        // The size has to be set and the events run before rendering, so that the layout has
        // placed the children by the time they are drawn.
        widget.resize(size);
        widget.show();
        QCoreApplication::processEvents();
        const int margin = 16;
        // The margin is added on both sides: a widget of 440 x 260 gives a picture of 472 x 292.
        QImage picture(size + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so the fill is needed wherever the widget paints
        // nothing, not just in the margin.
        picture.fill(Appearance::palette(Appearance::shared().scheme()).color(QPalette::Window));
        // DrawWindowBackground is left out of the flags. With it, render() would paint a
        // background even for a widget that does not fill its own, and the colour filled in above
        // would not show through a translucent one.
        widget.render(&picture, QPoint(margin, margin), QRegion(), QWidget::DrawChildren);
        quorlin::test::checkAndSaveShot(widget, picture, name, scheme, allowed);
        // Hidden again so that it is not still on screen while the next widget is shown and drawn.
        widget.hide();
    }

    // A bare ground for controls that have none of their own. The caller owns it, and what is
    // added to its layout becomes its child and is deleted with it.
    static std::unique_ptr<QWidget> page()
    {
        auto widget = std::make_unique<QWidget>();
        widget->setPalette(Appearance::palette(Appearance::shared().scheme()));
        // Without this the page would stay unpainted, because shoot() does not ask render() for
        // the window background.
        widget->setAutoFillBackground(true);
        return widget;
    }

    // Returned without a parent; the page whose layout it is added to takes it over. The colour is
    // copied into the label's palette here and stays as it is if the scheme changes later.
    static QLabel *caption(const QString &text)
    {
        auto *label = new QLabel(text);
        label->setFont(designFont(12));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, AppTheme::textSecondary.current());
        label->setPalette(palette);
        return label;
    }
};

// Each pass applies its scheme first and then builds all its widgets again. They are locals or
// children of locals, so nothing of the light pass is left when the dark one starts.
TEST_F(ScreenshotsTest, ControlsInBothSchemes)
{
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme =
            mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        // Both passes run the same lines, so a failure has to carry the scheme to tell them apart.
        SCOPED_TRACE(scheme.toStdString());

        // The dialog shell without a shortcut and with an error in its footer.
        auto *editor = new QPlainTextEdit(QStringLiteral("오늘 읽은 책에서 기억하고 싶은 문장"));
        // The text edit's own frame would otherwise be drawn as a second border inside the shell.
        editor->setFrameShape(QFrame::NoFrame);
        auto *buttons = new QWidget;
        auto *buttonRow = new QHBoxLayout(buttons);
        buttonRow->setContentsMargins(0, 0, 0, 0);
        buttonRow->setSpacing(8);
        buttonRow->addWidget(
            new QuorlinButton(QStringLiteral("취소"), QuorlinButtonStyle::outline(12.5)));
        buttonRow->addWidget(
            new QuorlinButton(QStringLiteral("저장"), QuorlinButtonStyle::solid(12.5)));
        QuorlinDialogShell shell(
            QStringLiteral("square.and.pencil"), QStringLiteral("새 메모"),
            QStringLiteral("단축키 없음"), editor,
            new QuorlinDialogFooter(QStringLiteral("저장하지 못했어요"), true, buttons));
        // Set before shoot() shows the shell, since the attribute has to be in place when the
        // window is created. What the shell leaves unpainted then shows the colour behind it.
        shell.setAttribute(Qt::WA_TranslucentBackground);
        // The only picture in this test that hands over layout allowances; the others are checked
        // with the empty default.
        shoot(shell, QSize(440, 260), QStringLiteral("dialog-shell"), scheme, test::dialogShellAllowances());

        // A settings card: a toggle on and one off.
        std::unique_ptr<QWidget> settings = page();
        auto *settingsColumn = new QVBoxLayout(settings.get());
        // Margins of 20 leave 420 of the 460 wide page for the card.
        settingsColumn->setContentsMargins(20, 20, 20, 20);
        settingsColumn->addWidget(new QuorlinSettingsSection(
            QStringLiteral("검색"),
            {new QuorlinSettingsRow(QStringLiteral("뜻으로 찾기"),
                                    QStringLiteral("기기 안의 모델로 메모를 뜻으로 찾아요. 처음 "
                                                   "한 번은 모델을 받아야 해요."),
                                    true, new QuorlinToggle(true)),
             new QuorlinSettingsRow(QStringLiteral("위키 자동 연결"), {}, false,
                                    new QuorlinToggle(false))}));
        // Takes up the height left over, so that the card is not stretched down the page.
        settingsColumn->addStretch();
        shoot(*settings, QSize(460, 230), QStringLiteral("settings-card"), scheme);

        // Every badge, with the status line beside it.
        quorlin::test::ManualDelayedCalls clock;
        std::unique_ptr<QWidget> badges = page();
        auto *badgeColumn = new QVBoxLayout(badges.get());
        // One status feeds both the badge and the caption in its row, so the picture shows which
        // badge belongs to which text. The two fractions lie between empty and full, so that
        // partial progress can be seen.
        for (const ModelStatus &status :
             {ModelStatus::downloading(0.45), ModelStatus::refining(0.8), ModelStatus::idle(),
              ModelStatus::loading(), ModelStatus::ready(), ModelStatus::failed()}) {
            auto *row = new QHBoxLayout;
            auto *badge = new ModelStatusIndicator(clock);
            badge->setStatus(status);
            row->addWidget(badge);
            row->addWidget(caption(status.displayText()));
            row->addStretch();
            badgeColumn->addLayout(row);
        }
        shoot(*badges, QSize(300, 200), QStringLiteral("model-badges"), scheme);

        // The popover at 45 %.
        ModelStatusDetail detail(ModelStatus::downloading(0.45), std::nullopt);
        // Passing its own size keeps the size the popover chose for itself; shoot() then adds just
        // the margin.
        shoot(detail, detail.size(), QStringLiteral("model-popover"), scheme);

        // The sign-in button, enabled and disabled.
        std::unique_ptr<QWidget> signIn = page();
        auto *signInColumn = new QVBoxLayout(signIn.get());
        signInColumn->setSpacing(12);
        auto *enabled = new GoogleSignInButton(QStringLiteral("Google 계정으로 계속"), false);
        auto *disabled = new GoogleSignInButton(QStringLiteral("Google 계정으로 계속"), false);
        disabled->setEnabled(false);
        // With an alignment the layout keeps a button at its preferred width. The third button is
        // added without one and may fill the width of the page.
        signInColumn->addWidget(enabled, 0, Qt::AlignLeft);
        signInColumn->addWidget(disabled, 0, Qt::AlignLeft);
        signInColumn->addWidget(
            new GoogleSignInButton(QStringLiteral("Google 계정으로 계속"), true));
        shoot(*signIn, QSize(320, 170), QStringLiteral("sign-in-button"), scheme);

        // A page header in a window wider than its column.
        std::unique_ptr<QWidget> header = page();
        auto *headerColumn = new QVBoxLayout(header.get());
        // Without margins the header gets the full 1300 of the page, well over the 920 it is given
        // as a width.
        headerColumn->setContentsMargins(0, 0, 0, 0);
        headerColumn->addWidget(new QuorlinPageHeader(
            QStringLiteral("대화"), QStringLiteral("대화 24개"), 920, nullptr,
            {new QuorlinButton(QStringLiteral("새 대화"), QuorlinButtonStyle::solid(12.5))}));
        headerColumn->addStretch();
        shoot(*header, QSize(1300, 110), QStringLiteral("page-header"), scheme);
    }
}

// The main window plain, with the drop target, the palette, a toast and the onboarding gate.
class MainWindowScreenshotsTest : public windowtest::WindowFixture {
protected:
    // The base fixture is set up first and the look applied on top of it; TearDown() undoes them
    // in the opposite order.
    void SetUp() override
    {
        WindowFixture::SetUp();
        m_look.emplace();
    }
    void TearDown() override
    {
        // The look has to go while the base fixture is still standing.
        m_look.reset();
        WindowFixture::TearDown();
    }
    // Optional because the fixture's members are constructed before SetUp() runs: it stays empty
    // until the base is ready, and can be ended before the base is torn down.
    std::optional<design::test::ProgramLook> m_look;

    // The window as grabbed, at its size, checked and saved.
    static void take(MainWindow &window, const QString &name, const QString &scheme)
    {
        // Lets pending layout and repaints from the last change of state finish, so that the
        // callers can change the window and take its picture at once.
        QCoreApplication::processEvents();
        const QImage picture = window.grab().toImage();
        // grab() works in device pixels: a window of 1000 x 640 at a ratio of 2 gives 2000 x 1280.
        // This is an EXPECT, so a picture of the wrong size is still checked and saved.
        EXPECT_EQ(picture.size(), window.size() * window.devicePixelRatio()) << name.toStdString();
        quorlin::test::checkAndSaveShot(window, picture, name, scheme, windowtest::mainWindowAllowances());
    }

    // The changed-original prompt for a plain memo and for one whose note was edited by hand.
    void promptShots(MainWindow &window, const QString &scheme)
    {
        // The watcher and the folder come before the prompter, so they are destroyed after it.
        app::EditWatcher watcher;
        QTemporaryDir dir;
        app::ChangedOriginalPrompt::Services services;
        // Stands in for the database: the memo is made up from the id alone. It captures nothing,
        // so it shares no state with the GUI thread when it runs on another one.
        services.readMemo = [](const QString &id) {
            storage::Source memo;
            memo.id = id;
            memo.title = QStringLiteral("3월 회의록");
            // The one difference between the two memos: "edited" gives true and "plain" gives
            // false, which leads to the two forms of the prompt.
            memo.markdownEdited = id == QStringLiteral("edited");
            return std::optional(memo);
        };
        for (const QString &id : {QStringLiteral("plain"), QStringLiteral("edited")}) {
            QFile file(dir.filePath(id));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The order of the next steps makes the change: the file is dated a minute back,
            // tracked, and then dated now. The minute is wide enough to show even where file times
            // are stored coarsely. Setting a file time needs the file to be open.
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60),
                                         QFileDevice::FileModificationTime));
            watcher.track(id, file.fileName());
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc(),
                                         QFileDevice::FileModificationTime));
        }
        // Built before the check below, so that it is there when the watcher reports the changes.
        ChangedOriginalPrompter prompter(watcher, services, [&window] { return &window; });
        watcher.checkForChanges();
        // The names follow the order in which the files were tracked, so the prompts are expected
        // in that order, one at a time.
        for (const char *name : {"prompt-plain", "prompt-hand-edited"}) {
            // Shown once its memo is read, off the GUI thread.
            ASSERT_TRUE(quorlin::test::processEventsUntil([&prompter] { return prompter.box() != nullptr; }));
            QCoreApplication::processEvents();
            quorlin::test::checkAndSaveShot(*prompter.box(), QString::fromLatin1(name), scheme);
            // Puts this prompt off, which makes way for the next one; the following turn of the
            // loop waits for that box.
            prompter.laterButton()->click();
        }
    }
};

TEST_F(MainWindowScreenshotsTest, MainWindowInBothSchemes)
{
    // The session is stored before any window is built, so that each one starts signed in.
    m_keychain.storeSession();
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme =
            mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        // Set on every pass, because the gate picture at the end of the light pass leaves it
        // false. It has to be in place before the window is built.
        platform::Settings::setValue(QStringLiteral("hasCompletedOnboarding"), true);
        auto window = std::make_unique<MainWindow>(setup());
        window->resize(1000, 640);
        window->show();
        QCoreApplication::processEvents();
        take(*window, QStringLiteral("window-plain"), scheme);
        // The state is set directly, without a real drag. Each state is undone before the next
        // one, so that each picture shows a single overlay.
        window->setDragOver(true);
        take(*window, QStringLiteral("window-drop"), scheme);
        window->setDragOver(false);
        window->setShowPalette(true, QStringLiteral("회의록"));
        take(*window, QStringLiteral("window-palette"), scheme);
        window->setShowPalette(false);
        window->showStatusToast(QStringLiteral("메모 3개를 가져왔어요"),
                                QuorlinToast::Kind::success);
        take(*window, QStringLiteral("window-toast"), scheme);
        // Moves the manual clock on by the toast's whole duration, so that the toast is over
        // before the notice is drawn, without waiting in real time.
        m_calls.advance(MainWindow::toastDuration);
        // The closing callback is empty, so the notice appears without a real deletion behind it.
        state().undoableDeletion().schedule(QStringLiteral("메모 1개를 삭제했어요"),
                                            {QStringLiteral("m1")}, {}, {}, [] {});
        take(*window, QStringLiteral("window-undo-notice"), scheme);
        // Takes the notice away before the prompts are shown over the same window.
        state().undoableDeletion().clear();
        promptShots(*window, scheme);
        // Changed before the second window is built, which is why the gate needs a window of its
        // own rather than the first one.
        platform::Settings::setValue(QStringLiteral("hasCompletedOnboarding"), false);
        auto gated = std::make_unique<MainWindow>(setup());
        gated->resize(1000, 640);
        gated->show();
        QCoreApplication::processEvents();
        // Stops here if the gate is not up, rather than saving a plain window under the gate's
        // name.
        ASSERT_TRUE(gated->gateLayer()->isVisible());
        take(*gated, QStringLiteral("window-gate"), scheme);
    }
}

// Qt's own texts in Korean, as the program installs them: the import panel (Qt's file dialog)
// over the window, and the right-click menu of the rich editor with a selection.
TEST_F(MainWindowScreenshotsTest, QtsOwnDialogAndMenuInKoreanInBothSchemes)
{
    signIn();
    // Installed before the panel and the menu exist, because Qt looks up their texts as it builds
    // them.
    QTranslator *catalogue = app::installQtKoreanCatalogue(*QCoreApplication::instance());
    ASSERT_TRUE(catalogue);
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme =
            mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        auto window = std::make_unique<MainWindow>(setup());
        window->resize(1000, 640);
        window->show();
        QCoreApplication::processEvents();
        // Asks for the import through the application's command rather than the window, so the
        // route from command to panel is run as well. The events that follow let the request
        // arrive.
        platform::AppCommands::instance().requestImport();
        QCoreApplication::processEvents();
        QFileDialog *panel = window->windowImport()->importPanel();
        ASSERT_TRUE(panel);
        panel->resize(760, 480);
        QCoreApplication::processEvents();
        // Saved without the layout check, since the inside of this dialog is laid out by Qt.
        quorlin::test::saveShot(panel->grab().toImage(), QStringLiteral("import-panel"), scheme);
        // Closes the panel without choosing a file, so nothing is imported.
        panel->reject();

        editors::RichMemoTextView editor;
        editor.setPlainText(QStringLiteral("오늘 회의에서 정한 일"));
        editor.selectAll();
        editor.resize(400, 200);
        editor.show();
        QCoreApplication::processEvents();
        // The position is given twice: within the widget and on the screen, where the menu opens.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), editor.mapToGlobal(QPoint(20, 20)));
        // Sent to the viewport, where a real right click on the text would land. The call has to
        // return with the menu still open, or the lines below could not draw it.
        QCoreApplication::sendEvent(editor.viewport(), &click);
        QCoreApplication::processEvents();
        // The menu is found as the popup now active. The cast gives null if there is none or if it
        // is something other than a menu, and the assertion stops there.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        quorlin::test::checkAndSaveShot(*menu, QStringLiteral("editor-context-menu"), scheme);
        // Closed before the editor goes out of scope, and so that the next pass finds its own menu
        // as the active popup.
        menu->close();
        QCoreApplication::processEvents();
    }
    // A translator applies to the whole application, so it is taken out before it is deleted and
    // later tests get Qt's usual texts.
    QCoreApplication::removeTranslator(catalogue);
    delete catalogue;
}

// Three panes (the right column split in two) with a hovered divider, and the confirmation a
// compose tab with a draft asks before closing.
TEST_F(MainWindowScreenshotsTest, PanesInBothSchemes)
{
    signIn();
    capture::ComposerDrafts drafts;
    space().setComposerDrafts(drafts);
    workspace::WindowTabs *tabs = space().window(workspace::WindowId::main());
    ASSERT_TRUE(tabs);
    const workspace::PaneId left = tabs->activePane();
    // A group with a single tab, which is also its active one.
    const auto group = [](const workspace::AppRoute &route) {
        workspace::AppTab tab(route);
        return workspace::TabGroup({tab}, tab.id);
    };
    // The first split puts the conversations to the right of the starting pane; the second divides
    // that new pane and puts the compose tab under it. The panes are made once, before the loop,
    // and the window of each pass draws the same tree.
    const workspace::PaneId right =
        *tabs->split(left, workspace::SplitEdge::trailing, group(workspace::AppRoute::convos()));
    const workspace::PaneId below = *tabs->split(
        right, workspace::SplitEdge::bottom, group(workspace::AppRoute::compose(QStringLiteral("k"))));
    // The key matches the one in the compose route above. This ties the text to that tab, so
    // closing it has something to ask about.
    drafts.setText(QStringLiteral("k"), QStringLiteral("쓰던 메모"));

    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme =
            mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        auto window = std::make_unique<MainWindow>(setup());
        window->resize(1100, 640);
        window->show();
        QCoreApplication::processEvents();
        // value(0) gives null for an empty list where an index would be out of range, so the
        // assertion can report a missing divider.
        PaneDivider *divider = window->paneTree()->dividers().value(0);
        ASSERT_TRUE(divider);
        // A made-up enter event stands in for the mouse, with the same point given in the
        // divider's and in screen coordinates. The hover is asserted before the picture is taken.
        QEnterEvent enter(QPointF(4, 100), QPointF(4, 100), QPointF(divider->mapToGlobal(QPoint(4, 100))));
        QCoreApplication::sendEvent(divider, &enter);
        ASSERT_TRUE(divider->isHovering());
        QCoreApplication::processEvents();
        quorlin::test::checkAndSaveShot(*window, QStringLiteral("panes-three"), scheme, windowtest::mainWindowAllowances());

        PaneView *pane = window->paneTree()->paneView(below);
        ASSERT_TRUE(pane);
        // Asks to close the active tab of the lower pane, the compose tab with the draft. The
        // confirmation is left open for the lines below instead of being waited for.
        pane->requestClose(*tabs->paneTabs(below)->group().activeId);
        QMessageBox *box = pane->closeConfirmation();
        ASSERT_TRUE(box);
        QCoreApplication::processEvents();
        quorlin::test::checkAndSaveShot(*box, QStringLiteral("panes-close-draft"), scheme);
        // Declining keeps the tab and its draft, so the dark pass starts with the same three
        // panes.
        box->reject();
        QCoreApplication::processEvents();
    }
}

// The main window as the program opens it, with its File menu open: the menu drawn over the
// window where it drops down.
TEST_F(MainWindowScreenshotsTest, FileMenuInBothSchemes)
{
    signIn();
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme =
            mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        // The manager works on the fixture's own workspace, state and manual clock. Quitting does
        // nothing, and the tray is reported as missing so that the result does not depend on the
        // desktop the test runs on.
        WindowManager::Setup windowSetup;
        windowSetup.workspace = &space();
        windowSetup.appState = &state();
        windowSetup.calls = &m_calls;
        windowSetup.quit = [] {};
        windowSetup.isTrayAvailable = [] { return false; };
        WindowManager windows(std::move(windowSetup));
        MainWindow *main = windows.mainWindow();
        main->resize(1000, 640);
        windows.showMainWindow();
        QCoreApplication::processEvents();
        QMenuBar *bar = main->menuBar();
        ASSERT_TRUE(bar);
        // The second entry of the bar, or null if there are fewer than two.
        QAction *file = bar->actions().value(1);
        ASSERT_TRUE(file && file->menu());
        // Opens the menu as a click on its title would, with no mouse involved.
        bar->setActiveAction(file);
        QCoreApplication::processEvents();
        QMenu *menu = file->menu();
        ASSERT_TRUE(menu->isVisible());

        // grab() draws the window and its children only. An open menu is a window of its own, so
        // it has to be painted on by hand.
        QImage picture = main->grab().toImage();
        {
            // The inner block ends the painter before the picture is used further.
            QPainter painter(&picture);
            // An open menu's position is in screen coordinates and has to be brought into the
            // window's: with the window's contents at (100, 50) and the menu at (108, 74), it is
            // drawn at (8, 24).
            painter.drawPixmap(main->mapFromGlobal(menu->pos()), menu->grab());
        }
        menu->hide();
        // A menu reaching past the window would be cut off in the picture. Its position and size
        // can still be read after it is hidden.
        EXPECT_TRUE(QRect(QPoint(), main->size()).contains(QRect(main->mapFromGlobal(menu->pos()), menu->size())));
        quorlin::test::checkAndSaveShot(*main, picture, QStringLiteral("window-file-menu"), scheme,
                                        windowtest::mainWindowAllowances());
    }
}

// A chat whose reference to a memo opened the memo beside it: two panes, each with its tab bar,
// the chat pane still active.
TEST_F(MainWindowScreenshotsTest, ChatWithAMemoBesideInBothSchemes)
{
    signIn();
    storage::Source memo;
    memo.id = QStringLiteral("m1");
    memo.type = storage::SourceType::note;
    memo.title = QStringLiteral("3월 회의록");
    memo.capturedAt = memo.createdAt = QDateTime::currentDateTimeUtc();
    // Stored before the chat opens its reference, which reads the memo from the database.
    ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) { memo.save(db); }).ok());
    workspace::WindowTabs *tabs = space().window(workspace::WindowId::main());
    ASSERT_TRUE(tabs);
    // Remembered before the group is replaced: the chat goes into this same pane, and the id is
    // used below to find its view and to check that it stays active.
    const workspace::PaneId chat = tabs->activePane();
    workspace::AppTab tab(workspace::AppRoute::chat(QStringLiteral("c1")));
    tab.title = QStringLiteral("회의 정리");
    tabs->setActiveGroup(workspace::TabGroup({tab}, tab.id));

    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme =
            mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        auto window = std::make_unique<MainWindow>(setup());
        window->resize(1100, 640);
        window->show();
        QCoreApplication::processEvents();
        PaneView *pane = window->paneTree()->paneView(chat);
        ASSERT_TRUE(pane);
        auto *chatView = qobject_cast<ui::chat::ChatView *>(pane->routedContent()->screen());
        ASSERT_TRUE(chatView);
        // The split belongs to the workspace, not to the window. The light pass finds one pane and
        // opens the reference; the dark pass finds two already there and just draws them.
        if (tabs->tree().leaves().size() < 2)
            chatView->model()->openReference({quorlin::chat::ChatReferenceKind::memo, memo.id, memo.displayTitle(), 0});
        // The memo is read off the GUI thread before it opens.
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !chatView->model()->isWorking(); }));
        QCoreApplication::processEvents();
        // Asserted rather than expected, because the second pane is fetched by its index below.
        ASSERT_EQ(tabs->tree().leaves().size(), 2);
        EXPECT_EQ(tabs->activePane(), chat);
        PaneView *beside = window->paneTree()->paneView(tabs->tree().leaves().at(1));
        ASSERT_TRUE(beside && beside->tabBar());
        // The title comes from the stored memo, so this shows that the right memo was opened and
        // that its name reached the tab bar.
        EXPECT_EQ(beside->tabBar()->items().value(0)->title(), QStringLiteral("3월 회의록"));
        quorlin::test::checkAndSaveShot(*window, QStringLiteral("chat-memo-beside"), scheme,
                                        windowtest::mainWindowAllowances());
    }
}

} // namespace
} // namespace quorlin::ui::window
