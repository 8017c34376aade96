/*
 * Turns a typed title into a stored one: the calling thread trims it and drops a title that
 * changes nothing, then a pool task writes it and announces either the new title or a failure
 * toast.
 */
#include "app/memorenaming.h"

#include "platform/appcommands.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "platform/threading.h"
#include "platform/workpool.h"
#include "storage/source.h"
#include "storage/sourcerenaming.h"
#include "storage/sourcerepository.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quorlin::app {

QString memoTitleForRename(const storage::Source &memo)
{
    if (memo.title) {
        // A stored title of " Plan\n" gives "Plan", so entering "Plan" counts as no change; one of
        // white space alone falls through to the display title.
        const QString trimmed = memo.title->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return memo.displayTitle();
}

QFuture<void> renameMemo(const storage::Source &memo, const QString &newTitle,
                         const storage::SourceRepository &repository)
{
    Q_ASSERT(quorlin::isGuiThread());
    const QString title = newTitle.trimmed();
    // NFC makes a Hangul syllable entered as separate jamo equal to its precomposed form, so that
    // difference alone starts no write.
    if (title.isEmpty()
        || title.normalized(QString::NormalizationForm_C)
               == memoTitleForRename(memo).normalized(QString::NormalizationForm_C))
        return QtFuture::makeReadyFuture();
    // The bus and the commands deliver queued, so announcing from the pool reaches every screen on its thread.
    return QtConcurrent::run(&platform::workPool(), [id = memo.id, title, &repository] {
        auto &bus = platform::EventBus::instance();
        const auto renamed = storage::SourceRenaming(repository).rename(id, title);
        if (!logIfFailed(renamed, QStringLiteral("Renaming memo ") + id)) {
            platform::AppCommands::instance().showFailureToast(QStringLiteral("이름을 바꾸지 못했어요. 다시 해 주세요."));
            return;
        }
        // Read only after the failure branch has returned; false means the database worked but no
        // memo has this id.
        if (!renamed.value()) {
            platform::AppCommands::instance().showFailureToast(QStringLiteral("이 메모를 찾지 못해 이름을 바꾸지 못했어요"));
            return;
        }
        bus.post(events::sourceRenamed, {{events::keys::id, id}, {events::keys::title, title}});
    });
}

} // namespace quorlin::app
