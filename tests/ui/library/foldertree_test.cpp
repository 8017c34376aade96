/*
 * Checks how a list of memos becomes a tree of folders with counts. SetUp makes real directories
 * and lists them, treeFor first picks the memos visible in a state and then builds the tree from
 * those and the folder list, and describe turns the result into one line of text to compare.
 * Folders and memos stay the same throughout; only the state differs between the checks.
 */
#include "support/datarootfixture.h"
#include "memofixtures.h"
#include "storage/notefolders.h"
#include "ui/library/libraryfilters.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace quorlin::ui::library;
using quorlin::storage::NoteFolders;
using quorlin::storage::Source;
using quorlin::storage::SourceType;
using quorlin::test::idsOf;
using quorlin::test::memo;
using quorlin::workspace::LibraryItem;

namespace {

// The folder tree over real directories of a temp notes folder, listed as the folder store
// lists them.
class FolderTreeTest : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        // Here a/empty and z get no memos, and ab shares its first letter with a without lying
        // inside it, which would show up a plain prefix match.
        for (const char *path : {"a", "a/b", "a/b/c", "a/empty", "ab", "z"})
            ASSERT_TRUE(QDir().mkpath(locations().notesFolder(QString::fromUtf8(path))));
        folders = NoteFolders::listFolders(locations());
        // An assertion, because the expected trees below are built on exactly these folders in
        // this order.
        ASSERT_EQ(folders, (QStringList{"a", "a/b", "a/b/c", "a/empty", "ab", "z"}));
    }

    // path:count(memo ids)[children] for every node, depth first.
    static QString describe(const QList<MemoFolderNode> &nodes)
    {
        QStringList parts;
        for (const MemoFolderNode &node : nodes) {
            // The count takes in the folders below, while the brackets hold only the node's own
            // memos. So a:4(inA) means inA itself plus inB, inC and inC2 further down.
            QString text = node.path + u':' + QString::number(node.count);
            if (!node.memos.isEmpty())
                text += u'(' + idsOf(node.memos).join(u',') + u')';
            if (!node.children.isEmpty())
                text += u'[' + describe(node.children) + u']';
            parts.append(text);
        }
        return parts.join(u' ');
    }

    FolderTree treeFor(const LibraryState &state) const
    {
        // The same state goes to both calls, since it decides which memos are visible and also
        // where the tree starts.
        return folderTree(visibleMemos(sources, state), state, folders);
    }

    QStringList folders;
    // One memo has no folder, one folder has two, and just inB and inAB are voice memos, the pair
    // the kind filter must leave.
    const QList<Source> sources{
        memo("top", 0),
        memo("inA", 1, QStringLiteral("a")),
        memo("inB", 2, QStringLiteral("a/b"), SourceType::voice),
        memo("inC", 3, QStringLiteral("a/b/c")),
        memo("inAB", 4, QStringLiteral("ab"), SourceType::voice),
        memo("inC2", 5, QStringLiteral("a/b/c")),
    };
};

TEST_F(FolderTreeTest, countsIncludeDescendantsAndEmptyFoldersShowWithoutFilters)
{
    LibraryState state;
    const FolderTree top = treeFor(state);
    EXPECT_EQ(describe(top.nodes),
              "a:4(inA)[a/b:3(inB)[a/b/c:2(inC,inC2)] a/empty:0] ab:1(inAB) z:0");
    EXPECT_EQ(idsOf(top.looseMemos), QStringList{"top"});

    // Choosing a folder makes its subfolders the top nodes, still with full paths, and its own
    // memos the loose ones.
    state.item = LibraryItem::folder("a/b");
    const FolderTree inB = treeFor(state);
    EXPECT_EQ(describe(inB.nodes), "a/b/c:2(inC,inC2)");
    EXPECT_EQ(idsOf(inB.looseMemos), QStringList{"inB"});
}

TEST_F(FolderTreeTest, filtersDropFoldersWithoutVisibleMemos)
{
    LibraryState state;
    state.kindFilter = KindFilter::voice;
    // Folder a stays with a count of 1 and no ids, as its only match lies in a/b. Folders with no
    // voice memo at or below them drop out.
    EXPECT_EQ(describe(treeFor(state).nodes), "a:1[a/b:1(inB)] ab:1(inAB)");

    // Today's own range counts here although it is no active filter.
    LibraryState today;
    today.item = LibraryItem::today();
    today.timeZone = QTimeZone("Asia/Seoul");
    today.dateFilter = DateRangeFilter::between(sources[0].capturedAt, sources[0].capturedAt,
                                                today.timeZone);
    // Not active, yet the range still removes the empty folders a/empty and z, which an unfiltered
    // state shows.
    EXPECT_FALSE(hasActiveFilters(today));
    EXPECT_EQ(describe(treeFor(today).nodes), "a:4(inA)[a/b:3(inB)[a/b/c:2(inC,inC2)]] ab:1(inAB)");
}

TEST_F(FolderTreeTest, unsafeFolderItemsShowTheTopLevel)
{
    LibraryState state;
    // The path ends in the name of a real folder, but the result equals the unfiltered top level
    // and not the contents of a.
    state.item = LibraryItem::folder(QStringLiteral("../a"));
    const FolderTree tree = treeFor(state);
    EXPECT_EQ(describe(tree.nodes),
              "a:4(inA)[a/b:3(inB)[a/b/c:2(inC,inC2)] a/empty:0] ab:1(inAB) z:0");
    EXPECT_EQ(idsOf(tree.looseMemos), QStringList{"top"});
}

} // namespace
