#pragma once

#include "wiki/wikilistmenus.h"

#include <functional>

class QMenu;

namespace quorlin::ui::wiki {

// Fills menu with items (dividers as separators, submenus as child menus, disabled items
// disabled); choosing an item calls chosen with it. GUI thread only.
void populateWikiMenu(QMenu *menu, const QList<quorlin::wiki::WikiMenuItem> &items,
                      const std::function<void(const quorlin::wiki::WikiMenuItem &)> &chosen);

} // namespace quorlin::ui::wiki
