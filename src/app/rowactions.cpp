#include "app/rowactions.h"

#include "app/appstate.h"
#include "app/notefolderstore.h"
#include "capture/notedrag.h"
#include "platform/appcommands.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "platform/threading.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "storage/notefolders.h"
#include "storage/sourcenotefiles.h"

#include <QSet>

namespace quorlin::app {

void postFailureToast(const QString &message)
{
    platform::AppCommands::instance().showFailureToast(message);
}

void deleteConversationsWithUndo(const QList<storage::Conversation> &conversations, AppState &state)
{
    Q_ASSERT(isGuiThread());
    QSet<QString> idSet;
    QStringList ids;
    for (const storage::Conversation &conversation : conversations) {
        if (!idSet.contains(conversation.id)) {
            idSet.insert(conversation.id);
            ids.append(conversation.id);
        }
    }
    if (ids.isEmpty())
        return;
    state.undoableDeletion().schedule(QStringLiteral("대화 %1개를 삭제했어요").arg(ids.size()), {}, idSet, {},
                                      [&state, ids](const std::function<void()> &committed) {
        for (const QString &id : ids) {
            if (const auto task = state.generationTasks().constFind(id); task != state.generationTasks().cend())
                task->token.cancel();
        }
        // The toast and the notice may be asked from any thread.
        state.storage().run(
            [conversations = state.conversationRepository(), ids] {
                const auto removed = conversations.remove(ids);
                if (!removed.ok()) {
                    logWarning(QStringLiteral("Failed to delete conversations: ") + removed.error().description());
                    postFailureToast(QStringLiteral("대화를 삭제하지 못했어요. 다시 시도해 주세요."));
                    return;
                }
                platform::EventBus::instance().post(events::conversationDeleted, {}, QVariant(ids));
            },
            committed);
    });
}

void deleteWikiWithUndo(const storage::Wiki &wiki, AppState &state)
{
    Q_ASSERT(isGuiThread());
    state.undoableDeletion().schedule(
        QStringLiteral("위키를 삭제했어요"), {}, {}, {wiki.id},
        [&state, wiki](const std::function<void()> &committed) {
            // Off the GUI thread, in order with the state's other storage work; the toast and the
            // notice may be asked from any thread.
            state.storage().run(
                [queue = &state.database().dbQueue(), wikis = state.wikiRepository(), wiki] {
                    const auto deleted = queue->write(
                        [&](storage::SqlConnection &db) { return storage::WikiRepository::deleteWiki(db, wiki); });
                    if (!deleted.ok()) {
                        logWarning(QStringLiteral("Wiki delete failed: ") + deleted.error().description());
                        postFailureToast(QStringLiteral("위키를 삭제하지 못했어요. 다시 시도해 주세요."));
                    } else {
                        wikis.removeFiles(wiki);
                    }
                    platform::EventBus::instance().post(events::wikiUpdated, {{events::keys::id, wiki.id}});
                },
                committed);
        });
}

void deleteMemoWithUndo(const storage::Source &source, AppState &state)
{
    Q_ASSERT(isGuiThread());
    const QStringList deletedIds{source.id};
    platform::EventBus::instance().post(events::sourceDeleted, {}, QVariant(deletedIds));
    state.undoableDeletion().schedule(
        QStringLiteral("메모 1개를 삭제했어요"), {source.id}, {}, {},
        [&state, source, deletedIds](const std::function<void()> &committed) {
            // Off the GUI thread, in order with the state's other storage work; the toast and the
            // notices may be asked from any thread.
            state.storage().run(
                [sources = state.sourceRepository(), wikis = state.wikiRepository(), source, deletedIds] {
                    const auto deleted = storage::SourceNoteFiles(sources).deleteMemo(source.id);
                    if (!deleted.ok()) {
                        logWarning(QStringLiteral("Failed to delete source %1: %2")
                                       .arg(source.id, deleted.error().description()));
                        postFailureToast(QStringLiteral("메모를 지우지 못했어요. 다시 시도해 주세요."));
                    } else if (deleted.value() && !deleted.value()->isEmpty()) {
                        logIfFailed(wikis.refreshMemberCounts(*deleted.value()),
                                    QStringLiteral("Recounting wiki members"));
                        platform::EventBus::instance().post(events::wikiUpdated, {},
                                                            QVariant(QStringList(*deleted.value())));
                    }
                    platform::EventBus::instance().post(events::sourceDeleted, {}, QVariant(deletedIds));
                },
                committed);
        });
}

void renameConversation(const storage::Conversation &conversation, const QString &title, AppState &state)
{
    Q_ASSERT(isGuiThread());
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty() || trimmed == conversation.title)
        return;
    // The toasts and the notice may be asked from any thread.
    state.storage().run(
        [conversations = state.conversationRepository(), id = conversation.id, trimmed] {
            const auto fetched = conversations.fetch(id);
            if (!fetched.ok() || !fetched.value()) {
                postFailureToast(QStringLiteral("이 대화를 찾지 못해 이름을 바꾸지 못했어요"));
                return;
            }
            storage::Conversation renamed = *fetched.value();
            renamed.title = trimmed;
            if (!conversations.update(renamed).ok()) {
                postFailureToast(QStringLiteral("이름을 바꾸지 못했어요. 다시 해 주세요."));
                return;
            }
            platform::EventBus::instance().post(events::conversationRenamed, {{events::keys::conversationId, id}});
        },
        [] {});
}

QString memoMoveMenuTitle(qsizetype count)
{
    if (count < 2)
        return QStringLiteral("폴더로 옮기기");
    return QStringLiteral("메모 %1개를 폴더로 옮기기").arg(count);
}

QList<MemoMoveItem> memoMoveItems(qsizetype count, const std::optional<QString> &currentFolder,
                                  const QStringList &folders)
{
    using Kind = MemoMoveItem::Kind;
    QList<MemoMoveItem> items;
    // A stored "" is no folder.
    const bool inFolder = currentFolder && !currentFolder->isEmpty();
    if (inFolder) {
        items.append({Kind::outOfFolders, QStringLiteral("폴더 밖으로"), std::nullopt, true});
        if (!folders.isEmpty())
            items.append(MemoMoveItem{});
    }
    for (const QString &path : folders) {
        const qsizetype depth = path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size();
        const QString title = QString(4 * std::max<qsizetype>(depth - 1, 0), QLatin1Char(' '))
                              + storage::NoteFolders::leafName(path);
        const bool isCurrent = inFolder && path == *currentFolder;
        items.append({Kind::folder, title, path, !(isCurrent && count == 1)});
    }
    if (!folders.isEmpty())
        items.append(MemoMoveItem{});
    items.append({Kind::newFolder, QStringLiteral("새 폴더를 만들어 옮기기"), std::nullopt, true});
    return items;
}

std::optional<QString> createFolderForMove(const std::optional<QString> &root, AppState &state)
{
    Q_ASSERT(isGuiThread());
    NoteFolderStore &store = state.noteFolders();
    const std::optional<QString> parent = root && !root->isEmpty() ? root : std::nullopt;
    // The root comes from a stored folder value; a path that is not a folder under the notes
    // folder now (gone, or leading outside it) gets no folder made for it.
    if (parent && !capture::NoteDrag::acceptedFolder(capture::NoteDrag::Payload::folder(*parent),
                                                     storage::NoteFolders::listFolders(state.locations()))) {
        store.setLastError(storage::NoteFolderError(storage::NoteFolderError::Failure::missing).description());
        return std::nullopt;
    }
    const auto created = storage::NoteFolders::create(state.locations(), QStringLiteral("새 폴더"), parent);
    if (!created.ok()) {
        store.setLastError(created.error().description());
        return std::nullopt;
    }
    store.reveal(parent);
    store.reload(true);
    return created.value();
}

} // namespace quorlin::app
