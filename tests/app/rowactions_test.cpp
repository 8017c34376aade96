#include "app/rowactions.h"

#include "app/appstate.h"
#include "appstatefixture.h"
#include "platform/appcommands.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "storage/databasequeue.h"
#include "storage/sourcenotefiles.h"
#include "storage/wiki.h"
#include "storage/wikilinks.h"
#include "storage/wikirepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>

namespace quorlin::app {
namespace {

struct Posted {
    QString name;
    QVariantMap userInfo;
    QVariant object;
};

// The real application state over a fresh database and data root, with what the real event bus
// delivered.
class RowActionsTest : public test::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        ASSERT_TRUE(locations().ensureFolders().ok());
        QCoreApplication::processEvents(); // what earlier tests left on the bus
        QObject::connect(&platform::EventBus::instance(), &platform::EventBus::posted, &m_context,
                         [this](const QString &name, const QVariantMap &userInfo, const QVariant &object) {
                             m_posted.append({name, userInfo, object});
                         });
        // A failure toast in the same list, where the bus's posts stand.
        QObject::connect(&platform::AppCommands::instance(), &platform::AppCommands::failureToastRequested,
                         &m_context, [this](const QString &message) {
                             m_posted.append({failureToast, {{events::keys::message, message}}, {}});
                         });
    }

    static inline const QString failureToast = QStringLiteral("showFailureToast");

    QList<Posted> takePosted()
    {
        QCoreApplication::processEvents();
        return std::exchange(m_posted, {});
    }
    static QStringList names(const QList<Posted> &posted)
    {
        QStringList result;
        for (const Posted &event : posted)
            result.append(event.name);
        return result;
    }
    storage::Conversation conversation(const QString &id, const QString &title = QStringLiteral("회의"))
    {
        storage::Conversation made;
        made.id = id;
        made.title = title;
        made.createdAt = made.updatedAt = QDateTime::currentDateTimeUtc();
        EXPECT_TRUE(state().conversationRepository().save(made).ok());
        return made;
    }
    bool conversationExists(const QString &id)
    {
        const auto fetched = state().conversationRepository().fetch(id);
        return fetched.ok() && fetched.value().has_value();
    }
    storage::Source memoWithNote(const QString &title)
    {
        storage::Source source;
        source.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        source.title = title;
        source.capturedAt = source.createdAt = QDateTime::currentDateTimeUtc();
        EXPECT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) { source.save(db); }).ok());
        EXPECT_TRUE(storage::SourceNoteFiles(state().sourceRepository())
                        .writeMarkdown(QStringLiteral("본문"), source, storage::SourceRevisionReason::edit)
                        .ok());
        return source;
    }
    bool memoExists(const QString &id)
    {
        const auto read = state().database().dbQueue().read(
            [&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); });
        return read.ok() && read.value().has_value();
    }

    QList<Posted> m_posted;
    QObject m_context;
};

TEST_F(RowActionsTest, ConversationDeletesCountDistinctIdsAndWaitForTheCommit)
{
    deleteConversationsWithUndo({}, state());
    EXPECT_FALSE(state().undoableDeletion().isPending());

    const storage::Conversation a = conversation(QStringLiteral("a"));
    const storage::Conversation b = conversation(QStringLiteral("b"));
    deleteConversationsWithUndo({a, a, b}, state());
    EXPECT_EQ(state().undoableDeletion().message(), QStringLiteral("대화 2개를 삭제했어요"));
    EXPECT_EQ(state().undoableDeletion().hiddenConversationIds(), (QSet<QString>{"a", "b"}));
    EXPECT_TRUE(conversationExists(QStringLiteral("a")));
    takePosted();

    state().undoableDeletion().commitNow();
    settleStorage();
    EXPECT_FALSE(conversationExists(QStringLiteral("a")));
    EXPECT_FALSE(conversationExists(QStringLiteral("b")));
    // The rows go off the GUI thread: their notice follows the commit's own.
    const QList<Posted> posted = takePosted();
    const qsizetype deleted = names(posted).indexOf(events::conversationDeleted);
    ASSERT_GE(deleted, 0);
    EXPECT_EQ(names(posted).count(events::conversationDeleted), 1);
    EXPECT_EQ(posted[deleted].object.toStringList(), (QStringList{"a", "b"}));
}

TEST_F(RowActionsTest, MemoDeleteRemovesRowAndFilesOrToastsAndKeepsTheRow)
{
    const storage::Source kept = memoWithNote(QStringLiteral("남는 메모"));
    const storage::Source gone = memoWithNote(QStringLiteral("지울 메모"));
    const QString goneFile = locations().resolve(*gone.markdownPath);
    ASSERT_TRUE(QFileInfo::exists(goneFile));

    deleteMemoWithUndo(gone, state());
    EXPECT_EQ(state().undoableDeletion().message(), QStringLiteral("메모 1개를 삭제했어요"));
    EXPECT_EQ(names(takePosted()).count(events::sourceDeleted), 1);
    EXPECT_TRUE(memoExists(gone.id));
    state().undoableDeletion().commitNow();
    settleStorage();
    EXPECT_FALSE(memoExists(gone.id));
    EXPECT_FALSE(QFileInfo::exists(goneFile));
    EXPECT_FALSE(names(takePosted()).contains(events::wikiUpdated));

    // A database that refuses the delete: the toast, the row and its file stay.
    ASSERT_TRUE(state().database().dbQueue().write([](storage::SqlConnection &db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON source "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }).ok());
    deleteMemoWithUndo(kept, state());
    state().undoableDeletion().commitNow();
    settleStorage();
    EXPECT_TRUE(memoExists(kept.id));
    EXPECT_TRUE(QFileInfo::exists(locations().resolve(*kept.markdownPath)));
    EXPECT_TRUE(state().undoableDeletion().hiddenMemoIds().isEmpty());
    const QList<Posted> posted = takePosted();
    EXPECT_EQ(names(posted).count(events::sourceDeleted), 2);
    ASSERT_TRUE(names(posted).contains(failureToast));
    EXPECT_EQ(posted[names(posted).indexOf(failureToast)].userInfo.value(events::keys::message),
              QStringLiteral("메모를 지우지 못했어요. 다시 시도해 주세요."));
}

TEST_F(RowActionsTest, PagesOfADeletedMemoAreRecountedOnceAndPagesDeleteWithUndo)
{
    const storage::Source memo = memoWithNote(QStringLiteral("회의록"));
    QList<storage::Wiki> pages;
    for (const QString &id : {QStringLiteral("w1"), QStringLiteral("w2")}) {
        storage::Wiki wiki;
        wiki.id = id;
        wiki.title = id;
        wiki.topicSlug = id;
        wiki.createdAt = wiki.updatedAt = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) {
            wiki.save(db);
            storage::NoteWikiLink::save(db, memo.id, id, std::nullopt);
        }).ok());
        ASSERT_TRUE(state().wikiRepository().refreshMemberCounts({id}).ok());
        pages.append(wiki);
    }
    const auto memberCounts = [&] {
        return state().database().dbQueue().read([](storage::SqlConnection &db) {
            return db.queryValue(QStringLiteral("SELECT SUM(member_count) FROM wiki")).toLongLong();
        }).value();
    };
    ASSERT_EQ(memberCounts(), 2);

    deleteMemoWithUndo(memo, state());
    state().undoableDeletion().commitNow();
    settleStorage();
    EXPECT_EQ(memberCounts(), 0);
    EXPECT_EQ(names(takePosted()).count(events::wikiUpdated), 1);

    deleteWikiWithUndo(pages[0], state());
    EXPECT_EQ(state().undoableDeletion().message(), QStringLiteral("위키를 삭제했어요"));
    EXPECT_EQ(state().undoableDeletion().hiddenWikiIds(), QSet<QString>{QStringLiteral("w1")});
    state().undoableDeletion().undo();
    deleteWikiWithUndo(pages[1], state());
    state().undoableDeletion().commitNow();
    settleStorage();
    const auto remaining = state().database().dbQueue().read([](storage::SqlConnection &db) {
        return db.queryValue(QStringLiteral("SELECT group_concat(id) FROM wiki")).toString();
    });
    EXPECT_EQ(remaining.value(), QStringLiteral("w1"));
    EXPECT_EQ(names(takePosted()).count(events::wikiUpdated), 1);
}

TEST_F(RowActionsTest, RenameWritesOnlyARealChange)
{
    const storage::Conversation talk = conversation(QStringLiteral("t"), QStringLiteral("회의"));
    const struct {
        QString title;
        QString stored;
        QStringList posted;
    } cases[] = {
        {QStringLiteral("회의"), QStringLiteral("회의"), {}},
        {QStringLiteral("  회의\n"), QStringLiteral("회의"), {}},
        {QStringLiteral(" \t"), QStringLiteral("회의"), {}},
        {QStringLiteral("  주간 회의 "), QStringLiteral("주간 회의"), {events::conversationRenamed}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        renameConversation(talk, c.title, state());
        settleStorage();
        EXPECT_EQ(state().conversationRepository().fetch(talk.id).value()->title, c.stored);
        const QList<Posted> posted = takePosted();
        EXPECT_EQ(names(posted), c.posted);
        if (!posted.isEmpty()) {
            EXPECT_EQ(posted.first().userInfo.value(events::keys::conversationId), talk.id);
        }
    }

    ASSERT_TRUE(state().conversationRepository().remove({talk.id}).ok());
    renameConversation(talk, QStringLiteral("다른 이름"), state());
    settleStorage();
    EXPECT_FALSE(conversationExists(talk.id));
    const QList<Posted> posted = takePosted();
    ASSERT_EQ(names(posted), QStringList{failureToast});
    EXPECT_EQ(posted.first().userInfo.value(events::keys::message),
              QStringLiteral("이 대화를 찾지 못해 이름을 바꾸지 못했어요"));
}

TEST(MemoMoveMenu, ItemsIndentByLevelAndDisableTheCurrentFolderForOneMemo)
{
    using Kind = MemoMoveItem::Kind;
    const MemoMoveItem divider;
    const MemoMoveItem out{Kind::outOfFolders, QStringLiteral("폴더 밖으로"), std::nullopt, true};
    const MemoMoveItem create{Kind::newFolder, QStringLiteral("새 폴더를 만들어 옮기기"), std::nullopt, true};
    const QStringList folders{QStringLiteral("a"), QStringLiteral("a/b"), QStringLiteral("c")};
    const auto folderItem = [](const QString &title, const QString &path, bool enabled) {
        return MemoMoveItem{Kind::folder, title, path, enabled};
    };
    const struct {
        qsizetype count;
        std::optional<QString> current;
        QStringList folders;
        QList<MemoMoveItem> expected;
    } cases[] = {
        {1, QStringLiteral("a"), {}, {out, create}},
        {1, std::nullopt, {}, {create}},
        {1, QString(), {}, {create}},
        {1, QStringLiteral("a/b"), folders,
         {out, divider, folderItem("a", "a", true), folderItem("    b", "a/b", false), folderItem("c", "c", true),
          divider, create}},
        {2, QStringLiteral("a/b"), folders,
         {out, divider, folderItem("a", "a", true), folderItem("    b", "a/b", true), folderItem("c", "c", true),
          divider, create}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.current.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(memoMoveItems(c.count, c.current, c.folders), c.expected);
    }
    EXPECT_EQ(memoMoveMenuTitle(1), QStringLiteral("폴더로 옮기기"));
    EXPECT_EQ(memoMoveMenuTitle(3), QStringLiteral("메모 3개를 폴더로 옮기기"));
}

TEST_F(RowActionsTest, NewFolderForAMoveTakesAFreeNameAndRevealsItsRoot)
{
    const QDir notes(locations().notesDirectory());
    ASSERT_TRUE(notes.mkpath(QStringLiteral("회의/새 폴더")));
    takePosted();
    const std::optional<QString> created = createFolderForMove(QStringLiteral("회의"), state());
    EXPECT_EQ(created, QStringLiteral("회의/새 폴더 2"));
    EXPECT_TRUE(state().noteFolders().folders().contains(QStringLiteral("회의/새 폴더 2")));
    EXPECT_TRUE(state().noteFolders().expanded().contains(QStringLiteral("회의")));
    EXPECT_TRUE(names(takePosted()).contains(events::noteFoldersChanged));

    // Under a root that is gone, or that leads outside the notes folder to a real directory:
    // nothing is made and the reason is left for the folder tree.
    ASSERT_TRUE(QDir(tempPath()).mkpath(QStringLiteral("밖")));
    const QString outside = notes.relativeFilePath(QDir(tempPath()).filePath(QStringLiteral("밖")));
    ASSERT_TRUE(QFileInfo(notes.filePath(outside)).isDir());
    for (const QString &root : {QStringLiteral("없는"), outside, QStringLiteral("회의/../..")}) {
        SCOPED_TRACE(root.toStdString());
        state().noteFolders().setLastError(std::nullopt);
        EXPECT_EQ(createFolderForMove(root, state()), std::nullopt);
        EXPECT_TRUE(state().noteFolders().lastError().has_value());
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(tempPath()).filePath(QStringLiteral("밖/새 폴더"))));
}

} // namespace
} // namespace quorlin::app
