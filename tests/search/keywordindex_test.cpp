#include "search/keywordindex.h"
#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"
#include "support/datarootfixture.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace quorlin::search {
namespace {

using storage::SqlConnection;

class KeywordIndexTest : public test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        m_queue = test::openMigratedTestDatabase(tempPath());
        ASSERT_TRUE(m_queue);
        m_index = std::make_unique<KeywordIndex>(*m_queue);
    }

    void index(const QString &id, const QString &text)
    {
        ASSERT_TRUE(m_queue->write([&](SqlConnection &db) { KeywordIndex::index(db, id, text); }).ok());
    }

    QStringList search(const QString &query, int limit = 10)
    {
        auto result = m_index->search(query, limit);
        EXPECT_TRUE(result.ok()) << query.left(40).toStdString() << ": "
                                 << (result.ok() ? "" : result.error().message().toStdString());
        return result.valueOr({});
    }

    QStringList keywordSearch(const QStringList &longTerms, const QStringList &shortTerms, int limit = 10)
    {
        auto result = m_queue->read([&](SqlConnection &db) {
            return KeywordIndex::keywordSearch(db, longTerms, limit, shortTerms);
        });
        EXPECT_TRUE(result.ok());
        return result.valueOr({});
    }

    qint64 rowCount(const QString &id)
    {
        return m_queue->read([&](SqlConnection &db) {
            return db.queryValue(QStringLiteral("SELECT COUNT(*) FROM source_fts WHERE source_id = ?"), {id})
                .toLongLong();
        }).valueOr(-1);
    }

    std::unique_ptr<storage::DatabaseQueue> m_queue;
    std::unique_ptr<KeywordIndex> m_index;
};

TEST_F(KeywordIndexTest, TermsSplitIntoPrefixesAndTwoCharacterWords)
{
    const KeywordIndex::SearchTerms terms = KeywordIndex::searchTerms(QStringLiteral("abcdef와 회의 계약을"));
    EXPECT_EQ(terms.longTerms, (QStringList{QStringLiteral("abc"), QStringLiteral("abcd"),
                                            QStringLiteral("abcde"), QStringLiteral("abcdef")}));
    EXPECT_EQ(terms.shortTerms, (QStringList{QStringLiteral("계약"), QStringLiteral("회의")}));
    EXPECT_EQ(KeywordIndex::matchExpression(terms.longTerms),
              QStringLiteral("\"abc\" OR \"abcd\" OR \"abcde\" OR \"abcdef\""));
    EXPECT_EQ(KeywordIndex::matchExpression({QStringLiteral("x\"yz"), QStringLiteral("bcd")}),
              QStringLiteral("\"bcd\" OR \"xyz\""));
    EXPECT_EQ(KeywordIndex::hitsExpression(2), QStringLiteral("(text LIKE ?) + (text LIKE ?)"));

    // Shared prefixes come once; "회의록" gives 회의록 only, its 회의 is not a short term.
    const KeywordIndex::SearchTerms shared = KeywordIndex::searchTerms(QStringLiteral("회의록 회의실"));
    EXPECT_EQ(shared.longTerms, (QStringList{QStringLiteral("회의록"), QStringLiteral("회의실")}));
    EXPECT_TRUE(shared.shortTerms.isEmpty());
}

TEST_F(KeywordIndexTest, IndexKeepsOneRowPerSourceAndEmptyTextRemovesIt)
{
    index(QStringLiteral("A"), QStringLiteral("분기 예산 보고서"));
    index(QStringLiteral("A"), QStringLiteral("고객 인터뷰 녹취록"));
    EXPECT_EQ(rowCount(QStringLiteral("A")), 1);
    EXPECT_TRUE(search(QStringLiteral("보고서")).isEmpty());
    EXPECT_EQ(search(QStringLiteral("녹취록")), QStringList{QStringLiteral("A")});

    index(QStringLiteral("A"), QString());
    EXPECT_EQ(rowCount(QStringLiteral("A")), 0);
    EXPECT_TRUE(search(QStringLiteral("녹취록")).isEmpty());
}

TEST_F(KeywordIndexTest, FindsKoreanWordsOfEveryLength)
{
    index(QStringLiteral("minutes"), QStringLiteral("어제 회의록을 공유했다"));
    index(QStringLiteral("both"), QStringLiteral("회의에서 계약 조건을 논의했다"));
    index(QStringLiteral("contract"), QStringLiteral("새 계약서 초안"));
    index(QStringLiteral("other"), QStringLiteral("주말 등산 계획"));

    // Three syllables through the full-text table; the prefix 회의 is not searched alone.
    EXPECT_EQ(search(QStringLiteral("회의록은?")), QStringList{QStringLiteral("minutes")});
    // Two syllables through LIKE, ordered by the number of words found.
    const QStringList two = search(QStringLiteral("회의 계약"));
    ASSERT_EQ(two.size(), 3);
    EXPECT_EQ(two.first(), QStringLiteral("both"));
    EXPECT_TRUE(two.contains(QStringLiteral("minutes")) && two.contains(QStringLiteral("contract")));
    // A longer word also matches by its three-character prefix.
    EXPECT_EQ(search(QStringLiteral("계약서류")), QStringList{QStringLiteral("contract")});
    // Decomposed text and query meet in the composed form.
    index(QStringLiteral("nfd"), QStringLiteral("분기별 예산안").normalized(QString::NormalizationForm_D));
    EXPECT_EQ(search(QStringLiteral("예산안")), QStringList{QStringLiteral("nfd")});
    EXPECT_EQ(search(QStringLiteral("분기별").normalized(QString::NormalizationForm_D)),
              QStringList{QStringLiteral("nfd")});
}

TEST_F(KeywordIndexTest, MergesFullTextRankWithShortWordHits)
{
    index(QStringLiteral("A"), QStringLiteral("xyzzy xyzzy xyzzy"));
    index(QStringLiteral("B"), QStringLiteral("xyzzy 회의 계약 알림 공지 일정 사항 정리 문서 목록"));
    index(QStringLiteral("C"), QStringLiteral("xyzzy 가나 다라 마바 사아 자차 카타 파하 가나 다라 "
                                              "마바 사아 자차 카타 파하 가나 다라 마바 사아"));
    index(QStringLiteral("D"), QStringLiteral("회의 뿐"));
    const QStringList fullText = keywordSearch({QStringLiteral("xyzzy")}, {});
    ASSERT_EQ(fullText, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    const QStringList shortTerms{QStringLiteral("계약"), QStringLiteral("회의")};
    // Scores A 1, B 2 + 1, C 1, D 1; equal scores by full-text position, D has none.
    EXPECT_EQ(keywordSearch({QStringLiteral("xyzzy")}, shortTerms),
              (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_EQ(keywordSearch({QStringLiteral("xyzzy")}, shortTerms, 2),
              (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    // Only short terms: the LIKE query alone, most hits first.
    EXPECT_EQ(keywordSearch({}, shortTerms), (QStringList{QStringLiteral("B"), QStringLiteral("D")}));
}

TEST_F(KeywordIndexTest, QueriesWithoutTermsNeverTouchTheDatabase)
{
    index(QStringLiteral("A"), QStringLiteral("메모를 정리한 내용"));
    m_queue->close();
    for (const QString &query : {QStringLiteral("메모를 정리해줘"), QStringLiteral("무엇을 알려줘?"),
                                 QStringLiteral("a 가 b"), QStringLiteral("%%"), QStringLiteral("__ _"),
                                 QStringLiteral("\"';--*"), QString(), QStringLiteral("😀👍🏽")}) {
        auto result = m_index->search(query, 10);
        ASSERT_TRUE(result.ok()) << query.toStdString();
        EXPECT_TRUE(result->isEmpty());
    }
    EXPECT_TRUE(m_index->search(QStringLiteral("회의록"), 0).ok());
    EXPECT_FALSE(m_index->search(QStringLiteral("회의록"), 10).ok()) << "a real search reads";
}

TEST_F(KeywordIndexTest, HostileQueriesGiveResultsNotErrors)
{
    index(QStringLiteral("A"), QStringLiteral("회의 NEAR the budget; 100% 확인_필요 \"quoted\" it's"));
    index(QStringLiteral("B"), QStringLiteral("unrelated text"));
    struct Case {
        QString query;
        QStringList expected;
    };
    const Case cases[] = {
        {QStringLiteral("\""), {}},
        {QStringLiteral("'"), {}},
        {QStringLiteral("*"), {}},
        {QStringLiteral("%"), {}},
        {QStringLiteral("_"), {}},
        {QStringLiteral("text'; DROP TABLE source_fts; --"), {QStringLiteral("B")}},
        {QStringLiteral("NEAR"), {QStringLiteral("A")}},
        {QStringLiteral("NEAR(budget quoted, 2)"), {QStringLiteral("A")}},
        {QStringLiteral("\"budget"), {QStringLiteral("A")}},
        {QStringLiteral("budget*"), {QStringLiteral("A")}},
        {QStringLiteral("text:budget OR ^quoted"), {QStringLiteral("A"), QStringLiteral("B")}},
        {QStringLiteral("회의%"), {QStringLiteral("A")}},
        {QStringLiteral("확인_필요"), {QStringLiteral("A")}},
        {QStringLiteral("회의😀"), {QStringLiteral("A")}},
        {QStringLiteral("e\u0301\u0301\u0301 회\u0301의"), {}},
    };
    for (const Case &c : cases) {
        QStringList found = search(c.query);
        found.sort();
        EXPECT_EQ(found, c.expected) << c.query.toStdString();
    }
    EXPECT_TRUE(m_queue->read([](SqlConnection &db) {
        return db.queryValue(QStringLiteral("SELECT COUNT(*) FROM source_fts")).toLongLong();
    }).valueOr(0) == 2) << "nothing was dropped";
}

TEST_F(KeywordIndexTest, LongQueriesAreSearchedByTheirFirstTermsAndShortPrefixes)
{
    // Twenty terms: the first sixteen in the order written are searched.
    QStringList written;
    for (int i = 0; i < 20; ++i)
        written.append(QStringLiteral("t%1").arg(QChar(u'z' - i)) + QStringLiteral("q"));
    const KeywordIndex::SearchTerms capped = KeywordIndex::searchTerms(written.join(QLatin1Char(' ')));
    QStringList expected = written.first(KeywordIndex::maxSearchTerms);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(capped.longTerms, expected);

    // A word of 5 000 letters: prefixes of 32 characters and less.
    const QString word = QStringLiteral("abc") + QString(4997, QLatin1Char('d'));
    const KeywordIndex::SearchTerms prefixes = KeywordIndex::searchTerms(word);
    EXPECT_EQ(prefixes.longTerms.size(), KeywordIndex::maxVariantLength - 2);
    EXPECT_EQ(prefixes.longTerms.last(), word.left(KeywordIndex::maxVariantLength));

    index(QStringLiteral("A"), QStringLiteral("가나 회의 abc ") + word);
    index(QStringLiteral("B"), QStringLiteral("abcd"));
    EXPECT_EQ(search(word), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QString page;
    for (int i = 0; page.size() < 5000; ++i)
        page += QStringLiteral("회의 w%1x ").arg(i);
    EXPECT_EQ(search(page), QStringList{QStringLiteral("A")});
}

TEST_F(KeywordIndexTest, ManyShortTermsStayWithinSqliteDepthLimit)
{
    index(QStringLiteral("A"), QStringLiteral("가나 회의 abc"));
    // About 1 700 distinct two-syllable words: one LIKE each in one sum, deeper than SQLite lets
    // a flat sum nest.
    QStringList shortTerms;
    for (char16_t syllable = 0xAC00; shortTerms.size() < 1700; syllable += 5)
        shortTerms.append(QString(QChar(syllable)) + QChar(char16_t(syllable + 1)));
    shortTerms.append(QStringLiteral("회의"));
    EXPECT_EQ(keywordSearch({}, shortTerms), QStringList{QStringLiteral("A")});
}

} // namespace
} // namespace quorlin::search
