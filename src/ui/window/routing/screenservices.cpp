/*
 * Collects from the application state what the window's screens read and call. makeScreenServices
 * goes through the screens' parts, and each fill function stores addresses of shared repositories,
 * values read at that moment, and closures that ask the state again when called. The closures come
 * in two sorts: those over the guarded pointer do nothing or give an empty or fallback result once
 * the state is gone, while those over the plain pointer, like the stored addresses, need the state
 * to outlive the screens.
 */
#include "ui/window/routing/screenservices.h"

#include "app/appstate.h"
#include "app/editwatcher.h"
#include "app/rowactions.h"
#include "app/undoabledeletion.h"
#include "platform/workpool.h"
#include "storage/conversationrepository.h"
#include "storage/databasequeue.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"
#include "ui/library/librarysearch.h"
#include "ui/window/routing/chatscreenservices.h"
#include "ui/window/shell/promotionsheetopener.h"
#include "ui/wiki/promotionsheetdialog.h"
#include "wiki/wikiresynthesizer.h"

#include <QDateTime>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace quorlin::ui::window {

namespace {

// The answer relay is a closure because the chat model it connects does not exist yet; it is
// passed in as the argument.
void fillChatServices(ScreenServices::Chat &made, app::AppState *state)
{
    made.model.services = chatScreenServices(*state);
    made.model.drafts = &state->chatDrafts();
    made.relayAnswerState = [state](quorlin::ui::chat::ChatScreenModel &model) { relayAnswerState(*state, model); };
    made.view.dataRoot = state->locations().dataRoot();
    // The loaders hold their own copy of the locations, so loading a memo's or page's markdown
    // does not go back to the state.
    const storage::DataLocations locations = state->locations();
    made.view.sourceMarkdown = [locations](const storage::Source &memo) { return memo.loadMarkdown(locations); };
    made.view.wikiMarkdown = [locations](const storage::Wiki &page) { return page.loadMarkdown(locations); };
}

// A list that cannot be read gives no card; the fixed prompts fill the places. The lists are
// read on the thread pool; the conversations hidden by an undoable deletion are GUI state, taken
// when asked.
std::function<QFuture<QList<quorlin::chat::HomeSuggestion>>()> homeSuggestionsOf(const QPointer<app::AppState> &guarded)
{
    return [guarded]() -> QFuture<QList<quorlin::chat::HomeSuggestion>> {
        // With the state gone there is nothing to read, so the caller still gets a finished
        // future, built from no lists at all.
        if (!guarded)
            return QtFuture::makeReadyFuture(quorlin::chat::HomeSuggestions::build(
                std::nullopt, std::nullopt, {}, QDateTime::currentDateTime()));
        // Everything the job needs is taken here, before it is started: the job captures these
        // values and never touches the state, which belongs to the GUI thread.
        const storage::ConversationRepository conversations = guarded->conversationRepository();
        const storage::WikiRepository wikis = guarded->wikiRepository();
        const QSet<QString> hidden = guarded->undoableDeletion().hiddenConversationIds();
        return QtConcurrent::run(&platform::workPool(), [conversations, wikis, hidden] {
            auto recent = conversations.recent(storage::ConversationRepository::recentForHome);
            auto pages = wikis.dbQueue().read([](storage::SqlConnection &db) { return storage::WikiRepository::fetchAll(db); });
            // Each read fails on its own: if the conversations cannot be read but the pages can,
            // build gets nullopt for the first and the list for the second.
            return quorlin::chat::HomeSuggestions::build(recent ? std::optional(recent.value()) : std::nullopt,
                                                         pages ? std::optional(pages.value()) : std::nullopt, hidden,
                                                         QDateTime::currentDateTime());
        });
    };
}

// The compose tab's queue is looked up at save time, since a tab opened during start-up may save
// after the queue exists.
void fillComposeServices(ScreenServices::Compose &made, app::AppState *state, const QPointer<app::AppState> &guarded)
{
    made.sources = &state->sourceRepository();
    made.setup.wakeQueue = [guarded] {
        // Both tests are made at each call, since the state may be gone or the queue not made yet;
        // a save then simply wakes nothing. wakeQueueOf returns a callable, which the last pair of
        // parentheses runs.
        if (guarded && guarded->processingQueue())
            quorlin::capture::wakeQueueOf(guarded->processingQueue().get())();
    };
    made.setup.recordUsage = state->usageRecorder();
    made.setup.saves = &state->memoSaves();
}

void fillLibraryServices(ScreenServices::Library &made, app::AppState *state)
{
    library::MemoriesView::Setup &setup = made.setup;
    setup.model.sources = &state->sourceRepository();
    setup.model.wikis = &state->wikiRepository();
    // Asked anew at each call, so a deletion begun or undone after the screen was made is taken
    // into account.
    setup.model.hiddenMemoIds = [state] { return state->undoableDeletion().pendingMemoIds(); };
    made.holdMemoIds = [state](const QUuid &holder, const QSet<QString> &ids) {
        state->undoableDeletion().holdLibraryMemoIds(holder, ids);
    };
    // The engine is handed over as a getter rather than a value, so it is not fixed at the time
    // the services are filled.
    setup.model.semanticSearch = library::semanticSearchOver([state] { return state->searchEngine(); });
    setup.model.commitSharedDeletion = [state] { state->undoableDeletion().commitNow(); };
    setup.folders = &state->noteFolders();
    setup.services.createFolder = [state](const std::optional<QString> &root) {
        return app::createFolderForMove(root, *state);
    };
}

// The memo page over the application's repository, unsaved edits, processing queue of the moment
// and edit watcher.
void fillMemoServices(ScreenServices::Memo &made, app::AppState *state, const QPointer<app::AppState> &guarded)
{
    made.model.repository = &state->sourceRepository();
    made.model.unsavedEdits = &state->unsavedEdits();
    made.model.memoSaves = &state->memoSaves();
    // No queue calls are offered once the state is gone; otherwise the queue is fetched at each
    // call, so one made after this screen is still found.
    made.model.queue = [guarded]() -> std::optional<detail::SourceDetailModel::QueueCalls> {
        return guarded ? detail::SourceDetailModel::queueCalls(guarded->processingQueue()) : std::nullopt;
    };
    made.view.trackEdit = [guarded](const QString &id, const QString &path) {
        if (guarded)
            guarded->editWatcher().track(id, path);
    };
}

void fillWikiListServices(ScreenServices::WikiList &made, app::AppState *state)
{
    made.wikis = &state->wikiRepository();
    made.model.hiddenWikiIds = [state] { return state->undoableDeletion().hiddenWikiIds(); };
    made.model.deleteWithUndo = [state](const storage::Wiki &wiki) { app::deleteWikiWithUndo(wiki, *state); };
    // The re-synthesizer of the moment: none while start-up has not made one.
    made.model.resynthesize = [state](const QString &id, const QStringList &memos) {
        // Queued to the state's thread even when called from it, so the re-synthesizer is looked
        // up on a later turn; Qt drops the call if the state is destroyed before then.
        QMetaObject::invokeMethod(state, [state, id, memos] {
            // The job holds its own shared pointer, so the re-synthesizer lives until resynthesize
            // returns, even if the state lets go of it meanwhile. The work runs on the pool and
            // leaves the GUI thread free.
            if (std::shared_ptr<quorlin::wiki::WikiResynthesizer> resynthesizer = state->wikiResynthesizer())
                platform::workPool().start([resynthesizer, id, memos] {
                    resynthesizer->resynthesize(id, memos, false);
                });
        }, Qt::QueuedConnection);
    };
    made.recordUsage = state->usageRecorder();
}

} // namespace

ScreenServices makeScreenServices(app::AppState &appState)
{
    app::AppState *state = &appState;
    const QPointer<app::AppState> guarded(state);
    ScreenServices made;
    // Gives a null pointer when the state is gone, which callers must expect.
    made.promote = [guarded](const QList<storage::Source> &memos, QWidget *window) {
        return guarded ? showPromotionSheet(memos, *guarded, window) : nullptr;
    };
    fillChatServices(made.chat, state);
    made.conversations.model = conversationListServices(*state);
    made.conversations.relayEvents = [state](quorlin::ui::chat::ConversationListModel &model) {
        relayConversationListEvents(*state, model);
    };
    made.home.loadSuggestions = homeSuggestionsOf(guarded);
    fillComposeServices(made.compose, state, guarded);
    fillLibraryServices(made.library, state);
    fillMemoServices(made.memo, state, guarded);
    // These are the same repositories, unsaved edits and saves that the memo page is given, so
    // both screens work on one set of objects.
    made.wikiPage.wikis = &state->wikiRepository();
    made.wikiPage.sources = &state->sourceRepository();
    made.wikiPage.unsavedEdits = &state->unsavedEdits();
    made.wikiPage.saves = &state->memoSaves();
    made.wikiPage.resynthesizer = [guarded]() -> std::shared_ptr<quorlin::wiki::WikiResynthesizer> {
        return guarded ? guarded->wikiResynthesizer() : nullptr;
    };
    fillWikiListServices(made.wikiList, state);
    return made;
}

} // namespace quorlin::ui::window
