/*
 * Builds Qt menu entries from a tree of item descriptions, recursing into submenus and routing
 * every selectable entry to one shared callback.
 */
#include "ui/wiki/wikimenus.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/symbolicons.h"

#include <QMenu>

namespace quorlin::ui::wiki {

using quorlin::wiki::WikiMenuAction;
using quorlin::wiki::WikiMenuItem;

void populateWikiMenu(QMenu *menu, const QList<WikiMenuItem> &items,
                      const std::function<void(const WikiMenuItem &)> &chosen)
{
    for (const WikiMenuItem &item : items) {
        if (item.action == WikiMenuAction::divider) {
            menu->addSeparator();
            continue;
        }
        QIcon icon;
        if (!item.symbol.isEmpty()) {
            // Rendered once, with the colour and pixel ratio in force while the menu is filled.
            icon = QIcon(design::SymbolIcons::pixmap(item.symbol, 16,
                                                     design::AppTheme::textSecondary.current(),
                                                     menu->devicePixelRatioF()));
        }
        if (item.action == WikiMenuAction::submenu) {
            QMenu *child = menu->addMenu(icon, item.text);
            // The same callback goes down, so a choice at any depth reaches the same receiver.
            populateWikiMenu(child, item.children, chosen);
            continue;
        }
        QAction *action = menu->addAction(icon, item.text);
        action->setEnabled(item.enabled);
        if (item.destructive)
            action->setProperty("destructive", true);
        // Both are captured by copy: the action can fire long after this call's references have
        // ended.
        QObject::connect(action, &QAction::triggered, menu, [chosen, item] { chosen(item); });
    }
}

} // namespace quorlin::ui::wiki
