#include "wiki/wikipromotion.h"

#include "storage/recordrow.h"
#include "wikistorefixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace quorlin;
using storage::WikiLinkKind;
using storage::WikiWikiLink;
using wiki::WikiPromotionRequest;
using wiki::WikiPromotionResult;

namespace {

using Destination = WikiPromotionRequest::Destination;

Destination destination(std::optional<QString> existingWikiId, std::optional<QString> newTitle,
                        const QStringList &sourceIds, const QHash<QString, double> &scores)
{
    return Destination{std::move(existingWikiId), std::move(newTitle), sourceIds, scores};
}

Destination toNew(const QString &title, const QStringList &sourceIds,
                  const QHash<QString, double> &scores = {})
{
    return destination(std::nullopt, title, sourceIds, scores);
}

Destination toExisting(const QString &wikiId, const QStringList &sourceIds,
                       const QHash<QString, double> &scores = {})
{
    return destination(wikiId, std::nullopt, sourceIds, scores);
}

class WikiPromotionTest : public test::WikiDataTest {
protected:
    void SetUp() override
    {
        WikiDataTest::SetUp();
        for (const char *id : {"m1", "m2", "m3"})
            addSource(QString::fromLatin1(id));
    }

    WikiPromotionResult promote(const QList<Destination> &destinations)
    {
        auto result = wiki::executeWikiPromotion({destinations}, queue());
        EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().description().toStdString());
        return result.ok() ? result.value() : WikiPromotionResult{};
    }

    std::optional<double> matchScore(const QString &sourceId, const QString &wikiId)
    {
        return queue().read([&](storage::SqlConnection &db) -> std::optional<double> {
            const QVariant value = db.queryValue(
                QStringLiteral("SELECT match_score FROM note_wiki_link WHERE source_id = ? AND wiki_id = ?"),
                {sourceId, wikiId});
            return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
        }).valueOr(std::nullopt);
    }

    qint64 memberships() { return countRows(QStringLiteral("SELECT COUNT(*) FROM note_wiki_link")); }
    qint64 pages() { return countRows(QStringLiteral("SELECT COUNT(*) FROM wiki")); }
};

TEST_F(WikiPromotionTest, FilesMemosIntoNewAndExistingPagesWithScoresCountsAndLinks)
{
    addPage(QStringLiteral("E"), QStringLiteral("Existing"), 1, 0);
    const WikiPromotionResult result = promote({
        toNew(QStringLiteral("  Machine Learning \n"), {QStringLiteral("m1"), QStringLiteral("m2")},
              {{QStringLiteral("m1"), 0.9}}),
        toExisting(QStringLiteral("E"), {QStringLiteral("m1"), QStringLiteral("m3")},
                   {{QStringLiteral("m1"), 0.7}, {QStringLiteral("m3"), 0.55}}),
        toNew(QStringLiteral("Nothing to file"), {}),
    });

    ASSERT_EQ(result.createdWikiIds.size(), 1);
    const QString created = result.createdWikiIds.first();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(created).hasMatch())
        << created.toStdString();

    const QList<QPair<QString, QStringList>> expectedAdded = {
        {created, {QStringLiteral("m1"), QStringLiteral("m2")}},
        {QStringLiteral("E"), {QStringLiteral("m1"), QStringLiteral("m3")}},
    };
    EXPECT_EQ(result.addedByWiki, expectedAdded);
    EXPECT_EQ(result.addedTo(QStringLiteral("E")), (QStringList{"m1", "m3"}));
    EXPECT_TRUE(result.addedTo(QStringLiteral("unknown")).isEmpty());

    // The new page as created: pending, version 0, no text yet; only the recount touched it.
    const auto page = stored(created);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title, QStringLiteral("Machine Learning"));
    EXPECT_EQ(page->topicSlug, QStringLiteral("machine-learning"));
    EXPECT_EQ(page->markdownStatus, storage::MarkdownStatus::pending);
    EXPECT_EQ(page->markdownReason, storage::WikiRevisionReason::resynthesis);
    EXPECT_EQ(page->markdownVersion, 0);
    EXPECT_FALSE(page->markdownEdited);
    EXPECT_FALSE(page->summary || page->markdownPath || page->markdownError
                 || page->markdownUpdatedAt || page->folder);
    EXPECT_EQ(page->memberCount, 2);
    EXPECT_EQ(stored(QStringLiteral("E"))->memberCount, 2);
    // The skipped destination created nothing.
    EXPECT_EQ(pages(), 2);

    EXPECT_EQ(matchScore(QStringLiteral("m1"), created), 0.9);
    EXPECT_EQ(matchScore(QStringLiteral("m2"), created), std::nullopt);
    EXPECT_EQ(matchScore(QStringLiteral("m1"), QStringLiteral("E")), 0.7);
    EXPECT_EQ(matchScore(QStringLiteral("m3"), QStringLiteral("E")), 0.55);

    // m1 is the only memo both pages received.
    const QList<WikiWikiLink> links = allLinks();
    ASSERT_EQ(links.size(), 2);
    for (const WikiWikiLink &link : links) {
        EXPECT_EQ(link.kind, WikiLinkKind::comembership);
        EXPECT_EQ(link.weight, 1.0);
    }
    EXPECT_EQ(QSet<QString>({links.at(0).fromWikiId, links.at(1).fromWikiId}),
              QSet<QString>({created, QStringLiteral("E")}));
}

TEST_F(WikiPromotionTest, TitlesOfOneTopicKeyResolveToOnePage)
{
    addPage(QStringLiteral("K"), QStringLiteral("Kept Title"), 1, 0, QStringLiteral("rust-async"));
    const WikiPromotionResult result = promote({
        toNew(QStringLiteral("Machine Learning"), {QStringLiteral("m1")}),
        toNew(QStringLiteral("  machine   learning "), {QStringLiteral("m2"), QStringLiteral("m1")}),
        toNew(QStringLiteral("Rust  Async"), {QStringLiteral("m3")}),
    });

    ASSERT_EQ(result.createdWikiIds.size(), 1);
    const QString created = result.createdWikiIds.first();
    // m1 was sent twice to one page: listed twice, one membership row, no link to itself.
    EXPECT_EQ(result.addedTo(created), (QStringList{"m1", "m2", "m1"}));
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM note_wiki_link WHERE wiki_id = ?"), {created}), 2);
    EXPECT_EQ(stored(created)->memberCount, 2);
    EXPECT_EQ(stored(created)->title, QStringLiteral("Machine Learning"));

    // A title whose key is an existing page's joins it: not created, its title unchanged.
    EXPECT_EQ(result.addedTo(QStringLiteral("K")), QStringList{"m3"});
    EXPECT_EQ(stored(QStringLiteral("K"))->title, QStringLiteral("Kept Title"));
    EXPECT_EQ(stored(QStringLiteral("K"))->memberCount, 1);
    EXPECT_TRUE(allLinks().isEmpty());
}

TEST_F(WikiPromotionTest, BlankOrAbsentTitleMakesTheDefaultPageOnce)
{
    Destination absent;
    absent.sourceIds = {QStringLiteral("m1")};
    const WikiPromotionResult first = promote({toNew(QStringLiteral(" \n\t"), {QStringLiteral("m2")}), absent});
    ASSERT_EQ(first.createdWikiIds.size(), 1);
    EXPECT_EQ(stored(first.createdWikiIds.first())->title, QStringLiteral("새 위키"));
    EXPECT_EQ(stored(first.createdWikiIds.first())->topicSlug, QStringLiteral("새-위키"));
    EXPECT_EQ(first.addedTo(first.createdWikiIds.first()), (QStringList{"m2", "m1"}));

    // A later blank title finds that page by its key.
    const WikiPromotionResult second = promote({toNew(QString(), {QStringLiteral("m3")})});
    EXPECT_TRUE(second.createdWikiIds.isEmpty());
    EXPECT_EQ(second.addedTo(first.createdWikiIds.first()), QStringList{"m3"});
    EXPECT_EQ(pages(), 1);
}

TEST_F(WikiPromotionTest, MemoInThreePagesLinksEveryOrderedPairOnlyAmongPagesReachedNow)
{
    for (const char *id : {"A", "B", "C", "Z"})
        addPage(QString::fromLatin1(id), QString::fromLatin1(id), 1, 0, QString::fromLatin1(id));
    // m1's older membership of Z makes no link; an older link of another kind takes the new kind.
    addMember(QStringLiteral("m1"), QStringLiteral("Z"));
    ASSERT_TRUE(queue().write([](storage::SqlConnection &db) {
        WikiWikiLink::save(db, QStringLiteral("A"), QStringLiteral("B"), 0.3, WikiLinkKind::similarity);
    }).ok());

    promote({
        toExisting(QStringLiteral("A"), {QStringLiteral("m1")}),
        toExisting(QStringLiteral("B"), {QStringLiteral("m1")}),
        toExisting(QStringLiteral("C"), {QStringLiteral("m1"), QStringLiteral("m2")}),
    });

    const QList<WikiWikiLink> links = allLinks();
    QStringList pairs;
    for (const WikiWikiLink &link : links) {
        pairs.append(link.fromWikiId + link.toWikiId);
        EXPECT_EQ(link.kind, WikiLinkKind::comembership);
        EXPECT_EQ(link.weight, 1.0);
    }
    EXPECT_EQ(pairs, (QStringList{"AB", "AC", "BA", "BC", "CA", "CB"}));
}

TEST_F(WikiPromotionTest, PromotingAnExistingMemberRenewsItsTimeAndScore)
{
    addPage(QStringLiteral("A"), QStringLiteral("A"), 1, 0);
    promote({toExisting(QStringLiteral("A"), {QStringLiteral("m1")}, {{QStringLiteral("m1"), 0.6}})});
    ASSERT_TRUE(queue().write([](storage::SqlConnection &db) {
        db.execute(QStringLiteral("UPDATE note_wiki_link SET added_at = ?"),
                   {storage::recordrow::dateTimeText(at(0))});
    }).ok());

    const WikiPromotionResult again = promote({toExisting(QStringLiteral("A"), {QStringLiteral("m1")})});
    EXPECT_EQ(again.addedTo(QStringLiteral("A")), QStringList{"m1"});
    EXPECT_EQ(memberships(), 1);
    EXPECT_EQ(matchScore(QStringLiteral("m1"), QStringLiteral("A")), std::nullopt);
    EXPECT_GT(countRows(QStringLiteral("SELECT COUNT(*) FROM note_wiki_link WHERE added_at > ?"),
                        {storage::recordrow::dateTimeText(at(0))}),
              0);
    EXPECT_EQ(stored(QStringLiteral("A"))->memberCount, 1);
}

// A failure part-way used to leave the first destination's new page, memberships and count
// behind with no result, and the retry then found that page by its key without listing it as
// created.
TEST_F(WikiPromotionTest, FailurePartWayRollsTheWholePromotionBack)
{
    addPage(QStringLiteral("E"), QStringLiteral("Existing"), 1, 0);
    const storage::Wiki before = *stored(QStringLiteral("E"));

    const struct {
        const char *name;
        QList<Destination> destinations;
    } cases[] = {
        {"memo without a row in the second destination",
         {toNew(QStringLiteral("Fresh"), {QStringLiteral("m1")}),
          toExisting(QStringLiteral("E"), {QStringLiteral("m1"), QStringLiteral("ghost")})}},
        {"unknown existing page",
         {toNew(QStringLiteral("Fresh"), {QStringLiteral("m1")}),
          toExisting(QStringLiteral("no-such-page"), {QStringLiteral("m2")})}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = wiki::executeWikiPromotion({c.destinations}, queue());
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(result.error().isConstraint()) << result.error().description().toStdString();
        EXPECT_EQ(pages(), 1);
        EXPECT_EQ(memberships(), 0);
        EXPECT_TRUE(allLinks().isEmpty());
        EXPECT_EQ(*stored(QStringLiteral("E")), before);
    }

    const WikiPromotionResult retry = promote({
        toNew(QStringLiteral("Fresh"), {QStringLiteral("m1")}),
        toExisting(QStringLiteral("E"), {QStringLiteral("m1")}),
    });
    ASSERT_EQ(retry.createdWikiIds.size(), 1);
    EXPECT_EQ(stored(retry.createdWikiIds.first())->title, QStringLiteral("Fresh"));
    EXPECT_EQ(allLinks().size(), 2);
}

TEST_F(WikiPromotionTest, ReadErrorOfTheTopicKeyFailsThePromotion)
{
    ASSERT_TRUE(queue().write([](storage::SqlConnection &db) {
        db.executeScript(QStringLiteral("ALTER TABLE wiki RENAME TO wiki_gone"));
    }).ok());
    const auto result = wiki::executeWikiPromotion({{toNew(QStringLiteral("T"), {QStringLiteral("m1")})}}, queue());
    EXPECT_FALSE(result.ok());
}

} // namespace
