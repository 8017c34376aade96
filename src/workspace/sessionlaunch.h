#pragma once

#include "workspace/sessionstore.h"
#include "workspace/windowid.h"
#include "workspace/windowtabs.h"
#include "workspace/workspace.h"

#include <QList>
#include <QString>

namespace quorlin::storage {
class ConversationRepository;
class SourceRepository;
class WikiRepository;
} // namespace quorlin::storage

namespace quorlin::workspace {

// The pieces the launch sequence and the quit handlers call to tie the workspace to the session
// file. Whatever owns the workspace, the session store and the repositories calls them, in this
// order at launch: restoreSessionFile(), then saveSessionOnChange(), so that the windows a
// restore adopts schedule no save.
//
// GUI thread only.

// Resolves stored routes against the stored records: memos, wiki pages and conversations are
// read at call time, library folders are looked up under notesFolder. A route to a thing that is
// gone gives the place its tab moves to when the thing is deleted (RouteRef::resolveOrFallback),
// so a restored tab or a history entry never shows a dead memo, page or conversation. The
// repositories must outlive every call.
WindowTabs::RouteResolver recordRouteResolver(const storage::SourceRepository &sources,
                                              const storage::WikiRepository &wikis,
                                              const storage::ConversationRepository &conversations,
                                              const QString &notesFolder);

// As recordRouteResolver, with the records read on the work pool and the route handed back on
// context's thread: for the history's steps once the windows are up. The repositories must
// outlive every lookup (their owner waits for the work pool before letting them go).
WindowTabs::RouteLookup recordRouteLookup(const storage::SourceRepository &sources,
                                          const storage::WikiRepository &wikis,
                                          const storage::ConversationRepository &conversations,
                                          const QString &notesFolder);

// Reads the session file at path and restores workspace from it through resolve. Returns the
// restored windows still to be opened (also left in the workspace's pendingReopen); empty, with
// the workspace as it was, when the file is missing, unusable or of another version.
QList<WindowId> restoreSessionFile(Workspace &workspace, const QString &path,
                                   const WindowTabs::RouteResolver &resolve);

// Points the workspace's and its composer drafts' change callbacks at store.schedule() with the
// workspace's snapshot, built when the save runs. The callbacks hold both objects by QPointer and
// do nothing once either is gone; a save still pending when the workspace goes is dropped, so an
// empty session is never written over the last one.
void saveSessionOnChange(Workspace &workspace, SessionStore &store);

// Writes the workspace's snapshot at once, cancelling any pending save: for the moments the
// program resigns active and quits.
void saveSession(const Workspace &workspace, SessionStore &store);

} // namespace quorlin::workspace
