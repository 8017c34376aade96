#include "sourcefixture.h"

#include "storage/recordrow.h"
#include "storage/sourcepages.h"
#include "storage/sqlconnection.h"
#include "support/casenames.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace quorlin::storage {
namespace {

// The light list queries: what a list row shows must be what the whole row shows, and the
// bodies are never among the selected columns.
class SourceListRowsTest : public test::SourceFixture {
protected:
    QList<Source> listRows()
    {
        auto rows = m_queue->read(&SourceRepository::fetchListRowsNewestFirst);
        EXPECT_TRUE(rows.ok()) << (rows.ok() ? QString() : rows.error().description()).toStdString();
        return rows.valueOr({});
    }
};

struct BodyCase {
    const char *name;
    std::optional<QString> title, summary, windowTitle, content, ocrText, transcript;
    std::optional<QString> expectedHead;
};

TEST_F(SourceListRowsTest, ListRowsShowWhatWholeRowsShowWithoutTheirBodies)
{
    const QString longLine = QString(3000, u'가');
    // The head is read a few bytes beyond its end and cut back between characters.
    constexpr qsizetype head = Source::listHeadLength;
    const QString pair = QString::fromUtf16(u"\U0001F600");
    const QString mixed = QStringLiteral("a") + longLine;           // the bytes read end inside a 가
    const QString pairs = QStringLiteral("ab") + pair.repeated(2000); // a pair ends on the head's end
    const QString pairAcross = QString(head - 1, u'a') + pair + QStringLiteral("b");
    const QString jamo = QString(head - 1, u'a') + QString::fromUtf16(u"\u1100\u1161\u11A8"); // one cluster
    const BodyCase cases[] = {
        {"content only", {}, {}, {}, "# 첫 줄\n둘째 줄", "ocr", "said", "# 첫 줄\n둘째 줄"},
        {"OCR when no content", {}, {}, {}, {}, "화면 글자", "said", "화면 글자"},
        {"transcript last", {}, {}, {}, {}, {}, "말한 것", "말한 것"},
        {"blank content still decides", {}, {}, "창 제목", "  ", "ocr", {}, "  "},
        {"title first", "제목", "요약", {}, "본문", {}, {}, "본문"},
        {"summary before content", {}, "요약 글", {}, "본문", {}, {}, "본문"},
        {"long content cut", {}, {}, {}, longLine, {}, {}, longLine.left(head)},
        {"one byte wider", {}, {}, {}, mixed, {}, {}, mixed.left(head)},
        {"pairs", {}, {}, {}, pairs, {}, {}, pairs.left(head)},
        {"a pair across the end", {}, {}, {}, pairAcross, {}, {}, pairAcross.left(head - 1)},
        {"a cluster across the end", {}, {}, {}, {}, jamo, {}, jamo.left(head - 1)},
        {"empty content", {}, {}, {}, QString(), "ocr", {}, QString()},
        {"no body at all", {}, {}, {}, {}, {}, {}, std::nullopt},
    };
    QHash<QString, Source> whole;
    int day = 1;
    for (const BodyCase &c : cases) {
        Source source = makeSource(QString(), at(day++));
        source.id = QString::fromUtf8(c.name);
        source.title = c.title;
        source.summary = c.summary;
        source.windowTitle = c.windowTitle;
        source.content = c.content;
        source.ocrText = c.ocrText;
        source.transcript = c.transcript;
        source.userNote = QStringLiteral("노트");
        insert(source);
        whole.insert(source.id, source);
    }
    const QList<Source> rows = listRows();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (const Source &row : rows) {
        SCOPED_TRACE(row.id.toStdString());
        const Source &full = whole.value(row.id);
        EXPECT_TRUE(row.bodiesOmitted);
        EXPECT_FALSE(row.content || row.ocrText || row.transcript || row.userNote);
        EXPECT_EQ(row.hasContent, full.content.has_value());
        EXPECT_EQ(row.displayTitle(), full.displayTitle());
        EXPECT_EQ(row.summary, full.summary);
        EXPECT_EQ(row.capturedAt, full.capturedAt);
        const auto c = std::find_if(std::begin(cases), std::end(cases), [&](const BodyCase &b) {
            return row.id == QString::fromUtf8(b.name);
        });
        EXPECT_EQ(row.bodyHead, c->expectedHead);
    }
}

TEST_F(SourceListRowsTest, ListQueriesKeepTheRowsAndOrderOfTheWholeQueries)
{
    const char *folders[] = {nullptr, "Work", "", "Work/Sub", nullptr};
    int day = 1;
    for (const char *folder : folders) {
        Source source = makeSource(QString(), at(day));
        source.id = QStringLiteral("S%1").arg(day++);
        if (folder)
            source.folder = QString::fromUtf8(folder);
        insert(source);
    }
    using R = SourceRepository;
    const auto idsOf = [this](QList<Source> (*query)(SqlConnection &)) {
        QStringList ids;
        for (const Source &source : m_queue->read(query).valueOr({}))
            ids.append(source.id);
        return ids;
    };
    EXPECT_EQ(idsOf(&R::fetchListRowsNewestFirst), idsOf(&R::fetchAllNewestFirst));
    EXPECT_EQ(idsOf(&R::fetchFiledListRows), idsOf(&R::fetchByFolderTest));
    EXPECT_EQ(idsOf([](SqlConnection &db) { return R::fetchUnfiledListRows(db); }),
              idsOf([](SqlConnection &db) { return R::fetchUnfiled(db); }));
    EXPECT_EQ(idsOf([](SqlConnection &db) { return R::fetchUnfiledListRows(db, 1); }),
              (QStringList{"S5"}));
    const auto one = m_queue->read([](SqlConnection &db) { return R::listRow(db, "S4"); });
    ASSERT_TRUE(one.ok() && one.value());
    EXPECT_EQ(one.value()->folder, QStringLiteral("Work/Sub"));
    EXPECT_FALSE(m_queue->read([](SqlConnection &db) { return R::listRow(db, "none"); }).value());
}

// A page read without the body heads leaves them absent and keeps the rest of each row; the heads
// of the rows shown are read by id: a memo without a body has none, an unknown id is left out.
TEST_F(SourceListRowsTest, BodyHeadsAreReadForTheRowsShown)
{
    const struct {
        const char *id;
        std::optional<QString> content, ocrText;
        std::optional<QString> head;
    } memos[] = {
        {"TEXT", QStringLiteral("본문"), std::nullopt, QStringLiteral("본문")},
        {"OCR", std::nullopt, QStringLiteral("글자"), QStringLiteral("글자")},
        {"EMPTY", std::nullopt, std::nullopt, std::nullopt},
        {"LONG", QString(Source::listHeadLength + 10, u'가'), std::nullopt,
         QString(Source::listHeadLength, u'가')},
    };
    int day = 1;
    for (const auto &memo : memos) {
        Source source = makeSource(QString(), at(day++));
        source.id = QString::fromUtf8(memo.id);
        source.content = memo.content;
        source.ocrText = memo.ocrText;
        insert(source);
    }
    using R = SourceRepository;
    const auto read = m_queue->read([](SqlConnection &db) {
        return std::pair(R::fetchListPage(db, R::ListPageOrder::newestCapture, nullptr, 10, R::BodyHead::left),
                         R::fetchListPage(db, R::ListPageOrder::newestCapture, nullptr, 10));
    });
    ASSERT_TRUE(read.ok());
    const auto &[headless, whole] = read.value();
    ASSERT_EQ(headless.size(), 4);
    for (qsizetype i = 0; i < headless.size(); ++i) {
        EXPECT_FALSE(headless[i].bodyHead) << headless[i].id.toStdString();
        Source withHead = headless[i];
        withHead.bodyHead = whole[i].bodyHead;
        EXPECT_EQ(withHead, whole[i]);
        EXPECT_EQ(headless[i].hasContent, whole[i].hasContent);
    }
    const auto heads = m_queue->read([](SqlConnection &db) {
        return R::bodyHeads(db, {"TEXT", "OCR", "EMPTY", "LONG", "NONE"});
    });
    ASSERT_TRUE(heads.ok());
    EXPECT_EQ(heads.value().size(), 4);
    EXPECT_FALSE(heads.value().contains("NONE"));
    for (const auto &memo : memos) {
        SCOPED_TRACE(memo.id);
        ASSERT_TRUE(heads.value().contains(QString::fromUtf8(memo.id)));
        EXPECT_EQ(heads.value().value(QString::fromUtf8(memo.id)), memo.head);
    }
}

struct ListPageCase {
    const char *name;
    SourceRepository::ListPageOrder order;
    QStringList ids; // every memo in no folder (the empty text too) but the excluded one, in order
    QStringList allIds; // every memo, in order
    friend void PrintTo(const ListPageCase &c, std::ostream *out) { *out << c.name; }
};

class SourceListPageTest : public SourceListRowsTest, public ::testing::WithParamInterface<ListPageCase> {};

// Pages read on from the last row of the one before give every memo in no folder once, in
// order, ties by id; the count agrees, and the excluded memo is in neither. Over every memo they
// give every memo once, in the same order.
TEST_P(SourceListPageTest, PagesReadOnFromTheLastRowGiveTheWholeOrder)
{
    // id, day captured, day of the note file's change (0: none), folder
    const struct {
        const char *id;
        int captured, changed;
        const char *folder;
    } memos[] = {
        {"A", 1, 9, nullptr}, {"B", 2, 0, nullptr}, {"C", 3, 0, nullptr}, {"D", 3, 0, nullptr},
        {"E", 4, 0, "Work"},  {"F", 5, 2, nullptr}, {"G", 6, 0, ""},      {"X", 7, 0, nullptr},
    };
    for (const auto &memo : memos) {
        Source source = makeSource(QString(), at(memo.captured));
        source.id = QString::fromUtf8(memo.id);
        if (memo.changed)
            source.markdownUpdatedAt = at(memo.changed);
        if (memo.folder)
            source.folder = QString::fromUtf8(memo.folder);
        insert(source);
    }
    const ListPageCase &c = GetParam();
    const QStringList excluded{QStringLiteral("X")};
    for (const bool everyMemo : {false, true}) {
        for (const int size : {1, 2, 3, 10}) {
            SCOPED_TRACE(size);
            SCOPED_TRACE(everyMemo);
            EXPECT_EQ(pagedIds(c.order, everyMemo, excluded, size), everyMemo ? c.allIds : c.ids);
        }
    }
    EXPECT_EQ(m_queue->read([&](SqlConnection &db) { return SourceRepository::countUnfiled(db, excluded); })
                  .valueOr(-1),
              c.ids.size());
    QStringList byId;
    QString afterId;
    while (true) {
        const auto piece = m_queue->read([&](SqlConnection &db) {
            return SourceRepository::fetchUnfiledListRowsAfterId(db, afterId, 2);
        });
        ASSERT_TRUE(piece.ok());
        if (piece.value().isEmpty())
            break;
        for (const Source &row : piece.value())
            byId.append(row.id);
        afterId = piece.value().last().id;
    }
    EXPECT_EQ(byId, (QStringList{"A", "B", "C", "D", "F", "G", "X"}));
}

using PageOrder = SourceRepository::ListPageOrder;
const ListPageCase listPageCases[] = {
    {"NewestCapture", PageOrder::newestCapture, {"G", "F", "D", "C", "B", "A"},
     {"X", "G", "F", "E", "D", "C", "B", "A"}},
    {"OldestCapture", PageOrder::oldestCapture, {"A", "B", "C", "D", "F", "G"},
     {"A", "B", "C", "D", "E", "F", "G", "X"}},
    {"NewestChange", PageOrder::newestChange, {"A", "G", "D", "C", "F", "B"},
     {"A", "X", "G", "E", "D", "C", "F", "B"}},
};

INSTANTIATE_TEST_SUITE_P(Orders, SourceListPageTest, ::testing::ValuesIn(listPageCases),
                         quorlin::test::CaseNames());

// How six memos (S0 … S5, two a second) have a time stored: an SQL expression for each.
struct StoredTimeCase {
    const char *name;
    const char *times[6];
    friend void PrintTo(const StoredTimeCase &c, std::ostream *out) { *out << c.name; }
};

class StoredTimePageTest : public SourceListRowsTest, public ::testing::WithParamInterface<StoredTimeCase> {};

// Pages of one to four rows read on from the last row of the one before give every memo that
// can be read once, in order of its stored time (ties by id), whichever form each time is
// stored in: the capture time in every order, and the note file's change time in the order by
// change. A time the decoding refuses (with a zone) leaves its memo out and the pages go on.
// A changed memo placed by the same order among the rows read keeps it.
TEST_P(StoredTimePageTest, PagesGiveEveryMemoOnceInOrderWhateverFormItsTimeIsStoredIn)
{
    using Order = SourceRepository::ListPageOrder;
    const StoredTimeCase &c = GetParam();
    for (const char *column : {"captured_at", "markdown_updated_at"}) {
        exec(QStringLiteral("DELETE FROM source"));
        for (int i = 0; i < 6; ++i) {
            // Ids against the order of the times, so that ties by id are seen.
            Source source = makeSource(QStringLiteral("메모 %1").arg(i), at(1, 11));
            source.id = QStringLiteral("S%1").arg(i);
            insert(source);
            exec(QStringLiteral("UPDATE source SET %1 = %2 WHERE id = ?").arg(QLatin1String(column),
                                                                              QLatin1String(c.times[i])),
                 {source.id});
        }
        // The order the pages must give: by stored text, then id, of those whose time reads.
        const auto stored = m_queue->read([&](SqlConnection &db) {
            return db.queryAll(QStringLiteral("SELECT id, %1 AS time FROM source").arg(QLatin1String(column)));
        });
        ASSERT_TRUE(stored.ok());
        QList<std::pair<QString, QString>> keys;
        for (const QVariantMap &row : stored.value()) {
            if (recordrow::dateTimeFromText(row.value(QStringLiteral("time")).toString()))
                keys.append({row.value(QStringLiteral("time")).toString(), row.value(QStringLiteral("id")).toString()});
        }
        std::sort(keys.begin(), keys.end());
        QStringList oldest;
        std::optional<QDateTime> previous;
        for (const auto &key : std::as_const(keys)) {
            oldest.append(key.second);
            // The order of the stored texts is the order in time.
            const QDateTime time = *recordrow::dateTimeFromText(key.first);
            EXPECT_TRUE(!previous || *previous <= time) << key.first.toStdString();
            previous = time;
        }
        QStringList newest = oldest;
        std::reverse(newest.begin(), newest.end());
        const bool captured = QLatin1String(column) == QLatin1String("captured_at");
        const struct {
            const char *name;
            Order order;
            const QStringList &expected;
        } orders[] = {
            {"newest capture", Order::newestCapture, newest},
            {"oldest capture", Order::oldestCapture, oldest},
            {"newest change", Order::newestChange, newest},
        };
        for (const auto &order : orders) {
            if (!captured && order.order != Order::newestChange)
                continue;
            for (const bool everyMemo : {false, true}) {
                for (const int size : {1, 2, 3, 4}) {
                    SCOPED_TRACE(::testing::Message() << column << ", " << order.name
                                                      << (everyMemo ? ", every memo" : ", in no folder")
                                                      << ", pages of " << size);
                    EXPECT_EQ(pagedIds(order.order, everyMemo, {}, size), order.expected);
                }
            }
            // The rows as read sort the same way in the order a list places a changed memo by.
            const auto rows = m_queue->read([&](SqlConnection &db) {
                return SourceRepository::fetchListPage(db, order.order, nullptr, 10);
            });
            ASSERT_TRUE(rows.ok());
            for (qsizetype i = 0; i + 1 < rows.value().size(); ++i) {
                EXPECT_TRUE(SourceRepository::comesBefore(order.order, rows.value().at(i), rows.value().at(i + 1)));
                EXPECT_FALSE(SourceRepository::comesBefore(order.order, rows.value().at(i + 1), rows.value().at(i)));
            }
        }
    }
}

const StoredTimeCase storedTimeCases[] = {
    {"WholeSeconds",
     {"'2026-03-01 12:00:00'", "'2026-03-01 12:00:00'", "'2026-03-01 12:00:01'", "'2026-03-01 12:00:01'",
      "'2026-03-01 12:00:02'", "'2026-03-01 12:00:02'"}},
    {"Milliseconds",
     {"'2026-03-01 12:00:02.500'", "'2026-03-01 12:00:02.000'", "'2026-03-01 12:00:01.500'",
      "'2026-03-01 12:00:01.000'", "'2026-03-01 12:00:00.500'", "'2026-03-01 12:00:00.000'"}},
    {"OneSecondInBothForms",
     {"'2026-03-01 12:00:00.000'", "'2026-03-01 12:00:00'", "'2026-03-01 12:00:01'", "'2026-03-01 12:00:01.000'",
      "'2026-03-01 12:00:02.000'", "'2026-03-01 12:00:02'"}},
    {"WholeSecondsBetweenMilliseconds",
     {"'2026-03-01 12:00:01'", "'2026-03-01 12:00:00.999'", "'2026-03-01 12:00:01.001'", "'2026-03-01 12:00:01'",
      "'2026-03-01 12:00:00'", "'2026-03-01 12:00:01.000'"}},
    {"AsTheDefaultWrites",
     {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP", "datetime('now', '-1 second')",
      "strftime('%Y-%m-%d %H:%M:%f', 'now')", "CURRENT_TIMESTAMP"}},
    {"WithAZone",
     {"'2026-03-01 12:00:00+00:00'", "'2026-03-01 12:00:00'", "'2026-03-01 12:00:01Z'", "'2026-03-01 12:00:01'",
      "'2026-03-01 12:00:02.000+09:00'", "'2026-03-01 12:00:02'"}},
};

INSTANTIATE_TEST_SUITE_P(Forms, StoredTimePageTest, ::testing::ValuesIn(storedTimeCases),
                         quorlin::test::CaseNames());

// A range of capture times holds the memos captured in it whichever form their time is stored
// in: whole seconds lie at the start of their second, not before it.
TEST_F(SourceListRowsTest, CaptureRangesHoldTimesStoredInWholeSeconds)
{
    const struct {
        const char *id;
        const char *stored;
    } memos[] = {
        {"before", "'2026-03-01 11:59:59.999'"}, {"start", "'2026-03-01 12:00:00'"},
        {"start.000", "'2026-03-01 12:00:00.000'"}, {"within", "'2026-03-01 12:00:00.500'"},
        {"end", "'2026-03-01 12:00:01'"}, {"end.000", "'2026-03-01 12:00:01.000'"},
    };
    for (const auto &memo : memos) {
        Source source = makeSource(QString(), at(1));
        source.id = QString::fromUtf8(memo.id);
        insert(source);
        exec(QStringLiteral("UPDATE source SET captured_at = %1 WHERE id = ?").arg(QLatin1String(memo.stored)),
             {source.id});
    }
    const auto ids = [&](const QDateTime &from, const QDateTime &to) {
        QStringList found;
        for (const Source &memo : m_queue
                                      ->read([&](SqlConnection &db) {
                                          return SourceRepository::fetchCaptured(db, from, to, 10);
                                      })
                                      .valueOr({}))
            found.append(memo.id);
        found.sort();
        return found;
    };
    const QDateTime second(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    EXPECT_EQ(ids(second, second.addSecs(1)), (QStringList{"start", "start.000", "within"}));
    EXPECT_EQ(ids(second.addMSecs(500), second.addSecs(2)), (QStringList{"end", "end.000", "within"}));
    EXPECT_EQ(ids(second.addMSecs(-1), second), (QStringList{"before"}));
}

// The queue takes its pending and interrupted memos as light rows and measures a memo's input
// against the longest a note is written from without loading it: from the stored sizes where
// they settle it, else by counting its bytes a piece at a time. Its state is saved alone, so a
// light row's save keeps the bodies.
TEST_F(SourceListRowsTest, PendingHugeMemosAreTakenAndMeasuredWithoutLoadingThem)
{
    constexpr qsizetype hugeLength = 8 * 1024 * 1024; // 24 MiB of UTF-8
    const QString pair = QString::fromUtf16(u"\U0001F600");
    const auto add = [&](const QString &id, ProcessingStatus status) {
        Source source = makeSource(QString(), at(1));
        source.id = id;
        source.processingStatus = status;
        source.content = QString(hugeLength, u'가');
        source.ocrText = QStringLiteral("ab") + pair; // four units in six bytes
        insert(source);
    };
    add(QStringLiteral("PENDING"), ProcessingStatus::pending);
    add(QStringLiteral("PROCESSING"), ProcessingStatus::processing);
    const qsizetype units = hugeLength + 4;
    const qsizetype bytes = 3 * hugeLength + 6;
    const qsizetype leastBySize = hugeLength + 2; // a third of each value's bytes
    const QStringList bodies = {QStringLiteral("content"), QStringLiteral("ocr_text"),
                                QStringLiteral("transcript"), QStringLiteral("user_note")};
    const struct {
        const char *name;
        QStringList columns;
        qsizetype limit;
        bool longer;
    } cases[] = {
        {"one unit short, counted", bodies, units - 1, true},
        {"exactly the limit, counted", bodies, units, false},
        {"settled by the sizes: over", bodies, leastBySize - 1, true},
        {"settled by the sizes: within", bodies, bytes, false},
        {"the pair counts two", {QStringLiteral("ocr_text")}, 3, true},
        {"no user note", {QStringLiteral("user_note")}, 0, false},
    };

    sqlite3_int64 memoryUsed = 0;
    sqlite3_int64 memoryPeak = 0;
    const auto read = m_queue->read([&](SqlConnection &db) {
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &memoryUsed, &memoryPeak, 1);
        QList<Source> rows = SourceRepository::fetchPending(db, 10);
        rows += SourceRepository::fetchPending(db, 10, {QStringLiteral("other")});
        rows += SourceRepository::fetchProcessing(db);
        EXPECT_TRUE(SourceRepository::hasPending(db));
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(SourceRepository::bodiesLongerThan(db, QStringLiteral("PENDING"), c.columns, c.limit),
                      std::optional<bool>(c.longer));
        }
        EXPECT_EQ(SourceRepository::bodiesLongerThan(db, QStringLiteral("GONE"), bodies, 0), std::nullopt);
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &memoryUsed, &memoryPeak, 0);
        return rows;
    });
    ASSERT_TRUE(read.ok());
    EXPECT_LT(memoryPeak, 8 * 1024 * 1024);
    const QList<Source> &rows = read.value();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).id, QStringLiteral("PENDING"));
    EXPECT_EQ(rows.at(1).id, QStringLiteral("PENDING"));
    EXPECT_EQ(rows.at(2).id, QStringLiteral("PROCESSING"));
    for (const Source &row : rows)
        EXPECT_TRUE(row.bodiesOmitted && !row.content && !row.ocrText);

    Source failed = rows.at(0);
    failed.processingStatus = ProcessingStatus::failed;
    failed.markdownStatus = MarkdownStatus::failed;
    failed.markdownError = QStringLiteral("너무 길어요");
    ASSERT_TRUE(m_queue->write([&](SqlConnection &db) { SourceRepository::saveState(db, failed); }).ok());
    const std::optional<Source> kept = stored(failed.id);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->processingStatus, ProcessingStatus::failed);
    EXPECT_EQ(kept->markdownError, failed.markdownError);
    EXPECT_EQ(kept->content ? kept->content->size() : 0, hugeLength);
    EXPECT_EQ(kept->ocrText, QStringLiteral("ab") + pair);
    failed.id = QStringLiteral("GONE");
    EXPECT_FALSE(m_queue->write([&](SqlConnection &db) { SourceRepository::saveState(db, failed); }).ok());
}

// Records the SQL of every statement the connection runs.
int recordStatement(unsigned, void *context, void *statement, void *)
{
    static_cast<QStringList *>(context)->append(
        QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement))));
    return 0;
}

TEST_F(SourceListRowsTest, AHugeMemoIsListedWithoutItsBodyInAnySelectedColumn)
{
    Source huge = makeSource(QString(), at(2));
    huge.id = QStringLiteral("HUGE");
    huge.content = QString(50 * 1024 * 1024, u'x');
    huge.ocrText = QStringLiteral("ocr");
    huge.transcript = QStringLiteral("said");
    huge.userNote = QStringLiteral("note");
    insert(huge);
    huge.content.reset(); // the test keeps no second copy

    QStringList statements;
    sqlite3_int64 memoryUsed = 0;
    sqlite3_int64 memoryPeak = 0;
    const auto rows = m_queue->read([&](SqlConnection &db) {
        // SQLite's own memory at its peak: a head read by substr() loads the whole 50 MB body.
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &memoryUsed, &memoryPeak, 1);
        sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &recordStatement, &statements);
        QList<Source> listed = SourceRepository::fetchListRowsNewestFirst(db);
        listed += SourceRepository::fetchFiledListRows(db);
        listed += SourceRepository::fetchUnfiledListRows(db);
        using Order = SourceRepository::ListPageOrder;
        for (const Order order : {Order::newestCapture, Order::oldestCapture, Order::newestChange})
            listed += SourceRepository::fetchUnfiledListPage(db, order, nullptr, {}, 10);
        listed += SourceRepository::fetchListPage(db, SourceRepository::ListPageOrder::newestCapture,
                                                  nullptr, 10);
        listed += SourceRepository::fetchUnfiledListRowsAfterId(db, QString(), 10);
        EXPECT_EQ(SourceRepository::countUnfiled(db, {}), 1);
        sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &memoryUsed, &memoryPeak, 0);
        return listed;
    });
    ASSERT_TRUE(rows.ok());
    EXPECT_LT(memoryPeak, 8 * 1024 * 1024);
    ASSERT_EQ(rows.value().size(), 7); // all, unfiled, four pages and a walk
    for (const Source &row : rows.value()) {
        EXPECT_FALSE(row.content || row.ocrText || row.transcript || row.userNote);
        ASSERT_TRUE(row.bodyHead);
        EXPECT_EQ(row.bodyHead->size(), Source::listHeadLength);
    }

    // No selected column comes straight from a body column: only their types are selected, and
    // their heads are read apart, a few kilobytes each. (The encoding is asked once per read.)
    // The lists' eight reads and the count's three: the stored counts and the rows taken off.
    statements.removeIf([](const QString &sql) { return sql == QLatin1String("PRAGMA encoding"); });
    ASSERT_EQ(statements.size(), 11);
    const QStringList bodies = {"content", "ocr_text", "transcript", "user_note"};
    ASSERT_TRUE(m_queue->read([&](SqlConnection &db) {
        for (const QString &sql : std::as_const(statements)) {
            sqlite3_stmt *statement = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db.handle(), sql.toUtf8().constData(), -1, &statement,
                                         nullptr),
                      SQLITE_OK);
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const char *origin = sqlite3_column_origin_name(statement, column);
                const QString name = QString::fromUtf8(sqlite3_column_name(statement, column));
                EXPECT_FALSE(origin && bodies.contains(QString::fromUtf8(origin))) << origin;
                EXPECT_FALSE(bodies.contains(name)) << name.toStdString();
            }
            sqlite3_finalize(statement);
        }
    }).ok());
}

// The steps of SQLite's plan for sql, its parameters left unbound, joined by "; ".
QString queryPlan(SqlConnection &db, const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    QStringList steps;
    if (sqlite3_prepare_v2(db.handle(), ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData(), -1, &statement,
                           nullptr)
        == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            steps.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 3))));
    }
    sqlite3_finalize(statement);
    return steps.join(QLatin1String("; "));
}

// The pages SQLite fetched on a connection since the last call, from its cache or the file.
int pagesFetched(SqlConnection &db)
{
    int fetched = 0;
    for (const int counter : {SQLITE_DBSTATUS_CACHE_HIT, SQLITE_DBSTATUS_CACHE_MISS}) {
        int current = 0;
        int highwater = 0;
        sqlite3_db_status(db.handle(), counter, &current, &highwater, 1);
        fetched += current;
    }
    return fetched;
}

// A memo's columns after its body (title, folder, capture time, …) lie behind the body's overflow
// chain in the row: every read of a list row, a page of placements or heads, or the queue's
// pending batch takes them from the head index instead, and fetches a handful of pages however
// long the body is, never the chain's thousands; a read in an indexed order still takes its
// order from that index rather than sorting every memo.
TEST_F(SourceListRowsTest, ListReadsOfHugeMemosNeverWalkTheirBodies)
{
    constexpr qsizetype hugeLength = 4 * 1024 * 1024; // 12 MiB of UTF-8: some 3 000 pages
    const auto add = [&](const char *id, std::optional<QString> folder, ProcessingStatus status, int day) {
        Source source = makeSource(QStringLiteral("제목 %1").arg(QLatin1String(id)), at(day));
        source.id = QString::fromLatin1(id);
        source.folder = std::move(folder);
        source.processingStatus = status;
        source.content = QString(hugeLength, u'가');
        insert(source);
    };
    add("UNFILED", std::nullopt, ProcessingStatus::pending, 3);
    add("FILED", QStringLiteral("일"), ProcessingStatus::processing, 2);
    Source small = makeSource(QStringLiteral("제목 SMALL"), at(1));
    small.id = QStringLiteral("SMALL");
    small.content = QStringLiteral("짧은 본문");
    insert(small);

    using Repo = SourceRepository;
    using Order = Repo::ListPageOrder;
    const QStringList hugeIds = {QStringLiteral("UNFILED"), QStringLiteral("FILED")};
    const struct {
        const char *name;
        std::function<QList<Source>(SqlConnection &)> read;
        int rows;
        bool sorts = false; // no index gives its order: it sorts the rows it reads
    } cases[] = {
        {"newest first", [](SqlConnection &db) { return Repo::fetchListRowsNewestFirst(db); }, 3},
        {"filed", [](SqlConnection &db) { return Repo::fetchFiledListRows(db); }, 1, true},
        {"unfiled", [](SqlConnection &db) { return Repo::fetchUnfiledListRows(db, 10); }, 2},
        {"unfiled page, newest capture",
         [](SqlConnection &db) { return Repo::fetchUnfiledListPage(db, Order::newestCapture, nullptr, {}, 10); }, 2},
        {"unfiled page, oldest capture",
         [](SqlConnection &db) { return Repo::fetchUnfiledListPage(db, Order::oldestCapture, nullptr, {}, 10); }, 2},
        {"unfiled page, newest change",
         [](SqlConnection &db) { return Repo::fetchUnfiledListPage(db, Order::newestChange, nullptr, {}, 10); }, 2, true},
        {"page, newest capture",
         [](SqlConnection &db) { return Repo::fetchListPage(db, Order::newestCapture, nullptr, 10); }, 3},
        {"page, newest change",
         [](SqlConnection &db) { return Repo::fetchListPage(db, Order::newestChange, nullptr, 10); }, 3, true},
        {"walk by id", [](SqlConnection &db) { return Repo::fetchListRowsAfterId(db, QString(), 10); }, 3},
        {"unfiled walk by id",
         [](SqlConnection &db) { return Repo::fetchUnfiledListRowsAfterId(db, QString(), 10); }, 2},
        {"a folder's rows", [](SqlConnection &db) { return Repo::fetchFolderListRows(db, {QStringLiteral("일")}); }, 1, true},
        {"one row by id",
         [](SqlConnection &db) {
             return QList<Source>{Repo::listRow(db, QStringLiteral("UNFILED")).value_or(Source())};
         },
         1},
        {"pending batch", [](SqlConnection &db) { return Repo::fetchPending(db, 10); }, 2, true},
        {"pending batch past some",
         [](SqlConnection &db) { return Repo::fetchPending(db, 10, {QStringLiteral("SMALL")}); }, 1, true},
        {"interrupted", [](SqlConnection &db) { return Repo::fetchProcessing(db); }, 1},
        {"newest heads",
         [](SqlConnection &db) {
             return Repo::fetchBodyHeadRows(db, QStringLiteral("ORDER BY captured_at DESC LIMIT ?"), {10}, 40);
         },
         3},
        {"a page of heads",
         [](SqlConnection &db) {
             qint64 lastRow = 0;
             return SourcePages::sourceHeads(db, 0, 10, 40, &lastRow);
         },
         3},
        {"a page of placements",
         [](SqlConnection &db) {
             qint64 lastRow = 0;
             QList<Source> rows;
             for (const SourcePlacement &placement : SourcePages::placements(db, 0, 10, &lastRow)) {
                 Source row;
                 row.id = placement.id;
                 row.title = placement.title;
                 row.folder = placement.folder;
                 rows.append(row);
             }
             return rows;
         },
         3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int fetched = 0;
        QStringList statements;
        QStringList plans;
        const auto read = m_queue->read([&](SqlConnection &db) {
            pagesFetched(db);
            sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &recordStatement, &statements);
            QList<Source> rows = c.read(db);
            sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
            fetched = pagesFetched(db);
            for (const QString &sql : std::as_const(statements)) {
                if (sql.startsWith(QLatin1String("SELECT")))
                    plans.append(queryPlan(db, sql));
            }
            return rows;
        });
        ASSERT_TRUE(read.ok());
        ASSERT_EQ(plans.size(), 1);
        EXPECT_TRUE(plans.first().contains(QLatin1String("USING COVERING INDEX idx_source_head"))) << plans.first().toStdString();
        // A page in an indexed order reads its own rows, not every memo's to sort them.
        if (!c.sorts) {
            EXPECT_FALSE(plans.first().contains(QLatin1String("TEMP B-TREE"))) << plans.first().toStdString();
        }
        ASSERT_EQ(read.value().size(), c.rows);
        for (const Source &row : read.value()) {
            // What lies after the body in the row is read all the same.
            EXPECT_EQ(row.title, QStringLiteral("제목 %1").arg(row.id)) << row.id.toStdString();
            EXPECT_EQ(row.folder, row.id == QLatin1String("FILED") ? std::optional(QStringLiteral("일")) : std::nullopt);
        }
        EXPECT_LT(fetched, 200);
    }
    // The counts of what the lists show look at the values the rows are decoded by in the
    // indexes alone.
    const auto counted = m_queue->read([&](SqlConnection &db) {
        pagesFetched(db);
        const Repo::MemoCounts counts = Repo::countShown(db, {});
        return std::pair{counts, pagesFetched(db)};
    });
    ASSERT_TRUE(counted.ok());
    EXPECT_EQ(counted.value().first.unfiled, 2);
    EXPECT_EQ(counted.value().first.byFolder, (QHash<QString, int>{{QStringLiteral("일"), 1}}));
    EXPECT_LT(counted.value().second, 200);
}

TEST_F(SourceListRowsTest, TextSearchFindsEveryShownFieldIgnoringCase)
{
    struct Field {
        const char *id;
        std::optional<QString> Source::*field;
    };
    const Field fields[] = {
        {"T", &Source::title},       {"C", &Source::content},     {"S", &Source::summary},
        {"O", &Source::ocrText},     {"R", &Source::transcript},  {"N", &Source::userNote},
        {"W", &Source::windowTitle}, {"A", &Source::application},
    };
    int day = 1;
    for (const Field &f : fields) {
        Source source = makeSource(QString(), at(day++));
        source.id = QString::fromUtf8(f.id);
        source.*(f.field) = QStringLiteral("앞 ÜberWort 뒤");
        insert(source);
    }
    Source other = makeSource(QStringLiteral("다른 것"), at(20));
    other.id = QStringLiteral("X");
    insert(other);
    const auto ids = m_queue->read(
        [](SqlConnection &db) { return SourceRepository::idsContaining(db, "überwort"); });
    ASSERT_TRUE(ids.ok());
    EXPECT_EQ(ids.value(), (QStringList{"A", "W", "N", "R", "O", "S", "C", "T"}));
}

// Each folder's own memos counted over the folder index alone, however many bodies the table
// holds (a condition on id would read every row); the memos in no folder are not a folder's, and
// the excluded ones (hidden, being deleted) are taken off where they are.
TEST_F(SourceListRowsTest, CountsByFolderCountEachFolderOwnMemosThroughItsIndex)
{
    const struct {
        const char *id;
        std::optional<QString> folder;
    } memos[] = {
        {"a1", QStringLiteral("일")},         {"a2", QStringLiteral("일")},
        {"b1", QStringLiteral("일/회의")},    {"c1", QStringLiteral("Travel")},
        {"c2", QStringLiteral("travel")},     {"n1", std::nullopt},
        {"n2", std::nullopt},                 {"e1", QString()},
    };
    int day = 1;
    for (const auto &m : memos) {
        Source source = makeSource(QString(), at(day++));
        source.id = QString::fromUtf8(m.id);
        source.folder = m.folder;
        insert(source);
    }
    const QHash<QString, int> all{{QStringLiteral("일"), 2},
                                  {QStringLiteral("일/회의"), 1},
                                  {QStringLiteral("Travel"), 1},
                                  {QStringLiteral("travel"), 1}};
    const struct {
        const char *name;
        QStringList excluded;
        QHash<QString, int> counts;
        int unfiled;
    } cases[] = {
        {"none", {}, all, 3},
        {"one of two", {"a1"}, {{"일", 1}, {"일/회의", 1}, {"Travel", 1}, {"travel", 1}}, 3},
        {"a folder's only memo, twice", {"b1", "b1"}, {{"일", 2}, {"Travel", 1}, {"travel", 1}}, 3},
        {"in no folder, the empty one, unknown", {"n1", "e1", "zz"}, all, 1},
        {"every memo", {"a1", "a2", "b1", "c1", "c2", "n1", "n2", "e1"}, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto counted = m_queue->read([&](SqlConnection &db) {
            return std::pair{SourceRepository::countByFolder(db, c.excluded),
                             SourceRepository::countUnfiled(db, c.excluded)};
        });
        ASSERT_TRUE(counted.ok());
        EXPECT_EQ(counted.value().first, c.counts);
        EXPECT_EQ(counted.value().second, c.unfiled);
    }
    const auto plan = m_queue->read([&](SqlConnection &db) {
        QStringList lines;
        SqlStatement explain = db.prepare(QStringLiteral(
            "EXPLAIN QUERY PLAN SELECT folder, COUNT(*) FROM source WHERE folder IS NOT NULL "
            "AND folder <> '' GROUP BY folder"));
        while (explain.next())
            lines.append(explain.value(3).toString());
        return lines.join(u'\n');
    });
    ASSERT_TRUE(plan.ok());
    EXPECT_TRUE(plan.value().contains(QStringLiteral("COVERING INDEX idx_source_folder")))
        << plan.value().toStdString();
}

} // namespace
} // namespace quorlin::storage
