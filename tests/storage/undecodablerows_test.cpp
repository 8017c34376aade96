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

// How the stored value of one column is set, and whether the lists can read the row after it.
struct StoredValueCase {
    const char *name;
    const char *assignment; // an SQL assignment for the row whose id is bound
    bool readable;
};

// The count of the memos in no folder, which the sidebar folds behind "더 보기", counts exactly
// the rows its pages can show: each value is counted when the decoder reads its row, and an
// excluded memo is taken off only when it was counted.
TEST_F(UndecodableRowsTest, CountOfMemosInNoFolderIsTheRowsTheListReads)
{
    const StoredValueCase cases[] = {
        {"type of a newer version", "type = 'hologram'", false},
        {"type as a blob", "type = CAST(type AS BLOB)", false},
        {"selected text", "type = 'selectedText'", true},
        {"screenshot", "type = 'screenshot'", true},
        {"voice", "type = 'voice'", true},
        {"file", "type = 'file'", true},
        {"capture time not a time", "captured_at = 'bogus'", false},
        {"capture time a number", "captured_at = 20260301", false},
        {"capture time as a blob", "captured_at = CAST(captured_at AS BLOB)", false},
        {"capture time with a T", "captured_at = '2026-03-01T12:00:00'", false},
        {"capture time with tenths", "captured_at = '2026-03-01 12:00:00.5'", false},
        {"hour 24", "captured_at = '2026-03-01 24:00:00'", false},
        {"minute 60", "captured_at = '2026-03-01 12:60:00'", false},
        {"day 30 of February", "captured_at = '2026-02-30 12:00:00'", false},
        {"day 29 of February, no leap year", "captured_at = '2026-02-29 12:00:00'", false},
        {"day 31 of April", "captured_at = '2026-04-31 12:00:00'", false},
        {"day 31 of January", "captured_at = '2026-01-31 12:00:00'", true},
        {"day 0", "captured_at = '2026-03-00 12:00:00'", false},
        {"month 0", "captured_at = '2026-00-10 12:00:00'", false},
        {"month 13", "captured_at = '2026-13-01 12:00:00'", false},
        {"year 0", "captured_at = '0000-01-01 12:00:00'", false},
        {"full-width digit", "captured_at = '２026-03-01 12:00:00'", false},
        {"leap day with milliseconds", "captured_at = '2024-02-29 23:59:59.999'", true},
        {"seconds alone", "captured_at = '2026-03-01 00:00:00'", true},
    };
    const auto counted = [&](const QStringList &excluded) {
        return m_queue->read([&](SqlConnection &db) { return SourceRepository::countUnfiled(db, excluded); })
            .valueOr(-1);
    };
    // The rows the decoder reads, every stored row offered to it.
    const auto listed = [&] {
        return m_queue->read([&](SqlConnection &db) { return SourceRepository::fetchUnfiledListRows(db).size(); })
            .valueOr(-1);
    };
    const auto paged = [&] {
        return m_queue
            ->read([&](SqlConnection &db) {
                return SourceRepository::fetchUnfiledListPage(db, SourceRepository::ListPageOrder::newestCapture,
                                                              nullptr, {}, 100)
                    .size();
            })
            .valueOr(-1);
    };
    for (const StoredValueCase &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM source"));
        QStringList ids;
        for (int i = 0; i < 4; ++i) {
            const Source source = makeSource(QStringLiteral("메모 %1").arg(i), at(1, 12, i));
            insert(source);
            ids.append(source.id);
        }
        // One in a folder, which no count of the memos in no folder takes in, readable or not.
        exec(QStringLiteral("UPDATE source SET folder = '일' WHERE id = ?"), {ids.at(3)});
        exec(QStringLiteral("UPDATE source SET %1 WHERE id = ?").arg(QString::fromUtf8(c.assignment)), {ids.at(1)});
        exec(QStringLiteral("UPDATE source SET %1 WHERE id = ?").arg(QString::fromUtf8(c.assignment)), {ids.at(3)});
        const int readable = c.readable ? 3 : 2;
        EXPECT_EQ(listed(), readable);
        EXPECT_EQ(paged(), readable);
        EXPECT_EQ(counted({}), readable);
        EXPECT_EQ(counted({ids.at(0)}), readable - 1);
        EXPECT_EQ(counted({ids.at(1)}), 2);
        EXPECT_EQ(counted({ids.at(0), ids.at(1), ids.at(2)}), 0);
    }
}

} // namespace
} // namespace quorlin::storage
