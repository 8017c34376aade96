/*
 * Checks WikiMerge::merge by what it leaves behind in the tables and on disk. The tests seed
 * memberships and page links through the write queue, run a merge by page id, then read rows,
 * counts and files back. They share the pages that SetUp stores, M with written text and T and X
 * without, so what they expect of M's file and snapshot rests on the two writes made there.
 */
#include "storage/wikimerge.h"
#include "storage/wikipagefiles.h"
#include "wikifixture.h"

#include <gtest/gtest.h>

namespace quorlin::storage {
namespace {

class WikiMergeTest : public test::WikiStoreTest {
protected:
    // The base SetUp has to come first, because the sources and pages are stored through what it
    // prepares.
    void SetUp() override
    {
        WikiStoreTest::SetUp();
        for (const char *id : {"s1", "s2", "s3"})
            addSource(QLatin1String(id));
        m_merged = storePage(QStringLiteral("M"), QStringLiteral("Merged"));
        m_target = storePage(QStringLiteral("T"), QStringLiteral("Target"));
        storePage(QStringLiteral("X"));
        // Two writes are needed: the second turns the first text into a snapshot, so M starts with
        // the file text m2, one wiki_revision row and a revision folder that a merge has to clear
        // away.
        ASSERT_TRUE(repository().writeMarkdown(QStringLiteral("m1"), m_merged, WikiRevisionReason::resynthesis).ok());
        ASSERT_TRUE(repository().writeMarkdown(QStringLiteral("m2"), m_merged, WikiRevisionReason::resynthesis).ok());
    }

    // Inserts the row itself instead of calling NoteWikiLink::save, which takes no time, so that a
    // test can fix added_at by minute and check that it survives the move.
    void member(const char *source, const char *wiki, std::optional<double> score, int minute)
    {
        ASSERT_TRUE(queue().write([&](SqlConnection &db) {
            NoteWikiLink link{QLatin1String(source), QLatin1String(wiki), at(minute), score};
            recordrow::insertRow(db, NoteWikiLink::tableName, link.toRow());
        }).ok());
    }

    void link(const char *from, const char *to, double weight, WikiLinkKind kind)
    {
        ASSERT_TRUE(queue().write([&](SqlConnection &db) {
            WikiWikiLink::save(db, QLatin1String(from), QLatin1String(to), weight, kind);
        }).ok());
    }

    // Sorted by source_id so that whole lists can be compared. A failed read gives an empty list,
    // the same as a page without members.
    QList<NoteWikiLink> membersOf(const QString &wikiId)
    {
        return queue().read([&](SqlConnection &db) {
            QList<NoteWikiLink> links;
            for (const QVariantMap &row : db.queryAll(QStringLiteral("SELECT * FROM note_wiki_link "
                                                                     "WHERE wiki_id = ? ORDER BY source_id"),
                                                      {wikiId}))
                links.append(NoteWikiLink::fromRow(row));
            return links;
        }).valueOr({});
    }


    Wiki m_merged;
    // Keeps the values from before the merge, which works on the stored rows by id; its updatedAt
    // serves as the earlier time.
    Wiki m_target;
};

TEST_F(WikiMergeTest, MembersAndLinksMoveAndTheMergedPageGoes)
{
    member("s1", "M", 0.4, 1);
    member("s2", "M", std::nullopt, 2);
    member("s2", "T", 0.9, 3); // already a member of T: keeps T's own membership
    // M to X becomes T to X, a pair that T already has. The moved link wins, so 0.5 similarity
    // replaces 1.0 comembership, the reverse of the rule for memberships.
    link("M", "X", 0.5, WikiLinkKind::similarity);
    link("T", "X", 1.0, WikiLinkKind::comembership);
    link("X", "M", 0.8, WikiLinkKind::relatedTopic);
    // Moved over, these two would link T to itself, so the expected list has neither.
    link("M", "T", 1.0, WikiLinkKind::comembership);
    link("T", "M", 1.0, WikiLinkKind::comembership);
    const QString mergedFile = *m_merged.markdownPath;
    ASSERT_TRUE(QFileInfo::exists(wikiRevisionFolder(locations(), QStringLiteral("M"))));

    const auto moved = WikiMerge(repository()).merge(QStringLiteral("M"), QStringLiteral("T"));
    ASSERT_TRUE(moved.ok()) << moved.error().message().toStdString();
    // Names just the sources that T gained; s2 was a member before and is left out.
    EXPECT_EQ(moved.value(), QStringList{QStringLiteral("s1")});

    EXPECT_FALSE(stored(QStringLiteral("M")));
    EXPECT_EQ(membersOf(QStringLiteral("T")),
              (QList<NoteWikiLink>{{QStringLiteral("s1"), QStringLiteral("T"), at(1), 0.4},
                                   {QStringLiteral("s2"), QStringLiteral("T"), at(3), 0.9}}));
    using L = WikiWikiLink;
    EXPECT_EQ(allLinks(), (QList<L>{L{QStringLiteral("T"), QStringLiteral("X"), 0.5, WikiLinkKind::similarity},
                                    L{QStringLiteral("X"), QStringLiteral("T"), 0.8, WikiLinkKind::relatedTopic}}));

    const Wiki target = *stored(QStringLiteral("T"));
    EXPECT_EQ(target.memberCount, 2);
    EXPECT_EQ(target.markdownStatus, MarkdownStatus::pending);
    EXPECT_GT(target.updatedAt, m_target.updatedAt);
    // Counts the whole table: M's snapshot row is gone and the merge has added none for T.
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM wiki_revision")), 0);
    EXPECT_FALSE(exists(mergedFile));
    EXPECT_FALSE(QFileInfo::exists(wikiRevisionFolder(locations(), QStringLiteral("M"))));
}

TEST_F(WikiMergeTest, EditedTargetKeepsItsStatus)
{
    // With an edited target the status stays completed instead of turning pending, while the
    // member count is still brought up to date.
    m_target.markdownEdited = true;
    m_target.markdownStatus = MarkdownStatus::completed;
    save(m_target);
    member("s3", "M", std::nullopt, 1);
    ASSERT_TRUE(WikiMerge(repository()).merge(QStringLiteral("M"), QStringLiteral("T")).ok());
    const Wiki target = *stored(QStringLiteral("T"));
    EXPECT_EQ(target.markdownStatus, MarkdownStatus::completed);
    EXPECT_EQ(target.memberCount, 1);
}

TEST_F(WikiMergeTest, BadMergesChangeNothing)
{
    member("s1", "M", 0.4, 1);
    const QString mergedFile = *m_merged.markdownPath;
    const Wiki mergedBefore = *stored(QStringLiteral("M"));
    const Wiki targetBefore = *stored(QStringLiteral("T"));

    // A page merged into itself is a successful no-op that moves nothing, whereas a missing target
    // is an error.
    const auto self = WikiMerge(repository()).merge(QStringLiteral("M"), QStringLiteral("M"));
    ASSERT_TRUE(self.ok());
    EXPECT_TRUE(self->isEmpty());

    const auto intoMissing = WikiMerge(repository()).merge(QStringLiteral("M"), QStringLiteral("gone"));
    EXPECT_FALSE(intoMissing.ok());

    // A failing write commits nothing and removes no file.
    refuse(QStringLiteral("DELETE"), QStringLiteral("wiki"));
    EXPECT_FALSE(WikiMerge(repository()).merge(QStringLiteral("M"), QStringLiteral("T")).ok());

    // Whole records are compared, so even a changed updatedAt on either page would show.
    EXPECT_EQ(stored(QStringLiteral("M")), mergedBefore);
    EXPECT_EQ(stored(QStringLiteral("T")), targetBefore);
    EXPECT_EQ(membersOf(QStringLiteral("M")).size(), 1);
    EXPECT_TRUE(membersOf(QStringLiteral("T")).isEmpty());
    EXPECT_EQ(textAt(mergedFile), QStringLiteral("m2"));
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM wiki_revision WHERE wiki_id = 'M'")), 1);
}

TEST_F(WikiMergeTest, MergingAPageThatNoLongerExistsRecountsTheTarget)
{
    // This writes the membership row without touching T's count; the merge has no page to move,
    // yet succeeds and sets the count to 1.
    member("s1", "T", std::nullopt, 1);
    const auto moved = WikiMerge(repository()).merge(QStringLiteral("vanished"), QStringLiteral("T"));
    ASSERT_TRUE(moved.ok());
    EXPECT_TRUE(moved->isEmpty());
    EXPECT_EQ(stored(QStringLiteral("T"))->memberCount, 1);
    EXPECT_TRUE(exists(*m_merged.markdownPath));
}

// The merged page's file was deleted outside the program and the target, of the same title,
// then took the free name: the merge must not remove the target's file.
TEST_F(WikiMergeTest, FileThatTheTargetNamesStays)
{
    Wiki merged = storePage(QStringLiteral("M2"), QStringLiteral("Topic"));
    ASSERT_TRUE(repository().writeMarkdown(QStringLiteral("merged text"), merged,
                                           WikiRevisionReason::resynthesis).ok());
    // The second write gives M2 a snapshot, so the last check has a revision folder to find gone.
    ASSERT_TRUE(repository().writeMarkdown(QStringLiteral("merged text 2"), merged,
                                           WikiRevisionReason::resynthesis).ok());
    ASSERT_TRUE(QFile::remove(dataPath(*merged.markdownPath)));
    Wiki target = storePage(QStringLiteral("T2"), QStringLiteral("Topic"));
    ASSERT_TRUE(repository().writeMarkdown(QStringLiteral("target text"), target,
                                           WikiRevisionReason::resynthesis).ok());
    // Precondition of the case: both rows now name one path, and the file there holds the target's
    // text.
    ASSERT_EQ(target.markdownPath, merged.markdownPath);

    ASSERT_TRUE(WikiMerge(repository()).merge(merged.id, target.id).ok());
    EXPECT_EQ(textAt(*target.markdownPath), QStringLiteral("target text"));
    EXPECT_FALSE(QFileInfo::exists(wikiRevisionFolder(locations(), merged.id))) << "its snapshots still go";
}

} // namespace
} // namespace quorlin::storage
