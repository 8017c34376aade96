#pragma once

#include <QVariant>

namespace quorlin::workspace {

class PaneTabs;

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
