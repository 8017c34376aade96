#include "wiki/wikilint.h"

#include "wikistorefixture.h"

#include <gtest/gtest.h>

using namespace quorlin;
using wiki::LintKind;
using wiki::LintSuggestion;

namespace {

storage::Wiki pageOf(const QString &id, const QString &title, qint64 members = 1,
                     const QString &slug = QString())
{
    storage::Wiki wiki;
    wiki.id = id;
    wiki.title = title;
    wiki.topicSlug = slug.isEmpty() ? id : slug;
    wiki.memberCount = members;
    return wiki;
}

} // namespace

TEST(NormalizedWikiTitle, DropsBlanksPunctuationAndCase)
{
    const QString expected = QStringLiteral("machinelearning");
    for (const QString &title : {QStringLiteral("Machine Learning"), QStringLiteral("machine-learning"),
                                 QStringLiteral(" MACHINE\u3000·learning\n"),
                                 QStringLiteral("(Machine)_[Learning]/—–"),
                                 QStringLiteral("machine\u00a0learning")})
        EXPECT_EQ(wiki::normalizedWikiTitle(title), expected) << title.toStdString();
    // Canonically equivalent titles are equal: precomposed and decomposed 가.
    EXPECT_EQ(wiki::normalizedWikiTitle(QStringLiteral("\uAC00 나")),
              wiki::normalizedWikiTitle(QStringLiteral("\u1100\u1161나")));
}

TEST(LintDuplicates, PairRulesWithAndWithoutVectors)
{
    const struct {
        const char *name;
        storage::Wiki a, b;
        QHash<QString, QList<float>> vectors;
        bool duplicate;
    } cases[] = {
        {"same slug, different titles and vectors", pageOf("a", "Apple", 1, "fruit"),
         pageOf("b", "Banana", 1, "fruit"), {{"a", {1, 0}}, {"b", {0, 1}}}, true},
        {"slugs equal as NFC forms", pageOf("a", "x", 1, QStringLiteral("\uAC00")),
         pageOf("b", "y", 1, QStringLiteral("\u1100\u1161")), {}, true},
        {"equal titles, no vectors at all", pageOf("a", "Machine Learning"),
         pageOf("b", "machine-learning"), {}, true},
        {"equal titles, one vector missing", pageOf("a", "Machine Learning"),
         pageOf("b", "machine_learning"), {{"a", {1, 0}}}, true},
        {"equal titles, cosine 0.8", pageOf("a", "ML"), pageOf("b", "ml"),
         {{"a", {1, 0}}, {"b", {0.8f, 0.6f}}}, true},
        {"equal titles, cosine 0.6", pageOf("a", "ML"), pageOf("b", "ml"),
         {{"a", {1, 0}}, {"b", {0.6f, 0.8f}}}, false},
        {"equal titles, other lengths", pageOf("a", "ML"), pageOf("b", "ml"),
         {{"a", {1, 0}}, {"b", {1, 0, 0}}}, false},
        {"equal titles, zero vector", pageOf("a", "ML"), pageOf("b", "ml"),
         {{"a", {0, 0}}, {"b", {1, 0}}}, false},
        {"different titles and slugs", pageOf("a", "Apple"), pageOf("b", "Banana"), {}, false},
    };
    for (const auto &c : cases) {
        const auto suggestions = wiki::lintDuplicateSuggestions({c.a, c.b}, c.vectors);
        EXPECT_EQ(suggestions.size(), c.duplicate ? 1 : 0) << c.name;
    }
    EXPECT_TRUE(wiki::lintDuplicateSuggestions({pageOf("a", "x", 1, "s")}, {}).isEmpty());
    EXPECT_TRUE(wiki::lintDuplicateSuggestions({}, {}).isEmpty());
}

TEST(LintDuplicates, PrimaryIsTheLargerPageThenTheEarlierOne)
{
    // A (3 members) listed before B (5): B is kept.
    auto suggestions = wiki::lintDuplicateSuggestions(
        {pageOf("z-a", "A", 3, "same"), pageOf("b", "B", 5, "same")}, {});
    ASSERT_EQ(suggestions.size(), 1);
    EXPECT_EQ(suggestions.first(),
              (LintSuggestion{QStringLiteral("dup:b|z-a"), LintKind::duplicate, QStringLiteral("b"),
                              QStringLiteral("z-a"), QStringLiteral("이름이 같은 위키"),
                              QStringLiteral("\u2018A\u2019를 \u2018B\u2019에 합치고 \u2018A\u2019는 "
                                             "지웁니다. 메모는 옮겨져 그대로 남아요.")}));

    // Equal counts: the page earlier in the list (more recently updated) is kept.
    suggestions = wiki::lintDuplicateSuggestions(
        {pageOf("y", "Y", 2, "same"), pageOf("x", "X", 2, "same")}, {});
    ASSERT_EQ(suggestions.size(), 1);
    EXPECT_EQ(suggestions.first().id, QStringLiteral("dup:x|y"));
    EXPECT_EQ(suggestions.first().primaryWikiId, QStringLiteral("y"));
    EXPECT_EQ(suggestions.first().secondaryWikiId, QStringLiteral("x"));
}

TEST(LintDuplicates, RepeatedPairKeyIsSuggestedOnce)
{
    // The same id twice in the list would make the pair key appear twice.
    const auto suggestions = wiki::lintDuplicateSuggestions(
        {pageOf("a", "T", 1, "s"), pageOf("b", "T", 1, "s"), pageOf("a", "T", 1, "s")}, {});
    QStringList ids;
    for (const auto &suggestion : suggestions)
        ids.append(suggestion.id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("dup:a|b"), QStringLiteral("dup:a|a")}));
}

TEST(LintOrphans, PagesWithoutMembers)
{
    const auto suggestions = wiki::lintOrphanSuggestions(
        {pageOf("a", "Empty", 0), pageOf("b", "Full", 2), pageOf("c", "Also empty", 0)});
    ASSERT_EQ(suggestions.size(), 2);
    EXPECT_EQ(suggestions.at(0),
              (LintSuggestion{QStringLiteral("orphan:a"), LintKind::orphan, QStringLiteral("a"),
                              std::nullopt, QStringLiteral("메모가 연결되지 않은 위키"),
                              QStringLiteral("\u2018Empty\u2019에 연결된 메모가 없어요. 본문은 남아 "
                                             "있을 수 있어요 — 메모를 넣거나 삭제할까요?")}));
    EXPECT_EQ(suggestions.at(1).id, QStringLiteral("orphan:c"));
}

class ComputeLintTest : public test::WikiDataTest {};

TEST_F(ComputeLintTest, DuplicatesComeBeforeOrphans)
{
    addPage(QStringLiteral("old"), QStringLiteral("Machine Learning"), 1, 0);
    addPage(QStringLiteral("new"), QStringLiteral("machine-learning"), 2, 4);
    addPage(QStringLiteral("far"), QStringLiteral("Other"), 3, 0);
    addPageVector(QStringLiteral("old"), {1, 0});
    addPageVector(QStringLiteral("new"), {0, 1});

    // Orthogonal vectors contradict the equal titles.
    auto suggestions = wiki::computeLintSuggestions(repository());
    QStringList ids;
    for (const auto &suggestion : suggestions)
        ids.append(suggestion.id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("orphan:far"), QStringLiteral("orphan:old")}));

    // Without the vector table the title rule alone makes them duplicates.
    dropVectorTable();
    suggestions = wiki::computeLintSuggestions(repository());
    ids.clear();
    for (const auto &suggestion : suggestions)
        ids.append(suggestion.id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("dup:new|old"), QStringLiteral("orphan:far"),
                                QStringLiteral("orphan:old")}));
    EXPECT_EQ(suggestions.first().primaryWikiId, QStringLiteral("new"));
}

TEST_F(ComputeLintTest, NothingWithoutPagesOrDatabase)
{
    EXPECT_TRUE(wiki::computeLintSuggestions(repository()).isEmpty());
    addPage(QStringLiteral("lonely"), QStringLiteral("Lonely"), 1, 0);
    EXPECT_EQ(wiki::computeLintSuggestions(repository()).size(), 1);
    queue().close();
    EXPECT_TRUE(wiki::computeLintSuggestions(repository()).isEmpty());
}
