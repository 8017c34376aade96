#include "wiki/wikifilter.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <optional>

using quorlin::storage::Wiki;
using quorlin::wiki::WikiFilter;
using Scope = WikiFilter::FolderScope;

namespace {

using quorlin::test::q;

Wiki page(const QString &id, const QString &title, std::optional<QString> summary = std::nullopt,
          std::optional<QString> folder = std::nullopt)
{
    Wiki wiki;
    wiki.id = id;
    wiki.title = title;
    wiki.summary = std::move(summary);
    wiki.folder = std::move(folder);
    return wiki;
}

WikiFilter textFilter(const QString &text)
{
    WikiFilter filter;
    filter.text = text;
    return filter;
}

} // namespace

TEST(WikiFilter, IsActiveWhenAnyPartNarrows)
{
    WikiFilter attention;
    attention.attention = true;
    WikiFilter loose;
    loose.folder = Scope::loose();
    WikiFilter named;
    named.folder = Scope::named(q("연구"));
    const struct {
        const char *name;
        WikiFilter filter;
        bool active;
    } cases[] = {
        {"default", WikiFilter(), false},
        {"spaces, tabs, no-break and ideographic spaces", textFilter(q(" \t\u00a0\u3000 ")), false},
        {"a line break is not trimmed", textFilter(q("\n")), true},
        {"word", textFilter(q(" ai ")), true},
        {"attention", attention, true},
        {"loose", loose, true},
        {"named", named, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.filter.isActive(), c.active) << c.name;
}

TEST(WikiFilter, TextMatchesTitleAndSummaryLowerCasedAndComposed)
{
    const Wiki ai = page(q("1"), q("AI 노트"), q("정리된 요약"));
    const Wiki split = page(q("2"), q("노트"), q("정리 방법"));
    const Wiki bare = page(q("3"), q("제목만"));
    const struct {
        const char *name;
        QString text;
        Wiki page;
        bool passes;
    } cases[] = {
        {"blank text passes", q(" \t\u3000"), bare, true},
        {"lower-case query finds capitals", q("ai"), ai, true},
        {"upper-case query finds lower case", q("AI 노"), ai, true},
        {"blanks around the word are trimmed", q("\t ai\u3000"), ai, true},
        {"summary is searched", q("요약"), ai, true},
        {"no match", q("없는말"), ai, false},
        {"space does not match across the line feed", q("노트 정리"), split, false},
        {"the line feed itself joins them", q("노트\n정리"), split, true},
        {"a line break in the query is not trimmed", q("제목만\n"), bare, true},
        {"a page without a summary: title then line feed", q("만\n"), bare, true},
        {"spaces inside the query match as typed", q("ai  노트"), ai, false},
        {"conjoining jamo find precomposed syllables", q("\u1102\u1169\u1110\u1173"), ai, true},
        {"precomposed find conjoining jamo", q("노트"), page(q("4"), q("\u1102\u1169\u1110\u1173")),
         true},
        {"the id and folder are not searched", q("연구"), page(q("연구"), q("가"), {}, q("연구")),
         false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textFilter(c.text).matches(c.page, {}), c.passes) << c.name;
}

TEST(WikiFilter, FolderAndAttentionComeBeforeText)
{
    const Wiki inResearch = page(q("a"), q("가"), {}, q("연구"));
    const Wiki noFolder = page(q("b"), q("가"));
    const Wiki emptyFolder = page(q("c"), q("가"), {}, QString());
    const Wiki lowerCase = page(q("d"), q("가"), {}, q("Research"));
    const struct {
        const char *name;
        Scope scope;
        Wiki page;
        bool passes;
    } cases[] = {
        {"all, folder", Scope::all(), inResearch, true},
        {"all, none", Scope::all(), noFolder, true},
        {"loose, folder", Scope::loose(), inResearch, false},
        {"loose, none", Scope::loose(), noFolder, true},
        {"loose, empty folder is none", Scope::loose(), emptyFolder, true},
        {"named, same", Scope::named(q("연구")), inResearch, true},
        {"named, none", Scope::named(q("연구")), noFolder, false},
        {"named, blank name and empty folder", Scope::named(QString()), emptyFolder, false},
        {"named, letter case differs", Scope::named(q("research")), lowerCase, false},
        {"named, surrounding spaces differ", Scope::named(q(" Research")), lowerCase, false},
    };
    for (const auto &c : cases) {
        WikiFilter filter;
        filter.folder = c.scope;
        EXPECT_EQ(filter.matches(c.page, {}), c.passes) << c.name;
        // A failing folder test is not rescued by a matching text.
        filter.text = q("가");
        EXPECT_EQ(filter.matches(c.page, {}), c.passes) << c.name;
    }

    WikiFilter attention;
    attention.attention = true;
    EXPECT_FALSE(attention.matches(noFolder, {})) << "an empty attention set lets nothing pass";
    EXPECT_TRUE(attention.isActive());
    EXPECT_TRUE(attention.matches(noFolder, {q("b")}));
    EXPECT_FALSE(attention.matches(inResearch, {q("b")}));
    attention.text = q("없음");
    EXPECT_FALSE(attention.matches(noFolder, {q("b")}));
}

TEST(WikiFilter, EqualityAndScopeHashing)
{
    EXPECT_EQ(textFilter(q("ai")), textFilter(q("ai")));
    // Same pages selected, different values: the text is compared as typed.
    EXPECT_NE(textFilter(q("ai")), textFilter(q("ai ")));
    WikiFilter attention;
    attention.attention = true;
    EXPECT_NE(attention, WikiFilter());

    EXPECT_EQ(Scope::named(q("가")), Scope::named(q("가")));
    EXPECT_NE(Scope::named(q("가")), Scope::named(q("나")));
    EXPECT_NE(Scope::named(QString()), Scope::loose());
    EXPECT_NE(Scope::all(), Scope::loose());
    const QSet<Scope> scopes{Scope::all(), Scope::loose(), Scope::named(q("가")),
                             Scope::named(q("가")), Scope::named(q("나")), Scope::all()};
    EXPECT_EQ(scopes.size(), 4);
    EXPECT_TRUE(scopes.contains(Scope::named(q("나"))));
}
