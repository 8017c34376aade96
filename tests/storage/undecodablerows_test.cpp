// Rows that cannot be decoded (a value of a newer version, or damage) never hide the rows after
// them, are left out of the counts of what the lists show, and never stop a folder from being
// renamed or deleted.

#include "storage/notefolders.h"
#include "storage/sourcenotefiles.h"
#include "storage/sourcepages.h"

#include "sourcefixture.h"
#include "storage/sqlconnection.h"
#include "support/casenames.h"
#include "support/logcapture.h"
#include "support/undecodablevalues.h"

#include <QSet>

#include <algorithm>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace quorlin::storage {
namespace {

using quorlin::test::UndecodableValue;
using quorlin::test::undecodableValues;

class UndecodableRowsTest : public quorlin::test::SourceFixture {
protected:
    void spoil(const UndecodableValue &bad, const QStringList &ids)
    {
        ASSERT_TRUE(m_queue->write([&](SqlConnection &db) { quorlin::test::storeUndecodable(db, bad, ids); }).ok());
    }

    // Replaces every memo with count readable ones in no folder, oldest first; returns their ids.
    QStringList freshMemos(int count)
    {
        exec(QStringLiteral("DELETE FROM source"));
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            const Source source = makeSource(QStringLiteral("메모 %1").arg(i), at(1, 12, i));
            insert(source);
            ids.append(source.id);
        }
        return ids;
    }

    // count memos filed in folder, each with its note file there, oldest first; the one at
    // badIndex then gets the bad value. Returns every id.
    QStringList fileMemos(const QString &folder, int count, int badIndex, const UndecodableValue &bad)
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
        spoil(bad, {ids.at(badIndex)});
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
    for (const UndecodableValue &bad : undecodableValues) {
        SCOPED_TRACE(bad.name);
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
    for (const UndecodableValue &bad : undecodableValues) {
        for (const bool rename : {true, false}) {
            SCOPED_TRACE(::testing::Message() << bad.name << (rename ? " rename" : " delete"));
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
    bool inState = false; // the assignment is to the memo's state row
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
        {"creation time not a time", "created_at = 'bogus'", false},
        {"creation time a number", "created_at = 20260301", false},
        {"creation time day 31 of April", "created_at = '2026-04-31 12:00:00'", false},
        {"creation time, seconds alone", "created_at = '2026-03-01 00:00:00'", true},
        {"note change time not a time", "markdown_updated_at = 'yesterday'", false},
        {"note change time as a blob", "markdown_updated_at = CAST('2026-03-01 12:00:00' AS BLOB)", false},
        {"note change time absent", "markdown_updated_at = NULL", true},
        {"note change time", "markdown_updated_at = '2026-03-02 08:00:00.250'", true},
        {"note reason of a newer version", "markdown_reason = 'dictation'", false},
        {"note reason in capitals", "markdown_reason = 'EDIT'", false},
        {"note reason restore", "markdown_reason = 'restore'", true},
        {"processing status of a newer version", "processing_status = 'queued'", false, true},
        {"processing status as a blob", "processing_status = CAST('failed' AS BLOB)", false, true},
        {"processing status failed", "processing_status = 'failed'", true, true},
        {"note status of a newer version", "markdown_status = 'drafting'", false, true},
        {"note status with a space", "markdown_status = 'completed '", false, true},
        {"note status processing", "markdown_status = 'processing'", true, true},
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
        const QStringList ids = freshMemos(4);
        // One in a folder, which no count of the memos in no folder takes in, readable or not.
        exec(QStringLiteral("UPDATE source SET folder = '일' WHERE id = ?"), {ids.at(3)});
        const QString update = c.inState ? QStringLiteral("UPDATE source_state SET %1 WHERE source_id = ?")
                                         : QStringLiteral("UPDATE source SET %1 WHERE id = ?");
        exec(update.arg(QString::fromUtf8(c.assignment)), {ids.at(1)});
        exec(update.arg(QString::fromUtf8(c.assignment)), {ids.at(3)});
        const int readable = c.readable ? 3 : 2;
        EXPECT_EQ(listed(), readable);
        EXPECT_EQ(paged(), readable);
        EXPECT_EQ(counted({}), readable);
        EXPECT_EQ(counted({ids.at(0)}), readable - 1);
        EXPECT_EQ(counted({ids.at(1)}), 2);
        EXPECT_EQ(counted({ids.at(0), ids.at(1), ids.at(2)}), 0);
        const auto folders = m_queue->read([&](SqlConnection &db) { return SourceRepository::countShown(db, {}).byFolder; });
        ASSERT_TRUE(folders.ok());
        const QHash<QString, int> filed = c.readable ? QHash<QString, int>{{QStringLiteral("일"), 1}} : QHash<QString, int>();
        EXPECT_EQ(folders.value(), filed);
    }
}

// What one column of a memo's list row holds: in SQL, and whether the decoding reads it (none
// where that is left to the decoding, the counts having to agree either way).
struct ColumnValue {
    const char *label;
    const char *sql;
    std::optional<bool> readable;
};

// Each column a list row is decoded from, by what it holds.
enum class ColumnKind { text, integer, time, name };
struct DecodedColumnCase {
    const char *column;
    ColumnKind kind;
    bool nullable;
    std::vector<ColumnValue> names = {}; // for a name: the names it takes and near misses
};

// The values every column of a kind is tried with.
std::vector<ColumnValue> valuesOf(const DecodedColumnCase &c)
{
    std::vector<ColumnValue> values = {
        {"a blob", "X'31'", false},
        {"an empty blob", "X''", false},
        // The bytes of the folder's own name: in the folder column it must not be taken for the
        // folder, whose count would then be lost.
        {"the folder's name as a blob", "CAST('일' AS BLOB)", false},
    };
    switch (c.kind) {
    case ColumnKind::text:
        values.insert(values.end(), {{"a word", "'yes'", true}, {"a number", "7", true}, {"a real", "1.5", true},
                                     {"empty", "''", true}});
        break;
    case ColumnKind::integer:
        values.insert(values.end(), {{"a word", "'yes'", false}, {"'true'", "'true'", false},
                                     {"empty", "''", false}, {"a number", "7", true}, {"digits", "'1'", true},
                                     {"a real", "1.5", std::nullopt}, {"a real as text", "'1.5'", std::nullopt}});
        break;
    case ColumnKind::time:
        values.insert(values.end(), {{"a word", "'yes'", false}, {"a number", "20260301", false},
                                     {"with a zone", "'2026-03-01 12:00:05+00:00'", false},
                                     {"with a T", "'2026-03-01T12:00:05.000'", false},
                                     {"whole seconds", "'2026-03-01 12:00:05'", true},
                                     {"milliseconds", "'2026-03-01 12:00:05.250'", true}});
        break;
    case ColumnKind::name:
        values.insert(values.end(), {{"a word", "'yes'", false}, {"a number", "1", false}, {"empty", "''", false}});
        values.insert(values.end(), c.names.begin(), c.names.end());
        break;
    }
    if (c.nullable)
        values.push_back({"NULL", "NULL", c.kind != ColumnKind::name});
    return values;
}

// Every column a memo's list row is decoded from holding every kind of value, readable or not,
// in a memo in no folder and a memo in a folder beside a readable one of each: the count of the
// memos in no folder ("더 보기"), each folder's count and the library's (every memo) are the rows
// their lists give, and the decoding's verdict is the one expected.
TEST_F(UndecodableRowsTest, EveryCountIsTheRowsItsListGivesForEveryStoredValue)
{
    using K = ColumnKind;
    const DecodedColumnCase columns[] = {
        {"type", K::name, false,
         {{"note", "'note'", true}, {"file", "'file'", true}, {"capitalised", "'Note'", false},
          {"with a space", "'note '", false}, {"newer", "'hologram'", false}}},
        {"title", K::text, true},
        {"title_edited", K::integer, false},
        {"screenshot_path", K::text, true},
        {"file_path", K::text, true},
        {"audio_path", K::text, true},
        {"application", K::text, true},
        {"window_title", K::text, true},
        {"url", K::text, true},
        {"captured_at", K::time, false},
        {"created_at", K::time, false},
        {"summary", K::text, true},
        {"topics", K::text, true},
        {"markdown_path", K::text, true},
        {"folder", K::text, true},
        {"markdown_updated_at", K::time, true},
        {"markdown_edited", K::integer, false},
        {"markdown_reason", K::name, false,
         {{"restore", "'restore'", true}, {"capitalised", "'Edit'", false}, {"newer", "'dictation'", false}}},
        {"markdown_version", K::integer, false},
        {"processing_status", K::name, false,
         {{"failed", "'failed'", true}, {"capitalised", "'Completed'", false}, {"newer", "'queued'", false}}},
        {"processing_attempts", K::integer, false},
        {"markdown_status", K::name, false,
         {{"processing", "'processing'", true}, {"a letter short", "'complete'", false},
          {"newer", "'drafting'", false}}},
        {"markdown_error", K::text, true},
        {"markdown_progress_done", K::integer, true},
        {"markdown_progress_total", K::integer, true},
    };
    const QString folder = QStringLiteral("일");
    int tried = 0;
    for (const DecodedColumnCase &c : columns) {
        const QString column = QString::fromUtf8(c.column);
        for (const ColumnValue &value : valuesOf(c)) {
            SCOPED_TRACE(::testing::Message() << c.column << ": " << value.label);
            exec(QStringLiteral("DELETE FROM source"));
            // A readable memo and one holding the value, in no folder and in the folder.
            QStringList ids;
            for (int i = 0; i < 4; ++i) {
                Source source = makeSource(QStringLiteral("메모 %1").arg(i), at(1, 12, i));
                if (i >= 2)
                    source.folder = folder;
                insert(source);
                ids.append(source.id);
            }
            const QString update = SourceStateTable::columns().contains(column)
                                       ? QStringLiteral("UPDATE source_state SET %1 = %2 WHERE source_id = ?")
                                       : QStringLiteral("UPDATE source SET %1 = %2 WHERE id = ?");
            for (const int bad : {1, 3})
                exec(update.arg(column, QString::fromUtf8(value.sql)), {ids.at(bad)});
            ++tried;
            const auto read = m_queue->read([&](SqlConnection &db) {
                struct {
                    SourceRepository::MemoCounts counts;
                    qsizetype unfiledRows, unfiledPaged, everyRow;
                    QHash<QString, qsizetype> folderRows;
                } seen;
                seen.counts = SourceRepository::countShown(db, {});
                seen.unfiledRows = SourceRepository::fetchUnfiledListRows(db).size();
                seen.unfiledPaged = SourceRepository::fetchUnfiledListPage(
                                        db, SourceRepository::ListPageOrder::newestCapture, nullptr, {}, 100)
                                        .size();
                seen.everyRow =
                    SourceRepository::fetchListPage(db, SourceRepository::ListPageOrder::newestCapture, nullptr, 100)
                        .size();
                for (const QString &name : seen.counts.byFolder.keys() + QStringList{folder})
                    seen.folderRows.insert(name, SourceRepository::fetchFolderListRows(db, {name}).size());
                return seen;
            });
            ASSERT_TRUE(read.ok()) << read.error().description().toStdString();
            const auto &seen = read.value();
            EXPECT_EQ(seen.counts.unfiled, seen.unfiledRows);
            EXPECT_EQ(seen.counts.unfiled, seen.unfiledPaged);
            qsizetype filed = 0;
            for (auto rows = seen.folderRows.cbegin(); rows != seen.folderRows.cend(); ++rows) {
                EXPECT_EQ(seen.counts.byFolder.value(rows.key()), rows.value()) << rows.key().toStdString();
                filed += seen.counts.byFolder.value(rows.key());
            }
            EXPECT_EQ(seen.counts.unfiled + filed, seen.everyRow);
            if (value.readable && column != QLatin1String("folder")) {
                EXPECT_EQ(seen.unfiledRows, *value.readable ? 2 : 1);
                EXPECT_EQ(seen.folderRows.value(folder), *value.readable ? 2 : 1);
            }
        }
    }
    EXPECT_GT(tried, 150);
}

// A memo whose body holds a value the whole row's reading refuses (a blob, as a damaged or
// foreign row may store it): the lists read no body, so they show it and the counts count it,
// and opening it reads the whole row, which fails naming the body. The page then says so and
// offers nothing to edit (RoutedContentTest), so nothing typed is stored over that body.
TEST_F(UndecodableRowsTest, AMemoWhoseBodyCannotBeReadIsListedCountedAndRefusedWholeWithItsColumn)
{
    const char *bodies[] = {"content", "ocr_text", "transcript", "user_note"};
    const char *values[] = {"CAST('본문' AS BLOB)", "X''"};
    for (const char *body : bodies) {
        for (const char *value : values) {
            SCOPED_TRACE(::testing::Message() << body << " = " << value);
            const QStringList ids = freshMemos(2);
            exec(QStringLiteral("UPDATE source SET %1 = %2 WHERE id = ?").arg(QLatin1String(body), QLatin1String(value)),
                 {ids.at(1)});
            const auto read = m_queue->read([&](SqlConnection &db) {
                struct {
                    QStringList listed, opened;
                    QString refusal;
                    int counted = 0;
                } seen;
                seen.counted = SourceRepository::countShown(db, {}).unfiled;
                for (const Source &row :
                     SourceRepository::fetchListPage(db, SourceRepository::ListPageOrder::newestCapture, nullptr, 100))
                    seen.listed.append(row.id);
                for (const QString &id : ids) {
                    try {
                        if (SourceRepository::source(db, id))
                            seen.opened.append(id);
                    } catch (const DatabaseError &error) {
                        seen.refusal = error.description();
                    }
                }
                return seen;
            });
            ASSERT_TRUE(read.ok()) << read.error().description().toStdString();
            QStringList listed = read.value().listed;
            listed.sort();
            QStringList all = ids;
            all.sort();
            EXPECT_EQ(listed, all);
            EXPECT_EQ(read.value().counted, 2);
            EXPECT_EQ(read.value().opened, QStringList{ids.at(0)});
            EXPECT_TRUE(read.value().refusal.contains(QLatin1String(body))) << read.value().refusal.toStdString();
        }
    }
}

class UndecodableListTest : public UndecodableRowsTest, public ::testing::WithParamInterface<UndecodableValue> {};

// Memos in no folder and in a folder, the newest three of each and one further down holding a
// value their rows cannot be decoded with: pages of every order and size, over the memos in no
// folder and over every memo, give each readable memo in order and no other, reading past a run
// of such rows longer than a page; the counts are the rows the lists give, and each row passed
// over is logged once, however often the lists meet it.
TEST_P(UndecodableListTest, EveryListGoesPastUndecodableRowsAndCountsWhatItGives)
{
    const QString folder = QStringLiteral("일");
    QList<Source> readable;
    QStringList bad;
    // Oldest first, each hour a memo in no folder and one filed half an hour later; the third of
    // each and the newest three undecodable.
    for (int i = 0; i < 8; ++i) {
        for (const bool filed : {false, true}) {
            Source source = makeSource(QStringLiteral("메모 %1").arg(i), at(1, 1 + i, filed ? 30 : 0));
            if (filed)
                source.folder = folder;
            insert(source);
            if (i == 2 || i >= 5)
                bad.append(source.id);
            else
                readable.append(source);
        }
    }
    quorlin::test::LogCapture log;
    spoil(GetParam(), bad);

    using Order = SourceRepository::ListPageOrder;
    QList<Source> newest = readable;
    std::stable_sort(newest.begin(), newest.end(),
                     [](const Source &a, const Source &b) { return a.capturedAt > b.capturedAt; });
    const auto ids = [](const QList<Source> &memos, bool unfiledOnly) {
        QStringList out;
        for (const Source &memo : memos)
            if (!unfiledOnly || !memo.folder)
                out.append(memo.id);
        return out;
    };
    QList<Source> oldest = newest;
    std::reverse(oldest.begin(), oldest.end());
    const struct {
        const char *name;
        Order order;
        const QList<Source> &expected;
    } orders[] = {
        {"newest capture", Order::newestCapture, newest},
        {"oldest capture", Order::oldestCapture, oldest},
        {"newest change", Order::newestChange, newest},
    };
    // Twice over: the rows passed over are met again, and logged no more.
    for (int round = 0; round < 2; ++round) {
        for (const auto &order : orders) {
            for (const bool everyMemo : {false, true}) {
                for (const int size : {1, 2, 3}) {
                    SCOPED_TRACE(::testing::Message() << order.name << (everyMemo ? ", every memo" : ", in no folder")
                                                      << ", pages of " << size);
                    EXPECT_EQ(pagedIds(order.order, everyMemo, {}, size), ids(order.expected, !everyMemo));
                }
            }
        }
    }
    const auto counted = m_queue->read([&](SqlConnection &db) {
        return std::pair{SourceRepository::countShown(db, {}),
                         SourceRepository::fetchFolderListRows(db, {folder}).size()};
    });
    ASSERT_TRUE(counted.ok());
    EXPECT_EQ(counted.value().first.unfiled, 4);
    EXPECT_EQ(counted.value().first.byFolder, (QHash<QString, int>{{folder, 4}}));
    EXPECT_EQ(counted.value().second, 4);
    for (const QString &id : std::as_const(bad))
        EXPECT_EQ(log.countStartingWith(QStringLiteral("[Quorlin] Skipping source ") + id), 1) << id.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Values, UndecodableListTest, ::testing::ValuesIn(undecodableValues),
                         quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::storage
