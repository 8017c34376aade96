/*
 * Exercises the state behind the promotion sheet: routing suggestions become an assignment from
 * memo ids to sets of destination keys, user operations change it, and promotionDestinations()
 * turns the result into requests. A key is "wiki:" plus a page id or "new:" plus a topic slug, and
 * titles of new pages are kept apart in newTitles. In split mode the assignment decides where
 * memos go; in single mode one key and the set of included memos do. Many tests start from
 * routed(), which returns a fresh state on each call.
 */
#include "wiki/promotionchoices.h"
#include "wiki/promotiondestinations.h"

#include "wiki/topicslug.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace quorlin::wiki {
namespace {

using storage::Source;
using storage::Wiki;
using Mode = PromotionChoices::Mode;
using Group = PromotionChoices::DestinationGroup;
using Keys = QSet<QString>;

Wiki page(const QString &id, const QString &title)
{
    Wiki wiki;
    wiki.id = id;
    wiki.title = title;
    return wiki;
}

// The chosen flag, not the score alone, marks a candidate that routing wants to file the memo
// into; the others are still kept with their scores.
WikiRoutingCandidate candidate(const QString &id, const QString &title, double score, bool chosen)
{
    return WikiRoutingCandidate{page(id, title), score, chosen};
}

// The topic supplies the title of a new page when no candidate is chosen for the memo.
WikiRoutingSuggestion suggestion(const QString &memoId, QList<WikiRoutingCandidate> candidates,
                                 const QString &topic = QStringLiteral("주제"))
{
    Source source;
    source.id = memoId;
    return WikiRoutingSuggestion{source, std::move(candidates), topic};
}

// Memos m1..m3 routed to the pages a ("Alpha") and b ("Beta"): m1 to a, m2 to a and b, m3 to
// nothing (a new page "여행").
PromotionChoices routed()
{
    // The resulting assignment is m1 {wiki:a}, m2 {wiki:a, wiki:b} and m3 {travelKey}. Page b at
    // 0.55 is not chosen for m1, so it stays a mere candidate. The memos go to different places,
    // so the state is in split mode with all three memos included.
    PromotionChoices choices;
    choices.applySuggestions({
        suggestion("m1", {candidate("a", "Alpha", 0.9, true), candidate("b", "Beta", 0.55, false)}),
        suggestion("m2", {candidate("a", "Alpha", 0.8, true), candidate("b", "Beta", 0.7, true)}),
        suggestion("m3", {}, QStringLiteral("여행")),
    });
    return choices;
}

// Built with topicSlug() like the keys under test, so the expectations do not depend on how the
// slug is spelled.
const QString travelKey = QStringLiteral("new:") + topicSlug(QStringLiteral("여행"));

TEST(PromotionChoicesTest, KeysOfPickedDestinations)
{
    // destinationKey() is more than a lookup: for a new page it also records the title in
    // newTitles, while an existing page leaves that map alone.
    PromotionChoices choices;
    EXPECT_EQ(choices.destinationKey(DestinationChoice::existing(page("w1", "Alpha"))), "wiki:w1");
    EXPECT_TRUE(choices.newTitles.isEmpty());

    // The title is trimmed before it is stored and before its slug is taken, so " Team Notes \n"
    // and "Team Notes" share one key.
    const QString team = choices.destinationKey(DestinationChoice::newPage(" Team Notes \n"));
    EXPECT_EQ(team, QStringLiteral("new:") + topicSlug("Team Notes"));
    EXPECT_EQ(choices.destinationKey(DestinationChoice::newPage("Team Notes")), team);
    EXPECT_EQ(choices.newTitles.value(team), "Team Notes");
    // The same topic key under another title: one key, the later title.
    EXPECT_EQ(choices.destinationKey(DestinationChoice::newPage("team notes")), team);
    EXPECT_EQ(choices.newTitles.value(team), "team notes");

    // A title without a topic key gets an upper-case UUID key, reused for the same blank title.
    const QString blank = choices.destinationKey(DestinationChoice::newPage("   "));
    EXPECT_TRUE(QRegularExpression("^new:[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(blank).hasMatch()) << blank.toStdString();
    // The default "unset" tells a recorded empty title from a key that is not in the map at all.
    EXPECT_EQ(choices.newTitles.value(blank, "unset"), "");
    // A blank title finds the entry already recorded with an empty title and takes its key.
    // Without that reuse, each blank pick would open another new page.
    EXPECT_EQ(choices.destinationKey(DestinationChoice::newPage("")), blank);
    EXPECT_EQ(choices.title(blank), "");
}

TEST(PromotionChoicesTest, TitlesOfKeys)
{
    PromotionChoices choices = routed();
    choices.allWikis = {page("a", "Alpha (renamed)")};
    choices.newTitles.insert("new:empty", "");
    struct Case {
        QString key;
        QString title;
    };
    // For a wiki key the stored pages are searched first, then the routing candidates, and 위키 is
    // the last resort. For a new key the recorded title wins even when it is empty; only an
    // unrecorded key falls back to the text after its prefix.
    const Case cases[] = {
        {"wiki:a", "Alpha (renamed)"}, // the stored page wins over the routing's copy
        {"wiki:b", "Beta"},            // only among the candidates
        {"wiki:zz", "위키"},
        {travelKey, "여행"},
        {"new:empty", ""},
        {"new:unrecorded", "unrecorded"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(choices.title(c.key), c.title) << c.key.toStdString();
}

TEST(PromotionChoicesTest, FirstAssignmentFromRouting)
{
    // All four are chosen, but a memo starts with at most three destinations, so d with the lowest
    // score is left out.
    const auto four = QList<WikiRoutingCandidate>{candidate("a", "A", 0.9, true), candidate("b", "B", 0.8, true),
                                                  candidate("c", "C", 0.7, true), candidate("d", "D", 0.6, true)};
    const QString sharedSlug = QStringLiteral("new:") + topicSlug("Rust");
    // The expectations below need both spellings to give the same slug, so the test stops here if
    // they do not.
    ASSERT_EQ(topicSlug("Rust"), topicSlug("rust"));

    // The only candidate of m2 is not chosen, so m2 falls back to its topic, just as m3 does
    // without candidates. Both land on one key, and "rust" replaces "Rust" because the later title
    // wins within one routing.
    const auto initial = PromotionChoices::initialAssignment({
        suggestion("m1", four),
        suggestion("m2", {candidate("a", "A", 0.6, false)}, "Rust"),
        suggestion("m3", {}, "rust"),
    });
    EXPECT_EQ(initial.assignment.value("m1"), (Keys{"wiki:a", "wiki:b", "wiki:c"}));
    EXPECT_EQ(initial.assignment.value("m2"), Keys{sharedSlug});
    EXPECT_EQ(initial.assignment.value("m3"), Keys{sharedSlug});
    EXPECT_EQ(initial.newTitles, (QHash<QString, QString>{{sharedSlug, "rust"}}));
    // Two memos use the shared key and each wiki key is used by one, so the most used key becomes
    // the single destination.
    EXPECT_EQ(initial.singleKey, sharedSlug);
    EXPECT_TRUE(initial.split);

    const auto none = PromotionChoices::initialAssignment({});
    EXPECT_TRUE(none.assignment.isEmpty());
    EXPECT_EQ(none.singleKey, std::nullopt);
    EXPECT_FALSE(none.split);

    // Three memos to one page: single mode, all included.
    PromotionChoices same;
    // When the memos all agree on one destination there is nothing to split, so the sheet starts
    // in single mode with that key.
    same.applySuggestions({suggestion("m1", {candidate("a", "Alpha", 0.9, true)}),
                           suggestion("m2", {candidate("a", "Alpha", 0.8, true)}),
                           suggestion("m3", {candidate("a", "Alpha", 0.7, true)})});
    EXPECT_EQ(same.mode, Mode::single);
    EXPECT_EQ(same.singleKey, "wiki:a");
    EXPECT_EQ(same.included, (Keys{"m1", "m2", "m3"}));
    EXPECT_EQ(same.summaryText(), "메모 3개 → Alpha");
}

TEST(PromotionChoicesTest, TitlesAlreadyRecordedWinWhenRoutingArrives)
{
    PromotionChoices choices;
    // Stands for a title edited before the routing result arrives. The suggestion for 여행 yields
    // the same key, so without this rule it would overwrite the edited title.
    choices.newTitles.insert(travelKey, "내가 고친 제목");
    choices.applySuggestions({suggestion("m3", {}, "여행")});
    EXPECT_EQ(choices.newTitles.value(travelKey), "내가 고친 제목");
}

TEST(PromotionChoicesTest, OrdersOfKeysGroupsAndRecommendations)
{
    EXPECT_EQ(PromotionChoices::mostUsedKey({}), std::nullopt);
    // wiki:a and wiki:b tie with two uses, and the smaller key wins, so the result does not depend
    // on the iteration order of the hash.
    EXPECT_EQ(PromotionChoices::mostUsedKey({{"wiki:b", 2}, {"wiki:a", 2}, {"new:x", 1}}), "wiki:a");
    // Code-point order, not UTF-16 units: U+FF21 sorts before U+1F600 although its unit is larger.
    EXPECT_EQ(PromotionChoices::mostUsedKey({{QString::fromUtf16(u"wiki:\U0001F600"), 1},
                                             {QString::fromUtf16(u"wiki:\uFF21"), 1}}),
              QString::fromUtf16(u"wiki:\uFF21"));

    PromotionChoices choices;
    // The empty set of m5 adds to no group. Counting the others gives wiki:a, wiki:b and new:y two
    // memos each and new:x one.
    choices.assignment = {{"m1", {"wiki:b", "new:x"}}, {"m2", {"wiki:a", "wiki:b"}},
                          {"m3", {"wiki:a", "new:y"}}, {"m4", {"new:y"}}, {"m5", {}}};
    // new:y ties with both wiki pages but comes after them, although it would sort first by key or
    // by title: existing pages go ahead of new ones. Their title is 위키 because no page or
    // candidate is known here.
    EXPECT_EQ(choices.groups(), (QList<Group>{{"wiki:a", "위키", false, 2},
                                              {"wiki:b", "위키", false, 2},
                                              {"new:y", "y", true, 2},
                                              {"new:x", "x", true, 1}}));

    // Candidates count as hits whether chosen or not. Zeta appears in all five suggestions; Beta
    // in m1 and the three added below, Alpha in m2 and the same three, which makes four each.
    // Pages are told apart by id, so "beta" remains a separate entry with one hit.
    choices.suggestions = {
        suggestion("m1", {candidate("five", "Zeta", 0.9, true), candidate("beta", "Beta", 0.6, false),
                          candidate("lower", "beta", 0.6, false)}),
        suggestion("m2", {candidate("five", "Zeta", 0.9, true), candidate("alpha", "Alpha", 0.6, false)}),
    };
    for (int i = 0; i < 3; ++i) {
        choices.suggestions.append(suggestion(QStringLiteral("x%1").arg(i),
                                              {candidate("five", "Zeta", 0.9, true),
                                               candidate("beta", "Beta", 0.5, false),
                                               candidate("alpha", "Alpha", 0.5, false)}));
    }
    QStringList order;
    QList<int> hits;
    for (const RecommendedWiki &entry : choices.recommended()) {
        order.append(entry.wiki.title);
        hits.append(entry.hits);
    }
    // Hits decide first, then the title: Alpha precedes Beta at four hits although Beta comes
    // first in the suggestions.
    EXPECT_EQ(order, (QStringList{"Zeta", "Alpha", "Beta", "beta"}));
    EXPECT_EQ(hits, (QList<int>{5, 4, 4, 1}));
}

TEST(PromotionChoicesTest, EffectiveAssignmentAndScores)
{
    PromotionChoices choices = routed();
    // Without a key, single mode files nothing, even though the memos are included and the split
    // assignment from routing still exists.
    choices.mode = Mode::single;
    choices.singleKey.reset();
    EXPECT_TRUE(choices.effectiveAssignment().isEmpty());
    EXPECT_EQ(choices.assignedCount(), 0);
    EXPECT_EQ(choices.summaryText(), "넣을 위키를 고르세요");

    choices.pickSingle(DestinationChoice::newPage(" 새 주제 "));
    EXPECT_TRUE(choices.isSelectedNewTitle("새 주제\n"));
    EXPECT_FALSE(choices.isSelectedNewTitle("다른 주제"));
    // Three memos were included after routing, so two remain for the count and the message.
    choices.setIncluded("m3", false);
    EXPECT_EQ(choices.assignedCount(), 2);
    EXPECT_EQ(choices.successMessage(), "\u2018새 주제\u2019에 메모 2개를 넣었어요 · 정리본을 만드는 중이에요");

    // The inner maps are keyed by the bare page id, without the "wiki:" prefix, and they include
    // candidates that were not chosen.
    EXPECT_EQ(choices.candidateScores().value("m1"), (QHash<QString, double>{{"a", 0.9}, {"b", 0.55}}));
    EXPECT_TRUE(choices.candidateScores().value("m3").isEmpty());
    EXPECT_TRUE(PromotionChoices::isConfident(choices.suggestions.at(0), "wiki:a"));
    EXPECT_FALSE(PromotionChoices::isConfident(choices.suggestions.at(0), "wiki:b"));
    // The suggested title comes from the routing topics, where two of the three memos carry 주제,
    // and not from the title picked above.
    EXPECT_EQ(choices.suggestedTitle(), "주제");
}

TEST(PromotionChoicesTest, PagesInTitleOrderIgnoringCaseWithNumbersByValue)
{
    QStringList titles;
    // Plain code-point order would put Item2 before beta and item10 before any "item2", so the
    // result shows both that case is ignored and that digits compare as numbers.
    for (const Wiki &wiki : PromotionChoices::orderedByTitle(
             {page("1", "item10"), page("2", "Item2"), page("3", "beta"), page("4", "item1"), page("5", "Alpha")}))
        titles.append(wiki.title);
    EXPECT_EQ(titles, (QStringList{"Alpha", "beta", "item1", "Item2", "item10"}));
}

TEST(PromotionChoicesTest, IncludingAll)
{
    PromotionChoices choices = routed();
    EXPECT_EQ(choices.toggleAllLabel(), "모두 해제");
    // All memos are included at this point, so the toggle clears them.
    choices.toggleAllIncluded();
    EXPECT_TRUE(choices.included.isEmpty());
    EXPECT_EQ(choices.toggleAllLabel(), "모두 선택");
    choices.setIncluded("m2", true);
    // With only m2 included the toggle fills the set instead of clearing it; it clears only when
    // nothing is left to add.
    choices.toggleAllIncluded();
    EXPECT_EQ(choices.included, (Keys{"m1", "m2", "m3"}));
}

TEST(PromotionChoicesTest, GroupAndMemoOperations)
{
    // The expected value is the whole assignment, so a case also fails when an operation touches a
    // memo it should leave alone.
    struct Case {
        const char *name;
        std::function<void(PromotionChoices &)> operation;
        QHash<QString, QSet<QString>> expected;
    };
    // Destinations are sets, so a memo that already has the target key keeps it once: moving a
    // onto b turns m2 from {a, b} into {b}. A memo that loses its last key stays in the map with
    // an empty set, which is how an excluded memo is represented.
    const Case cases[] = {
        {"move group a onto b merges them",
         [](PromotionChoices &c) { c.moveGroup("wiki:a", DestinationChoice::existing(page("b", "Beta"))); },
         {{"m1", {"wiki:b"}}, {"m2", {"wiki:b"}}, {"m3", {travelKey}}}},
        {"move a group onto its own new key keeps it",
         [](PromotionChoices &c) { c.moveGroup(travelKey, DestinationChoice::newPage("여행")); },
         {{"m1", {"wiki:a"}}, {"m2", {"wiki:a", "wiki:b"}}, {"m3", {travelKey}}}},
        {"removing a group leaves memos with no other key excluded",
         [](PromotionChoices &c) { c.removeGroup("wiki:a"); },
         {{"m1", {}}, {"m2", {"wiki:b"}}, {"m3", {travelKey}}}},
        {"move a memo between groups",
         [](PromotionChoices &c) { c.moveMemo("m2", QString("wiki:b"), DestinationChoice::existing(page("c", "C"))); },
         {{"m1", {"wiki:a"}}, {"m2", {"wiki:a", "wiki:c"}}, {"m3", {travelKey}}}},
        {"move a memo where it already is drops the old key",
         [](PromotionChoices &c) { c.moveMemo("m2", QString("wiki:b"), DestinationChoice::existing(page("a", "A"))); },
         {{"m1", {"wiki:a"}}, {"m2", {"wiki:a"}}, {"m3", {travelKey}}}},
        {"an excluded memo put somewhere",
         [](PromotionChoices &c) {
             // Removing its only key first leaves m1 excluded. The move then passes nullopt as the
             // source, since there is no old key to drop.
             c.removeMemo("m1", "wiki:a");
             c.moveMemo("m1", std::nullopt, DestinationChoice::existing(page("b", "B")));
         },
         {{"m1", {"wiki:b"}}, {"m2", {"wiki:a", "wiki:b"}}, {"m3", {travelKey}}}},
        {"removing a memo's last key keeps an empty set",
         [](PromotionChoices &c) { c.removeMemo("m3", travelKey); },
         {{"m1", {"wiki:a"}}, {"m2", {"wiki:a", "wiki:b"}}, {"m3", {}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a fresh state, so the cases do not build on each other.
        PromotionChoices choices = routed();
        c.operation(choices);
        EXPECT_EQ(choices.assignment, c.expected);
    }

    PromotionChoices choices = routed();
    choices.removeGroup("wiki:a");
    // Removing a leaves m1 with no destination, m2 on b and m3 on its new page: two memos, two
    // pages and one memo left out.
    EXPECT_EQ(choices.summaryText(), "메모 2개 → 위키 2곳 · 1개는 넣지 않아요");
    EXPECT_EQ(choices.excludedSuggestions().size(), 1);
    EXPECT_EQ(choices.excludedSuggestions().first().source.id, "m1");
    EXPECT_EQ(choices.members("wiki:b").size(), 1);
    EXPECT_EQ(choices.successMessage(), "메모 2개를 위키 2곳에 정리했어요");
}

// Text dragged in from another program may name a memo the sheet does not list: it must not
// enter the assignment, or the promotion would file a memo the user never chose.
TEST(PromotionChoicesTest, DropNamingAMemoOutsideTheSheetAppliesNothing)
{
    PromotionChoices choices = routed();
    const auto before = choices.assignment;
    // Tries both forms of drag text, with and without a source key. Neither memo id belongs to the
    // sheet, so the call reports false.
    EXPECT_FALSE(choices.handleDrop({"quorlin-promo:elsewhere|wiki:a", "quorlin-promo:other|"}, "wiki:b"));
    EXPECT_EQ(choices.assignment, before);
    EXPECT_FALSE(choices.assignment.contains("elsewhere"));
}

TEST(PromotionChoicesTest, DroppingDragTexts)
{
    // The text is the prefix, the memo id, a bar and the key of the group the row was dragged
    // from. That last part is empty for an excluded memo, but the bar stays.
    EXPECT_EQ(PromotionChoices::promotionDragText("m1", "wiki:a"), "quorlin-promo:m1|wiki:a");
    EXPECT_EQ(PromotionChoices::promotionDragText("m1", ""), "quorlin-promo:m1|");
    struct Case {
        const char *name;
        QStringList texts;
        QString target;
        bool applied;
        QHash<QString, QSet<QString>> expected;
    };
    // Equals the assignment of routed() and is expected wherever a drop applies nothing.
    const QHash<QString, QSet<QString>> unchanged{
        {"m1", {"wiki:a"}}, {"m2", {"wiki:a", "wiki:b"}}, {"m3", {travelKey}}};
    // The text is split at its first bar, so "m3|new:a|b" names memo m3 and source key "new:a|b".
    // m3 does not hold that key, so nothing is removed and wiki:a is added. Splitting at the last
    // bar would yield an unknown memo id. One usable text among several is enough for the drop to
    // count as applied.
    const Case cases[] = {
        {"row moved to another group", {"quorlin-promo:m1|wiki:a"}, "wiki:b", true,
         {{"m1", {"wiki:b"}}, {"m2", {"wiki:a", "wiki:b"}}, {"m3", {travelKey}}}},
        {"row dropped on its own group", {"quorlin-promo:m1|wiki:a"}, "wiki:a", false, unchanged},
        {"excluded memo added", {"quorlin-promo:m3|"}, "wiki:a", true,
         {{"m1", {"wiki:a"}}, {"m2", {"wiki:a", "wiki:b"}}, {"m3", {travelKey, "wiki:a"}}}},
        {"source key holding bars", {"quorlin-promo:m3|new:a|b"}, "wiki:a", true,
         {{"m1", {"wiki:a"}}, {"m2", {"wiki:a", "wiki:b"}}, {"m3", {travelKey, "wiki:a"}}}},
        {"no bar", {"quorlin-promo:m1"}, "wiki:b", false, unchanged},
        {"empty memo id", {"quorlin-promo:|wiki:a"}, "wiki:b", false, unchanged},
        {"other prefix", {"quorlin-memos:m1|wiki:a"}, "wiki:b", false, unchanged},
        {"one good text among bad ones", {"plain text", "quorlin-promo:m2|wiki:b"}, travelKey, true,
         {{"m1", {"wiki:a"}}, {"m2", {"wiki:a", travelKey}}, {"m3", {travelKey}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PromotionChoices choices = routed();
        EXPECT_EQ(choices.handleDrop(c.texts, c.target), c.applied);
        EXPECT_EQ(choices.assignment, c.expected);
    }
}

} // namespace
} // namespace quorlin::wiki

namespace quorlin::wiki {
namespace {

TEST(PromotionDestinationsTest, RequestOfTheEffectiveAssignment)
{
    PromotionChoices choices = routed();
    // m3 moved by hand into page a, which routing never proposed for it.
    choices.moveMemo("m3", travelKey, DestinationChoice::existing(page("a", "Alpha")));
    // Together with the moves around it this leaves m1 on the new page, m2 on wiki:a and on a page
    // with a blank title, and m3 on wiki:a.
    choices.moveMemo("m1", QString("wiki:a"), DestinationChoice::newPage(" 새 주제 "));
    choices.moveMemo("m2", QString("wiki:b"), DestinationChoice::newPage("   "));
    // The key of a blank title is a fresh UUID, so it has to be looked up in the set of m2, where
    // the prefix separates it from wiki:a.
    const QString blankKey = *std::find_if(choices.assignment.value("m2").cbegin(),
                                           choices.assignment.value("m2").cend(),
                                           [](const QString &key) { return key.startsWith(newKeyPrefix); });

    QHash<QString, WikiPromotionRequest::Destination> byTarget;
    for (const auto &destination : promotionDestinations(choices)) {
        QStringList ids = destination.sourceIds;
        // The ids come from hash containers without a fixed order, so they are sorted before they
        // are compared.
        ids.sort();
        auto copy = destination;
        copy.sourceIds = ids;
        // Indexes each request by its page id or, for a new page, by its title; "?" would show up
        // if a request had neither.
        byTarget.insert(destination.existingWikiId.value_or(destination.newTitle.value_or("?")), copy);
    }
    ASSERT_EQ(byTarget.size(), 3);
    EXPECT_EQ(byTarget.value("a").sourceIds, (QStringList{"m2", "m3"}));
    // Only m2 has a score for a, from its candidate. m3 was moved there by hand, so it is filed
    // without one.
    EXPECT_EQ(byTarget.value("a").scores, (QHash<QString, double>{{"m2", 0.8}}));
    EXPECT_EQ(byTarget.value("a").newTitle, std::nullopt);
    EXPECT_EQ(byTarget.value("새 주제").sourceIds, QStringList{"m1"});
    EXPECT_EQ(byTarget.value("새 주제").existingWikiId, std::nullopt);
    EXPECT_TRUE(byTarget.value("새 주제").scores.isEmpty());
    // A blank title is promoted under the UUID of its key.
    EXPECT_EQ(byTarget.value(blankKey.mid(newKeyPrefix.size())).sourceIds, QStringList{"m2"});

    // Single mode files only the included memos, to the one key.
    choices.mode = PromotionChoices::Mode::single;
    // The split assignment stays as it was but no longer counts: b receives memos although no memo
    // is assigned to it any more.
    choices.singleKey = QStringLiteral("wiki:b");
    choices.setIncluded("m1", false);
    const auto single = promotionDestinations(choices);
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single.first().existingWikiId, QStringLiteral("b"));
    EXPECT_EQ(QSet<QString>(single.first().sourceIds.cbegin(), single.first().sourceIds.cend()),
              (QSet<QString>{"m2", "m3"}));
    // m2 brings its candidate score for b and m3 has none. The 0.55 of m1 must not appear, because
    // that memo is no longer included.
    EXPECT_EQ(single.first().scores, (QHash<QString, double>{{"m2", 0.7}}));
}

} // namespace
} // namespace quorlin::wiki
