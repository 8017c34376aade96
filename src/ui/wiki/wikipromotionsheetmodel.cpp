/*
 * Moves a set of memos through routing, editing and promotion while the slow steps run on the work
 * pool. loadSuggestions() fills m_choices from the routing result, the editing methods alter those
 * choices, and execute() freezes them into a request whose outcome reaches finishPromotion().
 * State that the views read is altered inside change(), which signals them afterwards. The pool
 * tasks work on copies of the services and inputs, so they never touch the model itself.
 */
#include "ui/wiki/wikipromotionsheetmodel.h"

#include "platform/appcommands.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "platform/threading.h"
#include "platform/workpool.h"
#include "services/runinbackground.h"
#include "services/usagestats.h"
#include "storage/databasequeue.h"
#include "storage/embeddingrepository.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"
#include "wiki/promotiondestinations.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace quorlin::ui::wiki {

using quorlin::wiki::DestinationChoice;
using quorlin::wiki::executeWikiPromotion;
using quorlin::wiki::PromotionChoices;
using quorlin::wiki::promotionDestinations;
using quorlin::wiki::WikiPromotionRequest;
using quorlin::wiki::WikiPromotionResult;
using quorlin::wiki::WikiRouter;
using quorlin::wiki::WikiRoutingSuggestion;
using services::UsageStats;
using storage::DatabaseError;

namespace {

// What the routing task hands back to the GUI thread.
struct Loaded {
    // Kept as a whole result, so a routing error travels to the GUI thread and is logged and shown
    // there.
    Result<QList<WikiRoutingSuggestion>, DatabaseError> routed;
    QList<storage::Wiki> wikis;
};

} // namespace

WikiPromotionSheetModel::Services WikiPromotionSheetModel::applicationServices(
    const storage::EmbeddingRepository &embeddings, const storage::WikiRepository &wikis,
    const storage::SourceRepository &sources, Resynthesizer resynthesizePromoted,
    services::UsageRecorder recordUsage)
{
    Services services;
    // The router is built once and lives inside the callable, which therefore stays usable after
    // this function has returned.
    services.route = [router = WikiRouter(embeddings, wikis, sources)](const QList<storage::Source> &memos) {
        return router.routeNoteToWikis(memos);
    };
    // The repository is captured by copy because the callable runs later on a pool thread, when
    // the caller's reference may no longer be valid.
    services.loadWikis = [wikis]() {
        return wikis.dbQueue().read([](storage::SqlConnection &db) {
            return storage::WikiRepository::fetchAll(db);
        });
    };
    services.promote = [wikis](const WikiPromotionRequest &request) {
        return executeWikiPromotion(request, wikis.dbQueue());
    };
    services.resynthesizePromoted = std::move(resynthesizePromoted);
    services.recordUsage = std::move(recordUsage);
    return services;
}

// A new model already counts as computing, so canExecute() stays false until loadSuggestions() has
// been called and its result applied.
WikiPromotionSheetModel::WikiPromotionSheetModel(QList<storage::Source> sources,
                                                 std::function<void(bool)> onClose,
                                                 Services services, QObject *parent)
    : QObject(parent), m_sources(std::move(sources)), m_onClose(std::move(onClose)),
      m_services(std::move(services))
{
}

// Runs the mutation first and emits afterwards, so directly connected slots see the finished
// state. Inside the body, the parameter hides the method's name: change() calls the functor and
// does not recurse.
template <typename Change>
void WikiPromotionSheetModel::change(Change change)
{
    Q_ASSERT(isGuiThread());
    change();
    Q_EMIT changed();
}

QString WikiPromotionSheetModel::footerText() const
{
    // Tested before m_isComputing and the summary, so an earlier failure keeps its place in the
    // footer even during a later attempt.
    if (m_failure)
        return *m_failure;
    return m_isComputing ? QString() : m_choices.summaryText();
}

bool WikiPromotionSheetModel::canExecute() const
{
    return !m_isComputing && !m_isExecuting && m_choices.assignedCount() > 0;
}

void WikiPromotionSheetModel::loadSuggestions()
{
    Q_ASSERT(isGuiThread());
    if (m_loadStarted)
        return;
    // Set before the task starts, so a second call during routing returns above. m_isComputing
    // could not serve as this guard, as it is true from construction.
    m_loadStarted = true;
    services::runInBackground(
        platform::workPool(), this,
        [route = m_services.route, loadWikis = m_services.loadWikis, memos = m_sources]() {
            // Routing and the page list are fetched in one task, so both arrive together and the
            // views need just one update.
            Loaded loaded{route(memos), {}};
            // An unreadable page list only leaves the pickers without pages.
            if (auto wikis = loadWikis(); wikis.ok())
                loaded.wikis = std::move(wikis).value();
            return loaded;
        },
        [this](Loaded loaded) {
            // One change() covers the whole result: no view can see computing finished while the
            // suggestions are still missing.
            change([&] {
                QList<WikiRoutingSuggestion> suggestions;
                if (loaded.routed.ok()) {
                    suggestions = std::move(loaded.routed).value();
                } else {
                    logWarning(QStringLiteral("Wiki routing failed: ") + loaded.routed.error().description());
                    // The suggestions stay empty here, yet the steps below still run, so the page
                    // list is stored and the loading state ends after a failure too.
                    m_failure = routingFailureText;
                }
                m_choices.allWikis = PromotionChoices::orderedByTitle(std::move(loaded.wikis));
                m_choices.applySuggestions(std::move(suggestions));
                m_isComputing = false;
            });
        });
}

// Like the edits that follow, this emits changed() even if the choices end up as they were.
void WikiPromotionSheetModel::setMode(Mode mode)
{
    change([&] { m_choices.mode = mode; });
}

void WikiPromotionSheetModel::pickSingle(const DestinationChoice &choice)
{
    change([&] { m_choices.pickSingle(choice); });
}

void WikiPromotionSheetModel::setIncluded(const QString &memoId, bool on)
{
    change([&] { m_choices.setIncluded(memoId, on); });
}

void WikiPromotionSheetModel::toggleAllIncluded()
{
    change([&] { m_choices.toggleAllIncluded(); });
}

void WikiPromotionSheetModel::setNewTitle(const QString &key, const QString &text)
{
    change([&] { m_choices.setNewTitle(key, text); });
}

void WikiPromotionSheetModel::moveGroup(const QString &key, const DestinationChoice &choice)
{
    change([&] { m_choices.moveGroup(key, choice); });
}

void WikiPromotionSheetModel::removeGroup(const QString &key)
{
    change([&] { m_choices.removeGroup(key); });
}

void WikiPromotionSheetModel::moveMemo(const QString &memoId, const std::optional<QString> &fromKey,
                                       const DestinationChoice &choice)
{
    change([&] { m_choices.moveMemo(memoId, fromKey, choice); });
}

void WikiPromotionSheetModel::removeMemo(const QString &memoId, const QString &key)
{
    change([&] { m_choices.removeMemo(memoId, key); });
}

void WikiPromotionSheetModel::dragEntered(const QString &key)
{
    change([&] { m_dropKey = key; });
}

void WikiPromotionSheetModel::dragLeft(const QString &key)
{
    // The enter event of the next card may come before the leave event of the previous one.
    // Entering B while A is marked sets the key to B; the late dragLeft("A") then finds no match
    // and B stays marked.
    if (m_dropKey == key)
        change([&] { m_dropKey.reset(); });
}

bool WikiPromotionSheetModel::handleDrop(const QStringList &texts, const QString &key)
{
    bool applied = false;
    // The drop mark is cleared in the same change as the drop is applied, and it goes away even
    // when handleDrop() refuses the texts.
    change([&] {
        m_dropKey.reset();
        applied = m_choices.handleDrop(texts, key);
    });
    return applied;
}

void WikiPromotionSheetModel::execute()
{
    Q_ASSERT(isGuiThread());
    if (!canExecute())
        return;
    // Raised before the task is queued, so canExecute() turns away a second execute() while the
    // first is pending.
    change([&] { m_isExecuting = true; });
    // The request and message are taken here on the GUI thread, so edits made during the promotion
    // affect neither.
    const WikiPromotionRequest request{promotionDestinations(m_choices)};
    const QString message = m_choices.successMessage();
    QPointer<WikiPromotionSheetModel> self(this);
    // Tied to the application, not the model: a promotion that committed is announced even when
    // the sheet is gone.
    services::runInBackground(
        platform::workPool(), QCoreApplication::instance(),
        [request, promote = m_services.promote]() { return promote(request); },
        [self, message, resynthesize = m_services.resynthesizePromoted,
         recordUsage = m_services.recordUsage](Result<WikiPromotionResult, DatabaseError> outcome) {
            finishPromotion(self, std::move(outcome), message, resynthesize, recordUsage);
        });
}

// Static, with its inputs passed as parameters, because it must work without a model. A failure
// ends early with no announcement; a success announces itself first and closes the sheet last.
void WikiPromotionSheetModel::finishPromotion(QPointer<WikiPromotionSheetModel> self,
                                              Result<WikiPromotionResult, DatabaseError> outcome,
                                              const QString &message,
                                              const Resynthesizer &resynthesize,
                                              const services::UsageRecorder &recordUsage)
{
    if (!outcome.ok()) {
        logWarning(QStringLiteral("Wiki promotion failed: ") + outcome.error().description());
        if (self) {
            self->change([&] {
                // With the flag down and the choices untouched, canExecute() allows another
                // attempt on the same destinations.
                self->m_isExecuting = false;
                self->m_failure = promotionFailureText;
            });
        }
        return;
    }
    const WikiPromotionResult result = std::move(outcome).value();
    if (self)
        self->change([&] { self->m_isExecuting = false; });
    platform::EventBus::instance().post(events::wikiUpdated);
    if (resynthesize) {
        // Re-synthesis goes back to the pool with its own copy of the list, since result ends with
        // this call.
        platform::workPool().start(
            [resynthesize, added = result.addedByWiki] { resynthesize(added); });
    }
    if (recordUsage) {
        // One organize event per promotion plus one per created page: two new pages give three
        // calls, none gives one.
        recordUsage(UsageStats::Event::wikiOrganize);
        for (qsizetype page = 0; page < result.createdWikiIds.size(); ++page)
            recordUsage(UsageStats::Event::wikiCreated);
    }
    platform::AppCommands::instance().showSuccessToast(message);
    // Tested again because the handlers called since the last test could have destroyed the model.
    if (self)
        self->close(true);
}

// Works during a promotion too, without stopping it: the later close(true) finds m_closed set and
// returns, so the callback has seen just false.
void WikiPromotionSheetModel::cancel()
{
    close(false);
}

void WikiPromotionSheetModel::close(bool promoted)
{
    Q_ASSERT(isGuiThread());
    if (m_closed)
        return;
    // Set before the callback runs, so a close() made from a changed() slot or from m_onClose
    // itself stops at the guard above.
    change([&] { m_closed = true; });
    if (m_onClose)
        m_onClose(promoted);
}

} // namespace quorlin::ui::wiki
