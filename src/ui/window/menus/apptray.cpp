#include "ui/window/menus/apptray.h"

#include "app/appstate.h"
#include "platform/appcommands.h"
#include "platform/eventnames.h"
#include "platform/threading.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/symbolicons.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace quorlin::ui::window {

const QString AppTray::quickMemoText = QStringLiteral("빠른 메모");
const QString AppTray::newChatText = QStringLiteral("새 대화");
const QString AppTray::openText = QStringLiteral("Quorlin 열기");
const QString AppTray::settingsText = QStringLiteral("설정…");
const QString AppTray::quitText = QStringLiteral("Quorlin 종료");

AppTray::AppTray(app::AppState &state, ShellCommands commands, bool withIcon, QObject *parent)
    : QObject(parent), m_state(state), m_commands(std::move(commands)), m_menu(std::make_unique<QMenu>())
{
    Q_ASSERT(isGuiThread());
    m_status = m_menu->addAction(QString());
    m_status->setEnabled(false);
    refreshStatus();
    connect(&m_state, &app::AppState::modelStatusChanged, this, &AppTray::refreshStatus);
    m_menu->addSeparator();
    connect(m_menu->addAction(quickMemoText), &QAction::triggered, this,
            [] { platform::AppCommands::instance().triggerQuickMemory(); });
    connect(m_menu->addAction(newChatText), &QAction::triggered, this, [this] {
        // Waits for the main window, which starts the conversation once it shows.
        platform::AppCommands::instance().request(platform::AppRequest::newChat());
        m_commands.openMainWindow();
    });
    m_menu->addSeparator();
    connect(m_menu->addAction(openText), &QAction::triggered, this, [this] { m_commands.openMainWindow(); });
    m_menu->addSeparator();
    connect(m_menu->addAction(settingsText), &QAction::triggered, this, [this] {
        // Unlike the menu bar's item, this one always brings the main window forward.
        platform::AppCommands::instance().request(platform::AppRequest::settings());
        m_commands.openMainWindow();
    });
    QAction *quit = m_menu->addAction(quitText);
    // Shown in the menu; it acts only while the menu is open, never beside a window's Ctrl+Q.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::WidgetShortcut);
    connect(quit, &QAction::triggered, this, [this] { m_commands.quit(); });

    if (!withIcon)
        return;
    m_icon = new QSystemTrayIcon(this);
    m_icon->setIcon(QIcon::fromTheme(QStringLiteral("quorlin"),
                                     QIcon(design::SymbolIcons::pixmap(QStringLiteral("note.text"), 22,
                                                                       design::AppTheme::textPrimary.current()))));
    m_icon->setToolTip(QStringLiteral("Quorlin"));
    m_icon->setContextMenu(m_menu.get());
    m_icon->show();
}

AppTray::~AppTray()
{
    // The icon lets go of the menu before the menu goes.
    delete m_icon;
}

void AppTray::refreshStatus()
{
    m_status->setText(m_state.modelStatus().displayText());
}

} // namespace quorlin::ui::window
