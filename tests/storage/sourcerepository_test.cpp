/*
 * Runs SourceRepository's queries and writes against an SQLite database and checks the rows that
 * come back. Each call goes through the queue, which hands the closure a connection and turns a
 * failure into a result the test can inspect. The tests cover filters and order, rows that cannot
 * be read, and which columns a pipeline save may overwrite. They also check that small state
 * changes do not rewrite a large body, and that deleting a source clears its keyword index. Some
 * states are made with direct SQL or index writes.
 */
#include "sourcefixture.h"

#include "storage/keywordtables.h"
#include "storage/sourcepages.h"
#include "storage/sqlconnection.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

namespace quorlin::storage {
namespace {

// Adds short fixed ids and an id-list reader to the shared fixture, so expected results can be
// written out as plain lists.
class SourceRepositoryTest : public test::SourceFixture {
protected:
    // Runs the query inside one read call and keeps the order of its rows. A failed read is
    // recorded as a test failure and gives an empty list.
    template <typename F>
    QStringList ids(F &&query)
    {
        auto result = m_queue->read([&](SqlConnection &db) { return query(db); });
        EXPECT_TRUE(result.ok());
        QStringList list;
        for (const Source &source : result.valueOr({}))
            list.append(source.id);
        return list;
    }

    // Inserts a source and returns it. The name hides the base fixture's reader, which is why the
    // tests below write SourceFixture::stored to fetch a row.
    Source stored(const char *id, int day, std::optional<QString> folder = std::nullopt,
                  ProcessingStatus status = ProcessingStatus::completed)
    {
        Source source = makeSource(QString::fromUtf8(id), at(day));
        // Replaces the id makeSource gave, so that id and title are the same short text.
        source.id = QString::fromUtf8(id);
        source.folder = std::move(folder);
        source.processingStatus = status;
        insert(source);
        return source;
    }
};

TEST_F(SourceRepositoryTest, QueriesFilterOrderAndLimit)
{
    // By day the rows run A, C, B, D, which differs from both insertion and id order, so a query
    // that forgot to sort would show up.
    stored("A", 1, std::nullopt, ProcessingStatus::pending);
    stored("B", 3, QStringLiteral("Work"), ProcessingStatus::processing);
    stored("C", 2, QStringLiteral(""), ProcessingStatus::pending);
    stored("D", 4, std::nullopt, ProcessingStatus::pending);
    using R = SourceRepository;

    EXPECT_EQ(ids([](SqlConnection &db) { return R::fetchAllNewestFirst(db); }),
              (QStringList{"D", "B", "C", "A"}));
    // An empty folder value is the top level: C is unfiled, not hidden from both lists.
    EXPECT_EQ(ids([](SqlConnection &db) { return R::fetchByFolderTest(db); }), (QStringList{"B"}));
    EXPECT_EQ(ids([](SqlConnection &db) { return R::fetchUnfiled(db); }), (QStringList{"D", "C", "A"}));
    // The limit applies after the filter and the sort: of D, C and A, the newest remains.
    EXPECT_EQ(ids([](SqlConnection &db) { return R::fetchUnfiled(db, 1); }), (QStringList{"D"}));
    EXPECT_EQ(ids([](SqlConnection &db) { return R::fetchRecent(db, 2); }), (QStringList{"D", "B"}));
    // Pending rows come oldest first, the reverse of the lists above, so what has waited longest
    // is taken first.
    EXPECT_EQ(ids([](SqlConnection &db) { return R::fetchPending(db, 10); }),
              (QStringList{"A", "C", "D"}));
    EXPECT_EQ(ids([](SqlConnection &db) { return R::fetchPending(db, 1); }), (QStringList{"A"}));
    // Leaving out ids already taken reaches the rows behind them.
    EXPECT_EQ(ids([](SqlConnection &db) { return R::fetchPending(db, 1, {"A", "x\"'"}); }), (QStringList{"C"}));
    // An empty list of ids to leave out must exclude nothing, the same as giving no list.
    EXPECT_EQ(ids([](SqlConnection &db) { return R::fetchPending(db, 10, {}); }),
              (QStringList{"A", "C", "D"}));
    EXPECT_EQ(ids([](SqlConnection &db) { return R::fetchProcessing(db); }), (QStringList{"B"}));
    // The start of the range is included, its end excluded.
    EXPECT_EQ(ids([](SqlConnection &db) { return R::fetchCaptured(db, at(2), at(4), 48); }),
              (QStringList{"B", "C"}));
    // All four rows fall in this range, and the limit of 1 keeps the newest, not the earliest.
    EXPECT_EQ(ids([](SqlConnection &db) { return R::fetchCaptured(db, at(1), at(5), 1); }),
              (QStringList{"D"}));
}

// A row written by a newer version, or damaged, is left out of every list and of the queue's
// fetch; the rows around it are read as ever. Only the read for folder rewrites fails whole.
TEST_F(SourceRepositoryTest, ARowThatCannotBeReadIsLeftOutOfListsAndTheQueuesFetch)
{
    // Two of the columns hold names of known states, one a date and one a number; each gets text
    // that cannot be read as such. The key differs because source_state refers to its source by
    // source_id.
    const struct {
        const char *table;
        const char *key;
        const char *column;
        QVariant value;
    } cases[] = {
        {"source", "id", "type", QStringLiteral("hologram")},
        {"source_state", "source_id", "markdown_status", QStringLiteral("exploded")},
        {"source", "id", "created_at", QStringLiteral("someday")},
        {"source_state", "source_id", "processing_attempts", QStringLiteral("many")},
    };
    using R = SourceRepository;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        // B was damaged by the previous case, so each one starts again from three readable rows.
        exec(QStringLiteral("DELETE FROM source"));
        stored("A", 1, std::nullopt, ProcessingStatus::pending);
        stored("B", 2, std::nullopt, ProcessingStatus::pending);
        stored("C", 3, std::nullopt, ProcessingStatus::pending);
        // SQL cannot bind table or column names, so those are put into the text, while the value
        // is bound as a parameter.
        exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = 'B'")
                 .arg(QLatin1String(c.table), QLatin1String(c.column), QLatin1String(c.key)),
             {c.value});

        // A folder rewrite reads every row or none.
        EXPECT_FALSE(m_queue->read([](SqlConnection &db) { return R::fetchAllNewestFirst(db); }).ok());
        EXPECT_EQ(ids([](SqlConnection &db) { return R::fetchListRowsNewestFirst(db); }),
                  (QStringList{"C", "A"}));
        EXPECT_EQ(ids([](SqlConnection &db) { return R::fetchPending(db, 10, {}); }), (QStringList{"A", "C"}));
        EXPECT_EQ(ids([](SqlConnection &db) {
                      qint64 last = 0;
                      return SourcePages::sources(db, 0, 10, &last);
                  }),
                  (QStringList{"A", "C"}));
    }
}

TEST_F(SourceRepositoryTest, SingleColumnUpdatesAndUnknownIds)
{
    stored("A", 1, QStringLiteral("Work"));
    // All the writes share one call, so an error from any of them would fail the whole of it,
    // including the one for an unknown id.
    ASSERT_TRUE(m_queue->write([](SqlConnection &db) {
        SourceRepository::setFolder(db, QStringLiteral("A"), std::nullopt);
        // A null QString would usually be bound as NULL and read back as no content at all. It has
        // to be stored as empty text instead, which the has_value check below tells apart.
        SourceRepository::setContent(db, QStringLiteral("A"), QString());
        SourceRepository::setMarkdownProgress(db, QStringLiteral("A"), 2, 9);
        SourceRepository::updatePlacement(db, QStringLiteral("A"), QStringLiteral("notes/A.md"),
                                          QStringLiteral("X/Y"));
        // No row matches, and that is not an error here, unlike saveState, which reports a missing
        // source as not found.
        SourceRepository::setFolder(db, QStringLiteral("nobody"), QStringLiteral("Z"));
    }).ok());
    const auto a = SourceFixture::stored(QStringLiteral("A"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->content, QString()); // never NULL
    ASSERT_TRUE(a->content.has_value());
    EXPECT_EQ(a->markdownProgressDone, 2);
    EXPECT_EQ(a->markdownProgressTotal, 9);
    EXPECT_EQ(a->markdownPath, QStringLiteral("notes/A.md"));
    EXPECT_EQ(a->folder, QStringLiteral("X/Y"));

    auto edited = m_queue->read([](SqlConnection &db) {
        return SourceRepository::isTitleEdited(db, QStringLiteral("nobody"));
    });
    ASSERT_TRUE(edited.ok());
    // An unknown id answers false, so callers need no separate check that the row exists.
    EXPECT_FALSE(edited.value());
}

// The queue's small writes to a memo of twenty million characters (a state change, the progress
// counters) touch a few pages, never its body: SQLite rewrote the whole record on each UPDATE of
// its row, tens of megabytes into the "-wal", which an interrupt could not cut short at quit.
// Every value reads back as written, the body whole.
TEST_F(SourceRepositoryTest, SmallWritesToAHugeMemoNeverCopyItsBody)
{
    Source huge = makeSource(QStringLiteral("큰 메모"), at(2));
    // Plain ASCII, so the length in characters is also its size in UTF-8 bytes: 20,000,000.
    huge.content = QString(20'000'000, u'x');
    huge.userNote = QStringLiteral("메모 한 줄");
    insert(huge);
    const qint64 bodyBytes = huge.content->size();

    // SQLite keeps the write-ahead log beside the main database file, under the same name with
    // "-wal" added. A new QFileInfo is made for each call because one object caches the size it
    // has read.
    const auto walBytes = [&] {
        auto path = m_queue->read([](SqlConnection &db) {
            return QString::fromUtf8(sqlite3_db_filename(db.handle(), "main")) + QStringLiteral("-wal");
        });
        return path.ok() ? QFileInfo(path.value()).size() : -1;
    };
    // Each case changes the source in memory and then writes just that change. They build on one
    // another: the last one clears the counters the second one set.
    const struct {
        const char *name;
        std::function<void(Source &)> change;
        std::function<void(SqlConnection &, const Source &)> write;
    } cases[] = {
        {"taken by the queue",
         [](Source &s) {
             s.processingStatus = ProcessingStatus::processing;
             s.markdownStatus = MarkdownStatus::processing;
             s.processingAttempts = 1;
         },
         &SourceRepository::saveState},
        {"progress counted",
         [](Source &s) {
             s.markdownProgressDone = 2;
             s.markdownProgressTotal = 5;
         },
         [](SqlConnection &db, const Source &s) {
             SourceRepository::setMarkdownProgress(db, s.id, *s.markdownProgressDone, *s.markdownProgressTotal);
         }},
        {"failed as too long",
         [](Source &s) {
             s.processingStatus = ProcessingStatus::failed;
             s.markdownStatus = MarkdownStatus::failed;
             s.markdownError = QStringLiteral("너무 길어요");
             // Counters left over from the case before would make the comparison at the end of the
             // loop fail, so this also checks that saveState can clear a value.
             s.markdownProgressDone.reset();
             s.markdownProgressTotal.reset();
         },
         &SourceRepository::saveState},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the log into the database and cuts the file to zero bytes, so whatever it holds
        // afterwards was written by this case alone.
        const auto emptied = m_queue->read([](SqlConnection &db) {
            return db.queryOne(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        });
        ASSERT_TRUE(emptied.ok() && emptied.value());
        ASSERT_EQ(emptied.value()->value(QStringLiteral("busy")).toInt(), 0) << "the checkpoint was kept from finishing";
        ASSERT_EQ(walBytes(), 0);
        c.change(huge);
        ASSERT_TRUE(m_queue->write([&](SqlConnection &db) { c.write(db, huge); }).ok());
        // The bound is 200,000 bytes. Rewriting the record with its body would log some 20
        // million, a hundred times as much.
        EXPECT_LT(walBytes(), bodyBytes / 100);
        // Compares the whole source, so a write that stayed small by losing part of the body would
        // fail here.
        EXPECT_EQ(SourceFixture::stored(huge.id), huge);
    }

    // A memo that is gone gets no state.
    Source ghost = makeSource(QStringLiteral("없는 메모"));
    // The ghost was never inserted, so saving its state has to fail instead of leaving a state row
    // with no source.
    const auto saved = m_queue->write([&](SqlConnection &db) { SourceRepository::saveState(db, ghost); });
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().isNotFound());
    const auto states = m_queue->read([](SqlConnection &db) {
        return db.queryValue(QStringLiteral("SELECT count(*) FROM source_state")).toLongLong();
    });
    ASSERT_TRUE(states.ok());
    // The one state row is the huge memo's.
    EXPECT_EQ(states.value(), 1);
}

TEST_F(SourceRepositoryTest, DeleteRowClearsTheKeywordIndexEvenWithoutARow)
{
    stored("A", 1);
    ASSERT_TRUE(m_queue->write([](SqlConnection &db) {
        KeywordTables::replace(db, QStringLiteral("A"), QStringLiteral("hello"));
        // GHOST and B get index entries without ever having a source row. Deleting GHOST must
        // still clear its entries, while B's have to survive.
        KeywordTables::replace(db, QStringLiteral("GHOST"), QStringLiteral("boo"));
        KeywordTables::replace(db, QStringLiteral("B"), QStringLiteral("keep"));
    }).ok());
    ASSERT_TRUE(m_queue->write([](SqlConnection &db) {
        SourceRepository::deleteRow(db, QStringLiteral("A"));
        SourceRepository::deleteRow(db, QStringLiteral("GHOST"));
    }).ok());
    EXPECT_FALSE(SourceFixture::stored(QStringLiteral("A")));
    auto left = m_queue->read([](SqlConnection &db) {
        // Four readings of the index: the ids in the text table, the ids in the row map, the rows
        // matched by their pairs of letters, and the row number left in the text table. The pairs
        // "he", "bo" and "ke" come from "hello", "boo" and "keep", so an entry left over from any
        // of the three texts would be found.
        return QStringList{
            db.queryValue(QStringLiteral("SELECT group_concat(source_id) FROM source_fts")).toString(),
            db.queryValue(QStringLiteral("SELECT group_concat(source_id) FROM source_keyword_row")).toString(),
            db.queryValue(QStringLiteral("SELECT group_concat(rowid) FROM source_bigram "
                                         "WHERE source_bigram MATCH 'he OR bo OR ke'")).toString(),
            db.queryValue(QStringLiteral("SELECT rowid FROM source_fts")).toString()};
    });
    ASSERT_TRUE(left.ok());
    EXPECT_EQ(left->at(0), QStringLiteral("B"));
    EXPECT_EQ(left->at(1), QStringLiteral("B"));
    // The pair table is checked by row number. If A's pairs were still there, two numbers would be
    // joined on the left against a single one on the right.
    EXPECT_EQ(left->at(2), left->at(3)) << "only the pairs of B's row are left";
}

TEST_F(SourceRepositoryTest, PipelineSavesLeaveTheUsersColumnsAlone)
{
    Source original = makeSource(QStringLiteral("Generated"));
    original.content = QStringLiteral("user text");
    original.userNote = QStringLiteral("user note");
    original.folder = QStringLiteral("Work");
    original.markdownPath = QStringLiteral("notes/Work/Generated.md");
    insert(original);

    // Stands for the copy a long-running step still holds: its content, note, folder and path are
    // out of date, while its summary and title are new.
    Source incoming = original;
    incoming.content = QStringLiteral("stale content");
    incoming.userNote = QStringLiteral("stale note");
    incoming.folder = std::nullopt;
    incoming.markdownPath = QStringLiteral("notes/elsewhere.md");
    incoming.summary = QStringLiteral("new summary");
    incoming.title = QStringLiteral("Better title");
    incoming.processingStatus = ProcessingStatus::completed;

    // The save takes a copy because it may write kept values back into the source it is given; the
    // second save below has to start from the same stale input.
    Source processed = incoming;
    ASSERT_TRUE(m_queue->write([&](SqlConnection &db) {
        SourceRepository::saveProcessed(db, processed);
    }).ok());
    auto row = SourceFixture::stored(original.id);
    ASSERT_TRUE(row);
    // saveProcessed keeps four of the row's columns: content, note, folder and path. The summary,
    // title and status come from the incoming source.
    EXPECT_EQ(row->content, original.content);
    EXPECT_EQ(row->userNote, original.userNote);
    EXPECT_EQ(row->folder, original.folder);
    EXPECT_EQ(row->markdownPath, original.markdownPath);
    EXPECT_EQ(row->summary, QStringLiteral("new summary"));
    EXPECT_EQ(row->title, QStringLiteral("Better title")); // not the user's yet
    EXPECT_EQ(row->processingStatus, ProcessingStatus::completed);

    // This save protects less: folder and path stay as stored, but content and note are
    // overwritten, so its caller must hold the text it means to keep.
    Source kept = incoming;
    ASSERT_TRUE(m_queue->write([&](SqlConnection &db) {
        SourceRepository::saveKeepingPlacement(db, kept);
    }).ok());
    row = SourceFixture::stored(original.id);
    EXPECT_EQ(row->content, QStringLiteral("stale content"));
    EXPECT_EQ(row->userNote, QStringLiteral("stale note"));
    EXPECT_EQ(row->folder, original.folder);
    EXPECT_EQ(row->markdownPath, original.markdownPath);
}

TEST_F(SourceRepositoryTest, PipelineSaveKeepsTheTitleTheUserTyped)
{
    Source original = makeSource(QStringLiteral("Mine"));
    original.titleEdited = true;
    insert(original);

    // Runs the same check on both saves: false goes through saveProcessed, true through
    // saveKeepingPlacement.
    for (bool keepContent : {false, true}) {
        Source generated = original;
        generated.title = QStringLiteral("Generated");
        // The incoming copy says the title is not the user's, as one read before the edit would.
        // The flag stored in the row decides, not this one.
        generated.titleEdited = false;
        generated.summary = QStringLiteral("s");
        ASSERT_TRUE(m_queue->write([&](SqlConnection &db) {
            if (keepContent)
                SourceRepository::saveKeepingPlacement(db, generated);
            else
                SourceRepository::saveProcessed(db, generated);
        }).ok());
        // The kept title and flag are also written back into the source passed in, so code that
        // goes on using it does not carry the generated title further.
        EXPECT_EQ(generated.title, QStringLiteral("Mine"));
        EXPECT_TRUE(generated.titleEdited);
        const auto row = SourceFixture::stored(original.id);
        EXPECT_EQ(row->title, QStringLiteral("Mine"));
        EXPECT_TRUE(row->titleEdited);
        // Just the title is held back; the rest of the generated result is still saved.
        EXPECT_EQ(row->summary, QStringLiteral("s"));
    }
}

TEST_F(SourceRepositoryTest, PipelineSaveOfAVanishedSourceInsertsNothing)
{
    Source ghost = makeSource(QStringLiteral("Ghost"));
    // A second copy shows whether the failed save altered its argument.
    Source attempt = ghost;
    auto saved = m_queue->write([&](SqlConnection &db) { SourceRepository::saveProcessed(db, attempt); });
    ASSERT_FALSE(saved.ok());
    // A source deleted while it was being processed must not return through a late save, so a
    // missing row is an error here, not a reason to insert.
    EXPECT_TRUE(saved.error().isNotFound());
    EXPECT_EQ(attempt, ghost);
    EXPECT_FALSE(SourceFixture::stored(ghost.id));

    // A whole-row save inserts it instead.
    insert(ghost);
    EXPECT_EQ(SourceFixture::stored(ghost.id), ghost);
}

} // namespace
} // namespace quorlin::storage
