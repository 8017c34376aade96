#pragma once

#include "workspace/approute.h"
#include "workspace/apptab.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace quorlin::storage {
class DatabaseQueue;
}

namespace quorlin::workspace {

class PaneTabs;
struct TabGroup;

// The caption of a route from what the route itself carries; reads nothing and never fails:
// home "새 대화", compose "새 메모", chat "대화", convos "전체 대화", wiki "전체 위키";
// memories: all "전체 메모", today "오늘", inbox "폴더 밖 메모", a folder its last path
// component (an empty path gives the empty text); source the memo's display title, or "메모"
// when that is blank; wikiDetail the page title, or "위키" when it is blank. Blank means empty
// after trimming white space and line breaks; a text that is not blank is used untrimmed.
QString tabTitle(const AppRoute &route);

// Reads of a record's current title by id: a conversation, a memo (its display title) and a wiki
// page. Each yields none when the record is missing or the read failed; an empty function counts
// as a lookup that always yields none.
struct TitleLookups {
    using Lookup = std::function<std::optional<QString>(const QString &id)>;
    Lookup conversationTitle;
    Lookup sourceTitle;
    Lookup wikiTitle;
};

// The title preferring what the database holds now: chat the conversation's current title, else
// "대화"; source the memo's current display title, else the carried memo's, else "메모";
// wikiDetail the page's current title, else the carried page's, else "위키". A looked-up title
// that is blank counts as none. Every other route is titled as by tabTitle(route).
QString tabTitle(const AppRoute &route, const TitleLookups &lookups);

// Whether tabTitle(route, lookups) may differ from tabTitle(route): a route to a conversation, a
// memo or a wiki page.
bool isTitleLookedUp(const AppRoute &route);

// The lookups reading through queue, synchronously on the calling thread, which must not be the
// GUI thread: a read waits for the queue, and for as long as another program holds the file.
// Each reads the titles and heads of one row, never a body (a memo's display title comes from its
// list row). A failed read is logged and counts as none. queue must outlive the lookups.
TitleLookups databaseTitleLookups(storage::DatabaseQueue &queue);

// A tab's title as read off the GUI thread for the route it showed then.
struct TabTitleRead {
    QUuid tab;
    AppRoute route;
    QString title;
};

// The titles of those tabs by tabTitle(route, lookups), for applyTabTitles. Any thread the
// lookups may run on.
QList<TabTitleRead> readTabTitles(const QList<AppTab> &tabs, const TitleLookups &lookups);

// Writes the read titles into pane: each to its tab while the tab still shows the route it was
// read for, where it differs from the stored one. A pane with changes is written once
// (groupChanged, then its onChange); a read for a tab that is gone or moved on writes nothing.
// GUI thread only.
void applyTabTitles(PaneTabs &pane, const QList<TabTitleRead> &reads);

// The name of the place the active tab's back button returns to, from the last route of its back
// stack and without reading anything: as tabTitle(route) names it, except that a memo gives the
// display title of the copy in the route and a wiki page its stored title, even when blank.
// fallback when no tab is active or its back stack is empty.
QString backLabel(const TabGroup &group, const QString &fallback);

} // namespace quorlin::workspace
