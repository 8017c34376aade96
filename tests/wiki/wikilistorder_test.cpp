#include "platform/settings.h"
#include "support/testfiles.h"
#include "wiki/lintdismissal.h"
#include "wiki/relinkmessage.h"
#include "wiki/wikifoldername.h"
#include "wiki/wikilistorder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using quorlin::platform::Settings;
using quorlin::storage::Wiki;
using namespace quorlin::wiki;

namespace {

using quorlin::test::q;

const QDateTime base(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Pages arrive newest update first, as the page list loads them.
Wiki orderedPage(const char *id, const char *title, int createdDay, int updatedDay, qint64 members = 0)
{
    Wiki wiki;
    wiki.id = QString::fromUtf8(id);
    wiki.title = q(title);
    wiki.createdAt = base.addDays(createdDay);
    wiki.updatedAt = base.addDays(updatedDay);
    wiki.memberCount = members;
    return wiki;
}

QStringList ids(const QList<Wiki> &pages)
{
    QStringList out;
    for (const Wiki &wiki : pages)
        out.append(wiki.id);
    return out;
}

class TempSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Settings::setStorageFolder(m_dir.path());
    }
    void TearDown() override { Settings::setStorageFolder(QString()); }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST(WikiSortOrder, EachSortOrdersStablyByItsRule)
{
    const struct {
        WikiSort sort;
        QList<Wiki> input;
        QStringList expected;
    } cases[] = {
        // Same creation instant: the input (newest update first) decides.
        {WikiSort::recent,
         {orderedPage("u", "a", 5, 9), orderedPage("v", "b", 5, 8), orderedPage("w", "c", 7, 1)},
         {"w", "u", "v"}},
        {WikiSort::updated,
         {orderedPage("u", "a", 1, 3), orderedPage("v", "b", 2, 9), orderedPage("w", "c", 3, 3)},
         {"v", "u", "w"}},
        // Equal counts: newer creation first; none keeps the input order on full ties.
        {WikiSort::members,
         {orderedPage("lastMonth", "a", -30, 9, 3), orderedPage("zeroOld", "b", -40, 8, 0),
          orderedPage("lastWeek", "c", -7, 7, 3), orderedPage("zeroNew", "d", -1, 6, 0),
          orderedPage("many", "e", -90, 5, 12)},
         {"many", "lastWeek", "lastMonth", "zeroNew", "zeroOld"}},
        {WikiSort::title,
         {orderedPage("w10", "위키 10", 0, 9), orderedPage("다", "다람쥐", 0, 8), orderedPage("B", "Banana", 0, 7),
          orderedPage("가", "가방", 0, 6), orderedPage("w2", "위키 2", 0, 5), orderedPage("a", "apple", 0, 4),
          orderedPage("나", "나무", 0, 3)},
         {"a", "B", "가", "나", "다", "w2", "w10"}},
        {WikiSort::title,
         {orderedPage("first", "같은 제목", 0, 9), orderedPage("second", "같은 제목", 0, 1)},
         {"first", "second"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ids(sortedWikis(c.input, c.sort)), c.expected) << rawValue(c.sort).toStdString();
}

TEST(WikiSortOrder, RawValuesAndLabelsInMenuOrder)
{
    QStringList raws;
    QStringList labels;
    for (WikiSort sort : allWikiSorts()) {
        raws.append(rawValue(sort));
        labels.append(label(sort));
        EXPECT_EQ(wikiSortFromRaw(rawValue(sort)), sort);
    }
    EXPECT_EQ(raws, (QStringList{"recent", "updated", "members", "title"}));
    EXPECT_EQ(labels, (QStringList{q("새로 생긴 순"), q("최근 갱신순"), q("메모 많은 순"),
                                   q("가나다순")}));
    EXPECT_EQ(label(WikiLayout::list), q("목록"));
    EXPECT_EQ(label(WikiLayout::map), q("관계도"));
    EXPECT_EQ(wikiSortFromRaw("Recent"), std::nullopt);
    EXPECT_EQ(wikiLayoutFromRaw("map "), std::nullopt);
}

TEST_F(TempSettings, StoredChoicesFallBackToTheDefaults)
{
    EXPECT_EQ(storedWikiSort(), WikiSort::recent);
    EXPECT_EQ(storedWikiLayout(), WikiLayout::list);

    storeWikiSort(WikiSort::title);
    storeWikiLayout(WikiLayout::map);
    EXPECT_EQ(Settings::value("wikiSort").toString(), "title");
    EXPECT_EQ(Settings::value("wikiLayout").toString(), "map");
    EXPECT_EQ(storedWikiSort(), WikiSort::title);
    EXPECT_EQ(storedWikiLayout(), WikiLayout::map);

    Settings::setValue("wikiSort", "Title");
    Settings::setValue("wikiLayout", "graph");
    EXPECT_EQ(storedWikiSort(), WikiSort::recent);
    EXPECT_EQ(storedWikiLayout(), WikiLayout::list);
}

TEST(RelinkMessage, ReportsTheChangeOfTotals)
{
    const struct {
        qint64 before;
        qint64 after;
        const char *expected;
    } cases[] = {
        {4, 7, "관계 3개를 새로 찾았어요 · 모두 7개"},
        {0, 1, "관계 1개를 새로 찾았어요 · 모두 1개"},
        {7, 5, "관계 2개를 거뒀어요 · 모두 5개"},
        {3, 0, "관계 3개를 거뒀어요 · 모두 0개"},
        {0, 0, "이을 만큼 가까운 위키가 아직 없어요"},
        {1234, 1234, "달라진 관계는 없어요 · 모두 1234개"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(relinkMessage(c.before, c.after), q(c.expected)) << c.before << "->" << c.after;
}

TEST(LintDismissal, HidesForFourteenDaysOnlyWhenTheRecordIsADate)
{
    const QDateTime now = base;
    const struct {
        QVariant record;
        bool hides;
    } cases[] = {
        {QVariant(), false},
        {QVariant(now.addDays(-13)), true},
        {QVariant(now.addSecs(-(lintDismissalPeriodSeconds - 1))), true},
        {QVariant(now.addSecs(-lintDismissalPeriodSeconds)), false},
        {QVariant(now.addDays(-30)), false},
        {QVariant(QStringLiteral("2026-03-01T11:00:00Z")), false},
        {QVariant(42), false},
        {QVariant(QDateTime()), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hidesSuggestion(c.record, now), c.hides) << c.record.toString().toStdString();
}

TEST_F(TempSettings, DismissingOneSuggestionLeavesTheOthers)
{
    LintSuggestion duplicate;
    duplicate.id = "dup:a|b";
    duplicate.kind = LintKind::duplicate;
    LintSuggestion orphan;
    orphan.id = "orphan:a";
    LintSuggestion other;
    other.id = "orphan:c";

    const QDateTime now = QDateTime::currentDateTimeUtc();
    dismissLintSuggestion(orphan.id, now.addDays(-13));
    dismissLintSuggestion(other.id, now.addSecs(-lintDismissalPeriodSeconds));
    EXPECT_TRUE(Settings::contains("lint.dismiss.orphan:a"));

    const QList<LintSuggestion> shown = visibleLintSuggestions({duplicate, orphan, other}, now);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].id, duplicate.id);
    EXPECT_EQ(shown[1].id, other.id);

    // A record that is not a date keeps its suggestion.
    Settings::setValue(lintDismissalKey(duplicate.id), "soon");
    EXPECT_EQ(visibleLintSuggestions({duplicate}, now).size(), 1);
}

TEST(WikiFolderName, RefusesNamesThatAreNoSingleDirectory)
{
    using P = WikiFolderNameProblem;
    const struct {
        QString typed;
        std::optional<P> problem;
    } cases[] = {
        {q("  여행 \t"), std::nullopt},
        {q("v1.2 노트"), std::nullopt},
        {q("a.b."), std::nullopt},
        {q(""), P::empty},
        {q(" \t "), P::empty},
        {q("."), P::dotName},
        {q(" .. "), P::dotName},
        {q(".hidden"), P::leadingDot},
        {q("a/b"), P::separator},
        {q("/"), P::separator},
        {q("a\\b"), P::separator},
        {q("a\nb"), P::lineOrNul},
        {q("\n"), P::lineOrNul},
        {QString(QChar(0)) + "a", P::lineOrNul},
        {q("a\u2028b"), P::lineOrNul},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(wikiFolderNameProblem(c.typed), c.problem) << c.typed.toStdString();
        if (c.problem) {
            EXPECT_FALSE(wikiFolderNameMessage(*c.problem).isEmpty());
        }
    }
    EXPECT_EQ(trimmedWikiFolderName(q(" \t여행 노트\t ")), q("여행 노트"));
}

TEST(NewWikiFolderSheet, CountCreateAndVanishedPages)
{
    EXPECT_EQ(pickedWikisText(0), q("고른 위키 없음"));
    EXPECT_EQ(pickedWikisText(3), q("위키 3개"));

    const struct {
        const char *name;
        qsizetype picked;
        bool can;
    } cases[] = {
        {"여행", 0, false}, {"   ", 2, false}, {" 여행 ", 1, true}, {"..", 1, false}, {"a/b", 1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(canCreateWikiFolder(q(c.name), c.picked), c.can) << c.name;

    const QList<Wiki> loaded{orderedPage("a", "A", 0, 3), orderedPage("b", "B", 0, 2), orderedPage("c", "C", 0, 1)};
    EXPECT_EQ(ids(pickedWikis(loaded, {"c", "gone", "a"})), (QStringList{"a", "c"}));
    EXPECT_TRUE(pickedWikis(loaded, {"gone"}).isEmpty());
}
