#include "search/keywordindex.h"
#include "storage/databasequeue.h"
#include "storage/keywordtables.h"
#include "storage/sqlconnection.h"
#include "support/datarootfixture.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace quorlin::search {
namespace {

using storage::SqlConnection;

class KeywordIndexTest : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        m_queue = quorlin::test::openMigratedTestDatabase(tempPath());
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

    QStringList keywordSearch(const QStringList &longTerms, const QStringList &shortTerms, int limit = 10,
                              KeywordIndex::ShortTermLookup lookup = KeywordIndex::ShortTermLookup::index)
    {
        auto result = m_queue->read([&](SqlConnection &db) {
            return KeywordIndex::keywordSearch(db, longTerms, limit, shortTerms, lookup);
        });
        EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message().toStdString());
        return result.valueOr({});
    }

    // The query searched as search() does, and once more with the rows of its two-character
    // terms counted by a LIKE over every text: both lists, which must be equal.
    std::pair<QStringList, QStringList> bothPaths(const QString &query, int limit)
    {
        const KeywordIndex::SearchTerms terms = KeywordIndex::searchTerms(query);
        return {search(query, limit),
                terms.longTerms.isEmpty() && terms.shortTerms.isEmpty()
                    ? QStringList()
                    : keywordSearch(terms.longTerms, terms.shortTerms, limit,
                                    KeywordIndex::ShortTermLookup::scan)};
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

// A fixed corpus with the shapes Korean notes have: particles attached, compounds, mixed
// scripts, digits, decomposed text, and letters the pair table stores specially.
const QStringList &comparisonCorpus()
{
    static const QStringList texts = [] {
        QStringList list = {
            QStringLiteral("근로계약서를 작성했다. 계약 기간은 2년"),
            QStringLiteral("계약을 갱신하고 회의록은 공유 폴더에 올렸다"),
            QStringLiteral("회의에서 예산을 논의했다"),
            QStringLiteral("예산안 초안과 Q3 예산 보고서"),
            QStringLiteral("Q3 Budget와 Report, 2024년 계약서류 정리"),
            QStringLiteral("AI 모델 v2 계약 검토: 회의 일정은 다음 주"),
            QStringLiteral("근로 시간과 근로자의 휴게 시간"),
            QStringLiteral("회의 회의 회의. 반복된 회의"),
            QStringLiteral("OR NEAR AND NOT: 연산자 같은 단어들 (괄호) -빼기 *별"),
            QStringLiteral("\"계약\" 따옴표 안의 계약과 e-mail 주소"),
            QStringLiteral("emoji 😀 회의 👍🏽 끝"),
            QStringLiteral("수학 기호 𝐀𝐁 와 한자 會議"),
            QStringLiteral("회\u0301의 표시가 붙은 글자"),
            // Both pairs of 회\u0301의, but not the word: the pairs only narrow the rows down.
            QStringLiteral("회\u0301 그리고 \u0301의"),
            QStringLiteral("ÀB 와 àb 와 AB, 대소문자"),
            QStringLiteral("회의실 예약과 회식 일정"),
            QStringLiteral("아무 관련 없는 주말 등산 이야기"),
            QStringLiteral("KPI 20 24 숫자 2024 v2.1 release"),
        };
        // Decomposed forms of some texts, as files from other systems carry them (the index
        // stores NFC; these also come in through the same write).
        list.append(QStringLiteral("근로계약서 검토 회의").normalized(QString::NormalizationForm_D));
        list.append(QStringLiteral("예산 회의록").normalized(QString::NormalizationForm_D));
        // Many equal rows: ties are cut by the limit in rowid order.
        for (int i = 0; i < 12; ++i)
            list.append(QStringLiteral("계약 메모 %1번").arg(i));
        return list;
    }();
    return texts;
}

TEST_F(KeywordIndexTest, IndexedShortTermsGiveTheScansResultsAndRankingForEveryQuery)
{
    const QStringList &corpus = comparisonCorpus();
    for (qsizetype i = 0; i < corpus.size(); ++i)
        index(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')), corpus.at(i));

    QString page;
    for (int i = 0; page.size() < 5000; ++i)
        page += QStringLiteral("회의 계약 w%1x 예산%2 ").arg(i).arg(QChar(char16_t(0xAC00 + i)));
    const QStringList queries = {
        QStringLiteral("계약"), QStringLiteral("회의 계약"), QStringLiteral("근로계약서"),
        QStringLiteral("계약서는?"), QStringLiteral("예산 회의록"), QStringLiteral("예산안은 어디?"),
        QStringLiteral("q3 예산"), QStringLiteral("Q3 BUDGET"), QStringLiteral("AI 계약"),
        QStringLiteral("ai"), QStringLiteral("Budget와"), QStringLiteral("v2"), QStringLiteral("2024년"),
        QStringLiteral("20"), QStringLiteral("근로"), QStringLiteral("회식 회의 계약 근로 예산"),
        QStringLiteral("회의").normalized(QString::NormalizationForm_D),
        QStringLiteral("근로계약서").normalized(QString::NormalizationForm_D),
        QStringLiteral("회\u0301의"), QStringLiteral("𝐀𝐁"), QStringLiteral("會議"), QStringLiteral("àb"),
        QStringLiteral("ÀB"),
        // Query syntax of FTS5 and of LIKE, which must neither fail nor widen the search.
        QStringLiteral("OR"), QStringLiteral("or 계약"), QStringLiteral("NEAR(회의 계약)"),
        QStringLiteral("\"계약\""), QStringLiteral("계약*"), QStringLiteral("-계약"), QStringLiteral("계약:회의"),
        QStringLiteral("(회의 OR 계약)"), QStringLiteral("회의 AND NOT 계약"), QStringLiteral("계약%"),
        QStringLiteral("계_약"), QStringLiteral("회의😀"), QStringLiteral("😀 👍🏽"), QStringLiteral("가"),
        QStringLiteral("e-mail"), page,
    };
    // The comparison has something to compare: ties cut by the limit, a mark without a
    // composed form, decomposed text found by its composed form.
    EXPECT_EQ(search(QStringLiteral("계약"), 50).size(), 18);
    EXPECT_EQ(search(QStringLiteral("계약"), 3),
              (QStringList{QStringLiteral("S00"), QStringLiteral("S01"), QStringLiteral("S04")}));
    EXPECT_EQ(search(QStringLiteral("회\u0301의"), 50), QStringList{QStringLiteral("S12")});
    EXPECT_TRUE(search(QStringLiteral("근로계약서"), 50).contains(QStringLiteral("S18")));

    // Replacing and deleting sources must keep the two paths equal as well.
    for (int round = 0; round < 2; ++round) {
        for (const QString &query : queries) {
            for (const int limit : {1, 3, 50}) {
                SCOPED_TRACE(query.left(30).toStdString() + " limit " + std::to_string(limit));
                const auto [indexed, scanned] = bothPaths(query, limit);
                EXPECT_EQ(indexed, scanned);
            }
        }
        ASSERT_TRUE(m_queue->write([&](SqlConnection &db) {
            for (qsizetype i = 0; i < corpus.size(); i += 3)
                KeywordIndex::index(db, QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')),
                                    corpus.at((i + 5) % corpus.size()));
            KeywordIndex::index(db, QStringLiteral("S01"), QString());
            storage::KeywordTables::remove(db, QStringLiteral("S02"));
        }).ok());
    }
}

} // namespace
} // namespace quorlin::search
