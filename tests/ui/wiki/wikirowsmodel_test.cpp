/*
 * Builds a wiki list over three stored pages and checks, for each later change, which signals its
 * rows model sends. SetUp settles the first load before the checks start. Each case then goes
 * through rangesOf, which runs the change, waits for the list to finish its reads and returns the
 * signals as short strings. The cases of one test share one list, so each starts from the rows the
 * previous one left, and their order matters.
 */
#include "platform/serialstore.h"
#include "platform/workpool.h"
#include "ui/wiki/wikilistmodel.h"
#include "ui/wiki/wikirowsmodel.h"

#include "platform/settings.h"
#include "support/eventpolls.h"
#include "support/manualdelayedcalls.h"
#include "wiki/wikistorefixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace quorlin::wiki {
namespace {

using quorlin::ui::wiki::WikiListModel;
using quorlin::ui::wiki::WikiRowsModel;
using storage::Wiki;

// The wiki list's rows over a real database, checked by QAbstractItemModelTester: a change of the
// stored pages or of the filter and sort touches only the rows it concerns.
class WikiRowsModelTest : public test::WikiDataTest {
protected:
    void SetUp() override
    {
        WikiDataTest::SetUp();
        ASSERT_TRUE(m_settingsFolder.isValid());
        // The settings folder is redirected before the list is built, so whatever the list reads
        // or stores in the settings stays in the temporary folder.
        platform::Settings::setStorageFolder(m_settingsFolder.path());
        // The last argument sets how recent a page is, and the newest comes first: 3, 2, 1 gives
        // a, b, c. By title the order would be c, a, b, so the two sorts can be told apart.
        addPage("a", "Alpha", 3);
        addPage("b", "Beta", 2);
        addPage("c", "Able", 1);
        WikiListModel::Services services;
        services.hiddenWikiIds = [this] { return m_hidden; };
        services.delayedCalls = &m_clock;
        m_list = std::make_unique<WikiListModel>(repository(), services);
        m_list->reload();
        settleList();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            &m_list->rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void TearDown() override
    {
        // The tester holds a pointer to the list's rows model, so it goes before the list.
        m_tester.reset();
        m_list.reset();
        // What the list left running on its storage thread uses the queue.
        platform::SerialStore::waitForDetached();
        // Pool work is waited for while the settings folder and the base fixture's data are still
        // in place.
        platform::workPool().waitForDone();
        platform::Settings::setStorageFolder(QString());
        WikiDataTest::TearDown();
    }

    QStringList shownRowIds() const
    {
        QStringList ids;
        for (const WikiRowsModel::Row &row : m_list->rows().rows())
            ids.append(row.wiki.id);
        return ids;
    }

    QStringList visiblePageIds() const
    {
        QStringList ids;
        for (const Wiki &wiki : m_list->visibleWikis())
            ids.append(wiki.id);
        return ids;
    }

    // Every signal of the rows model while act runs, as "reset", "inserted 0-0", "removed 2-2",
    // "moved 2-2 to 0" and "changed 1-1".
    QStringList rangesOf(const std::function<void()> &act)
    {
        QStringList ranges;
        WikiRowsModel &rows = m_list->rows();
        // The connections end with this object, so no lambda can write to the local ranges after
        // the call returns.
        QObject context;
        QObject::connect(&rows, &QAbstractItemModel::modelReset, &context, [&] { ranges << "reset"; });
        QObject::connect(&rows, &QAbstractItemModel::rowsInserted, &context,
                         [&](const QModelIndex &, int first, int last) {
                             ranges << QStringLiteral("inserted %1-%2").arg(first).arg(last);
                         });
        QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, &context,
                         [&](const QModelIndex &, int first, int last) {
                             ranges << QStringLiteral("removed %1-%2").arg(first).arg(last);
                         });
        QObject::connect(&rows, &QAbstractItemModel::rowsMoved, &context,
                         [&](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                             // Qt gives the target as the row before which the moved rows land,
                             // counted before the move: the last of three rows going first is
                             // "moved 2-2 to 0".
                             ranges << QStringLiteral("moved %1-%2 to %3").arg(first).arg(last).arg(to);
                         });
        QObject::connect(&rows, &QAbstractItemModel::dataChanged, &context,
                         [&](const QModelIndex &from, const QModelIndex &to) {
                             ranges << QStringLiteral("changed %1-%2").arg(from.row()).arg(to.row());
                         });
        act();
        // Settling while the connections still exist also records signals that arrive after act
        // has returned.
        settleList();
        EXPECT_EQ(shownRowIds(), visiblePageIds());
        return ranges;
    }

    // Lets the list's reads off the GUI thread come back.
    void settleList() const
    {
        EXPECT_TRUE(quorlin::test::processEventsUntil([this] { return !m_list->isWorking(); }));
    }

    QTemporaryDir m_settingsFolder;
    test::ManualDelayedCalls m_clock;
    QSet<QString> m_hidden;
    std::unique_ptr<WikiListModel> m_list;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

TEST_F(WikiRowsModelTest, AStoredChangeOfOnePageTouchesOnlyItsRow)
{
    EXPECT_EQ(shownRowIds(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(m_list->rows().data(m_list->rows().index(1)).toString(), QStringLiteral("Beta"));

    const struct {
        const char *name;
        std::function<void()> change;
        QStringList ranges;
    } cases[] = {
        {"nothing changed", [] {}, {}},
        {"one title rewritten", [this] {
             Wiki beta = page("b", "Beta 2");
             beta.topicSlug = QStringLiteral("b");
             // The page keeps its time of 2, so it stays at row 1 and the new title shows as a
             // change without a move.
             beta.updatedAt = at(2);
             beta.memberCount = 1;
             save(beta);
         }, {"changed 1-1"}},
        {"one page deleted", [this] {
             // A failed assertion here leaves the lambda, not the test, so the comparison of
             // ranges still runs.
             ASSERT_TRUE(queue().write([](storage::SqlConnection &db) {
                 db.execute(QStringLiteral("DELETE FROM wiki WHERE id = 'c'"));
             }).ok());
         }, {"removed 2-2"}},
        {"one page written first", [this] { addPage("d", "Delta", 9); }, {"inserted 0-0"}},
        {"one page updated to the top", [this] { addPage("b", "Beta 3", 10); }, {"moved 2-2 to 0", "changed 0-0"}},
    };
    // Rows go from a, b, c to a, b after the deletion, to d, a, b after the insertion, and to b,
    // d, a once b has time 10. That last case also rewrites the title, hence a move followed by a
    // change at row 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rangesOf([&] {
                      c.change();
                      // The id is b even where c or d changed, so the expected ranges hold only if
                      // the list compares all its rows with the store.
                      m_list->wikiUpdated(QStringLiteral("b"));
                  }),
                  c.ranges);
    }
    EXPECT_EQ(shownRowIds(), (QStringList{"b", "d", "a"}));
}

TEST_F(WikiRowsModelTest, HidingFilteringAndSortingMoveRowsWithoutAReset)
{
    const struct {
        const char *name;
        std::function<void()> act;
        QStringList ranges;
    } cases[] = {
        {"a pending deletion hides one page", [this] {
             // The list reads this set through the hiddenWikiIds callback, so changing it has to
             // be followed by pendingDeletionsChanged.
             m_hidden = {QStringLiteral("b")};
             m_list->pendingDeletionsChanged();
         }, {"removed 1-1"}},
        {"its undo brings it back", [this] {
             m_hidden.clear();
             m_list->pendingDeletionsChanged();
         }, {"inserted 1-1"}},
        {"the filter keeps one page", [this] { m_list->setFilterText(QStringLiteral("Abl")); }, {"removed 0-1"}},
        {"the filter is cleared", [this] { m_list->clearFilter(); }, {"inserted 0-0", "inserted 1-1"}},
        {"sorted by title", [this] { m_list->setSort(WikiSort::title); }, {"moved 2-2 to 0"}},
    };
    // Hiding b leaves a, c. The filter "Abl" then keeps c, "Able", and removes rows 0-1. Clearing
    // it puts a and b back as two separate insertions, and the title sort moves c from row 2 to
    // the front.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rangesOf(c.act), c.ranges);
    }
}

} // namespace
} // namespace quorlin::wiki
