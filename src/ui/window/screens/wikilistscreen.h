#pragma once

class QWidget;

namespace quorlin::ui::window {

struct ScreenContext;

// The wiki list page of the `wiki` route over the application's wiki repository: rows open in
// the tab (handlers.openWiki), "새 위키" starts picking memos (handlers.createWiki), the map opens
// a page by id and "새 탭에서 열기" a new tab through the window's navigator, deletions go
// through the undoable deletion, merges re-synthesize the kept page, and a folder handed over
// by the route is shown.
// GUI thread only.
QWidget *makeWikiListScreen(const ScreenContext &context);
// A folder handed over while the list shows opens there.
void wikiListScreenHandedOver(QWidget *screen);

} // namespace quorlin::ui::window
