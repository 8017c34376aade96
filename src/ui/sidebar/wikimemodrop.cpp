#include "ui/sidebar/wikimemodrop.h"

#include "capture/notedrag.h"
#include "platform/appcommands.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "platform/result.h"
#include "platform/threading.h"
#include "platform/workpool.h"
#include "services/runinbackground.h"
#include "storage/databasequeue.h"
#include "storage/wikirepository.h"
#include "wiki/wikipromotion.h"

#include <QCoreApplication>
#include <QSet>
#include <QThreadPool>

namespace quorlin::ui::sidebar {

namespace {

struct Filed {
    QList<QPair<QString, QStringList>> addedByWiki;
    qsizetype newMembers = 0;
};

} // namespace

QStringList WikiMemoDrop::memoIds(const QStringList &texts)
{
    QStringList ids;
    for (const QString &text : texts) {
        const auto payload = capture::NoteDrag::Payload::fromString(text);
        if (payload && payload->kind == capture::NoteDrag::Payload::Kind::memos)
            ids += payload->values;
    }
    return ids;
}

QString WikiMemoDrop::successText(const QString &title, qsizetype count)
{
    return QStringLiteral("‘") + title + QStringLiteral("’에 메모 ") + QString::number(count)
           + QStringLiteral("개를 넣었어요");
}

QString WikiMemoDrop::failureText(const QString &title)
{
    return QStringLiteral("‘") + title + QStringLiteral("’에 넣지 못했어요");
}

void WikiMemoDrop::start(const storage::Wiki &page, const QStringList &memoIds, const Setup &setup)
{
    Q_ASSERT(isGuiThread());
    Q_ASSERT(setup.queue);
    if (memoIds.isEmpty())
        return;
    wiki::WikiPromotionRequest request;
    request.destinations.append({page.id, std::nullopt, memoIds, {}});
    const QString title = page.title;
    const QString wikiId = page.id;
    storage::DatabaseQueue *queue = setup.queue;
    services::runInBackground(
        setup.pool ? *setup.pool : platform::workPool(), QCoreApplication::instance(),
        [queue, request, wikiId]() -> Result<Filed, QString> {
            // The members before, so the toast counts only the memos the drop newly linked:
            // counting every dropped id would tell of memos "put in" that were members already
            // or that the drag carried twice, when the page gained fewer or none.
            auto before = queue->read(
                [&](storage::SqlConnection &db) { return storage::WikiRepository::memberLinks(db, wikiId); });
            if (!before.ok())
                return fail(before.error().description());
            auto promoted = wiki::executeWikiPromotion(request, *queue);
            if (!promoted.ok())
                return fail(promoted.error().description());
            const QSet<QString> members(before.value().cbegin(), before.value().cend());
            QSet<QString> linked;
            for (const QString &id : promoted.value().addedTo(wikiId))
                if (!members.contains(id))
                    linked.insert(id);
            return Filed{promoted.value().addedByWiki, linked.size()};
        },
        [title, resynthesize = setup.resynthesize,
         recordUsage = setup.recordUsage](const Result<Filed, QString> &outcome) {
            platform::EventBus &bus = platform::EventBus::instance();
            bus.post(events::wikiUpdated);
            if (!outcome.ok()) {
                logWarning(QStringLiteral("Dropping memos onto a wiki failed: ") + outcome.error());
                platform::AppCommands::instance().showFailureToast(failureText(title));
                return;
            }
            if (resynthesize)
                platform::workPool().start(
                    [resynthesize, added = outcome.value().addedByWiki] { resynthesize(added); });
            if (recordUsage)
                recordUsage(services::UsageStats::Event::wikiDropMemo);
            platform::AppCommands::instance().showSuccessToast(successText(title, outcome.value().newMembers));
        });
}

} // namespace quorlin::ui::sidebar
