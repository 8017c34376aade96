/*
 * Builds the sets of functions through which the palette and the sidebar read stored data and
 * issue commands. Sidebar reads run as callbacks on the database queue of the memo or wiki
 * repository; commands on conversations, memos, folders and wiki pages are forwarded to the
 * application's row actions or its folder store. Building the sidebar's set runs none of this: the
 * work happens when the sidebar later calls a member.
 */
#include "ui/window/routing/areaservices.h"

#include "app/appstate.h"
#include "app/memorenaming.h"
#include "app/rowactions.h"
#include "platform/log.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "storage/sourcerepository.h"
#include "storage/wikifolders.h"
#include "storage/wikirepository.h"
#include "ui/sidebar/wikimemodrop.h"
#include "wiki/wikiresynthesizer.h"

namespace quorlin::ui::window {

palette::PaletteIndexStore::Reads paletteReads(app::AppState &state)
{
    return palette::PaletteIndexStore::applicationReads(state.database().dbQueue(), state.conversationRepository(),
                                                        state.undoableDeletion());
}

// Two kinds of capture are used below. Reads and the wiki move hold only a pointer to their
// repository, while commands hold the state by reference and ask it for its stores at the moment
// of the call.
sidebar::SidebarServices sidebarServices(app::AppState &state, platform::DelayedCalls *calls,
                                         design::OpenFolder openFolder)
{
    sidebar::SidebarServices made;
    made.folders = &state.noteFolders();
    made.sources = &state.sourceRepository();
    made.conversations = &state.conversationRepository();
    made.deletion = &state.undoableDeletion();
    made.calls = calls;
    // The closures capture this pointer by value. Capturing made by reference would leave them
    // with a dangling local once the function returns.
    const storage::SourceRepository *sources = made.sources;
    made.readMemos = [sources](const std::function<void(storage::SqlConnection &)> &work) {
        const auto read = sources->dbQueue().read(work);
        if (!read.ok())
            logWarning(QStringLiteral("Reading the memos for the sidebar failed: ")
                       + read.error().description());
        return read.ok();
    };
    // Fetches the named rows and the new counts inside one read callback, so a caller can update a
    // few memos without loading the whole list. An id without a row is skipped: for three ids of
    // which one is gone, rows holds two entries in the order of ids. The excluded ids affect the
    // counts alone; they do not filter rows.
    made.readMemoRows = [sources](const QStringList &ids, const QStringList &excluded)
        -> std::optional<sidebar::SidebarMemoModel::ChangedRows> {
        auto read = sources->dbQueue().read([&](storage::SqlConnection &db) {
            sidebar::SidebarMemoModel::ChangedRows changed;
            for (const QString &id : ids)
                if (std::optional<storage::Source> row = storage::SourceRepository::listRow(db, id))
                    changed.rows.append(*row);
            storage::SourceRepository::MemoCounts counts = storage::SourceRepository::countShown(db, excluded);
            changed.rootTotal = counts.unfiled;
            changed.folderCounts = std::move(counts.byFolder);
            return changed;
        });
        if (!read.ok()) {
            logWarning(QStringLiteral("Reading changed memos for the sidebar failed: ")
                       + read.error().description());
            // No value means the read failed. A successful read that found no rows still returns
            // its counts, so the two cases stay distinguishable.
            return std::nullopt;
        }
        return read.value();
    };
    made.deleteConversation = [&state](const storage::Conversation &conversation) {
        app::deleteConversationsWithUndo({conversation}, state);
    };
    made.renameConversation = [&state](const storage::Conversation &conversation,
                                       const QString &title) {
        app::renameConversation(conversation, title, state);
    };
    made.deleteMemo = [&state](const storage::Source &source) {
        app::deleteMemoWithUndo(source, state);
    };
    made.renameMemo = [&state](const storage::Source &source, const QString &title) {
        app::renameMemo(source, title, state.sourceRepository());
    };
    made.createFolderForMove = [&state](const std::optional<QString> &root) {
        return app::createFolderForMove(root, state);
    };
    made.openFolder = std::move(openFolder);

    made.wikis = &state.wikiRepository();
    const storage::WikiRepository *wikis = made.wikis;
    made.readWikis = [wikis] {
        return valueOrNone(wikis->dbQueue().read(&storage::WikiRepository::fetchAll),
                           QStringLiteral("Reading the wiki pages"));
    };
    // The returned text is the error: no value means the page was moved, and a value describes why
    // it was not.
    made.moveWiki = [wikis](const storage::Wiki &page,
                            const std::optional<QString> &folder) -> std::optional<QString> {
        // setFolder works on a copy, so the caller's page keeps its old contents whatever the
        // outcome.
        storage::Wiki moved = page;
        const auto done = storage::WikiFolders(*wikis).setFolder(folder, moved);
        if (done.ok())
            return std::nullopt;
        logWarning(QStringLiteral("Moving a wiki page from the sidebar failed: ")
                   + done.error().description());
        return done.error().description();
    };
    made.deleteWiki = [&state](const storage::Wiki &page) { app::deleteWikiWithUndo(page, state); };
    // The setup is made anew for each drop, so it picks up the re-synthesizer and the usage
    // recorder the state has at that time. Without a re-synthesizer, setup.resynthesize stays
    // empty and the drop is still started.
    made.dropMemosOnWiki = [&state, wikis](const storage::Wiki &page, const QStringList &memoIds) {
        sidebar::WikiMemoDrop::Setup setup;
        setup.queue = &wikis->dbQueue();
        // The re-synthesizer of the moment: none until start-up has made it.
        if (std::shared_ptr<quorlin::wiki::WikiResynthesizer> resynthesizer = state.wikiResynthesizer())
            setup.resynthesize = [resynthesizer](const QList<QPair<QString, QStringList>> &added) {
                // The captured shared pointer keeps the re-synthesizer alive as long as this
                // function is held, even if the state lets go of its own.
                resynthesizer->resynthesizePromoted(added);
            };
        setup.recordUsage = state.usageRecorder();
        sidebar::WikiMemoDrop::start(page, memoIds, setup);
    };
    made.deleteMissingMemos = [&state] { state.noteFolders().deleteMissing(state.wikiRepository()); };
    made.regenerateMissingMemos = [&state] {
        state.noteFolders().regenerateMissing(state.processingQueue());
    };
    return made;
}

} // namespace quorlin::ui::window
