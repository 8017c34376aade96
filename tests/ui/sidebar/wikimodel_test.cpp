// The sidebar's wiki model and tree over a real database: the pages are read on a worker thread,
// a stored change reaches the model as exactly the ranges it touched (checked throughout by
// QAbstractItemModelTester), after which the model holds what a fresh reload reads; and the tree
// builds, drops or rebuilds only the items of the pages that changed.
#include "app/undoabledeletion.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "platform/storedchanges.h"
#include "storage/wikirepository.h"
#include "support/casenames.h"
#include "support/eventpolls.h"
#include "support/modelranges.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/sidebar/sidebarwikifolderheader.h"
#include "ui/sidebar/sidebarwikimodel.h"
#include "ui/sidebar/sidebarwikirow.h"
#include "ui/sidebar/sidebarwikitree.h"

#include "sidebarfixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace quorlin::ui::sidebar::test {
namespace {

using storage::Wiki;
using quorlin::test::ranges;
using quorlin::test::rowTexts;
using quorlin::test::settleModel;

// Gives the row tests and the tree tests their stored pages, and builds models whose reads are
// counted and checked for their thread.
class WikiModelTest : public SidebarFixture {
protected:
    // A stored page titled title, updated minutesAgo before now, in folder.
    Wiki storeWiki(const QString &title, int minutesAgo, const std::optional<QString> &folder = std::nullopt)
    {
        Wiki page;
        page.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        page.title = title;
        page.topicSlug = page.id.toLower();
        page.folder = folder;
        // Pages are shown newest update first, so minutesAgo sets the row: 10 comes above 20, and
        // 20 above 30.
        page.createdAt = page.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        save(page);
        return page;
    }
    // Writes the page as given, updatedAt included, so the caller decides whether it keeps its
    // place. Callers changing a page under a live model or tree post "wikiUpdated" themselves
    // afterwards.
    void save(const Wiki &page)
    {
        EXPECT_TRUE(state().wikiRepository().dbQueue().write([&](storage::SqlConnection &db) {
            page.save(db);
        }).ok());
    }
    std::unique_ptr<SidebarWikiModel> makeModel()
    {
        SidebarWikiModel::Setup setup;
        // The read function is copied into the closure when the model is made, so replacing
        // services().readWikis later does not reach this model.
        setup.read = [this, read = services().readWikis] {
            // Or-ed in, so a single read on the GUI thread stays recorded whatever later reads do.
            m_readOnGuiThread |= QThread::currentThread() == qApp->thread();
            ++m_wikiReads;
            return read();
        };
        // Asks for the hidden ids at each call instead of keeping a copy, so a deletion begun
        // after the model was made is seen.
        setup.hiddenIds = [this] { return state().undoableDeletion().hiddenWikiIds(); };
        auto model = std::make_unique<SidebarWikiModel>(std::move(setup));
        model->follow(platform::StoredChanges::instance());
        return model;
    }

    bool m_readOnGuiThread = false;
    // Atomic because the worker thread counts up while the test resets and reads it on the GUI
    // thread.
    std::atomic<int> m_wikiReads = 0;
};

TEST_F(WikiModelTest, ReadsOffTheGuiThreadAndLoadsAsOneInsertion)
{
    storeWiki(QStringLiteral("가"), 30);
    storeWiki(QStringLiteral("나"), 20, QStringLiteral("연구"));
    storeWiki(QStringLiteral("다"), 10);
    auto model = makeModel();
    // In Fatal mode the tester ends the program at the first broken model rule, such as a row
    // count that does not fit the announced insertion.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    model->reload();
    // Nothing is read on the GUI thread: the rows come when the worker is done.
    EXPECT_EQ(model->rowCount(), 0);
    settleModel(*model);
    EXPECT_FALSE(m_readOnGuiThread);
    // One entry "0-2" means a single insertion of three rows; rows added one by one would give
    // three entries.
    EXPECT_EQ(ranges(inserted), QStringList{QStringLiteral("0-2")});
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(rowTexts(*model), (QStringList{QStringLiteral("다"), QStringLiteral("나"), QStringLiteral("가")}));
    EXPECT_EQ(model->index(1).data(SidebarWikiModel::FolderRole).toString(), QStringLiteral("연구"));
}

struct WikiChangeCase {
    const char *name;
    // What is stored: 가 (30 minutes old), 나 (20), 다 (10), shown 다, 나, 가.
    enum Change { addNewest, retitleInPlace, updateOldest, fileMiddle, deleteMiddle, hideMiddle } change;
    // Each entry is "first-last" in the row numbers valid when its signal was sent. For
    // updateOldest, 가 leaves row 2 of 다, 나, 가 and then enters at row 0 of 다, 나, hence removed
    // "2-2" and inserted "0-0".
    QStringList inserted, removed, changed;
    QStringList titlesAfter;
    // gtest finds this by argument-dependent lookup and prints the case's name; without it a
    // failing parameter would be shown as raw bytes.
    friend void PrintTo(const WikiChangeCase &c, std::ostream *out) { *out << c.name; }
};

class WikiModelChangeTest : public WikiModelTest, public ::testing::WithParamInterface<WikiChangeCase> {};

// One page stored, retitled, updated, filed, deleted or hidden: exactly its ranges, never a reset.
TEST_P(WikiModelChangeTest, AStoredChangeGivesOnlyItsRanges)
{
    const WikiChangeCase &c = GetParam();
    const Wiki oldest = storeWiki(QStringLiteral("가"), 30);
    const Wiki middle = storeWiki(QStringLiteral("나"), 20);
    storeWiki(QStringLiteral("다"), 10);
    takeEvents();
    auto model = makeModel();
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    model->reload();
    settleModel(*model);
    // The spies are made after the first load has settled, so its insertion of "0-2" is not among
    // the ranges checked below.
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy moved(model.get(), &QAbstractItemModel::rowsMoved);
    // Drops the count of the first load, so that the check for 1 below covers the change alone.
    m_wikiReads = 0;

    // Stays empty for hideMiddle, which keeps the post after the switch from adding a second
    // notice to the one deleteWiki sends.
    QString id;
    switch (c.change) {
    case WikiChangeCase::addNewest:
        id = storeWiki(QStringLiteral("라"), 0).id;
        break;
    case WikiChangeCase::retitleInPlace: {
        // The copy keeps updatedAt, so the page stays at row 1 and only its data changes.
        Wiki renamed = middle;
        renamed.title = QStringLiteral("나나");
        save(renamed);
        id = renamed.id;
        break;
    }
    case WikiChangeCase::updateOldest: {
        Wiki updated = oldest;
        // The new time makes the oldest page the newest. The model is expected to tell this as a
        // removal and an insertion; rowsMoved must stay silent.
        updated.updatedAt = QDateTime::currentDateTimeUtc();
        save(updated);
        id = updated.id;
        break;
    }
    case WikiChangeCase::fileMiddle: {
        Wiki filed = middle;
        // Filing through save leaves updatedAt alone, so the order holds and the folder is the
        // only difference the model can find.
        filed.folder = QStringLiteral("연구");
        save(filed);
        id = filed.id;
        break;
    }
    case WikiChangeCase::deleteMiddle:
        ASSERT_TRUE(state().wikiRepository().dbQueue().write([&](storage::SqlConnection &db) {
            return storage::WikiRepository::deleteWiki(db, middle);
        }).ok());
        id = middle.id;
        break;
    case WikiChangeCase::hideMiddle:
        // Posts the pending deletions' notice itself.
        services().deleteWiki(middle);
        break;
    }
    if (!id.isEmpty())
        platform::EventBus::instance().post(events::wikiUpdated, {{events::keys::id, id}});
    takeEvents();
    settleModel(*model);

    // One change costs one read. This has to be checked before the fresh model is made, because
    // its reload raises the same counter.
    EXPECT_EQ(m_wikiReads, 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(ranges(inserted), c.inserted);
    EXPECT_EQ(ranges(removed), c.removed);
    EXPECT_EQ(ranges(changed, true), c.changed);
    EXPECT_EQ(rowTexts(*model), c.titlesAfter);

    // What a fresh reload reads, the ranges left too.
    auto fresh = makeModel();
    fresh->reload();
    settleModel(*fresh);
    // Compares the whole pages, not just the titles, so a stale folder or update time in the
    // followed model would show here.
    EXPECT_EQ(fresh->wikis(), model->wikis());
}

// Has to stand above the table: within one source file globals are initialized in order, and the
// table copies this list.
const QStringList noRanges;
// The starting rows are 다 (0), 나 (1), 가 (2). Hiding a page and deleting it must look the same to
// the model: "1-1" removed and two titles left.
const WikiChangeCase wikiChangeCases[] = {
    {"NewPageGoesOnTop", WikiChangeCase::addNewest, {"0-0"}, noRanges, noRanges, {"라", "다", "나", "가"}},
    {"RetitledInPlaceChangesItsRow", WikiChangeCase::retitleInPlace, noRanges, noRanges, {"1-1"},
     {"다", "나나", "가"}},
    {"UpdatedPageLeavesAndComesBackFirst", WikiChangeCase::updateOldest, {"0-0"}, {"2-2"}, noRanges,
     {"가", "다", "나"}},
    {"FiledInPlaceChangesItsRow", WikiChangeCase::fileMiddle, noRanges, noRanges, {"1-1"},
     {"다", "나", "가"}},
    {"DeletedLeaves", WikiChangeCase::deleteMiddle, noRanges, {"1-1"}, noRanges, {"다", "가"}},
    {"PendingDeletionLeaves", WikiChangeCase::hideMiddle, noRanges, {"1-1"}, noRanges, {"다", "가"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, WikiModelChangeTest, ::testing::ValuesIn(wikiChangeCases),
                         quorlin::test::CaseNames());

struct WikiTreeChangeCase {
    const char *name;
    // Stored: 회의 (folder 업무, expanded), 계획 (folder 업무), 여행 and 독서 in no folder; 보관 in
    // folder 보관함 (collapsed).
    enum Change { retitleLoose, addToExpanded, addToCollapsed, expandFolder, deleteLoose } change;
    // What the tree shows after, "H:name:count" / "R:title" / "—", and those of them that were
    // built anew.
    QStringList shownAfter;
    // Listed in the order shown. An empty list means that every widget left on screen was there
    // before the change.
    QStringList builtAfter;
    friend void PrintTo(const WikiTreeChangeCase &c, std::ostream *out) { *out << c.name; }
};

class WikiTreeChangeTest : public WikiModelTest, public ::testing::WithParamInterface<WikiTreeChangeCase> {
protected:
    // An unknown widget becomes "?" instead of being skipped, so an unexpected item in the tree
    // fails the comparison.
    static QString describe(QWidget *item)
    {
        if (auto *header = qobject_cast<SidebarWikiFolderHeader *>(item))
            return QStringLiteral("H:%1:%2").arg(header->name()).arg(header->count());
        if (auto *row = qobject_cast<SidebarWikiRow *>(item))
            return QStringLiteral("R:") + row->wiki().title;
        if (qobject_cast<design::QuorlinHairline *>(item))
            return QStringLiteral("—");
        return QStringLiteral("?");
    }
};

// One change rebuilds the items it touches; every other widget stays the one built before.
TEST_P(WikiTreeChangeTest, AChangeBuildsOnlyTheItemsItTouches)
{
    const WikiTreeChangeCase &c = GetParam();
    storeWiki(QStringLiteral("회의"), 50, QStringLiteral("업무"));
    storeWiki(QStringLiteral("계획"), 40, QStringLiteral("업무"));
    storeWiki(QStringLiteral("보관"), 35, QStringLiteral("보관함"));
    const Wiki travel = storeWiki(QStringLiteral("여행"), 30);
    storeWiki(QStringLiteral("독서"), 20);
    // Stored before the tree is made, so that it starts with 업무 open and 보관함 closed.
    platform::Settings::setValue(SidebarWikiTree::expandedKey, QStringLiteral("업무"));
    takeEvents();
    SidebarWikiTree tree(services());
    settleWikis(tree);
    // Kept for comparing addresses only. Items dropped by the change may be deleted by then, so
    // these pointers must not be dereferenced after it.
    const QList<QWidget *> before = tree.shownItems();
    // The seven are the two folder headers, 계획 and 회의 under the open folder, the hairline, and the
    // loose 독서 and 여행.
    ASSERT_EQ(before.size(), 7);

    switch (c.change) {
    case WikiTreeChangeCase::retitleLoose: {
        Wiki renamed = travel;
        // updatedAt is kept, so the page stays last among the loose ones and the rebuilt row
        // belongs in the old one's place.
        renamed.title = QStringLiteral("여행기");
        save(renamed);
        platform::EventBus::instance().post(events::wikiUpdated, {{events::keys::id, travel.id}});
        break;
    }
    case WikiTreeChangeCase::addToExpanded:
    case WikiTreeChangeCase::addToCollapsed: {
        // 45 minutes falls between 계획 (40) and 회의 (50), so in the open folder the new row goes
        // between two rows that must survive. In the closed folder just the count in the header
        // can change, from 1 to 2.
        const Wiki added = storeWiki(QStringLiteral("새 글"), 45,
                                     c.change == WikiTreeChangeCase::addToExpanded ? QStringLiteral("업무")
                                                                                   : QStringLiteral("보관함"));
        platform::EventBus::instance().post(events::wikiUpdated, {{events::keys::id, added.id}});
        break;
    }
    case WikiTreeChangeCase::expandFolder:
        // Nothing is stored and no event is posted here: the tree has to update from its own
        // expanded set.
        tree.toggleFolder(QStringLiteral("보관함"));
        break;
    case WikiTreeChangeCase::deleteLoose:
        ASSERT_TRUE(state().wikiRepository().dbQueue().write([&](storage::SqlConnection &db) {
            return storage::WikiRepository::deleteWiki(db, travel);
        }).ok());
        platform::EventBus::instance().post(events::wikiUpdated, {{events::keys::id, travel.id}});
        break;
    }
    takeEvents();
    settleWikis(tree);

    QStringList shown;
    QStringList built;
    for (QWidget *item : tree.shownItems()) {
        shown.append(describe(item));
        // A widget that was not there before counts as built, even if it shows the same text as
        // the one it replaced.
        if (!before.contains(item))
            built.append(describe(item));
    }
    EXPECT_EQ(shown, c.shownAfter);
    EXPECT_EQ(built, c.builtAfter);
}

// A header is expected anew when its count or its expanded state changes. The hairline appears in
// no built list; after 여행 is deleted it stays, because 독서 is still a loose page below it.
const WikiTreeChangeCase wikiTreeChangeCases[] = {
    {"RetitledPageRebuildsItsRowAlone", WikiTreeChangeCase::retitleLoose,
     {"H:보관함:1", "H:업무:2", "R:계획", "R:회의", "—", "R:독서", "R:여행기"}, {"R:여행기"}},
    {"PageAddedToAnExpandedFolderBuildsItsRowAndHeader", WikiTreeChangeCase::addToExpanded,
     {"H:보관함:1", "H:업무:3", "R:계획", "R:새 글", "R:회의", "—", "R:독서", "R:여행"},
     {"H:업무:3", "R:새 글"}},
    {"PageAddedToACollapsedFolderBuildsItsHeaderAlone", WikiTreeChangeCase::addToCollapsed,
     {"H:보관함:2", "H:업무:2", "R:계획", "R:회의", "—", "R:독서", "R:여행"}, {"H:보관함:2"}},
    {"ExpandingAFolderBuildsItsHeaderAndPages", WikiTreeChangeCase::expandFolder,
     {"H:보관함:1", "R:보관", "H:업무:2", "R:계획", "R:회의", "—", "R:독서", "R:여행"},
     {"H:보관함:1", "R:보관"}},
    {"DeletedPageDropsItsRowAlone", WikiTreeChangeCase::deleteLoose,
     {"H:보관함:1", "H:업무:2", "R:계획", "R:회의", "—", "R:독서"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, WikiTreeChangeTest, ::testing::ValuesIn(wikiTreeChangeCases),
                         quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::ui::sidebar::test
