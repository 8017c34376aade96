/*
 * Clicks and drags on a folder group of wiki pages and checks the menu built for a single page.
 * The group reports what happens through callbacks; recording() turns each report into a short
 * string in one of the fixture's lists, and the tests compare those lists. Whether a drop counts
 * as accepted depends on what the drop callback returns. The groups are locals of each test while
 * the lists belong to the fixture, so the callbacks do not outlive what they write to.
 */
#include "ui/wiki/wikifoldergroupview.h"

#include "ui/design/controlsfixture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/wiki/wikimenus.h"
#include "ui/wiki/wikirowview.h"

#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quorlin::ui::wiki {
namespace {

using quorlin::wiki::WikiFolderGroup;
using quorlin::wiki::WikiMenuAction;

class WikiFolderGroupViewTest : public design::test::ControlsFixture {
protected:
    // Makes a finished page in memory, with no store behind it. A folder of nullopt means the page
    // lies in no folder.
    static storage::Wiki page(const char *id, std::optional<QString> folder)
    {
        storage::Wiki wiki;
        wiki.id = QString::fromLatin1(id);
        wiki.title = QStringLiteral("위키 ") + wiki.id;
        wiki.folder = std::move(folder);
        wiki.markdownStatus = storage::MarkdownStatus::completed;
        wiki.updatedAt = QDateTime::currentDateTime();
        return wiki;
    }

    // The three leading fields hold the same text, so the folder's name is also what comes back as
    // the key in the toggle and hover reports.
    WikiFolderGroup travel() const
    {
        const QString name = QStringLiteral("여행");
        return {name, name, name, {page("a", name), page("b", name)}};
    }

    // Notes events in a compact form: hovering gives 여행+ and then 여행-, and dropping c and d gives
    // c,d->여행, with none in place of a missing folder. The drop callback returns true, which makes
    // the group accept the drop.
    WikiFolderGroupView::Callbacks recording()
    {
        WikiFolderGroupView::Callbacks callbacks;
        callbacks.toggle = [this](const QString &key) { toggled.append(key); };
        callbacks.dropHover = [this](const QString &key, bool on) {
            hovers.append(key + (on ? "+" : "-"));
        };
        callbacks.drop = [this](const QStringList &ids, const std::optional<QString> &folder) {
            dropped.append(ids.join(',') + "->" + folder.value_or("none"));
            return true;
        };
        callbacks.open = [this](const storage::Wiki &wiki) { opened.append(wiki.id); };
        return callbacks;
    }

    // Sends a drag enter and, when accepted, a drop with text.
    static bool dragAndDrop(QWidget &target, const QString &text)
    {
        // The events keep just a pointer to the data, so it has to live until both have been sent.
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &enter);
        // Follows Qt's own behaviour: a widget that refuses the drag enter gets no drop.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &drop);
        return drop.isAccepted();
    }

    QStringList toggled, hovers, dropped, opened;
};

TEST_F(WikiFolderGroupViewTest, NamedGroupShowsCountRowsAndMenu)
{
    // The first map gives page a two related pages and has no entry for b, so only a's line
    // mentions them.
    WikiFolderGroupView group(travel(), false, false, {{{"a", 2}}, {}, {QStringLiteral("여행")}}, recording());
    group.resize(480, group.sizeHint().height());
    group.show();
    EXPECT_EQ(group.titleLabel()->text(), QStringLiteral("여행"));
    EXPECT_EQ(group.countLabel()->text(), "2");
    ASSERT_EQ(group.rows().size(), 2);
    ASSERT_TRUE(group.menuButton());
    EXPECT_EQ(group.menuButton()->accessibleName(), QStringLiteral("여행 폴더 메뉴"));
    EXPECT_TRUE(group.rows()[0]->metaLabel()->text().contains(QStringLiteral("관련 위키 2")));
    EXPECT_FALSE(group.rows()[1]->metaLabel()->text().contains(QStringLiteral("관련 위키")));
    // Rows in a group never name their folder.
    EXPECT_FALSE(group.rows()[0]->metaLabel()->text().startsWith(QStringLiteral("여행")));
    // The row's origin is converted to the group's coordinates so that it can be compared with the
    // header's lower edge.
    EXPECT_GT(group.rows()[0]->mapTo(&group, QPoint()).y(), group.header()->geometry().bottom());

    // The group reports the click but does not collapse by itself, so its rows are still there for
    // the next click.
    QTest::mouseClick(group.header(), Qt::LeftButton);
    EXPECT_EQ(toggled, QStringList{QStringLiteral("여행")});
    QTest::mouseClick(group.rows()[1], Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"b"});
}

TEST_F(WikiFolderGroupViewTest, CollapsedAndLooseGroups)
{
    // A collapsed group makes no rows, yet its count still tells how many pages it holds.
    WikiFolderGroupView collapsed(travel(), true, false, {}, recording());
    EXPECT_TRUE(collapsed.rows().isEmpty());
    EXPECT_EQ(collapsed.countLabel()->text(), "2");

    // The group for pages outside any folder has nullopt as its folder and therefore no folder
    // menu.
    const WikiFolderGroup loose{QStringLiteral("폴더 밖"), QString(), std::nullopt, {}};
    WikiFolderGroupView empty(loose, false, true, {}, recording());
    EXPECT_FALSE(empty.menuButton());
    EXPECT_TRUE(empty.rows().isEmpty());
    EXPECT_EQ(empty.countLabel()->text(), "0");
}

TEST_F(WikiFolderGroupViewTest, AcceptsOnlyWikiDrops)
{
    WikiFolderGroupView group(travel(), false, false, {}, recording());
    group.show();
    // Each line of the dragged text names one page. The repeated c is taken once, and the order is
    // kept.
    EXPECT_TRUE(dragAndDrop(group, "quorlin-wiki:c\nquorlin-wiki:d\nquorlin-wiki:c"));
    EXPECT_EQ(dropped, QStringList{QStringLiteral("c,d->여행")});
    EXPECT_EQ(hovers, (QStringList{QStringLiteral("여행+"), QStringLiteral("여행-")}));

    // Emptied so that the check after the loop sees the refused drags alone.
    hovers.clear();
    // The last text mixes a valid page line with a foreign one: a single foreign line refuses the
    // whole drag.
    for (const QString &text : {QStringLiteral("quorlin-memos:m1"), QStringLiteral("quorlin-folder:x"),
                                QStringLiteral("plain text"), QStringLiteral("quorlin-wiki:a\nhello")}) {
        EXPECT_FALSE(dragAndDrop(group, text)) << text.toStdString();
    }
    EXPECT_TRUE(hovers.isEmpty()); // refused drags never highlight the group
    EXPECT_EQ(dropped.size(), 1);

    // A drop the page does not carry out is not accepted.
    WikiFolderGroupView::Callbacks refusing = recording();
    // Returning false stands for a move that was not carried out, and the group passes that on as
    // a refused drop.
    refusing.drop = [](const QStringList &, const std::optional<QString> &) { return false; };
    WikiFolderGroupView other(travel(), false, false, {}, refusing);
    EXPECT_FALSE(dragAndDrop(other, "quorlin-wiki:a"));
}

TEST_F(WikiFolderGroupViewTest, MenusFollowTheItems)
{
    storage::Wiki inTravel = page("a", QStringLiteral("여행"));
    QMenu menu;
    QList<quorlin::wiki::WikiMenuItem> chosen;
    populateWikiMenu(&menu, quorlin::wiki::rowMenuItems(inTravel, {QStringLiteral("여행"), QStringLiteral("일")}),
                     [&](const quorlin::wiki::WikiMenuItem &item) { chosen.append(item); });
    const QList<QAction *> actions = menu.actions();
    // Open, the move submenu, a separator and delete.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("새 탭에서 열기"));
    EXPECT_TRUE(actions[2]->isSeparator());
    ASSERT_TRUE(actions[1]->menu());
    const QList<QAction *> moves = actions[1]->menu()->actions();
    // Index 2 is the page's own folder 여행 and index 3 is 일, between the entry for leaving the
    // folder and the one for a new folder.
    ASSERT_EQ(moves.size(), 6);
    EXPECT_EQ(moves[0]->text(), QStringLiteral("폴더 밖으로"));
    EXPECT_FALSE(moves[2]->isEnabled()); // its own folder
    EXPECT_EQ(moves[5]->text(), QStringLiteral("새 폴더…"));
    // trigger() runs an action without showing the menu. The submenu and the top level report to
    // the same callback, in the order triggered.
    moves[3]->trigger();
    actions[3]->trigger();
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0].action, WikiMenuAction::moveToFolder);
    EXPECT_EQ(chosen[0].folder, QStringLiteral("일"));
    EXPECT_EQ(chosen[1].action, WikiMenuAction::deleteWiki);
}

} // namespace
} // namespace quorlin::ui::wiki
