#pragma once

#include <QVariant>

namespace quorlin::storage {
struct Source;
}

namespace quorlin::workspace {

class AppRoute;
struct AppTab;
class PaneTabs;

// Where the tab of a deleted memo goes: the memo library of the memo's folder, all memos when it
// has none.
AppRoute deletedSourceRoute(const storage::Source &memo);
// The copy of memo memoId the tab carries in its route or its back stack (the newest one); null
// when it carries none. Points into tab.
const storage::Source *carriedMemo(const AppTab &tab, const QString &memoId);

// What a pane does when memos or conversations are deleted: the tabs that showed them move to
// a place that still exists, with an empty back stack and the new place's title, one write of
// the pane's tab group per moved tab.
//
// A memo's tab goes to the memo library of the memo's folder (all memos when it has none).
// ids must be a QStringList of the deleted memo ids; anything else, or an empty list (undoing a
// deletion posts one), changes nothing.
void rewriteDeletedSources(PaneTabs &pane, const QVariant &ids);
// A conversation's tab goes to home ("새 대화"). The same rule for ids.
void rewriteDeletedConversations(PaneTabs &pane, const QVariant &ids);

} // namespace quorlin::workspace
