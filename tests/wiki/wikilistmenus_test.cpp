#include "wiki/wikilistmenus.h"
#include "support/testfiles.h"
#include "wiki/wikilistsections.h"
#include "wiki/wikirowmarks.h"

#include <gtest/gtest.h>

using quorlin::storage::Wiki;
using namespace quorlin::wiki;
using A = WikiMenuAction;

namespace {

using quorlin::test::q;

Wiki menuPage(const char *id, std::optional<QString> folder = std::nullopt)
{
    Wiki wiki;
    wiki.id = QString::fromLatin1(id);
    wiki.title = wiki.id;
    wiki.folder = std::move(folder);
    return wiki;
}

// The menu as one line per entry: "-" for a divider, "text" with "(off)" for a disabled item
// and "!" for a destructive one.
QStringList shape(const QList<WikiMenuItem> &items)
{
    QStringList out;
    for (const WikiMenuItem &item : items) {
        if (item.action == A::divider) {
            out.append("-");
            continue;
        }
        QString line = item.text;
        if (!item.enabled)
            line += "(off)";
        if (item.destructive)
            line += "!";
        out.append(line);
    }
    return out;
}

QStringList groupShape(const QList<WikiFolderGroup> &groups)
{
    QStringList out;
    for (const WikiFolderGroup &group : groups) {
        QStringList ids;
        for (const Wiki &wiki : group.wikis)
            ids.append(wiki.id);
        out.append(group.title + ":" + ids.join(','));
    }
    return out;
}

} // namespace

TEST(WikiListMenus, FolderMenusAndTheLooseGroupHasNone)
{
    EXPECT_EQ(shape(folderMenuItems(q("여행"))),
              (QStringList{q("이 폴더만 보기"), "-", q("이름 바꾸기"), "-", q("폴더 삭제")}));
    EXPECT_EQ(shape(folderContextMenuItems(q("여행"))),
              (QStringList{q("이름 바꾸기"), "-", q("폴더 삭제")}));
    EXPECT_TRUE(folderContextMenuItems(std::nullopt).isEmpty());
    for (const WikiMenuItem &item : folderMenuItems(q("여행"))) {
        EXPECT_FALSE(item.destructive);
        EXPECT_TRUE(item.symbol.isEmpty());
        if (item.action != A::divider) {
            EXPECT_EQ(item.folder, q("여행"));
        }
    }
}

TEST(WikiListMenus, MoveSubmenuDependsOnTheFolderAndTheFolderList)
{
    const QString newFolder = q("새 폴더…");
    const struct {
        Wiki wiki;
        QStringList folders;
        QStringList expected;
    } cases[] = {
        {menuPage("loose"), {}, {newFolder}},
        {menuPage("loose", QString()), {"a", "b"}, {"a", "b", "-", newFolder}},
        {menuPage("inA", QString("a")), {"a", "b"}, {q("폴더 밖으로"), "-", "a(off)", "b", "-", newFolder}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shape(moveMenuItems(c.wiki, c.folders)), c.expected) << c.wiki.id.toStdString();

    const QList<WikiMenuItem> row = rowMenuItems(menuPage("inA", QString("a")), {"a", "b"});
    EXPECT_EQ(shape(row), (QStringList{q("새 탭에서 열기"), q("폴더로 옮기기"), "-", q("삭제!")}));
    EXPECT_EQ(row[1].action, A::submenu);
    EXPECT_EQ(row[1].children, moveMenuItems(menuPage("inA", QString("a")), {"a", "b"}));
    EXPECT_EQ(row[1].children[3].folder, "b");
}

TEST(WikiListMenus, GroupsFollowTheFolderListThenTheLooseGroup)
{
    const QList<Wiki> sorted{menuPage("1", QString("b")), menuPage("2"), menuPage("3", QString("a")),
                             menuPage("4", QString("")), menuPage("5", QString("b"))};
    const QString loose = q("폴더 밖");
    const struct {
        QStringList folders;
        QList<Wiki> wikis;
        bool hovering;
        QStringList expected;
    } cases[] = {
        {{"a", "b"}, sorted, false, {"a:3", "b:1,5", loose + ":2,4"}},
        // A folder whose pages are all hidden keeps its group, with no pages.
        {{"a", "b", "c"}, sorted, false, {"a:3", "b:1,5", "c:", loose + ":2,4"}},
        {{"a"}, {menuPage("3", QString("a"))}, false, {"a:3"}},
        {{"a"}, {menuPage("3", QString("a"))}, true, {"a:3", loose + ":"}},
        {{}, {}, false, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(groupShape(wikiFolderGroups(c.folders, c.wikis, c.hovering)), c.expected);

    const QList<WikiFolderGroup> groups = wikiFolderGroups({"a"}, sorted, false);
    EXPECT_EQ(groups.last().key, QString());
    EXPECT_EQ(groups.last().folder, std::nullopt);
    EXPECT_EQ(groups.first().folder, QString("a"));
}

TEST(WikiRowMarks, StatusMarkAndMetaParts)
{
    using quorlin::storage::MarkdownStatus;
    using M = WikiRowMark;
    const struct {
        MarkdownStatus status;
        bool attention;
        M mark;
    } cases[] = {
        {MarkdownStatus::pending, false, M::organizing},
        {MarkdownStatus::processing, true, M::organizing},
        {MarkdownStatus::failed, false, M::failed},
        {MarkdownStatus::failed, true, M::failed},
        {MarkdownStatus::completed, true, M::attention},
        {MarkdownStatus::completed, false, M::none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wikiRowMark(c.status, c.attention), c.mark);

    Wiki bare = menuPage("x");
    EXPECT_EQ(wikiRowMetaParts(bare, 0, true), (QStringList{q("메모 0개")}));
    Wiki filed = menuPage("y", q("여행"));
    filed.memberCount = 12345;
    EXPECT_EQ(wikiRowMetaParts(filed, 3, true),
              (QStringList{q("여행"), q("메모 12345개"), q("관련 위키 3")}));
    EXPECT_EQ(wikiRowMetaParts(filed, 0, false), (QStringList{q("메모 12345개")}));
}

TEST(WikiListMenus, DeleteAsksWithThePagesTitleAndItsMemos)
{
    const struct {
        qint64 members;
        const char *message;
    } cases[] = {
        {0, "잠깐 동안 되돌릴 수 있어요. 그 뒤로는 위키 문서와 편집 이력이 지워져요."},
        {3, "잠깐 동안 되돌릴 수 있어요. 정리에 쓰인 메모 3개는 그대로 남아요. 그 뒤로는 위키 문서와 편집 이력이 지워져요."},
    };
    for (const auto &c : cases) {
        Wiki wiki;
        wiki.title = "X";
        wiki.memberCount = c.members;
        EXPECT_EQ(deleteWikiMessage(wiki), q(c.message));
        EXPECT_EQ(deleteWikiTitle(wiki), q("‘X’ 위키를 삭제할까요?"));
    }
}

TEST(WikiListMenus, DropMovesOnlyPagesOnThePageFromOtherFolders)
{
    const QList<Wiki> pages{menuPage("a", QString("x")), menuPage("b"), menuPage("c", QString("y"))};
    const auto moved = [&](const QStringList &ids, const std::optional<QString> &folder) {
        QStringList out;
        for (const Wiki &wiki : wikisToMove(ids, pages, folder))
            out.append(wiki.id);
        return out;
    };
    EXPECT_EQ(moved({"a"}, QString("x")), QStringList{});         // its own folder
    EXPECT_EQ(moved({"c", "a", "gone", "c"}, QString("x")), (QStringList{"c"}));
    EXPECT_EQ(moved({"a", "b", "c"}, std::nullopt), (QStringList{"a", "c"}));
    EXPECT_EQ(moved({"b", "a"}, QString("z")), (QStringList{"b", "a"}));
}

TEST(WikiListSections, BodyCardsAndFolderNames)
{
    using B = WikiListBody;
    using quorlin::wiki::WikiFilter;
    WikiFilter none;
    WikiFilter attention;
    attention.attention = true;
    WikiFilter search;
    search.text = q("제주");
    WikiFilter oneFolder;
    oneFolder.folder = WikiFilter::FolderScope::named(q("여행"));
    WikiFilter blank;
    blank.text = q("  \t");
    const struct {
        const char *name;
        WikiFilter filter;
        qsizetype visible, suggestions, folders;
        WikiListSection expected;
    } cases[] = {
        {"groups", none, 5, 2, 2, {false, B::groups, false}},
        {"no folders", none, 5, 0, 0, {false, B::flat, true}},
        {"blank text is no filter", blank, 5, 0, 2, {false, B::groups, false}},
        {"search flattens", search, 2, 0, 2, {false, B::flat, true}},
        {"one folder", oneFolder, 2, 0, 2, {false, B::flat, false}},
        {"nothing matches", search, 0, 3, 2, {false, B::filterEmpty, false}},
        {"cards stand alone", attention, 0, 3, 2, {true, B::cardsOnly, false}},
        {"attention without cards", attention, 0, 0, 2, {false, B::filterEmpty, false}},
        {"cards above rows", attention, 2, 1, 2, {true, B::flat, true}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wikiListSection(c.filter, c.visible, c.suggestions, c.folders), c.expected) << c.name;
    EXPECT_TRUE(showsEmptyWikiPage(0, 0));
    EXPECT_FALSE(showsEmptyWikiPage(0, 1));
    EXPECT_FALSE(showsEmptyWikiPage(1, 0));
}

TEST(WikiListSections, AttentionCountsEachPageOnce)
{
    Wiki failed = menuPage("f");
    failed.markdownStatus = quorlin::storage::MarkdownStatus::failed;
    Wiki fine = menuPage("ok");
    fine.markdownStatus = quorlin::storage::MarkdownStatus::completed;
    LintSuggestion dup;
    dup.id = "dup:b|f";
    dup.kind = LintKind::duplicate;
    dup.primaryWikiId = "f";
    dup.secondaryWikiId = "b";
    LintSuggestion orphan;
    orphan.id = "orphan:f";
    orphan.kind = LintKind::orphan;
    orphan.primaryWikiId = "f";

    const QSet<QString> ids = wikiAttentionIds({failed, fine}, {dup, orphan});
    EXPECT_EQ(ids, (QSet<QString>{"f", "b"}));
    EXPECT_EQ(attentionBannerTitle(ids.size()), q("확인할 위키 2개"));
    EXPECT_EQ(attentionBannerReasons({failed, fine}, {dup, orphan}),
              (QStringList{q("정리 실패 1"), q("합칠 만한 위키 1"), q("빈 위키 1")}));
    EXPECT_EQ(attentionBannerReasons({fine}, {orphan}), (QStringList{q("빈 위키 1")}));
    EXPECT_TRUE(attentionBannerReasons({fine}, {}).isEmpty());
}
