/*
 * Words the question about a memo whose original file changed and carries out the answer. The
 * watcher's list is the only record of what is still to be asked: currentId() looks at its head,
 * text() reads the memo anew, and either answer acknowledges the id. Reading and rebuilding go
 * through the two Services functions, and either may be empty.
 */
#include "app/changedoriginalprompt.h"

#include "app/appstate.h"
#include "app/editwatcher.h"
#include "app/futurewatch.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "platform/threading.h"
#include "processing/processingqueue.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"

namespace quorlin::app {

const QString ChangedOriginalPrompt::title = QStringLiteral("원본이 수정되었어요");
const QString ChangedOriginalPrompt::laterText = QStringLiteral("나중에");
const QString ChangedOriginalPrompt::regenerateText = QStringLiteral("정리본 재생성");

ChangedOriginalPrompt::Services ChangedOriginalPrompt::applicationServices(AppState &appState)
{
    // Both functions keep a reference to appState, so it must outlive every copy of these
    // services.
    Services services;
    services.readMemo = [&appState](const QString &id) -> std::optional<storage::Source> {
        auto read = appState.database().dbQueue().read(
            [&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); });
        if (!logIfFailed(read, QStringLiteral("Reading the memo of a changed original")))
            return std::nullopt;
        return std::move(read).value();
    };
    services.regenerate = [&appState](const QString &id) -> std::optional<QFuture<void>> {
        // Looked up on each call, so a prompt made before the queue exists uses it once it is
        // there.
        const auto &queue = appState.processingQueue();
        if (!queue)
            return std::nullopt;
        return queue->regenerate(id);
    };
    return services;
}

ChangedOriginalPrompt::ChangedOriginalPrompt(EditWatcher &watcher, Services services, QObject *parent)
    : QObject(parent), m_watcher(watcher), m_services(std::move(services))
{
    Q_ASSERT(isGuiThread());
}

std::optional<QString> ChangedOriginalPrompt::currentId() const
{
    const QStringList &ids = m_watcher.changedSourceIds();
    return ids.isEmpty() ? std::nullopt : std::optional(ids.first());
}

ChangedOriginalPrompt::Text ChangedOriginalPrompt::text(const QString &id) const
{
    return textFor(m_services.readMemo ? m_services.readMemo(id) : std::nullopt);
}

ChangedOriginalPrompt::Text ChangedOriginalPrompt::textFor(const std::optional<storage::Source> &memo)
{
    // A memo that could not be read counts as not edited by hand, so it gets the plain question
    // and a non-destructive button.
    const bool handEdited = memo && memo->markdownEdited;
    const QString name = memo ? memo->displayTitle() : QStringLiteral("이 메모");
    QString message = QStringLiteral("\u2018") + name + QStringLiteral("\u2019의 원본 파일이 바뀌었어요. ");
    message += handEdited ? QStringLiteral("직접 수정한 정리본이 있어, 다시 만들면 그 내용을 덮어써요. "
                                           "(이전 버전은 갱신 이력에서 되돌릴 수 있어요.)")
                          : QStringLiteral("수정본으로 정리본을 다시 만들까요?");
    return Text{title, message, handEdited};
}

void ChangedOriginalPrompt::answerLater(const QString &id)
{
    Q_ASSERT(isGuiThread());
    m_watcher.acknowledge(id);
}

void ChangedOriginalPrompt::answerRegenerate(const QString &id)
{
    Q_ASSERT(isGuiThread());
    // Acknowledged before the rebuild is requested, so the memo leaves the list even when there is
    // no queue and nothing gets rebuilt.
    m_watcher.acknowledge(id);
    const std::optional<QFuture<void>> running = m_services.regenerate ? m_services.regenerate(id) : std::nullopt;
    if (!running)
        return;
    // The id is copied into the handler because the caller's reference may be gone when the
    // rebuild ends.
    onFinished(*running, this, [id] {
        platform::EventBus::instance().post(events::sourceReprocessed, {{events::keys::id, id}});
    });
}

} // namespace quorlin::app
