#include "recordsfixture.h"
#include "workspace/routeref.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace quorlin::workspace {
namespace {

using Kind = RouteRef::Kind;

// Route resolution over the records of a migrated database.
class RouteResolutionTest : public test::RecordsFixture {
protected:
    std::optional<AppRoute> resolve(const RouteRef &ref) const
    {
        return ref.resolve(*m_sources, *m_wikis, m_notes);
    }

    void makeFolder(const QString &relative) const
    {
        ASSERT_TRUE(QDir(m_notes).mkpath(relative));
    }
};

// Both resolutions treat library items alike, so each case runs through both.
TEST_F(RouteResolutionTest, LibraryItemsFallBackToAllMemos)
{
    makeFolder(QStringLiteral("a/b"));
    makeFolder(QStringLiteral("연구"));
    QFile file(QDir(m_notes).filePath(QStringLiteral("loose.md")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case {
        QString text;
        LibraryItem expected;
    } cases[] = {
        {QStringLiteral("all"), LibraryItem::all()},
        {QStringLiteral("today"), LibraryItem::today()},
        {QStringLiteral("inbox"), LibraryItem::inbox()},
        {QString(), LibraryItem::all()},
        {QStringLiteral("All"), LibraryItem::all()},
        {QStringLiteral("folder"), LibraryItem::all()},
        {QStringLiteral("folder:"), LibraryItem::folder(QString())},
        {QStringLiteral("folder:a/b"), LibraryItem::folder(QStringLiteral("a/b"))},
        {QStringLiteral("folder:연구"), LibraryItem::folder(QStringLiteral("연구"))},
        {QStringLiteral("folder:loose.md"), LibraryItem::folder(QStringLiteral("loose.md"))},
        {QStringLiteral("folder:a/missing"), LibraryItem::all()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const RouteRef ref(Kind::memories, c.text);
        EXPECT_EQ(resolve(ref), AppRoute::memories(c.expected));
        EXPECT_EQ(ref.resolveWithoutRecords(m_notes), AppRoute::memories(c.expected));
    }
}

TEST_F(RouteResolutionTest, FolderResolvesOnlyWhileItExists)
{
    makeFolder(QStringLiteral("a/b"));
    const AppRoute folder = AppRoute::memories(LibraryItem::folder(QStringLiteral("a/b")));
    const RouteRef stored = RouteRef::fromRoute(folder);
    EXPECT_EQ(stored.text(), QStringLiteral("folder:a/b"));
    EXPECT_EQ(resolve(stored), folder);

    ASSERT_TRUE(QDir(QDir(m_notes).filePath(QStringLiteral("a/b"))).removeRecursively());
    EXPECT_EQ(resolve(stored), AppRoute::memories(LibraryItem::all()));
}

TEST_F(RouteResolutionTest, NotesFolderItselfNeedsTheNotesFolder)
{
    const RouteRef root(Kind::memories, QStringLiteral("folder:"));
    EXPECT_EQ(resolve(root), AppRoute::memories(LibraryItem::folder(QString())));
    ASSERT_TRUE(QDir(m_notes).removeRecursively());
    EXPECT_EQ(resolve(root), AppRoute::memories(LibraryItem::all()));
}

// Stored paths come from a file the user can edit: one that could name a place outside the
// notes folder is never looked up, even when that place exists.
TEST_F(RouteResolutionTest, StoredFolderPathsCannotLeaveTheNotesFolder)
{
    makeFolder(QStringLiteral("a/b"));
    ASSERT_TRUE(QDir(tempPath()).mkpath(QStringLiteral("x")));
    ASSERT_TRUE(QFileInfo::exists(QDir(m_notes).filePath(QStringLiteral("../x"))));
    ASSERT_TRUE(QFileInfo::exists(QDir(m_notes).filePath(QStringLiteral("a//b"))));
    // A backslash is a path separator elsewhere; a folder named so is not shown.
    makeFolder(QStringLiteral("a\\b"));

    const QString texts[] = {
        QStringLiteral("folder:../x"),
        QStringLiteral("folder:a//b"),
        QStringLiteral("folder:./a"),
        QStringLiteral("folder:a/./b"),
        QStringLiteral("folder:a/b/.."),
        QStringLiteral("folder:a/b/"),
        QStringLiteral("folder:a\\b"),
        QStringLiteral("folder:/"),
        QStringLiteral("folder:") + tempPath(),
        QStringLiteral("folder:") + m_notes,
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const RouteRef ref(Kind::memories, text);
        EXPECT_EQ(resolve(ref), AppRoute::memories(LibraryItem::all()));
        EXPECT_EQ(ref.resolveWithoutRecords(m_notes), AppRoute::memories(LibraryItem::all()));
    }
}

TEST_F(RouteResolutionTest, CasesWithoutRecordsResolveToThemselves)
{
    const RouteRef refs[] = {
        RouteRef(Kind::home, {}),
        RouteRef(Kind::compose, QStringLiteral("no-such-draft")),
        RouteRef(Kind::chat, QStringLiteral("no-such-conversation")),
        RouteRef(Kind::convos, {}),
        RouteRef(Kind::wiki, {}),
    };
    for (const RouteRef &ref : refs) {
        SCOPED_TRACE(int(ref.kind()));
        const std::optional<AppRoute> withRecords = resolve(ref);
        ASSERT_TRUE(withRecords.has_value());
        EXPECT_EQ(RouteRef::fromRoute(*withRecords), ref);
        EXPECT_EQ(ref.resolveWithoutRecords(m_notes), withRecords);
    }
}

TEST_F(RouteResolutionTest, RecordsAreReadAtResolutionTime)
{
    storage::Source memo = test::memoRecord(QStringLiteral("S-1"), QStringLiteral("처음 제목"));
    store(memo);
    storage::Wiki page = test::wikiRecord(QStringLiteral("W-1"), QStringLiteral("주제"));
    store(page);
    const RouteRef memoRef = RouteRef::fromRoute(AppRoute::source(memo));
    const RouteRef pageRef = RouteRef::fromRoute(AppRoute::wikiDetail(page));

    memo.title = QStringLiteral("바뀐 제목");
    store(memo);
    page.title = QStringLiteral("바뀐 주제");
    store(page);

    const std::optional<AppRoute> memoRoute = resolve(memoRef);
    ASSERT_TRUE(memoRoute.has_value());
    ASSERT_EQ(memoRoute->kind(), Kind::source);
    EXPECT_EQ(memoRoute->sourceRecord()->title, QStringLiteral("바뀐 제목"));
    const std::optional<AppRoute> pageRoute = resolve(pageRef);
    ASSERT_TRUE(pageRoute.has_value());
    EXPECT_EQ(pageRoute->wikiRecord()->title, QStringLiteral("바뀐 주제"));

    // Without records neither resolves, however present the records are.
    EXPECT_FALSE(memoRef.resolveWithoutRecords(m_notes).has_value());
    EXPECT_FALSE(pageRef.resolveWithoutRecords(m_notes).has_value());
}

TEST_F(RouteResolutionTest, DeletedRecordsGiveNoRoute)
{
    const storage::Source memo = test::memoRecord(QStringLiteral("S-1"), QStringLiteral("메모"));
    store(memo);
    const storage::Wiki page = test::wikiRecord(QStringLiteral("W-1"), QStringLiteral("주제"));
    store(page);
    execute(QStringLiteral("DELETE FROM source"));
    execute(QStringLiteral("DELETE FROM wiki"));

    for (const RouteRef &ref : {RouteRef(Kind::source, memo.id), RouteRef(Kind::wikiDetail, page.id),
                                RouteRef(Kind::source, QString())}) {
        SCOPED_TRACE(ref.text().toStdString());
        EXPECT_FALSE(resolve(ref).has_value());
        EXPECT_FALSE(ref.resolveWithoutRecords(m_notes).has_value());
    }
}

TEST_F(RouteResolutionTest, FailedReadsGiveNoRouteAndDoNotThrow)
{
    const storage::Source memo = test::memoRecord(QStringLiteral("S-1"), QStringLiteral("메모"));
    store(memo);
    const storage::Wiki page = test::wikiRecord(QStringLiteral("W-1"), QStringLiteral("주제"));
    store(page);
    m_queue->close();

    EXPECT_FALSE(resolve(RouteRef(Kind::source, memo.id)).has_value());
    EXPECT_FALSE(resolve(RouteRef(Kind::wikiDetail, page.id)).has_value());
    // Routes that need no record still resolve.
    EXPECT_EQ(resolve(RouteRef(Kind::chat, QStringLiteral("C"))), AppRoute::chat(QStringLiteral("C")));
}

TEST_F(RouteResolutionTest, UnreadableRowGivesNoRoute)
{
    const storage::Source memo = test::memoRecord(QStringLiteral("S-1"), QStringLiteral("메모"));
    store(memo);
    // A type no case names makes the row unreadable: the read fails instead of half-filling.
    execute(QStringLiteral("UPDATE source SET type = 'hologram'"));
    EXPECT_FALSE(resolve(RouteRef(Kind::source, memo.id)).has_value());
}

} // namespace
} // namespace quorlin::workspace
