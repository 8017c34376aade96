// The tables of the keyword index: the pair tokens of a text, the three tables kept in step by
// every replacement and removal, and a replacement that reads a few rows rather than all.

#include "keywordtablescheck.h"

#include "storage/databasequeue.h"
#include "storage/keywordtables.h"
#include "storage/sqlconnection.h"
#include "support/testdatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>

namespace quorlin::storage {
namespace {

class KeywordTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_queue = quorlin::test::openMigratedTestDatabase(m_dir.path());
        ASSERT_NE(m_queue, nullptr);
    }

    void write(const std::function<void(SqlConnection &)> &fn)
    {
        const auto written = m_queue->write(fn);
        ASSERT_TRUE(written.ok()) << written.error().message().toStdString();
    }

    QVariantList column(const QString &sql) { return test::columnValues(*m_queue, sql); }
    void expectTablesAgree(const QStringList &pairs) { test::expectKeywordTablesAgree(*m_queue, pairs); }

    QTemporaryDir m_dir;
    std::unique_ptr<DatabaseQueue> m_queue;
};

TEST(KeywordPairsTest, PairsAreAdjacentCodePointsAsLikeComparesThem)
{
    struct Case {
        QString text;
        QStringList pairs;
    };
    const QChar lone(char16_t(0xD800));
    const Case cases[] = {
        {QStringLiteral("근로계약서"), {"근로", "로계", "계약", "약서"}},
        // ASCII letters fold to lower case, as LIKE ignores their case; other letters do not.
        {QStringLiteral("Q3 예산"), {"q3", "예산"}},
        {QStringLiteral("Budget와"), {"bu", "ud", "dg", "ge", "et", "t와"}},
        {QStringLiteral("ÀB é"), {QStringLiteral("Àb")}},
        // ASCII punctuation and spaces end a run; no term holds them.
        {QStringLiteral("a-b c_d \"e\" (f) g:h*"), {}},
        {QStringLiteral("가"), {}},
        // Code points, not UTF-16 units: a letter beyond U+FFFF is one.
        {QStringLiteral("𝐀𝐁"), {QStringLiteral("𝐀𝐁")}},
        // A mark without a composed form stays a code point of its own.
        {QStringLiteral("회\u0301의"), {QStringLiteral("회\u0301"), QStringLiteral("\u0301의")}},
        {QStringLiteral("회의").normalized(QString::NormalizationForm_D),
         {QStringLiteral("\u1112\u116c"), QStringLiteral("\u116c\u110b"), QStringLiteral("\u110b\u1174")}},
        // What cannot be stored as UTF-8 is what SQLite will hand back: U+FFFD.
        {QStringLiteral("a") + lone + QStringLiteral("b"), {QStringLiteral("a\uFFFD"), QStringLiteral("\uFFFDb")}},
        {QString(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(KeywordTables::pairs(c.text), c.pairs);
    }
    // Distinct pairs, in code-point order of the pair, whatever the text's order.
    EXPECT_EQ(KeywordTables::pairDocument(QStringLiteral("약서 계약, 계약!")), QStringLiteral("계약 약서"));
    EXPECT_EQ(KeywordTables::pairDocument(QStringLiteral("AB ab Ab")), QStringLiteral("ab"));
    EXPECT_EQ(KeywordTables::pairDocument(QStringLiteral("- 가 -")), QString());
}

TEST_F(KeywordTablesTest, ReplaceAndRemoveKeepTheThreeTablesInStep)
{
    const QChar lone(char16_t(0xDC00));
    write([&](SqlConnection &db) {
        KeywordTables::replace(db, QStringLiteral("A"), QStringLiteral("근로계약서 작성"));
        KeywordTables::replace(db, QStringLiteral("B"), QStringLiteral("회의에서 계약 논의"));
        KeywordTables::replace(db, QStringLiteral("C"), QStringLiteral("broken ") + lone + QStringLiteral("계약"));
        KeywordTables::replace(db, QStringLiteral("D"), QStringLiteral("회의").normalized(QString::NormalizationForm_D));
    });
    const QStringList pairs = {"계약", "근로", "회의", "논의", "작성", "ro", QStringLiteral("\uFFFD계"),
                               QStringLiteral("\u1112\u116c")};
    expectTablesAgree(pairs);

    write([](SqlConnection &db) {
        KeywordTables::replace(db, QStringLiteral("A"), QStringLiteral("회의록 정리"));
        KeywordTables::replace(db, QStringLiteral("B"), QString()); // no text: no row
        KeywordTables::remove(db, QStringLiteral("C"));
        KeywordTables::remove(db, QStringLiteral("nobody"));
    });
    expectTablesAgree(pairs);
    EXPECT_EQ(column(QStringLiteral("SELECT source_id FROM source_fts ORDER BY source_id")),
              (QVariantList{QStringLiteral("A"), QStringLiteral("D")}));
    EXPECT_EQ(column(QStringLiteral("SELECT text FROM source_fts WHERE source_id = 'A'")),
              QVariantList{QStringLiteral("회의록 정리")});

    // A rolled-back replacement leaves all three tables as they were.
    EXPECT_FALSE(m_queue->write([](SqlConnection &db) {
        KeywordTables::replace(db, QStringLiteral("A"), QStringLiteral("계약"));
        db.execute(QStringLiteral("SELECT no_such_column FROM source"));
    }).ok());
    expectTablesAgree(pairs);
    EXPECT_EQ(column(QStringLiteral("SELECT text FROM source_fts WHERE source_id = 'A'")),
              QVariantList{QStringLiteral("회의록 정리")});
}

// SQLite's virtual-machine steps while fn runs: the work of every statement, those the FTS5
// module runs on its own tables included. Unlike time, the count does not depend on the machine.
qint64 stepsOf(DatabaseQueue &queue, const std::function<void(SqlConnection &)> &fn)
{
    qint64 steps = 0;
    const auto written = queue.write([&](SqlConnection &db) {
        sqlite3_progress_handler(
            db.handle(), 1,
            [](void *counter) {
                ++*static_cast<qint64 *>(counter);
                return 0;
            },
            &steps);
        fn(db);
        sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
    });
    EXPECT_TRUE(written.ok());
    return steps;
}

TEST_F(KeywordTablesTest, ReplacingOrDeletingOneSourceReadsItsOwnRowsNotTheTable)
{
    auto fill = [&](int from, int to) {
        write([&](SqlConnection &db) {
            for (int i = from; i < to; ++i)
                KeywordTables::replace(db, QStringLiteral("S%1").arg(i),
                                       QStringLiteral("회의 %1번 계약 검토와 예산안 정리").arg(i));
        });
    };
    auto cost = [&] {
        return stepsOf(*m_queue, [](SqlConnection &db) {
                   KeywordTables::replace(db, QStringLiteral("S7"), QStringLiteral("새 근로계약서 초안"));
               }) +
               stepsOf(*m_queue, [](SqlConnection &db) { KeywordTables::remove(db, QStringLiteral("S7")); });
    };
    fill(0, 200);
    const qint64 small = cost();
    fill(200, 4000);
    const qint64 large = cost();
    // Twenty times the rows; a scan by source id would cost about twenty times the steps.
    EXPECT_LT(large, small * 2) << small << " steps with 200 rows, " << large << " with 4000";
    expectTablesAgree({"계약", "근로", "회의"});
}

} // namespace
} // namespace quorlin::storage
