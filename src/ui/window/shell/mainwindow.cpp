#include "ui/window/shell/mainwindow.h"

#include "app/appstate.h"
#include "app/browseropener.h"
#include "app/firstexposure.h"
#include "app/memosaves.h"
#include "capture/fileimporter.h"
#include "capture/permissionsmodel.h"
#include "capture/relaunch.h"
#include "app/shortcutcatalogue.h"
#include "platform/eventnames.h"
#include "platform/threading.h"
#include "platform/settings.h"
#include "platform/whenfinished.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlintoast.h"
#include "ui/design/painted/symbolview.h"
#include "ui/palette/commandpaletteview.h"
#include "ui/palette/paletteindexstore.h"
#include "ui/palette/palettemodel.h"
#include "ui/onboarding/onboardingview.h"
#include "ui/settings/settingsservices.h"
#include "ui/settings/settingsshell.h"
#include "ui/settings/shortcutsview.h"
#include "ui/sidebar/sidebarframe.h"
#include "ui/sidebar/sidebarlayout.h"
#include "ui/sidebar/sidebarresizehandle.h"
#include "ui/sidebar/sidebartabs.h"
#include "ui/window/menus/appmenus.h"
#include "ui/window/routing/areaservices.h"
#include "ui/window/status/modelstatusindicator.h"
#include "ui/window/shell/overlaylayer.h"
#include "ui/window/menus/heldkeys.h"
#include "ui/window/menus/openingkeys.h"
#include "ui/window/panes/panearea.h"
#include "ui/window/panes/paneview.h"
#include "ui/window/routing/routedcontent.h"
#include "ui/window/routing/routeopener.h"
#include "ui/window/routing/screenfactory.h"
#include "ui/window/shell/surfacecard.h"
#include "storage/appdatabase.h"
#include "workspace/tabtitle.h"
#include "ui/window/tabs/tabbar.h"
#include "ui/window/tabs/tabcommands.h"
#include "ui/window/import/importstoppednotice.h"
#include "ui/window/import/windowimport.h"
#include "workspace/workspace.h"
#include "workspace/panetabs.h"
#include "workspace/windowtabs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace quorlin::ui::window {

using design::AppTheme;

const QString MainWindow::recoveredTitle = QStringLiteral("저장소를 새로 만들었어요");
const QString MainWindow::recoveredMessage = QStringLiteral(
    "저장소 파일을 읽을 수 없어 옆으로 옮기고 새로 시작했어요.\n\n"
    "메모·정리본·위키 글은 파일로 그대로 남아 있어요(설정 › 저장소 › 파일 관리자에서 보기). "
    "대화 기록과 메모–위키 연결은 새로 만들어져요.");
const QString MainWindow::revealButtonText = QStringLiteral("손상된 파일 보기");
const QString MainWindow::confirmButtonText = QStringLiteral("확인");
const QString MainWindow::damageFoundTitle = QStringLiteral("저장소 파일 일부가 손상됐어요");
const QString MainWindow::damageFoundMessage =
    QStringLiteral("메모·정리본·위키 글은 파일로 그대로 남아 있어요.");
const QString MainWindow::dropText = QStringLiteral("여기에 놓아 가져오기");

namespace {

QLabel *label(const QString &text, qreal points, QWidget *parent)
{
    auto *made = new QLabel(text, parent);
    made->setFont(design::designFont(points));
    made->setAlignment(Qt::AlignCenter);
    made->setWordWrap(true);
    return made;
}

} // namespace

MainWindow::MainWindow(Setup setup, QWidget *parent)
    : QWidget(parent),
      m_state(setup.windowId, setup.windowTabs, setup.appState, setup.workspace),
      m_calls(setup.calls ? *setup.calls : platform::DelayedCalls::system()),
      m_damagedLocation(std::move(setup.damagedDatabaseLocation)),
      m_openFolder(setup.openFolder ? std::move(setup.openFolder) : OpenFolder(&app::openInFileManager)),
      m_globalShortcuts(setup.globalShortcuts),
      m_settingsServices(setup.settingsServices),
      m_paletteIndex(setup.paletteIndex)
{
    Q_ASSERT(isGuiThread());
    Q_ASSERT(m_state.appState);
    setObjectName(isMain() ? QStringLiteral("mainWindow")
                           : QStringLiteral("tornWindow-") + m_state.windowId.text());
    setWindowTitle(QStringLiteral("Quorlin"));
    setAcceptDrops(false);
    resize(1400, 900);
    m_openingKeys = new OpeningKeys(*this, m_calls);
    if (!m_paletteIndex) {
        m_ownPaletteIndex = std::make_unique<palette::PaletteIndexStore>(m_calls);
        m_paletteIndex = m_ownPaletteIndex.get();
    }
    buildRouteOpener();
    buildRow();
    buildOverlays();
    installSidebarKeys();

    app::AppState &appState = *m_state.appState;
    const auto feedStatus = [this, &appState] {
        m_indicator->setStatus(appState.modelStatus(), appState.modelFailureReason());
        m_sidebar->setModelStatus(appState.modelStatus(), appState.processingPause());
    };
    feedStatus();
    connect(&appState, &app::AppState::modelStatusChanged, this, feedStatus);
    connect(&appState, &app::AppState::processingPauseChanged, this, feedStatus);
    connect(&appState, &app::AppState::modelFailureReasonChanged, this, feedStatus);
    m_wasSignedIn = appState.auth().state().isSignedIn();
    connect(&appState.auth(), &services::AuthController::stateChanged, this,
            &MainWindow::authStateChanged);
    connect(&platform::Settings::notifier(), &platform::SettingsNotifier::changed, this,
            &MainWindow::storedValueChanged);
    if (m_state.windowTabs) {
        connect(m_state.windowTabs, &workspace::WindowTabs::activePaneChanged, this,
                &MainWindow::refreshPaneTitle);
        connect(m_state.windowTabs, &workspace::WindowTabs::panesChanged, this,
                &MainWindow::refreshPaneTitle);
    }
    refreshPaneTitle();
    installTabCommands();
    buildRequests();
    refreshSidebar();
    m_import = new WindowImport(this, m_calls);
    refresh();
}

MainWindow::~MainWindow()
{
    // Hidden while this is still a whole MainWindow: ~QWidget would hide it only after this
    // class's members and type are gone, and the deactivation, hide and focus events of that
    // reach the relays' filter, the sidebar and the panes, which act through this window.
    hide();
}

void MainWindow::buildRow()
{
    m_row = new QWidget(this);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sidebarLayout = new sidebar::SidebarLayout(this);
    sidebar::SidebarFrame::Navigation navigation;
    // A conversation opened from the sidebar is one to type into: a click on its row leaves the
    // keyboard where it was, often nowhere.
    navigation.openConversation = [this](const QString &id) { openForTyping(workspace::AppRoute::chat(id)); };
    navigation.openSource = [this](const storage::Source &source) {
        m_routes->openRoute(workspace::AppRoute::source(source));
    };
    navigation.openFolder = [this](const QString &path) {
        m_routes->openRoute(workspace::AppRoute::memories(workspace::LibraryItem::folder(path)));
    };
    // A new folder is empty: the pane's search would only make it say "결과가 없어요".
    navigation.openNewFolder = [this](const QString &path) {
        workspace::RouteHandOver noSearch;
        noSearch.librarySearch = QString();
        m_routes->openRoute(workspace::AppRoute::memories(workspace::LibraryItem::folder(path)).withHandOver(noSearch));
    };
    navigation.create = [this](platform::SidebarDestination destination) { m_routes->createItem(destination); };
    navigation.select = [this](platform::SidebarDestination destination) {
        m_routes->selectDestination(destination);
    };
    navigation.openWiki = [this](const storage::Wiki &page) {
        m_routes->openRoute(workspace::AppRoute::wikiDetail(page));
    };
    navigation.searchMemos = [this](const QString &text) {
        workspace::RouteHandOver search;
        search.librarySearch = text;
        m_routes->openRoute(workspace::AppRoute::memories(workspace::LibraryItem::all()).withHandOver(search));
    };
    navigation.showPalette = [this](const QString &query) { setShowPalette(true, query); };
    navigation.openSettings = [this] { openSettings(); };
    navigation.importFiles = [this] {
        if (m_import)
            m_import->showImportPanel();
    };
    auto sidebarServices = quorlin::ui::window::sidebarServices(*m_state.appState, &m_calls, m_openFolder);
    sidebarServices.updater = m_settingsServices ? m_settingsServices->updater : nullptr;
    // The sidebar's folder row: the wiki list opens on that folder.
    sidebarServices.setPendingWikiFolder = [this](const QString &folder) {
        workspace::RouteHandOver open;
        open.wikiFolder = folder;
        m_routes->openRoute(workspace::AppRoute::wiki().withHandOver(open));
    };
    // What a row's menu asks opens in this window, after the menu has closed.
    sidebarServices.openInNewTab = [routes = QPointer<RouteOpener>(m_routes.get())](const workspace::AppRoute &route) {
        if (routes)
            routes->later([route](RouteOpener &opener) { opener.openInNewTab(route); });
    };
    sidebarServices.newMemo = [routes = QPointer<RouteOpener>(m_routes.get())](const QString &folder) {
        if (routes)
            routes->later([folder](RouteOpener &opener) { opener.openNewMemoTab(folder); });
    };
    m_sidebar = new sidebar::SidebarFrame(*m_sidebarLayout, std::move(sidebarServices),
                                          std::move(navigation), m_row);
    m_indicator = new ModelStatusIndicator(m_calls, m_sidebar);
    m_sidebar->footer()->insertWidget(0, m_indicator, 0, Qt::AlignLeft);
    row->addWidget(m_sidebar);

    m_handle = new sidebar::SidebarResizeHandle(*m_sidebarLayout, m_row);
    m_handle->setFixedWidth(handleWidth);
    row->addWidget(m_handle);
    connect(m_sidebar, &sidebar::SidebarFrame::shownWidthChanged, this, &MainWindow::updateSettingsMask);
    // Over the whole content, drawn only while the handle is dragged.
    m_sidebarPreview = new sidebar::SidebarDragPreview(*m_sidebarLayout, this);

    m_panes = new SurfaceCard(0, false, m_row);
    m_panes->setObjectName(QStringLiteral("panes"));
    m_panes->setMinimumWidth(minimumPaneWidth);
    m_panes->setFocusPolicy(Qt::StrongFocus);
    auto *paneColumn = new QVBoxLayout(m_panes);
    paneColumn->setContentsMargins(0, 0, 0, 0);
    // The tab bar sits right on the panes it serves.
    paneColumn->setSpacing(0);
    m_paneTitle = label(QString(), 15, m_panes);
    paneColumn->addWidget(m_paneTitle);
    buildPaneTree(paneColumn);
    row->addWidget(m_panes, 1);
    // The panes keep their least width beside whatever the sidebar shows, so a narrow window
    // never pushes them past its right edge.
    const auto fitMinimumWidth = [this] {
        setMinimumWidth(m_sidebar->shownWidth() + handleWidth + minimumPaneWidth);
    };
    connect(m_sidebar, &sidebar::SidebarFrame::shownWidthChanged, this, fitMinimumWidth);
    fitMinimumWidth();
}

void MainWindow::buildPaneTree(QVBoxLayout *column)
{
    // The active tab's title stays readable for the window's own use, but the panes draw it now.
    m_paneTitle->hide();
    m_screens = std::make_unique<ScreenFactory>();
    registerScreens(*m_screens);
    PaneServices services;
    services.appState = m_state.appState;
    services.handOver = m_state.handOver;
    services.screens = m_screens.get();
    services.lookups = workspace::databaseTitleLookups(m_state.appState->database().dbQueue());
    services.showToast = [this](const QString &message, design::QuorlinToast::Kind kind) {
        showStatusToast(message, kind);
    };
    services.openWindow = [this](const workspace::WindowId &id) {
        if (onOpenWindow)
            onOpenWindow(id);
    };
    services.makeSidebarToggle = [this]() -> QWidget * {
        return new sidebar::SidebarToggleButton(*m_sidebarLayout);
    };
    services.routes = m_routes.get();
    m_paneTree = new PaneTreeView(m_state.windowTabs, m_state.workspace, m_state.windowId, m_panes,
                                  std::move(services));
    column->addWidget(m_paneTree, 1);
}

void MainWindow::updateSettingsMask()
{
    // Worked out from the sidebar's width rather than the handle's geometry, which the layout
    // moves only later: the hole must follow the handle while it is being dragged.
    const QRect handle(m_sidebar->shownWidth(), 0, handleWidth, height());
    m_settings->setMask(QRegion(rect()).subtracted(QRegion(handle)));
}

void MainWindow::buildOverlays()
{
    // Drop target: a rounded accent fill inset from the edges, symbol over text; no dimming and
    // no clicks (it shows only during a drag).
    m_drop = new OverlayLayer(Qt::transparent, this);
    m_drop->setObjectName(QStringLiteral("dropLayer"));
    m_drop->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_drop->paintFill = [this](QPainter &painter) {
        QPainterPath path;
        path.addRoundedRect(QRectF(m_drop->rect()).adjusted(dropTargetInset, dropTargetInset,
                                                            -dropTargetInset, -dropTargetInset),
                            12, 12);
        painter.fillPath(path, AppTheme::accentSoftFill().current());
    };
    auto *dropColumn = new QVBoxLayout(m_drop);
    dropColumn->setSpacing(8);
    dropColumn->addStretch();
    dropColumn->addWidget(new design::SymbolView(QStringLiteral("arrow.down.doc"), 40,
                                                 design::AdaptiveColor{AppTheme::accent(), AppTheme::accent()},
                                                 m_drop),
                          0, Qt::AlignHCenter);
    auto *dropLabel = label(dropText, 17, m_drop);
    QPalette dropPalette = dropLabel->palette();
    dropPalette.setColor(QPalette::WindowText, AppTheme::accent().toColor());
    dropLabel->setPalette(dropPalette);
    dropColumn->addWidget(dropLabel);
    dropColumn->addStretch();

    m_toastHost = new QWidget(this);
    m_toastHost->setObjectName(QStringLiteral("toastHost"));
    m_toastHost->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_toastHost->hide();

    m_settings = new OverlayLayer(Qt::transparent, this);
    m_settings->setAutoFillBackground(true);
    m_settings->setObjectName(QStringLiteral("settingsPage"));
    // Holds the settings shell while settings are open (syncSettingsShell).
    new QVBoxLayout(m_settings);
    m_settings->layout()->setContentsMargins(0, 0, 0, 0);

    m_palette = new OverlayLayer(QColor(0, 0, 0, 77), this);
    m_palette->setObjectName(QStringLiteral("paletteLayer"));
    m_palette->onDimmingClicked = [this] { setShowPalette(false); };
    // The panel itself is made each time the palette shows (syncPalette).

    m_shortcuts = new OverlayLayer(QColor(0, 0, 0, 77), this);
    m_shortcuts->setObjectName(QStringLiteral("shortcutsLayer"));
    m_shortcuts->onDimmingClicked = [this] { setShowShortcuts(false); };
    // The card itself is made each time the sheet shows (syncShortcutSheet).

    m_tour = new OverlayLayer(QColor(0, 0, 0, 71), this);
    m_tour->setObjectName(QStringLiteral("tourLayer"));
    m_tour->onDimmingClicked = [this] { setShowIntroTour(false); };
    // The card is made each time the tour opens, so it always starts at welcome.

    m_undoSlot = new QWidget(this);
    m_undoSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_undoSlot->setObjectName(QStringLiteral("undoNoticeSlot"));

    // The gate's dimming takes every click and does nothing with it.
    m_gate = new OverlayLayer(QColor(0, 0, 0, 71), this);
    m_gate->setObjectName(QStringLiteral("gateLayer"));
}

void MainWindow::syncSettingsShell()
{
    if (!m_state.settingsPage) {
        // Dropped on closing: the next opening starts with an empty search. Later, since the
        // close may come from one of the shell's own buttons.
        if (m_settingsShell)
            m_settingsShell->deleteLater();
        m_settingsShell = nullptr;
        return;
    }
    const platform::SettingsPage page = *m_state.settingsPage;
    if (m_settingsShell) {
        m_settingsShell->setPage(page);
        return;
    }
    settings::SettingsShell::Setup setup;
    setup.page = page;
    setup.pageChosen = [this](platform::SettingsPage chosen) { setSettingsPage(chosen); };
    setup.onClose = [this] { closeSettings(); };
    setup.globalShortcuts = m_globalShortcuts;
    // A global shortcut may not take a menu command's keys: the key grab would swallow them.
    for (const AppMenus::Row &row : AppMenus::rows()) {
        QString title = row.title;
        if (title.endsWith(u'…'))
            title.chop(1);
        for (const QKeySequence &keys : row.keys)
            setup.menuCommands.append({title, keys});
    }
    if (m_settingsServices)
        setup.services = *m_settingsServices;
    setup.services.auth = &m_state.appState->auth();
    setup.services.planUsage = &m_state.appState->planUsage();
    setup.services.accountDeletion = &m_state.appState->accountDeletion();
    if (setup.services.dataRoot.isEmpty())
        setup.services.dataRoot = m_state.appState->locations().dataRoot();
    if (!setup.services.openFolder)
        setup.services.openFolder = m_openFolder;
    m_settingsShell = new settings::SettingsShell(std::move(setup), m_settings);
    m_settings->layout()->addWidget(m_settingsShell);
    m_settingsShell->show();
    // Whatever had the keyboard beneath is covered now; the shell's own keys need the focus.
    m_settingsShell->setFocus();
}

void MainWindow::syncShortcutSheet(bool shown)
{
    if (!shown) {
        // Later: the close may come from the card's own button.
        if (m_shortcutSheet)
            m_shortcutSheet->deleteLater();
        m_shortcutSheet = nullptr;
        return;
    }
    if (m_shortcutSheet)
        return;
    m_shortcutSheet = new settings::ShortcutsView([this] { setShowShortcuts(false); }, m_shortcuts);
    m_shortcutSheet->show();
    // Escape reaches the card's close button through the focus.
    m_shortcutSheet->setFocus();
}

void MainWindow::syncPalette(bool shown)
{
    if (!shown) {
        // Later: the choice or the Escape that closes it comes from the panel's own handlers.
        if (m_paletteView) {
            m_paletteView->hide();
            m_paletteView->deleteLater();
        }
        m_paletteView = nullptr;
        return;
    }
    if (m_paletteView)
        return;
    palette::PaletteModel::Setup setup;
    setup.store = m_paletteIndex;
    setup.reads = paletteReads(*m_state.appState);
    setup.calls = &m_calls;
    setup.initialQuery = m_state.paletteQuery;
    setup.recordOpen = [recorder = m_state.appState->usageRecorder()] {
        if (recorder)
            recorder(services::UsageStats::Event::paletteOpen);
    };
    m_paletteView = new palette::CommandPaletteView(*new palette::PaletteModel(std::move(setup)), m_palette);
    palette::PaletteModel &model = m_paletteView->model();
    model.setParent(m_paletteView);
    connect(&model, &palette::PaletteModel::chosen, this, &MainWindow::paletteChosen);
    connect(&model, &palette::PaletteModel::dismissed, this, [this] { setShowPalette(false); });
    model.appear();
    m_paletteView->show();
    // The field, through the panel's focus proxy: typing goes there at once.
    m_paletteView->setFocus(Qt::PopupFocusReason);
}

void MainWindow::paletteChosen(const palette::PaletteItem &item)
{
    setShowPalette(false);
    std::visit(
        [this](const auto &payload) {
            using Payload = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Payload, storage::Wiki>)
                openForTyping(workspace::AppRoute::wikiDetail(payload));
            else if constexpr (std::is_same_v<Payload, storage::Source>)
                openForTyping(workspace::AppRoute::source(payload));
            else if constexpr (std::is_same_v<Payload, storage::Conversation>)
                openForTyping(workspace::AppRoute::chat(payload.id));
            else
                m_routes->runPaletteCommand(payload);
        },
        item.payload);
}

void MainWindow::openForTyping(const workspace::AppRoute &route)
{
    // Typed right after the choice, keys would reach the closing palette, the loading page of a
    // memo (whose row is read on a worker first) or nobody. Only text: a second Return pressed as
    // the memo opens would become a line break at the top of its text. Nor does such a key mean
    // the page once it is there, until the user has had a moment to see it.
    std::shared_ptr<void> hold = HeldKeys::holdTextUntilDropped();
    m_routes->openRoute(route);
    focusActivePane();
    PaneView *pane = m_paneTree ? m_paneTree->paneView(m_state.windowTabs->activePane()) : nullptr;
    if (!pane)
        return;
    RoutedContent *content = pane->routedContent();
    content->keepUntilBuilt(std::shared_ptr<void>(
        nullptr, [keys = QPointer<OpeningKeys>(m_openingKeys), content = QPointer<RoutedContent>(content),
                  hold = std::move(hold)](void *) mutable {
            // Posted before the held keys' release, so they meet it on their way to the page; and
            // out of the pane's own call, which may be its going away.
            if (keys)
                QMetaObject::invokeMethod(
                    keys,
                    [keys, content] {
                        if (content && content->screen())
                            keys->screenShown(*content->screen());
                    },
                    Qt::QueuedConnection);
            hold.reset();
        }));
}

void MainWindow::syncOnboardingCard(bool shown, bool tour)
{
    onboarding::OnboardingView *&card = tour ? m_tourCard : m_gateCard;
    if (!shown) {
        if (card) {
            // Hidden now (which stops its polling), deleted later: the close may come from one
            // of the card's own buttons.
            card->hide();
            card->deleteLater();
        }
        card = nullptr;
        return;
    }
    if (card)
        return;
    app::AppState &appState = *m_state.appState;
    onboarding::OnboardingView::Setup setup;
    setup.flow.mode = tour ? onboarding::OnboardingMode::tour : onboarding::OnboardingMode::firstRun;
    // A user who completed it once and signed out goes straight to signing in.
    setup.flow.startAtSignIn = !tour && m_state.hasCompletedOnboarding;
    setup.flow.auth = &appState.auth();
    setup.flow.permissions = m_settingsServices && m_settingsServices->permissions
                                 ? m_settingsServices->permissions
                                 : &capture::PermissionsModel::shared();
    setup.flow.calls = &m_calls;
    setup.flow.recordCompletion = [&appState] {
        if (appState.usageRecorder())
            appState.usageRecorder()(services::UsageStats::Event::onboardingDone);
    };
    setup.dataRoot = appState.locations().dataRoot();
    setup.relaunch = m_settingsServices && m_settingsServices->relaunch ? m_settingsServices->relaunch
                                                                        : std::function<void()>(&capture::relaunchApp);
    OverlayLayer *layer = tour ? m_tour : m_gate;
    card = new onboarding::OnboardingView(std::move(setup), layer);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setColor(QColor(0, 0, 0, 64));
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 12);
    card->setGraphicsEffect(shadow);
    connect(card, &onboarding::OnboardingView::dismissed, this, [this, tour] {
        if (tour)
            setShowIntroTour(false);
        else
            setShowOnboarding(false);
    });
    card->show();
    // Escape reaches the tour's card through the focus.
    card->setFocus();
}

void MainWindow::installSidebarKeys()
{
    for (const QKeySequence &keys : app::ShortcutCatalogue::toggleSidebar().bindings()) {
        auto *toggleKey = new QShortcut(keys, this);
        connect(toggleKey, &QShortcut::activated, m_sidebarLayout, &sidebar::SidebarLayout::toggle);
    }
}

QWidget *MainWindow::dropTarget() const { return m_drop; }
QWidget *MainWindow::settingsLayer() const { return m_settings; }
QWidget *MainWindow::paletteLayer() const { return m_palette; }
QWidget *MainWindow::shortcutsLayer() const { return m_shortcuts; }
QWidget *MainWindow::introTourLayer() const { return m_tour; }
QWidget *MainWindow::gateLayer() const { return m_gate; }
ImportStoppedNotice *MainWindow::importStoppedNotice() const { return m_importStoppedNotice.data(); }
QMessageBox *MainWindow::recoveredAlert() const { return m_recoveredAlert.data(); }
QMessageBox *MainWindow::damageAlert() const { return m_damageAlert.data(); }

QList<QWidget *> MainWindow::overlays() const
{
    return {m_drop, m_toastHost, m_settings, m_palette, m_shortcuts, m_tour, m_undoSlot, m_gate};
}

void MainWindow::setMenuBar(QMenuBar *bar)
{
    m_menuBar = bar;
    // A child added after the window was shown stays hidden until told otherwise, and a hidden
    // bar's shortcuts do not work.
    bar->show();
    layoutOverlays();
}

void MainWindow::layoutOverlays()
{
    // A menu bar the desktop shows itself takes no room in the window.
    const int menuHeight = m_menuBar && !m_menuBar->isNativeMenuBar() ? m_menuBar->sizeHint().height() : 0;
    if (m_menuBar)
        m_menuBar->setGeometry(0, 0, width(), menuHeight);
    const QRect content = rect().adjusted(0, menuHeight, 0, 0);
    m_row->setGeometry(content);
    m_sidebarPreview->setGeometry(content);
    for (QWidget *overlay : overlays())
        if (overlay != m_toastHost)
            overlay->setGeometry(content);
    // The settings page covers everything but the resize handle, which keeps resizing.
    updateSettingsMask();
    const auto placeCardIn = [](QWidget *layer, int top) {
        for (QObject *child : layer->children())
            if (auto *card = qobject_cast<QWidget *>(child)) {
                const QSize size(std::min({560, layer->width() - 40, card->maximumWidth()}),
                                 card->sizeHint().height());
                const int y = top >= 0 ? top : (layer->height() - size.height()) / 2;
                card->setGeometry(QRect(QPoint((layer->width() - size.width()) / 2, y), size));
            }
    };
    if (m_paletteView) {
        const int width = std::min(palette::CommandPaletteView::panelWidth, m_palette->width() - 40);
        m_paletteView->setGeometry((m_palette->width() - width) / 2, paletteTop, width,
                                   m_paletteView->height());
    }
    placeCardIn(m_shortcuts, shortcutsTop);
    placeCardIn(m_tour, -1);
    placeCardIn(m_gate, -1);
    if (m_toast) {
        const QSize size = m_toast->sizeHint();
        m_toastHost->setGeometry(QRect(QPoint((width() - size.width()) / 2,
                                              height() - toastBottomDistance - size.height()),
                                       size));
        m_toast->setGeometry(m_toastHost->rect());
    }
}

void MainWindow::refresh()
{
    const bool covered = m_state.isCovered();
    // Disabled widgets take no clicks, focus or keys; the handle is outside them.
    m_sidebar->setEnabled(!covered);
    m_panes->setEnabled(!covered);
    m_drop->setVisible(m_state.isDragOver);
    m_toastHost->setVisible(m_state.statusToast.has_value());
    m_settings->setVisible(m_state.settingsPage.has_value());
    syncSettingsShell();
    const TopLayer top = m_state.topLayer();
    m_palette->setVisible(top == TopLayer::palette);
    syncPalette(top == TopLayer::palette);
    m_shortcuts->setVisible(top == TopLayer::shortcuts);
    syncShortcutSheet(top == TopLayer::shortcuts);
    m_tour->setVisible(top == TopLayer::introTour);
    syncOnboardingCard(top == TopLayer::introTour, true);
    m_gate->setVisible(m_state.showOnboarding);
    syncOnboardingCard(m_state.showOnboarding, false);
    for (QWidget *overlay : overlays())
        overlay->raise();
    m_sidebarPreview->raise();
    layoutOverlays();
}

void MainWindow::refreshPaneTitle()
{
    disconnect(m_paneGroup);
    workspace::PaneTabs *pane = m_state.windowTabs ? m_state.windowTabs->activePaneTabs() : nullptr;
    if (pane)
        m_paneGroup = connect(pane, &workspace::PaneTabs::groupChanged, this,
                              &MainWindow::refreshPaneTitle);
    const auto tab = pane ? pane->group().activeTab() : std::nullopt;
    m_paneTitle->setText(tab ? tab->title : QString());
    refreshSidebar();
}

void MainWindow::refreshSidebar()
{
    if (!m_routes)
        return;
    const workspace::AppRoute route = m_routes->currentRoute();
    std::optional<QString> conversation;
    std::optional<QString> folder;
    std::optional<QString> source;
    if (route.kind() == workspace::AppRoute::Kind::chat)
        conversation = route.text();
    if (const workspace::LibraryItem *item = route.libraryItem();
        item && item->kind == workspace::LibraryItem::Kind::folder)
        folder = item->path;
    if (const storage::Source *record = route.sourceRecord())
        source = record->id;
    m_sidebar->setActiveItems(conversation, folder, source);
    const storage::Wiki *page = route.wikiRecord();
    m_sidebar->setActiveWikiId(page ? std::optional<QString>(page->id) : std::nullopt);
    // The tab follows the route only when the route's destination changes, so a tab the user
    // picked stays while the panes change within one destination.
    const platform::SidebarDestination shown = m_routes->activeDestination();
    if (shown != m_sidebarDestination && shown != m_sidebar->currentTab())
        m_sidebar->selectTab(shown);
    m_sidebarDestination = shown;
}

// The tab commands act in this window only while it is key and nothing covers it.
void MainWindow::installTabCommands()
{
    workspace::Workspace *space = m_state.workspace;
    if (!space)
        return;
    TabCommands::Actions actions;
    actions.isKeyWindow = [this] { return isActiveWindow() && !m_state.isCovered(); };
    actions.newTab = [this, space] { space->newTab(m_state.windowId); };
    actions.cycle = [this, space](qint64 delta) { space->cycleTab(m_state.windowId, delta); };
    actions.goBack = [this] {
        if (m_state.windowTabs)
            m_state.windowTabs->goBack();
    };
    actions.goForward = [this] {
        if (m_state.windowTabs)
            m_state.windowTabs->goForward();
    };
    new TabCommands(std::move(actions), this);
}

TabBar *MainWindow::tabBar() const
{
    const PaneView *pane = m_paneTree && m_state.windowTabs
                               ? m_paneTree->paneView(m_state.windowTabs->activePane())
                               : nullptr;
    return pane ? pane->tabBar() : nullptr;
}

void MainWindow::showStatusToast(const QString &message, design::QuorlinToast::Kind kind)
{
    if (m_toastHide)
        m_toastHide->cancel();
    m_state.statusToastKind = kind;
    m_state.statusToast = message;
    delete m_toast;
    m_toast = new design::QuorlinToast(message, true, kind, m_toastHost);
    m_toast->show();
    // The toast fades itself (its shadow cannot be painted inside an effect of the host); a
    // newer toast goes with its fade.
    if (const int fadeMs = AppTheme::durationMs(AppTheme::fadeAnimation); fadeMs > 0) {
        m_toast->setOpacity(0);
        auto *animation = new QPropertyAnimation(m_toast, "opacity", m_toast);
        animation->setDuration(fadeMs);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    m_state.toastTaskRunning = true;
    // Its own timer: nothing else (such as a delayed summary toast) may cancel the hiding. It
    // counts from the toast's first drawing: a failure told while the GUI thread is busy (a full
    // disk during a large library's start-up work) would otherwise come due before the toast is
    // drawn and flash it for one frame.
    connect(m_toast, &design::QuorlinToast::firstDrawn, this, [this] {
        m_toastHide = m_calls.callLater(toastDuration, this, [this] {
            m_state.toastTaskRunning = false;
            m_state.statusToast.reset();
            refresh();
        });
    });
    refresh();
}

void MainWindow::setDragOver(bool over)
{
    m_state.isDragOver = over;
    refresh();
}

void MainWindow::setShowPalette(bool show, const QString &query)
{
    m_state.showPalette = show;
    // A query serves one opening only.
    m_state.paletteQuery = show ? query : QString();
    refresh();
}

void MainWindow::setShowShortcuts(bool show)
{
    m_state.showShortcuts = show;
    refresh();
}

void MainWindow::setShowIntroTour(bool show)
{
    m_state.showIntroTour = show && !m_state.showOnboarding;
    refresh();
}

void MainWindow::openSettings(const std::optional<SettingsPage> &page)
{
    m_state.openSettings(page);
    refresh();
}

void MainWindow::closeSettings()
{
    m_state.settingsPage.reset();
    refresh();
}

void MainWindow::setSettingsPage(SettingsPage page)
{
    m_state.writeSettingsPage(page);
    refresh();
}

void MainWindow::setShowOnboarding(bool show)
{
    const bool changed = m_state.showOnboarding != show;
    m_state.showOnboarding = show;
    if (changed && m_state.appState->isOnboardingPresented() != show)
        m_state.appState->setOnboardingPresented(show);
    refresh();
}

void MainWindow::updateOnboardingGate()
{
    setShowOnboarding(gateShown(m_state.hasCompletedOnboarding, m_state.appState->auth().state()));
}

void MainWindow::storedValueChanged(const QString &key)
{
    if (key != QLatin1String(MainWindowState::onboardingKey)
        && key != QLatin1String(MainWindowState::settingsPageKey))
        return;
    m_state.reloadStoredValues();
    // Completing the onboarding in one window closes every window's gate while signed in.
    if (key == QLatin1String(MainWindowState::onboardingKey) && m_state.showOnboarding
        && m_state.hasCompletedOnboarding && m_state.appState->auth().state().isSignedIn())
        setShowOnboarding(false);
}

void MainWindow::authStateChanged()
{
    const bool signedIn = m_state.appState->auth().state().isSignedIn();
    const bool left = m_wasSignedIn && !signedIn;
    m_wasSignedIn = signedIn;
    if (left && m_started)
        updateOnboardingGate();
    refresh();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (onGeometryChange)
        onGeometryChange();
    if (!m_started)
        runStartTasks();
}

void MainWindow::runStartTasks()
{
    // Once per window. The recents and edit watcher join here with their screens.
    m_started = true;
    // The palette index is built shortly after launch, so the palette rarely opens on a partial
    // one; its walk over every memo waits until the window is on screen.
    const auto preparePalette = [this] { m_paletteIndex->prepare(paletteReads(*m_state.appState)); };
    if (QWindow *handle = window()->windowHandle())
        app::whenFirstExposed(handle, this, preparePalette);
    else
        preparePalette();
    updateOnboardingGate();
    // Files the last quit stopped before they were stored: told by the main window, in a notice
    // of their own that no toast replaces, and kept until it has been drawn.
    if (isMain()) {
        if (const QStringList stopped = capture::FileImporter::notImportedAtQuit(); !stopped.isEmpty())
            m_importStoppedNotice = new ImportStoppedNotice(stopped, this, m_panes);
        // Typed texts kept at the last quit whose file could not be read whole: told once, by
        // the main window, now or once the file's read is back.
        connect(&m_state.appState->memoSaves(), &app::MemoSaves::unreadableNoticeReady, this,
                &MainWindow::tellUnreadableDrafts);
        tellUnreadableDrafts();
    }
    m_state.showsDatabaseRecovered = !m_damagedLocation.isEmpty();
    // Queued, so the alert opens above the window once whoever showed it has also raised it.
    if (m_state.showsDatabaseRecovered)
        QMetaObject::invokeMethod(this, &MainWindow::showRecoveredAlert, Qt::QueuedConnection);
}

void MainWindow::showRecoveredAlert()
{
    auto *alert = new QMessageBox(QMessageBox::Warning, recoveredTitle, recoveredTitle,
                                  QMessageBox::NoButton, this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(recoveredMessage);
    QPushButton *reveal = alert->addButton(revealButtonText, QMessageBox::AcceptRole);
    alert->addButton(confirmButtonText, QMessageBox::RejectRole);
    connect(alert, &QMessageBox::buttonClicked, this, [this, reveal](QAbstractButton *button) {
        m_state.showsDatabaseRecovered = false;
        if (button == reveal)
            revealDamagedDatabase();
    });
    m_recoveredAlert = alert;
    alert->open();
}

void MainWindow::tellUnreadableDrafts()
{
    if (const std::optional<QString> notice = m_state.appState->memoSaves().takeUnreadableNotice())
        showStatusToast(*notice, design::QuorlinToast::Kind::failure);
}

void MainWindow::revealDamagedDatabase()
{
    if (m_damagedLocation.isEmpty())
        return;
    // File managers cannot be asked to select a file everywhere; the folder holds it (and
    // still opens when the file has been deleted since).
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(m_damagedLocation).absolutePath());
    // As before, nothing is told when no file manager opens: the alert that asked has closed.
    m_openFolder(folder, [](bool) {});
}

void MainWindow::attachDamageCheck(const QFuture<std::optional<storage::DatabaseError>> &found)
{
    if (!isMain() || !found.isValid())
        return;
    // Never awaited; a window gone before the check ends takes the continuation with it.
    QFuture<std::optional<storage::DatabaseError>> check = found;
    platform::whenFinished(check, this, [this](const std::optional<storage::DatabaseError> &damage) {
        if (!damage || m_damageShown)
            return;
        m_damageShown = true;
        auto *alert = new QMessageBox(QMessageBox::Warning, damageFoundTitle, damageFoundTitle,
                                      QMessageBox::NoButton, this);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setTextFormat(Qt::PlainText);
        alert->setInformativeText(damageFoundMessage);
        alert->addButton(confirmButtonText, QMessageBox::AcceptRole);
        m_damageAlert = alert;
        alert->open();
    });
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutOverlays();
    fitFrameOnceKnown();
    if (onGeometryChange)
        onGeometryChange();
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    fitFrameOnceKnown();
    if (onGeometryChange)
        onGeometryChange();
}

bool MainWindow::event(QEvent *event)
{
    // The first paint comes once the window is on screen, when a window manager has framed it:
    // a frame placed where it was asked for brings no move or resize to fit it by.
    if (event->type() == QEvent::Paint && m_fitFramePending) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                fitFrameOnceKnown();
                m_fitFramePending = false;
            },
            Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

namespace {

// frame shrunk to available's size and moved into it; as it is when it already fits.
QRect fittedFrame(QRect frame, const QRect &available)
{
    if (available.isEmpty())
        return frame;
    frame.setSize(frame.size().boundedTo(available.size()));
    frame.moveLeft(std::clamp(frame.left(), available.left(), available.right() + 1 - frame.width()));
    frame.moveTop(std::clamp(frame.top(), available.top(), available.bottom() + 1 - frame.height()));
    return frame;
}

// The free area of the screen that shows most of frame, else of the primary screen.
QRect availableAround(const QRect &frame)
{
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

void MainWindow::fitToScreen()
{
    const QRect available = availableAround(geometry());
    // A restored frame keeps its place where it can; a new window is placed by the window manager.
    if (testAttribute(Qt::WA_Moved))
        setGeometry(fittedFrame(geometry(), available));
    else
        resize(size().boundedTo(available.size()));
    m_fitFramePending = isWindow();
    m_fitSize = size();
    fitFrameOnceKnown();
}

void MainWindow::fitFrameOnceKnown()
{
    if (!m_fitFramePending || !isVisible())
        return;
    // A size set since (by the user or a caller) is the window's own: it stays.
    if (size() != m_fitSize) {
        m_fitFramePending = false;
        return;
    }
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // Without a frame yet (or a window manager that adds none) there is nothing more to fit.
    if (frame == inner)
        return;
    m_fitFramePending = false;
    const QRect fitted = fittedFrame(frame, availableAround(frame));
    if (fitted == frame)
        return;
    resize(fitted.size() - (frame.size() - inner.size()));
    move(fitted.topLeft());
}

void MainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        m_state.isActive = isActiveWindow();
        // Activation with no shown focus owner (the first show, or back from a popup whose
        // opener is gone) would pick the first widget in the chain.
        QWidget *owner = focusWidget();
        if (m_state.isActive && (!owner || !owner->isVisible()))
            focusActivePane();
        if (m_state.isActive)
            Q_EMIT activated();
    }
}

bool MainWindow::focusNextPrevChild(bool next)
{
    // Qt asks for the next widget both for Tab and when the focus owner is hidden; only the
    // latter is taken over.
    QWidget *owner = QApplication::focusWidget();
    if (owner && isAncestorOf(owner) && !owner->isVisible() && focusActivePane())
        return true;
    return QWidget::focusNextPrevChild(next);
}

bool MainWindow::focusActivePane()
{
    PaneView *pane = m_paneTree ? m_paneTree->paneView(m_state.windowTabs->activePane()) : nullptr;
    if (!pane || !pane->isVisible() || !pane->isEnabled())
        return false;
    QWidget *screen = pane->routedContent()->screen();
    QWidget *target = screen->focusWidget();
    if (!target || !target->isVisible() || !target->isEnabled() || !screen->isAncestorOf(target))
        target = screen;
    target->setFocus(Qt::OtherFocusReason);
    QWidget *owner = QApplication::focusWidget();
    return owner && (owner == screen || screen->isAncestorOf(owner));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Its frame while still on screen, for the session saved after it is gone.
    if (onGeometryChange)
        onGeometryChange();
    const bool quitting = isQuitting && isQuitting();
    if (isMain() && !quitting) {
        // The main window is hidden, not closed: AppCommands::openMemoryWindow brings it back as it was.
        event->ignore();
        hide();
        return;
    }
    // Quitting, the main window closes (and so only hides) but stays the manager's window.
    if (!isMain())
        Q_EMIT closing();
    event->accept();
}

} // namespace quorlin::ui::window
