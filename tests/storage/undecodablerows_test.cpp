// One row whose type or capture time cannot be decoded (a value of a newer version, or damage)
// never hides the rows after it nor stops a folder from being renamed or deleted.

#include "storage/notefolders.h"
#include "storage/sourcenotefiles.h"
#include "storage/sourcepages.h"

#include "sourcefixture.h"
#include "storage/sqlconnection.h"
#include "support/logcapture.h"

#include <QSet>

#include <gtest/gtest.h>

namespace quorlin::storage {
namespace {

// The bad value of one decoded column.
struct BadColumn {
    const char *column;
    const char *value;
};
const BadColumn badColumns[] = {{"type", "hologram"}, {"captured_at", "not a time"}};

class UndecodableRowsTest : public quorlin::test::SourceFixture {
protected:
    // count memos filed in folder, each with its note file there, oldest first; the one at
    // badIndex then gets the bad value. Returns every id.
    QStringList fileMemos(const QString &folder, int count, int badIndex, const BadColumn &bad)
    {
        EXPECT_TRUE(QDir().mkpath(locations().notesFolder(folder)));
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            Source source = makeSource(QStringLiteral("메모 %1").arg(i), at(1, 0, i % 60));
            insert(source);
            EXPECT_TRUE(m_queue->write([&](SqlConnection &db) { SourceRepository::setFolder(db, source.id, folder); }).ok());
            source.folder = folder;
            EXPECT_TRUE(SourceNoteFiles(*m_repository)
                            .writeMarkdown(QStringLiteral("본문 %1").arg(i), source, SourceRevisionReason::generation)
                            .ok());
            ids.append(source.id);
        }
        exec(QStringLiteral("UPDATE source SET %1 = ? WHERE id = ?").arg(QLatin1String(bad.column)),
             {QString::fromUtf8(bad.value), ids.at(badIndex)});
        return ids;
    }

    QString folderOf(const QString &id)
    {
        return m_queue
            ->read([&](SqlConnection &db) {
                return db.queryValue(QStringLiteral("SELECT folder FROM source WHERE id = ?"), {id}).toString();
            })
            .valueOr(QStringLiteral("?"));
    }
};

// A walk in pages of two with the bad row first on its page: a page that left it out is no
// last page, and every good row is visited; the row is logged once however often it is met.
TEST_F(UndecodableRowsTest, PlacementWalkVisitsEveryGoodRow)
{
    for (const BadColumn &bad : badColumns) {
        SCOPED_TRACE(bad.column);
        exec(QStringLiteral("DELETE FROM source"));
        const QStringList ids = fileMemos(QStringLiteral("walk-%1").arg(QLatin1String(bad.column)), 7, 2, bad);
        quorlin::test::LogCapture log;
        for (int walk = 0; walk < 2; ++walk) {
            QStringList seen;
            const auto end = SourcePages::walkPlacements(*m_queue, {}, [&](const QList<SourcePlacement> &page) {
                for (const SourcePlacement &row : page)
                    seen.append(row.id);
            }, 2);
            EXPECT_EQ(end, SourcePages::End::finished);
            QStringList expected = ids;
            // The placement needs no type: only a bad capture time leaves the row out.
            if (QLatin1String(bad.column) == QLatin1String("captured_at"))
                expected.removeAt(2);
            EXPECT_EQ(seen, expected);
        }
        const int skipLines = log.countStartingWith(QStringLiteral("[Quorlin] Skipping source ") + ids.at(2));
        EXPECT_EQ(skipLines, QLatin1String(bad.column) == QLatin1String("captured_at") ? 1 : 0);
    }
}

// Renaming and deleting a folder read only where its memos are filed, so the memo with the bad
// value moves with the others and nothing is left behind.
TEST_F(UndecodableRowsTest, FolderRenameAndDeleteMoveEveryMemo)
{
    int round = 0;
    for (const BadColumn &bad : badColumns) {
        for (const bool rename : {true, false}) {
            SCOPED_TRACE(::testing::Message() << bad.column << (rename ? " rename" : " delete"));
            const QString parent = QStringLiteral("p%1").arg(++round);
            const QString folder = parent + QStringLiteral("/작업");
            const QStringList ids = fileMemos(folder, 5, 1, bad);
            if (rename) {
                const auto renamed = NoteFolders::rename(folder, QStringLiteral("완료"), *m_repository);
                ASSERT_TRUE(renamed.ok()) << renamed.error().description().toStdString();
                for (const QString &id : ids)
                    EXPECT_EQ(folderOf(id), parent + QStringLiteral("/완료")) << id.toStdString();
                EXPECT_FALSE(QFileInfo::exists(locations().notesFolder(folder)));
            } else {
                const FolderDeletion deletion = NoteFolders::deleteFolder(folder, *m_repository);
                EXPECT_EQ(deletion.outcome(), FolderDeletion::Outcome::removed) << deletion.description().toStdString();
                for (const QString &id : ids)
                    EXPECT_EQ(folderOf(id), parent) << id.toStdString();
                EXPECT_FALSE(QFileInfo::exists(locations().notesFolder(folder)));
            }
        }
    }
}

} // namespace
} // namespace quorlin::storage
