// The wiki list page over a real database follows its rows model's ranges (checked throughout by
// QAbstractItemModelTester): one stored change, or one change of the page's own state, builds
// again only the row widgets whose page changed, the folder group headers whose count or state
// changed, and the page header and banner only when their text changed; and the page then shows
// what a page made afresh shows.
#include "wikilistfixture.h"

#include "platform/settings.h"
#include "support/casenames.h"
#include "support/eventpolls.h"
#include "support/storagecheckarming.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/containers/quorlinpageheader.h"
#include "ui/wiki/wikiattentionbanner.h"
#include "ui/wiki/wikifoldergroupview.h"
#include "ui/wiki/wikirowview.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace quorlin::ui::wiki {
namespace {

using quorlin::ui::wiki::WikiListModel;
using storage::Wiki;

// One change to make and everything expected after it. The table below fills this struct by
// position, so the order of the fields matters: name, change, list shown, widgets built, then the
// two flags. A case that leaves the flags out expects the page header and the banner to stay the
// very same widgets.
struct WikiListChangeCase {
    const char *name;
    // Stored, newest first: 회의 and 계획 in 업무, 독서 (failed, so the banner shows) in no folder,
    // 제주 in 여행, 장보기 in no folder.
    enum Change {
        addToWork,
        deleteGroceries,
        retitlePlan,
        movePlanToTravel,
        rewriteMeeting,
        fileGroceriesInANewFolder,
        removeTravelFolder,
        failGroceries,
        retitlePlanInTheWorkFolder,
        rewriteGroceriesUnderTheUpdatedSort,
        // Not stored: the page's own state.
        collapseWork,
        dragOverTravel,
        narrowTheWorkFolderBySearch,
    } change;
    // In these cases both the changed page and the fresh one must be narrowed to 업무, or the final
    // comparison would set two different lists side by side. A page narrowed this way shows no
    // group headers, which is why their expected lists hold only "R:" entries.
    bool inTheWorkFolder() const
    {
        return change == retitlePlanInTheWorkFolder || change == narrowTheWorkFolderBySearch;
    }
    // The list after, top to bottom: "H:title:count" for a folder group's header, "R:title" for a
    // row; and those of them built anew.
    QStringList shownAfter;
    // Gathered in the same pass as the shown list, so it keeps that top-to-bottom order. A widget
    // that went away never appears here: deleting 장보기 leaves only "H:폴더 밖:1", the header whose
    // count fell from 2 to 1.
    QStringList builtAfter;
    bool headerBuilt = false;
    bool bannerBuilt = false;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of
    // the struct's raw bytes.
    friend void PrintTo(const WikiListChangeCase &c, std::ostream *out) { *out << c.name; }
};

class WikiListChangeTest : public test::WikiListFixture,
                           public ::testing::WithParamInterface<WikiListChangeCase> {
protected:
    // What the list shows, top to bottom: group headers and rows.
    static QList<QWidget *> listItems(const WikiListView &view)
    {
        // Headers and rows come from two separate searches, so at first the list is all headers,
        // then all rows; only the sort below puts it into reading order.
        QList<QWidget *> items;
        for (WikiFolderGroupView *group : view.body()->findChildren<WikiFolderGroupView *>())
            items.append(group->header());
        for (WikiRowView *row : view.body()->findChildren<WikiRowView *>())
            items.append(row);
        // Visibility is asked relative to the body, so a row hidden inside its group is left out
        // whether or not the window itself is on screen.
        items.removeIf([&view](QWidget *item) { return !item->isVisibleTo(view.body()); });
        // Headers and rows have different parents, so their own y values can't be compared; each
        // is first mapped into the body's coordinates.
        std::sort(items.begin(), items.end(), [&view](QWidget *a, QWidget *b) {
            return a->mapTo(view.body(), QPoint()).y() < b->mapTo(view.body(), QPoint()).y();
        });
        return items;
    }
    // A row is known by its type, a header only by its parent being a group view. Anything else
    // becomes "?", which matches no expected entry and so fails the case.
    static QString describe(QWidget *item)
    {
        if (auto *row = qobject_cast<WikiRowView *>(item))
            return QStringLiteral("R:") + row->titleLabel()->text();
        auto *group = qobject_cast<WikiFolderGroupView *>(item->parentWidget());
        // The count is taken from the group's data and not from its visible rows, so a collapsed
        // 업무 still reads "H:업무:2".
        return group ? QStringLiteral("H:%1:%2").arg(group->group().title).arg(group->group().wikis.size())
                     : QStringLiteral("?");
    }
    // Everything the list says, for comparing two pages.
    static QStringList everything(const WikiListView &view)
    {
        auto *header = qobject_cast<design::QuorlinPageHeader *>(view.header());
        QStringList said{header->titleLabel()->text(), header->subtitleLabel()->text()};
        // A page without a banner adds no strings here, so a banner present on only one of two
        // compared pages shows up as a difference.
        if (auto *banner = qobject_cast<WikiAttentionBanner *>(view.banner()))
            said << banner->titleLabel()->text() << banner->reasonsLabel()->text();
        for (QWidget *item : listItems(view)) {
            said.append(describe(item));
            // Each row adds three more strings after its title, with an empty one for a missing
            // summary, so the entries of two pages stay aligned.
            if (auto *row = qobject_cast<WikiRowView *>(item))
                said << row->metaLabel()->text() << (row->summaryLabel() ? row->summaryLabel()->text() : QString())
                     << QString::number(int(row->mark()));
        }
        return said;
    }
    Wiki stored(const QString &id) const
    {
        // Reads the row as it is now, so that a case changes a few fields of the full stored page
        // and saves the rest unaltered. A failed or empty read marks the test failed and yields a
        // default Wiki, because dereferencing the missing value would be undefined.
        auto read = quorlin::test::besideTheWindows([&] {
            return m_queue->read([&](storage::SqlConnection &db) { return storage::WikiRepository::wiki(db, id); });
        });
        EXPECT_TRUE(read.ok() && read.value());
        return read.ok() && read.value() ? *read.value() : Wiki();
    }
    // The change of the page's own state, if the case is one.
    static void changeState(WikiListModel &model, WikiListChangeCase::Change change)
    {
        // Used on both pages: these states are not in the database, so a fresh page has to be put
        // into them by hand. For a stored change no branch matches and the call does nothing, so
        // the test can make it for every case.
        if (change == WikiListChangeCase::collapseWork)
            model.toggleCollapsed(QStringLiteral("업무"));
        else if (change == WikiListChangeCase::dragOverTravel)
            model.setDropHover(QStringLiteral("여행"), true);
        else if (change == WikiListChangeCase::narrowTheWorkFolderBySearch)
            model.setFilterText(QStringLiteral("회"));
    }
    void rewrite(const Wiki &wiki)
    {
        // The save goes past the model, which hears of it only through the notice after it. The
        // write must be finished by then, or the model could read the old row again.
        EXPECT_TRUE(quorlin::test::besideTheWindows([&] { return m_queue->write([&](storage::SqlConnection &db) { wiki.save(db); }); }).ok());
        m_page->model().wikiUpdated(wiki.id);
    }
};

// Notes the widgets of a settled page, makes one change, and tells kept widgets from new ones by
// their identity. It then compares the result with a second page made from the same database, so
// an update that builds too little is caught as well as one that builds too much.
TEST_P(WikiListChangeTest, AChangeBuildsOnlyWhatItTouchesAndLooksAsAFreshPage)
{
    const WikiListChangeCase &c = GetParam();
    // Has to be set before either page is made, so that both list their rows under the same sort.
    if (c.change == WikiListChangeCase::rewriteGroceriesUnderTheUpdatedSort)
        platform::Settings::setValue("wikiSort", "updated");
    // The fifth argument orders the pages, a smaller number being newer: 일정 is stored below with 0
    // and lands above 회의, which has 1.
    storePage("a", QStringLiteral("회의"), 2, QStringLiteral("업무"), 1);
    storePage("b", QStringLiteral("계획"), 1, QStringLiteral("업무"), 2);
    storePage("c", QStringLiteral("독서"), 1, std::nullopt, 3, storage::MarkdownStatus::failed);
    storePage("d", QStringLiteral("제주"), 3, QStringLiteral("여행"), 4);
    storePage("e", QStringLiteral("장보기"), 1, std::nullopt, 5);
    WikiListView &view = page(QSize(900, 1100));
    if (c.inTheWorkFolder()) {
        view.model().showOnlyFolder(QStringLiteral("업무"));
        settle();
    }
    // Attached once the page has settled, so it watches the change itself. In Fatal mode a wrong
    // range or signal stops the run where it happens, not at some later symptom.
    QAbstractItemModelTester tester(&view.model().rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Guarded pointers turn null when their widget is deleted. With plain pointers, a new row
    // allocated at an old row's address would pass for a kept one.
    QList<QPointer<QWidget>> before;
    for (QWidget *item : listItems(view))
        before.append(item);
    const QPointer<QWidget> header = view.header();
    const QPointer<QWidget> banner = view.banner();
    // 독서 was stored as failed, so a banner is expected from the start; the pixel comparison at the
    // end dereferences it.
    ASSERT_TRUE(banner);

    using Prompt = WikiListModel::FolderPrompt;
    switch (c.change) {
    case WikiListChangeCase::addToWork:
        storePage("f", QStringLiteral("일정"), 1, QStringLiteral("업무"), 0);
        // A new page, a changed one and a deleted one are all announced by this same call with the
        // id; the model has to find out from the database which it was.
        view.model().wikiUpdated(QStringLiteral("f"));
        break;
    case WikiListChangeCase::deleteGroceries: {
        const Wiki groceries = stored("e");
        ASSERT_TRUE(quorlin::test::besideTheWindows([&] {
                        return m_queue->write(
                            [&](storage::SqlConnection &db) { return storage::WikiRepository::deleteWiki(db, groceries); });
                    }).ok());
        view.model().wikiUpdated(QStringLiteral("e"));
        break;
    }
    case WikiListChangeCase::retitlePlan:
    case WikiListChangeCase::retitlePlanInTheWorkFolder: {
        Wiki plan = stored("b");
        plan.title = QStringLiteral("계획표");
        rewrite(plan);
        break;
    }
    case WikiListChangeCase::movePlanToTravel:
        // The model does the writing here, so the test sends no notice of its own, unlike the
        // cases that save directly.
        view.model().moveWiki(stored("b"), QStringLiteral("여행"));
        break;
    case WikiListChangeCase::rewriteMeeting: {
        Wiki meeting = stored("a");
        meeting.summary = QStringLiteral("다음 주 안건");
        // Going from 2 memos to 4 changes the count line, so this case expects a new page header;
        // a new title alone does not. The later updatedAt leaves the row in its place under the
        // default sort.
        meeting.memberCount = 4;
        meeting.updatedAt = QDateTime::currentDateTimeUtc();
        rewrite(meeting);
        break;
    }
    case WikiListChangeCase::fileGroceriesInANewFolder:
        // The create prompt carries the page to file, so one commit makes 보관 and moves 장보기 into
        // it. The group outside the folders drops from 2 to 1 and needs a new header too.
        ASSERT_TRUE(view.model().commitFolderPrompt(Prompt{Prompt::Kind::create, stored("e"), {}},
                                                    QStringLiteral("보관")));
        break;
    case WikiListChangeCase::removeTravelFolder:
        view.model().removeFolder(QStringLiteral("여행"));
        break;
    case WikiListChangeCase::failGroceries: {
        Wiki groceries = stored("e");
        // 독서 has failed already, so the banner is there before; a second failed page changes its
        // text, and the banner is built again.
        groceries.markdownStatus = storage::MarkdownStatus::failed;
        rewrite(groceries);
        break;
    }
    case WikiListChangeCase::rewriteGroceriesUnderTheUpdatedSort: {
        Wiki groceries = stored("e");
        groceries.summary = QStringLiteral("우유, 달걀");
        // With the updated sort this lifts 장보기 above 독서 within their group. Only the moved row may
        // be new; 독서 must keep its widget although its position changed.
        groceries.updatedAt = QDateTime::currentDateTimeUtc();
        rewrite(groceries);
        break;
    }
    case WikiListChangeCase::collapseWork:
    case WikiListChangeCase::dragOverTravel:
    case WikiListChangeCase::narrowTheWorkFolderBySearch:
        changeState(view.model(), c.change);
        break;
    }
    settle();

    QStringList shown;
    QStringList built;
    for (QWidget *item : listItems(view)) {
        shown.append(describe(item));
        if (!before.contains(item))
            built.append(describe(item));
    }
    // Joined, so a failure prints the titles.
    EXPECT_EQ(shown.join(u' ').toStdString(), c.shownAfter.join(u' ').toStdString());
    EXPECT_EQ(built.join(u' ').toStdString(), c.builtAfter.join(u' ').toStdString());
    // If the old header was deleted, the guarded pointer is null and differs from the new one, so
    // a replacement is seen even at a reused address.
    EXPECT_EQ(view.header() != header, c.headerBuilt);
    EXPECT_EQ(view.banner() != banner, c.bannerBuilt);

    // A page made now shows the same, to the pixel.
    WikiListView fresh(new WikiListModel(*m_wikis, {}), {});
    if (c.inTheWorkFolder())
        fresh.model().showOnlyFolder(QStringLiteral("업무"));
    // The pixel comparisons need equal sizes, since the layout follows the width.
    fresh.resize(view.size());
    fresh.show();
    ASSERT_TRUE(quorlin::test::processEventsUntil(
        [&fresh] { return fresh.model().isLoaded() && !fresh.model().isWorking(); }));
    // Waits for the first read, so that the state is applied to loaded pages, as it was on the
    // page under test.
    changeState(fresh.model(), c.change);
    settle();
    // The texts are compared before the images because a mismatch here prints readable lines,
    // while differing images say little about the cause.
    EXPECT_EQ(everything(view).join(u'\n').toStdString(), everything(fresh).join(u'\n').toStdString());
    EXPECT_EQ(view.header()->grab().toImage(), fresh.header()->grab().toImage());
    EXPECT_EQ(view.banner()->grab().toImage(), fresh.banner()->grab().toImage());
    EXPECT_EQ(view.body()->grab().toImage(), fresh.body()->grab().toImage());
}

// Named groups are listed by title and 폴더 밖 comes last. Moving 계획 takes 업무 from 2 to 1 and 여행 from
// 1 to 2, so both headers are new, while the page still has five wikis and keeps its own header.
const WikiListChangeCase wikiListChangeCases[] = {
    {"AddedPageBuildsItsRowAndItsGroupHeader", WikiListChangeCase::addToWork,
     {"H:업무:3", "R:일정", "R:회의", "R:계획", "H:여행:1", "R:제주", "H:폴더 밖:2", "R:독서", "R:장보기"},
     {"H:업무:3", "R:일정"}, true, false},
    {"DeletedPageDropsItsRow", WikiListChangeCase::deleteGroceries,
     {"H:업무:2", "R:회의", "R:계획", "H:여행:1", "R:제주", "H:폴더 밖:1", "R:독서"}, {"H:폴더 밖:1"}, true, false},
    {"RetitledPageRebuildsItsRowAlone", WikiListChangeCase::retitlePlan,
     {"H:업무:2", "R:회의", "R:계획표", "H:여행:1", "R:제주", "H:폴더 밖:2", "R:독서", "R:장보기"}, {"R:계획표"}},
    {"PageMovedToAnotherFolderRebuildsItsRowAndBothHeaders", WikiListChangeCase::movePlanToTravel,
     {"H:업무:1", "R:회의", "H:여행:2", "R:계획", "R:제주", "H:폴더 밖:2", "R:독서", "R:장보기"},
     {"H:업무:1", "H:여행:2", "R:계획"}},
    {"RewrittenPageRebuildsItsRowAndTheCountLine", WikiListChangeCase::rewriteMeeting,
     {"H:업무:2", "R:회의", "R:계획", "H:여행:1", "R:제주", "H:폴더 밖:2", "R:독서", "R:장보기"}, {"R:회의"}, true},
    {"PageFiledInANewFolderBuildsThatGroup", WikiListChangeCase::fileGroceriesInANewFolder,
     {"H:보관:1", "R:장보기", "H:업무:2", "R:회의", "R:계획", "H:여행:1", "R:제주", "H:폴더 밖:1", "R:독서"},
     {"H:보관:1", "R:장보기", "H:폴더 밖:1"}},
    {"RemovedFolderRebuildsTheRowsItHeld", WikiListChangeCase::removeTravelFolder,
     {"H:업무:2", "R:회의", "R:계획", "H:폴더 밖:3", "R:독서", "R:제주", "R:장보기"}, {"H:폴더 밖:3", "R:제주"}},
    {"FailedPageRebuildsItsRowAndTheBanner", WikiListChangeCase::failGroceries,
     {"H:업무:2", "R:회의", "R:계획", "H:여행:1", "R:제주", "H:폴더 밖:2", "R:독서", "R:장보기"}, {"R:장보기"},
     false, true},
    {"RetitledPageInAFolderFilterRebuildsItsRowAlone", WikiListChangeCase::retitlePlanInTheWorkFolder,
     {"R:회의", "R:계획표"}, {"R:계획표"}},
    {"RewrittenPageMovesUpUnderTheUpdatedSort", WikiListChangeCase::rewriteGroceriesUnderTheUpdatedSort,
     {"H:업무:2", "R:회의", "R:계획", "H:여행:1", "R:제주", "H:폴더 밖:2", "R:장보기", "R:독서"}, {"R:장보기"}},
    {"CollapsingAGroupBuildsItsHeaderAlone", WikiListChangeCase::collapseWork,
     {"H:업무:2", "H:여행:1", "R:제주", "H:폴더 밖:2", "R:독서", "R:장보기"}, {"H:업무:2"}},
    {"ADragOverAGroupBuildsItsHeaderAlone", WikiListChangeCase::dragOverTravel,
     {"H:업무:2", "R:회의", "R:계획", "H:여행:1", "R:제주", "H:폴더 밖:2", "R:독서", "R:장보기"}, {"H:여행:1"}},
    {"NarrowingTheSearchDropsRowsAndBuildsNone", WikiListChangeCase::narrowTheWorkFolderBySearch,
     {"R:회의"}, {}, true},
};

// Makes one test of each table entry. GoogleTest wants the suffixes unique and made of letters,
// digits and underscores, so a new entry's name should keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, WikiListChangeTest, ::testing::ValuesIn(wikiListChangeCases),
                         quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::ui::wiki
