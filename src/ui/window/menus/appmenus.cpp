/*
 * Turns one static table of rows into a menu bar for each window. Small factories wrap each
 * command in a trigger that takes the ShellCommands, so the table itself knows no window; build()
 * then binds a copy of the commands to the actions it makes. Triggers either go through those
 * commands, when a window has to be chosen or opened, or straight to the shared AppCommands. After
 * each trigger the keys typed next are held until the posted work has run.
 */
#include "ui/window/menus/appmenus.h"

#include "app/shortcutcatalogue.h"
#include "platform/appcommands.h"
#include "platform/threading.h"
#include "ui/design/behaviour/markdowncommandtarget.h"
#include "ui/window/menus/heldkeys.h"
#include "ui/window/routing/screenkeysfirst.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <utility>

namespace quorlin::ui::window {

namespace {

using platform::AppCommands;
using platform::AppRequest;
using app::ShortcutCatalogue;
using design::MarkdownCommand;
using Menu = AppMenus::Menu;
using Row = AppMenus::Row;
using Trigger = std::function<void(const ShellCommands &)>;
using FindAction = AppCommands::FindAction;

// The empty title is what makes the row a separator; its keys and triggers are never looked at.
Row separator(Menu menu)
{
    return {menu, {}, {}, {}, {}};
}

Row row(Menu menu, const QString &title, QList<QKeySequence> keys, Trigger trigger)
{
    return {menu, title, std::move(keys), {}, std::move(trigger)};
}

Row catalogueRow(Menu menu, const ShortcutCatalogue::Entry &entry, Trigger trigger)
{
    return row(menu, entry.label, entry.bindings(), std::move(trigger));
}

// For requests that need no window brought up: nothing is opened when none is visible.
Trigger call(void (*request)())
{
    return [request](const ShellCommands &) { request(); };
}

// Requested first, so the window that opens finds the request already delivered to nobody else.
Trigger callAndShowMain(void (*request)())
{
    // A visible torn-off window is enough too; the main window is opened only when no main-content
    // window is on screen.
    return [request](const ShellCommands &commands) {
        request();
        if (!commands.hasVisibleMainWindow())
            commands.openMainWindow();
    };
}

Trigger cycle(int delta)
{
    return [delta](const ShellCommands &) { AppCommands::instance().cycleTab(delta); };
}

// The request is copied into the trigger, since the row stays in the static table long after the
// argument is gone.
Trigger route(const AppRequest &request)
{
    return [request](const ShellCommands &commands) { commands.routeRequest(request); };
}

Trigger find(FindAction action)
{
    return [action](const ShellCommands &) { AppCommands::instance().find(action); };
}

Trigger format(MarkdownCommand command)
{
    // Nothing takes it when no editor has the focus; that is not reported.
    return [command](const ShellCommands &) { [[maybe_unused]] const bool taken = design::sendMarkdownCommand(command); };
}

// The order of the rows is the order on screen, and all rows of one menu must stand together,
// because build() starts a new menu whenever the value changes. A command needs a title that is
// not empty, or it would become a separator.
QList<Row> makeRows()
{
    using C = ShortcutCatalogue;
    QList<Row> rows;

    Row update = row(Menu::quorlin, QStringLiteral("업데이트 확인…"), {},
                     [](const ShellCommands &commands) { commands.checkForUpdates(); });
    // Calling an empty std::function throws, so the row is enabled only when the updater's
    // function is set. The check reads the copy of the commands that build() bound; an updater set
    // later in the caller's own struct does not enable the row.
    update.isEnabled = [](const ShellCommands &commands) { return bool(commands.checkForUpdates); };
    rows << update
         << row(Menu::quorlin, QStringLiteral("설정…"), {QKeySequence(Qt::CTRL | Qt::Key_Comma)},
                route(AppRequest::settings()))
         << separator(Menu::quorlin)
         << row(Menu::quorlin, QStringLiteral("Quorlin 종료"), {QKeySequence(Qt::CTRL | Qt::Key_Q)},
                [](const ShellCommands &commands) { commands.quit(); });

    // Importing opens no window by itself, so the row asks for a visible one first.
    Row import = row(Menu::file, QStringLiteral("파일·폴더 가져오기…"), {}, call([] { AppCommands::instance().requestImport(); }));
    import.isEnabled = [](const ShellCommands &commands) { return commands.hasVisibleMainWindow(); };
    rows << catalogueRow(Menu::file, C::newChat(), route(AppRequest::newChat()))
         << catalogueRow(Menu::file, C::newMemo(),
                         [](const ShellCommands &commands) {
                             // No window opens either way: without one the quick-memo popup does.
                             if (commands.hasVisibleMainWindow())
                                 AppCommands::instance().requestNewMemo();
                             else
                                 AppCommands::instance().triggerQuickMemory();
                         })
         << import << separator(Menu::file)
         << catalogueRow(Menu::file, C::quickFind(), route(AppRequest::commandPalette()))
         << row(Menu::file, QStringLiteral("Quorlin 열기"), {},
                [](const ShellCommands &commands) { commands.openMainWindow(); })
         << separator(Menu::file) << catalogueRow(Menu::file, C::newTab(), callAndShowMain([] { AppCommands::instance().newTab(); }))
         << catalogueRow(Menu::file, C::closeTab(), call([] { AppCommands::instance().closeTab(); }))
         << catalogueRow(Menu::file, C::goBack(), call([] { AppCommands::instance().goBack(); }))
         << catalogueRow(Menu::file, C::goForward(), call([] { AppCommands::instance().goForward(); }))
         << catalogueRow(Menu::file, C::nextTab(), cycle(1))
         << catalogueRow(Menu::file, C::previousTab(), cycle(-1))
         << separator(Menu::file);
    // The pointers refer to the catalogue's own entries; catalogueRow() copies the label and the
    // keys out of them.
    const std::pair<platform::SidebarDestination, const C::Entry *> destinations[] = {
        {platform::SidebarDestination::convos, &C::showConvos()},
        {platform::SidebarDestination::memories, &C::showMemos()},
        {platform::SidebarDestination::wiki, &C::showWiki()},
    };
    for (const auto &[destination, entry] : destinations)
        rows << catalogueRow(Menu::file, *entry, route(AppRequest::showDestination(destination)));
    rows << separator(Menu::file) << catalogueRow(Menu::file, C::shortcuts(), callAndShowMain([] { AppCommands::instance().openShortcuts(); }));

    // Only the keys come from the catalogue here; the title is the menu's own.
    rows << row(Menu::edit, QStringLiteral("찾기…"), C::findInText().bindings(), find(FindAction::show))
         << row(Menu::edit, QStringLiteral("다음 찾기"), {QKeySequence(Qt::CTRL | Qt::Key_G)}, find(FindAction::next))
         << row(Menu::edit, QStringLiteral("이전 찾기"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)},
                find(FindAction::previous))
         << row(Menu::edit, QStringLiteral("선택한 글로 찾기"), {QKeySequence(Qt::CTRL | Qt::Key_E)},
                find(FindAction::useSelection));

    // Three sections; each command's title and keys are its catalogue entry's.
    const QList<QList<std::pair<MarkdownCommand, const C::Entry *>>> sections = {
        {{MarkdownCommand::bold, &C::bold()},
         {MarkdownCommand::italic, &C::italic()},
         {MarkdownCommand::strikethrough, &C::strikethrough()}},
        {{MarkdownCommand::title, &C::formatTitle()},
         {MarkdownCommand::heading, &C::formatHeading()},
         {MarkdownCommand::subheading, &C::formatSubheading()},
         {MarkdownCommand::body, &C::formatBody()}},
        {{MarkdownCommand::bulleted, &C::formatBulleted()},
         {MarkdownCommand::numbered, &C::formatNumbered()},
         {MarkdownCommand::checklist, &C::formatChecklist()},
         {MarkdownCommand::quote, &C::formatQuote()}},
    };
    for (qsizetype i = 0; i < sections.size(); ++i) {
        // A separator goes before each section but the first: three sections give two separators
        // and none at the top of the menu.
        if (i > 0)
            rows << separator(Menu::format);
        for (const auto &[command, entry] : sections.at(i))
            rows << catalogueRow(Menu::format, *entry, format(command));
    }

    rows << row(Menu::help, QStringLiteral("Quorlin 소개 다시 보기"), {}, callAndShowMain([] { AppCommands::instance().openIntroTour(); }));
    return rows;
}

} // namespace

QString AppMenus::title(Menu menu)
{
    // Without a default label, compilers that check switches over enums can point out a menu value
    // that has no title here.
    switch (menu) {
    case Menu::quorlin:
        return QStringLiteral("Quorlin");
    case Menu::file:
        return QStringLiteral("파일");
    case Menu::edit:
        return QStringLiteral("편집");
    case Menu::format:
        return QStringLiteral("서식");
    case Menu::help:
        return QStringLiteral("도움말");
    }
    return {};
}

const QList<AppMenus::Row> &AppMenus::rows()
{
    // Made on the first call and shared by all windows. Keys and titles are copied then, so a
    // later change in the catalogue would not show in menus built afterwards.
    static const QList<Row> table = makeRows();
    return table;
}

QMenuBar *AppMenus::build(const ShellCommands &commands, QWidget *window)
{
    Q_ASSERT(isGuiThread());
    auto *bar = new QMenuBar(window);
    new ScreenKeysFirst(bar);
    QMenu *menu = nullptr;
    std::optional<Menu> current;
    for (const Row &row : rows()) {
        // current starts empty and so differs from the first row's menu, which means menu is set
        // before its first use. A menu value that came back after another one would get a second
        // menu with the same title.
        if (row.menu != current) {
            current = row.menu;
            menu = bar->addMenu(title(row.menu));
        }
        if (row.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        auto *action = menu->addAction(row.title);
        action->setShortcuts(row.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // commands and the trigger are captured by value, as the action outlives this call. The
        // trigger has to run first: the hold ends with an event queued behind those already
        // posted, so a hold started earlier could let the keys go before the command's work.
        QObject::connect(action, &QAction::triggered, action, [commands, trigger = row.trigger] {
            trigger(commands);
            // The command's work comes on a later pass; the keys typed after it are for its view.
            HeldKeys::holdUntilHandled();
        });
        if (row.isEnabled) {
            const auto refresh = [commands, action, isEnabled = row.isEnabled] {
                action->setEnabled(isEnabled(commands));
            };
            // Run once now so the state is right before the menu is ever opened, then again at
            // each opening. In between it can be out of date, which matters little because the
            // rows with a check have no keys and are chosen from the open menu.
            refresh();
            QObject::connect(menu, &QMenu::aboutToShow, action, refresh);
        }
    }
    return bar;
}

} // namespace quorlin::ui::window
