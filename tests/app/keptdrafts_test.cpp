// What the user typed and the last run could not store is stored by the next start: the draft
// file beside the database holds memo contents (in the form earlier runs wrote), wiki pages'
// hand saves and new memos, and a start stores each as its page would have; a new memo found a
// second time (a kill after the store, before the file was rewritten) is still one memo.
#include "appstatefixture.h"

#include "app/memosaves.h"
#include "storage/sourcerepository.h"
#include "storage/wiki.h"
#include "storage/wikirepository.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quorlin::app::test {
namespace {

const QString keptMemoId = QStringLiteral("7B0E1D2C-0000-4000-8000-00000000D001");
const QString keptWikiId = QStringLiteral("W-KEPT-START");
const QString keptNewMemoId = QStringLiteral("7B0E1D2C-0000-4000-8000-00000000D002");

class KeptDraftsTest : public AppStateFixture {
protected:
    QString draftFile() const { return MemoSaves::draftFileIn(locations().supportDirectory()); }
    void writeDraftFile(const QJsonObject &document)
    {
        QFile file(draftFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(document).toJson(QJsonDocument::Compact));
    }
    // A run that leaves a memo and a wiki page in the database, then quits.
    void earlierRun()
    {
        storage::Source memo;
        memo.id = keptMemoId;
        memo.type = storage::SourceType::note;
        memo.content = QStringLiteral("처음");
        memo.capturedAt = memo.createdAt = QDateTime::currentDateTimeUtc();
        storage::Wiki page;
        page.id = keptWikiId;
        page.title = QStringLiteral("제주");
        page.topicSlug = QStringLiteral("jeju");
        page.markdownStatus = storage::MarkdownStatus::completed;
        page.createdAt = page.updatedAt = QDateTime::currentDateTime();
        storage::DatabaseQueue &queue = state().database().dbQueue();
        ASSERT_TRUE(quorlin::test::besideTheWindows([&] {
                        return queue.write([&](storage::SqlConnection &db) {
                            memo.save(db);
                            page.save(db);
                        });
                    }).ok());
        m_state.reset();
    }
    // A start: once its store has handed back what it tried.
    void start()
    {
        m_state.reset();
        state();
        ASSERT_TRUE(quorlin::test::processEventsUntil([this] { return !state().memoSaves().isWorking(); }));
    }
    QList<storage::Source> memos()
    {
        storage::DatabaseQueue &queue = state().database().dbQueue();
        return quorlin::test::besideTheWindows([&] {
                   return queue.read([](storage::SqlConnection &db) { return storage::SourceRepository::fetchAllNewestFirst(db); });
               })
            .value();
    }
    storage::Wiki page()
    {
        storage::DatabaseQueue &queue = state().database().dbQueue();
        auto read = quorlin::test::besideTheWindows(
            [&] { return queue.read([](storage::SqlConnection &db) { return storage::WikiRepository::wiki(db, keptWikiId); }); });
        EXPECT_TRUE(read.ok() && read.value());
        return read.ok() && read.value() ? *read.value() : storage::Wiki();
    }
};

TEST_F(KeptDraftsTest, TheNextStartStoresEveryKindOfKeptTextOnce)
{
    earlierRun();
    const QString memoText = QStringLiteral("끝날 때 못 쓴 글");
    const QString pageText = QStringLiteral("# 제주\n\n끝날 때 못 쓴 위키");
    const QString newMemoText = QStringLiteral("끝날 때 못 쓴 새 메모");
    const QJsonObject kept{
        {QStringLiteral("drafts"),
         QJsonArray{QJsonObject{{QStringLiteral("memoId"), keptMemoId}, {QStringLiteral("text"), memoText}}}},
        {QStringLiteral("wikiPages"),
         QJsonArray{QJsonObject{{QStringLiteral("wikiId"), keptWikiId}, {QStringLiteral("text"), pageText}}}},
        {QStringLiteral("newMemos"),
         QJsonArray{QJsonObject{{QStringLiteral("memoId"), keptNewMemoId}, {QStringLiteral("text"), newMemoText}}}},
    };
    // The second start finds the same file again, as after a kill before it was rewritten.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        writeDraftFile(kept);
        start();
        EXPECT_FALSE(QFile::exists(draftFile()));
        QMap<QString, QString> contents;
        for (const storage::Source &memo : memos())
            contents.insert(memo.id, memo.content.value_or(QString()));
        EXPECT_EQ(contents, (QMap<QString, QString>{{keptMemoId, memoText}, {keptNewMemoId, newMemoText}}));
        const storage::Wiki stored = page();
        EXPECT_EQ(stored.loadMarkdown(locations()).value_or(QString()), pageText);
        EXPECT_TRUE(stored.markdownEdited);
        EXPECT_EQ(stored.markdownReason, storage::WikiRevisionReason::edit);
    }
}

} // namespace
} // namespace quorlin::app::test
