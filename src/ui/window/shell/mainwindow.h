#pragma once

#include "platform/apprequest.h"
#include "platform/delayedcalls.h"
#include "storage/databaseerror.h"
#include "ui/design/containers/folderreveal.h"
#include "ui/window/shell/mainwindowstate.h"
#include "workspace/paneid.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenuBar;
class QVBoxLayout;
class QMessageBox;

namespace quorlin::workspace {
class PaneTabs;
}

namespace quorlin::ui::design {
class QuorlinToast;
} // namespace quorlin::ui::design
namespace quorlin::ui::onboarding {
class OnboardingView;
}

namespace quorlin::platform {
class GlobalShortcuts;
}
namespace quorlin::ui::sidebar {
class SidebarFrame;
class SidebarLayout;
} // namespace quorlin::ui::sidebar
namespace quorlin::ui::settings {
class SettingsShell;
struct SettingsServices;
class ShortcutsView;
} // namespace quorlin::ui::settings

namespace quorlin::ui::palette {
class CommandPaletteView;
class PaletteIndexStore;
struct PaletteItem;
} // namespace quorlin::ui::palette

namespace quorlin::ui::window {

class ImportStoppedNotice;
class ModelStatusIndicator;
class OpeningKeys;
class OverlayLayer;
class PaneTreeView;
class RouteOpener;
class ScreenFactory;
class TabBar;
class UndoNotice;
class WindowImport;
class WindowRelays;

// One workspace window, the main one or a torn-off one: the sidebar, its resize handle on the
// chrome colour and the panes side by side with no spacing (the panes at least 520 wide), and
// above them, in this order, the drop target, the status toast, the settings page, the first of
// palette / shortcut sheet / intro tour that is asked for, the undo-notice slot and on top the
// onboarding gate. The settings shell, the command palette, the shortcut card and the onboarding
// cards (the first run's on the gate, the tour's on its own layer) are made afresh at each opening.
//
// While the settings page or the gate covers the window, the sidebar and the panes are disabled
// (no pointer, focus or key input reaches them); the resize handle stays usable. A click on the
// dimming behind the palette, shortcut sheet or tour closes that layer; one behind the gate does
// nothing.
//
// At its first show the window runs its start task once: the gate rule, the damaged-database
// alert and, in the main window, the notice of the files the last quit stopped (kept until it
// is dismissed, above the panes; ImportStoppedNotice). The gate rule runs again whenever the sign-in state leaves signed in, and every change
// of the gate is mirrored into AppState::setOnboardingPresented.
//
// GUI thread only.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumPaneWidth = 520;
    static constexpr int handleWidth = 6;
    static constexpr int toastBottomDistance = 26;
    static constexpr int paletteTop = 110;
    static constexpr int shortcutsTop = 90;
    static constexpr int dropTargetInset = 12;
    static constexpr std::chrono::milliseconds toastDuration{2400};

    // How a folder is shown in the file manager, with the launcher's answer.
    using OpenFolder = design::OpenFolder;

    struct Setup {
        workspace::WindowId windowId;
        workspace::WindowTabs *windowTabs = nullptr;
        app::AppState *appState = nullptr;
        workspace::Workspace *workspace = nullptr;
        platform::DelayedCalls *calls = nullptr; // null: the system's
        // Where the damaged database was set aside at this launch; empty when it opened.
        QString damagedDatabaseLocation;
        // Every "파일 관리자에서 보기" of the window (the sidebar's, the library's, the storage
        // settings'); empty: app::openInFileManager.
        OpenFolder openFolder;
        // The live key grabs, for the shortcut settings; null without them.
        platform::GlobalShortcuts *globalShortcuts = nullptr;
        // What the settings pages work with; null: only the state's sign-in objects.
        const settings::SettingsServices *settingsServices = nullptr;
        // The process's palette index; null: the window keeps its own.
        palette::PaletteIndexStore *paletteIndex = nullptr;
    };

    static const QString recoveredTitle;
    static const QString recoveredMessage;
    static const QString revealButtonText;
    static const QString confirmButtonText;
    static const QString damageFoundTitle;
    static const QString damageFoundMessage;
    static const QString dropText;

    explicit MainWindow(Setup setup, QWidget *parent = nullptr);
    ~MainWindow() override;

    const MainWindowState &state() const { return m_state; }
    bool isMain() const { return m_state.windowId == workspace::WindowId::main(); }

    // The status toast: shown at once (fading in over 0.2 s) and hidden 2.4 s after the latest
    // message is first drawn, so an older timer never hides a newer message and a busy GUI thread
    // never eats its time.
    void showStatusToast(const QString &message, design::QuorlinToast::Kind kind);

    // Puts bar (a child of this window) along the top, above the content and the overlays.
    void setMenuBar(QMenuBar *bar);
    QMenuBar *menuBar() const { return m_menuBar; }

    void setDragOver(bool over);
    // Opening with a query fills the palette's field for this one opening.
    void setShowPalette(bool show, const QString &query = {});
    void setShowShortcuts(bool show);
    void setShowIntroTour(bool show);
    void openSettings(const std::optional<SettingsPage> &page = std::nullopt);
    void closeSettings();
    // The settings shell's page change: the only write of "settingsLastPage".
    void setSettingsPage(SettingsPage page);

    // The gate rule; the card itself completes the onboarding, which closes every window's
    // gate while signed in.
    void updateOnboardingGate();
    // Opens the folder holding the set-aside database; nothing without a location.
    void revealDamagedDatabase();
    // The page check's result: on damage, the one notice of this window.
    void attachDamageCheck(const QFuture<std::optional<storage::DatabaseError>> &found);

    // The parts, for the window manager and the tests.
    sidebar::SidebarFrame *sidebar() const { return m_sidebar; }
    sidebar::SidebarLayout &sidebarLayout() const { return *m_sidebarLayout; }
    QWidget *resizeHandle() const { return m_handle; }
    QWidget *panes() const { return m_panes; }
    QLabel *paneTitle() const { return m_paneTitle; }
    // The active pane's tab bar; null without one.
    TabBar *tabBar() const;
    PaneTreeView *paneTree() const { return m_paneTree; }
    ModelStatusIndicator *modelStatusIndicator() const { return m_indicator; }
    QWidget *dropTarget() const;
    design::QuorlinToast *statusToastView() const { return m_toast; }
    QWidget *settingsLayer() const;
    // The settings screen while settings are open; null otherwise.
    settings::SettingsShell *settingsShell() const { return m_settingsShell; }
    // The shortcut card while the sheet shows; null otherwise.
    settings::ShortcutsView *shortcutSheet() const { return m_shortcutSheet; }
    QWidget *paletteLayer() const;
    // The command palette while it shows; null otherwise.
    palette::CommandPaletteView *commandPalette() const { return m_paletteView; }
    palette::PaletteIndexStore &paletteIndex() const { return *m_paletteIndex; }
    QWidget *shortcutsLayer() const;
    QWidget *introTourLayer() const;
    QWidget *undoNoticeSlot() const { return m_undoSlot; }
    QWidget *gateLayer() const;
    // The first run's card while the gate shows, the tour's while the tour shows; null otherwise.
    onboarding::OnboardingView *gateCard() const { return m_gateCard; }
    onboarding::OnboardingView *tourCard() const { return m_tourCard; }
    // The window's navigator: how requests, the sidebar and the palette open routes in it; and
    // the relays of the rest of what this window does while it receives.
    RouteOpener &routeOpener() const { return *m_routes; }
    WindowRelays *relays() const { return m_relays; }
    UndoNotice *undoNotice() const { return m_undoNotice; }
    // Drops, the import panel and the import and processing notices of this window.
    WindowImport *windowImport() const { return m_import; }
    // The main window's notice of the files the last quit stopped, from its start until it is
    // dismissed; null otherwise.
    ImportStoppedNotice *importStoppedNotice() const;
    // The overlays from bottom to top, the order they are stacked in.
    QList<QWidget *> overlays() const;
    // The open alerts; null when none is shown.
    QMessageBox *recoveredAlert() const;
    QMessageBox *damageAlert() const;

Q_SIGNALS:
    void activated();
    void closing();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool event(QEvent *event) override;
    // A focus owner going away (a closed overlay, popup or notice) hands the keyboard to the
    // active pane rather than to the next widget in the chain, which is the sidebar's filter.
    bool focusNextPrevChild(bool next) override;

public:
    // Shown whole on the screen it opens on. A window larger than the screen's free area keeps
    // its lower edge (where pages show their confirmations) and its right side out of sight,
    // and window managers do not shrink it. Called before the first show; the frame the window
    // manager adds is known only once the window is on screen, so the fit is made again then.
    void fitToScreen();

    // Called with every move and resize, for the screen-window adapter's last frame.
    std::function<void()> onGeometryChange;
    // Shows the window a tab of this window was torn off into (the window manager's).
    std::function<void(const workspace::WindowId &)> onOpenWindow;
    // Whether the program is quitting: the main window then closes like any other instead of
    // only hiding, since one window that refuses to close cancels the whole quit. Empty: never.
    std::function<bool()> isQuitting;

private:
    void buildRow();
    void buildPaneTree(QVBoxLayout *column);
    void buildOverlays();
    void runStartTasks();
    void refresh();
    void refreshPaneTitle();
    void fitFrameOnceKnown();
    void installTabCommands();
    // Gives the keyboard to the active pane's screen: the widget in it that last had the focus
    // while that is still shown, else the screen itself (whose focus proxy, when it has one, is
    // its question box). False when the pane cannot take it (none, hidden or covered).
    bool focusActivePane();
    // The catalogue's toggleSidebar keys collapse and open the sidebar.
    void installSidebarKeys();
    void setShowOnboarding(bool show);
    void storedValueChanged(const QString &key);
    void authStateChanged();
    void showRecoveredAlert();
    // A toast of what the start found of the kept drafts file, when it could not be read whole
    // and nobody has told it yet.
    void tellUnreadableDrafts();
    void layoutOverlays();
    void updateSettingsMask();
    // The sidebar rows drawn active and the sidebar's tab follow the active tab's route.
    void refreshSidebar();
    // The route opener, first; then the relays and the undo notice (mainwindowrequests.cpp).
    void buildRouteOpener();
    void buildRequests();
    // Creates the settings shell when settings open, shows the state's page in it, and drops it
    // when they close.
    void syncSettingsShell();
    // Makes the shortcut card when the sheet shows and drops it when it hides.
    void syncShortcutSheet(bool shown);
    // Makes the palette panel when the palette shows (with the query of this opening) and drops
    // it when it hides.
    void syncPalette(bool shown);
    // The palette's choice: hides the palette, then opens the item or runs the command.
    void paletteChosen(const palette::PaletteItem &item);
    // Opens route in the active pane with the keyboard in its screen (its text box, when it
    // names one); keys typed until that screen is made are held and handed to it then, and
    // keys that type nothing are dropped until it has been on screen for a moment.
    void openForTyping(const workspace::AppRoute &route);
    // Makes the onboarding card of a layer when it shows and drops it when it hides.
    void syncOnboardingCard(bool shown, bool tour);

    MainWindowState m_state;
    platform::DelayedCalls &m_calls;
    QString m_damagedLocation;
    OpenFolder m_openFolder;
    platform::GlobalShortcuts *m_globalShortcuts = nullptr;
    const settings::SettingsServices *m_settingsServices = nullptr;
    bool m_started = false;
    bool m_wasSignedIn = false;
    // Set by fitToScreen until the window manager's frame is known and fitted, with the size it
    // gave the window.
    bool m_fitFramePending = false;
    QSize m_fitSize;
    bool m_damageShown = false;
    std::shared_ptr<platform::DelayedCalls::Call> m_toastHide;
    OpeningKeys *m_openingKeys = nullptr; // child

    QMenuBar *m_menuBar = nullptr;
    QWidget *m_row = nullptr;
    sidebar::SidebarLayout *m_sidebarLayout = nullptr; // child
    sidebar::SidebarFrame *m_sidebar = nullptr;
    QWidget *m_sidebarPreview = nullptr;
    // The destination of the active tab's route at the last refresh.
    platform::SidebarDestination m_sidebarDestination = platform::SidebarDestination::convos;
    ModelStatusIndicator *m_indicator = nullptr;
    QWidget *m_handle = nullptr;
    QWidget *m_panes = nullptr;
    QLabel *m_paneTitle = nullptr;
    std::unique_ptr<ScreenFactory> m_screens;
    PaneTreeView *m_paneTree = nullptr;
    QMetaObject::Connection m_paneGroup;

    OverlayLayer *m_drop = nullptr;
    QWidget *m_toastHost = nullptr;
    design::QuorlinToast *m_toast = nullptr;
    OverlayLayer *m_settings = nullptr;
    settings::SettingsShell *m_settingsShell = nullptr;
    OverlayLayer *m_palette = nullptr;
    palette::CommandPaletteView *m_paletteView = nullptr;
    std::unique_ptr<palette::PaletteIndexStore> m_ownPaletteIndex;
    palette::PaletteIndexStore *m_paletteIndex = nullptr;
    OverlayLayer *m_shortcuts = nullptr;
    settings::ShortcutsView *m_shortcutSheet = nullptr;
    OverlayLayer *m_tour = nullptr;
    QWidget *m_undoSlot = nullptr;
    QPointer<ImportStoppedNotice> m_importStoppedNotice;
    OverlayLayer *m_gate = nullptr;
    onboarding::OnboardingView *m_gateCard = nullptr;
    onboarding::OnboardingView *m_tourCard = nullptr;
    QPointer<QMessageBox> m_recoveredAlert;
    QPointer<QMessageBox> m_damageAlert;
    std::unique_ptr<RouteOpener> m_routes;
    WindowRelays *m_relays = nullptr;
    UndoNotice *m_undoNotice = nullptr;
    WindowImport *m_import = nullptr;
};

} // namespace quorlin::ui::window
