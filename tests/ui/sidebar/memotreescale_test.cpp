// The memo tree over thousands of memos: widgets only for the rows in view, pages read as the
// list is scrolled, one page and one view's worth of rows per turn of the event loop at most.
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "support/eventpolls.h"
#include "ui/sidebar/sidebarlazycolumn.h"
#include "ui/sidebar/sidebarmemorow.h"
#include "ui/sidebar/sidebarmemotree.h"
#include "ui/sidebar/sidebarrow.h"
#include "ui/sidebar/sidebartextrow.h"

#include "sidebarfixture.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace quorlin::ui::sidebar::test {
namespace {

using storage::ProcessingStatus;
using storage::Source;
using quorlin::test::processEventsUntil;

class MemoTreeScaleTest : public SidebarFixture {
protected:
    // count memos titled prefix + number, the first one olderThan minutes old and each next one
    // a minute older, stored in one write.
    QList<Source> addMany(int count, const QString &prefix, const std::optional<QString> &folder,
                          int olderThan)
    {
        QList<Source> made;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < count; ++i) {
            Source source;
            source.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            source.type = storage::SourceType::note;
            source.title = prefix + QString::number(i);
            source.folder = folder;
            source.processingStatus = ProcessingStatus::completed;
            source.capturedAt = now.addSecs(-60 * (olderThan + i));
            source.createdAt = source.capturedAt;
            made.append(source);
        }
        EXPECT_TRUE(state().sourceRepository().dbQueue().write([&](storage::SqlConnection &db) {
            for (const Source &source : std::as_const(made))
                source.save(db);
        }).ok());
        return made;
    }

    // Unfolds the memos in no folder and scrolls until the rows shown are memos, all read.
    void unfoldToTheEnd(SidebarMemoTree &tree, const QStringList &memos)
    {
        textRow(tree, QStringLiteral("더 보기"))->onClick();
        scrollToTheEnd(tree, memos);
    }
    // Scrolls the unfolded memos until the rows shown are memos, all read.
    void scrollToTheEnd(SidebarMemoTree &tree, const QStringList &memos)
    {
        QScrollBar *bar = m_area.verticalScrollBar();
        ASSERT_TRUE(processEventsUntil([&] {
            bar->setValue(bar->maximum());
            return tree.navigationOrder() == memos && !tree.model().isReading();
        })) << tree.navigationOrder().size();
    }

    // Once settled, the unfolded column holds exactly the memos it can show, then "접기", and none
    // of the lengths it took on the way had blank rows at its end.
    static void expectEndsAtTheLastMemo(SidebarMemoTree &tree, const QStringList &good, const QList<int> &lengths)
    {
        settleTree(tree);
        EXPECT_EQ(tree.rootColumn().count(), good.size());
        EXPECT_EQ(tree.model().rootTotal(), good.size());
        for (int length : lengths)
            EXPECT_LE(length, good.size()) << "blank rows at the column's end";
        EXPECT_TRUE(textRow(tree, SidebarMemoTree::collapseText));
    }

    // The tree in a scroll area of the given height, shown, its reads in.
    std::unique_ptr<SidebarMemoTree> showTree(int height)
    {
        m_area.setWidgetResizable(true);
        m_area.resize(260, height);
        // The notices of the set-up are delivered before the tree listens.
        takeEvents();
        auto tree = std::make_unique<SidebarMemoTree>(services());
        m_area.setWidget(tree.get());
        m_area.show();
        settleTree(*tree);
        return tree;
    }
    void TearDown() override
    {
        m_area.takeWidget(); // the trees are owned by the tests
        SidebarFixture::TearDown();
    }
    // The most memo rows a view of the area may have built: the rows in view and the column's
    // margin above and below.
    int viewsWorth() const
    {
        const int pitch = SidebarRow::rowHeight + SidebarLazyColumn::spacing;
        return (m_area.viewport()->height() + 2 * SidebarLazyColumn::overscan) / pitch + 2;
    }
    static SidebarTextRow *textRow(const SidebarMemoTree &tree, const QString &prefix)
    {
        for (SidebarTextRow *row : widgetsOf<SidebarTextRow>(tree.shownItems()))
            if (row->text().startsWith(prefix))
                return row;
        return nullptr;
    }
    // The memo row widgets alive, those let go already deleted.
    static qsizetype liveRows(const SidebarMemoTree &tree)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return tree.findChildren<SidebarMemoRow *>().size();
    }

    QScrollArea m_area;
};

// Counts, for each turn of the event loop, the memo rows the tree built and the rows its model
// took in, keeping the most of any one turn.
class TurnCounter {
public:
    explicit TurnCounter(const SidebarMemoTree &tree) : m_tree(tree)
    {
        m_lastBuilt = tree.rowsBuilt();
        m_lastRows = tree.model().rowCount();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_timer.start(0);
    }
    void sample()
    {
        const qsizetype built = m_tree.rowsBuilt();
        const int rows = m_tree.model().rowCount();
        m_mostBuilt = std::max(m_mostBuilt, built - m_lastBuilt);
        m_mostRows = std::max(m_mostRows, rows - m_lastRows);
        m_lastBuilt = built;
        m_lastRows = rows;
    }
    qsizetype mostBuilt() const { return m_mostBuilt; }
    int mostRows() const { return m_mostRows; }

private:
    const SidebarMemoTree &m_tree;
    QTimer m_timer;
    qsizetype m_lastBuilt = 0;
    int m_lastRows = 0;
    qsizetype m_mostBuilt = 0;
    int m_mostRows = 0;
};

// 3 000 memos in no folder and an open folder of 600: the folder's rows and the unfolded list
// build widgets only for what is in view; "더 보기" reads pages as the list is scrolled, never
// all at once, and no turn takes in more than one page or builds more than a view's worth.
TEST_F(MemoTreeScaleTest, UnfoldedThousandsBuildOnlyTheRowsInViewAPageATurn)
{
    makeFolders(state(), {QStringLiteral("업무")});
    const QList<Source> loose = addMany(3000, QStringLiteral("메모 "), std::nullopt, 0);
    addMany(600, QStringLiteral("업무 "), QStringLiteral("업무"), 5000);
    folders().toggle(QStringLiteral("업무"));
    auto tree = showTree(400);
    ASSERT_EQ(tree->filed().value(QStringLiteral("업무")).size(), 600);
    // Every memo of the open folder is there to walk to, with widgets for the view alone.
    EXPECT_EQ(tree->navigationOrder().size(), 1 + 600 + 10);
    EXPECT_LE(liveRows(*tree), viewsWorth());

    TurnCounter turns(*tree);
    SidebarTextRow *more = textRow(*tree, QStringLiteral("더 보기"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), SidebarMemoTree::moreText(2990));
    more->onClick();
    settleTree(*tree);
    // Near the top of the list only the rows near the view are read.
    EXPECT_LT(tree->model().rowCount(), 3000);
    EXPECT_TRUE(textRow(*tree, SidebarMemoTree::collapseText));

    QScrollBar *bar = m_area.verticalScrollBar();
    const bool allRead = processEventsUntil([&] {
        bar->setValue(bar->maximum());
        return tree->model().rowCount() == 3000 && !tree->model().isReading();
    });
    ASSERT_TRUE(allRead) << tree->model().rowCount();
    QCoreApplication::processEvents();
    turns.sample();
    EXPECT_LE(liveRows(*tree), viewsWorth());
    EXPECT_LE(turns.mostBuilt(), viewsWorth());
    EXPECT_LE(turns.mostRows(), SidebarMemoModel::Setup().pageSize);
    // The oldest memo is at the end, its row built in view.
    const QList<SidebarMemoRow *> rows = tree->memoRows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last()->source().id, loose.last().id);
    EXPECT_EQ(tree->rootMemos().size(), 3000);

    // Folded again, the rows past the first ten go, and so do their widgets.
    textRow(*tree, SidebarMemoTree::collapseText)->onClick();
    settleTree(*tree);
    EXPECT_EQ(tree->model().rowCount(), SidebarMemoTree::rootLimit);
    EXPECT_LE(liveRows(*tree), viewsWorth());
}

// Wheel steps that pile up while the program is busy are handled in one turn: the rows are
// placed for where the list ends up, not built and dropped for every row scrolled across.
TEST_F(MemoTreeScaleTest, ScrollStepsOfOneTurnBuildAViewsWorthAtMost)
{
    addMany(600, QStringLiteral("메모 "), std::nullopt, 0);
    auto tree = showTree(400);
    textRow(*tree, QStringLiteral("더 보기"))->onClick();
    settleTree(*tree);
    QScrollBar *bar = m_area.verticalScrollBar();
    ASSERT_TRUE(processEventsUntil([&] {
        bar->setValue(bar->maximum());
        return tree->model().rowCount() == 600 && !tree->model().isReading();
    }));
    bar->setValue(0);
    QCoreApplication::processEvents();
    const qsizetype before = tree->rowsBuilt();
    // Twenty steps of half a view each, as the wheel's steps come in one turn.
    for (int step = 1; step <= 20; ++step)
        bar->setValue(step * m_area.viewport()->height() / 2);
    QCoreApplication::processEvents();
    EXPECT_LE(tree->rowsBuilt() - before, viewsWorth());
    // The rows in view at the end are there.
    const QList<SidebarMemoRow *> rows = tree->memoRows();
    ASSERT_FALSE(rows.isEmpty());
    const QRect view(tree->mapFrom(m_area.viewport(), QPoint(0, 0)), m_area.viewport()->size());
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](SidebarMemoRow *row) {
        return view.contains(row->mapTo(tree.get(), QPoint(0, 0)));
    }));
}

// A row renamed in place keeps its field while the list scrolls it out of view and back.
TEST_F(MemoTreeScaleTest, ARowBeingRenamedStaysAliveOutOfView)
{
    addMany(200, QStringLiteral("메모 "), std::nullopt, 0);
    auto tree = showTree(300);
    textRow(*tree, QStringLiteral("더 보기"))->onClick();
    settleTree(*tree);
    SidebarMemoRow *first = tree->memoRows().value(0);
    ASSERT_TRUE(first);
    first->onDoubleClick();
    SidebarMemoRow *renaming = tree->memoRows().value(0);
    ASSERT_TRUE(renaming && renaming->isRenaming());
    QScrollBar *bar = m_area.verticalScrollBar();
    ASSERT_TRUE(processEventsUntil([&] {
        bar->setValue(bar->maximum());
        return tree->model().rowCount() == 200 && !tree->model().isReading();
    }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tree->memoRows().contains(renaming));
    EXPECT_TRUE(renaming->isRenaming());
    bar->setValue(0);
    EXPECT_EQ(tree->memoRows().value(0), renaming);
}

class MemoTreeBadRowTest : public MemoTreeScaleTest,
                           public ::testing::WithParamInterface<quorlin::test::UndecodableValue> {};

// Rows that cannot be decoded, one among the first ten and two among those not read yet: the
// tree still shows ten, offers as many more behind "더 보기" as there are good memos to show
// before any is read, and unfolded reaches each good memo, as long as the count said.
TEST_P(MemoTreeBadRowTest, EveryGoodMemoStaysReachable)
{
    const QList<Source> stored = addMany(30, QStringLiteral("메모 "), std::nullopt, 0);
    const QStringList spoiled{stored.at(2).id, stored.at(15).id, stored.at(29).id};
    ASSERT_NO_FATAL_FAILURE(spoil(GetParam(), spoiled));
    auto tree = showTree(600);
    QStringList good;
    for (const Source &memo : stored)
        if (!spoiled.contains(memo.id))
            good.append(SidebarTreeContext::memoCursorId(memo.id));
    EXPECT_EQ(tree->navigationOrder(), good.mid(0, 10));
    // The ten shown and the seventeen good ones after them.
    ASSERT_TRUE(textRow(*tree, QStringLiteral("더 보기")));
    EXPECT_EQ(textRow(*tree, QStringLiteral("더 보기"))->text(), SidebarMemoTree::moreText(17));
    EXPECT_EQ(tree->model().rootTotal(), good.size());
    // Every length the unfolded column takes: never one with blank rows at its end.
    QList<int> lengths;
    QObject::connect(&tree->model(), &SidebarMemoModel::rootTotalChanged, tree.get(),
                     [&lengths, &tree] { lengths.append(tree->rootColumn().count()); });
    textRow(*tree, QStringLiteral("더 보기"))->onClick();
    lengths.append(tree->rootColumn().count());
    ASSERT_NO_FATAL_FAILURE(scrollToTheEnd(*tree, good));
    expectEndsAtTheLastMemo(*tree, good, lengths);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoTreeBadRowTest, ::testing::ValuesIn(quorlin::test::undecodableValues),
                         quorlin::test::CaseNames());

struct UnreadableEndCase {
    std::string name;
    quorlin::test::UndecodableValue bad;
    bool namesMemo; // the notice names the memo saved (its row is read) or nothing (a reload)
    friend void PrintTo(const UnreadableEndCase &c, std::ostream *out) { *out << c.name; }
};

class MemoTreeUnreadableEndTest : public MemoTreeScaleTest,
                                  public ::testing::WithParamInterface<UnreadableEndCase> {};

// Memos in no folder that cannot be read, one of them the oldest: once the unfolded column has
// read to its end it is as long as the memos it shows, and a memo saved afterwards lengthens it
// by one, never by the unreadable ones (blank rows at its end).
TEST_P(MemoTreeUnreadableEndTest, TheColumnEndsAtTheLastMemoItShows)
{
    const UnreadableEndCase &c = GetParam();
    const QList<Source> stored = addMany(14, QStringLiteral("메모 "), std::nullopt, 10);
    const QList<int> unreadable{1, 7, 13};
    QStringList spoiled;
    for (int at : unreadable)
        spoiled.append(stored.at(at).id);
    ASSERT_NO_FATAL_FAILURE(spoil(c.bad, spoiled));
    QStringList good;
    for (int i = 0; i < int(stored.size()); ++i)
        if (!unreadable.contains(i))
            good.append(SidebarTreeContext::memoCursorId(stored.at(i).id));
    auto tree = showTree(600);
    ASSERT_TRUE(textRow(*tree, QStringLiteral("더 보기")));
    ASSERT_NO_FATAL_FAILURE(unfoldToTheEnd(*tree, good));
    settleTree(*tree);
    EXPECT_EQ(tree->rootColumn().count(), good.size());
    EXPECT_EQ(tree->model().rootTotal(), good.size());

    // Every length the column takes from here on, as the tree sets it.
    QList<int> lengths;
    QObject::connect(&tree->model(), &SidebarMemoModel::rootTotalChanged, tree.get(),
                     [&lengths, &tree] { lengths.append(tree->rootColumn().count()); });
    const Source added = addMemo(state(), QStringLiteral("새 메모"));
    good.prepend(SidebarTreeContext::memoCursorId(added.id));
    if (c.namesMemo)
        platform::EventBus::instance().post(events::sourceSaved, {{events::keys::id, added.id}});
    else
        platform::EventBus::instance().post(events::sourceSaved);
    takeEvents();
    m_calls.advance(SidebarMemoTree::reloadDelay);
    ASSERT_TRUE(processEventsUntil([&] {
        return tree->navigationOrder() == good && !tree->model().isReading();
    })) << tree->navigationOrder().size();
    expectEndsAtTheLastMemo(*tree, good, lengths);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoTreeUnreadableEndTest,
                         ::testing::ValuesIn(quorlin::test::undecodableCases<UnreadableEndCase>("Saved", "Reloaded")),
                         quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::ui::sidebar::test
