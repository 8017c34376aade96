// The sidebar's conversation model over a real database: at most fifty of the newest, none waiting
// for deletion, the title search under the same rules, read on a worker thread; and a stored
// change reaches the model as exactly the ranges it touched (checked throughout by
// QAbstractItemModelTester), after which the model holds what a fresh read gives.
#include "app/undoabledeletion.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/storedchanges.h"
#include "storage/conversationrepository.h"
#include "support/casenames.h"
#include "support/eventpolls.h"
#include "support/modelranges.h"
#include "ui/sidebar/sidebarconversationmodel.h"

#include "sidebarfixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>

namespace quorlin::ui::sidebar::test {
namespace {

using storage::Conversation;

// A real database with conversations c0 (oldest) .. cN-1 (newest) made on demand, and models
// reading them as the sidebar does, their reads counted.
class ConversationModelTest : public SidebarFixture {
protected:
    // Each conversation is a minute newer than the one before: with sixty of them c0 is from 09:00
    // and c59, titled "대화59", from 09:59.
    void addConversations(int count, const QString &title = QStringLiteral("대화"))
    {
        const QDateTime start(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
        for (int i = 0; i < count; ++i)
            addConversation(state(), QStringLiteral("c%1").arg(i), title + QString::number(i), start.addSecs(60 * i));
    }
    // Schedules a deletion whose final step does nothing, so the conversations stay in the store.
    // A model that already follows changes hears of it when takeEvents() runs.
    void hide(const QSet<QString> &ids)
    {
        state().undoableDeletion().schedule(QStringLiteral("대화를 삭제했어요"), {}, ids, {}, [] {});
    }
    // Without a store both read callbacks stay empty, and the model must then show nothing. The
    // callbacks refer to the fixture and its repository, so the model has to go first; tests keep
    // it in a local.
    std::unique_ptr<SidebarConversationModel> makeModel(bool withStore = true)
    {
        SidebarConversationModel::Setup setup;
        const storage::ConversationRepository *store = &state().conversationRepository();
        if (withStore) {
            setup.readRecent = [this, store](int count) {
                countRead();
                return store->recent(count).value();
            };
            setup.search = [this, store](const QString &title, int count) {
                countRead();
                return store->search(title, count).value();
            };
        }
        setup.hiddenIds = [this] { return state().undoableDeletion().hiddenConversationIds(); };
        auto model = std::make_unique<SidebarConversationModel>(std::move(setup));
        // Connects the model to stored changes, without which an event posted on the bus would not
        // reach it.
        model->follow(platform::StoredChanges::instance());
        return model;
    }
    void countRead()
    {
        // Runs on whichever thread reads. The |= keeps a single read on the GUI thread on record,
        // whatever later reads do.
        m_readOnGuiThread |= QThread::currentThread() == qApp->thread();
        ++m_reads;
    }
    static void settle(const SidebarConversationModel &model) { quorlin::test::settleModel(model); }
    static void reload(SidebarConversationModel &model)
    {
        model.reload();
        settle(model);
    }
    static QStringList ids(const QList<Conversation> &conversations)
    {
        QStringList result;
        for (const Conversation &conversation : conversations)
            result.append(conversation.id);
        return result;
    }

    bool m_readOnGuiThread = false;
    // Atomic, since the worker adds to it while the test thread sets it to zero and reads it.
    std::atomic<int> m_reads = 0;
};

TEST_F(ConversationModelTest, KeepsFiftyNewestWithoutPendingDeletions)
{
    addConversations(60);
    auto model = makeModel();
    // Checks the model's signals against its rows for as long as it lives and aborts the run at
    // the first contradiction.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    model->reload();
    // Nothing is read on the GUI thread: the rows come when the worker is done.
    EXPECT_EQ(model->rowCount(), 0);
    settle(*model);
    EXPECT_FALSE(m_readOnGuiThread);
    // Fifty rows come as one insertion. Of c0 to c59 the newest fifty are c59 down to c10.
    EXPECT_EQ(quorlin::test::ranges(inserted), QStringList{QStringLiteral("0-49")});
    ASSERT_EQ(model->rowCount(), 50);
    EXPECT_EQ(model->index(0).data(SidebarConversationModel::IdRole).toString(), QStringLiteral("c59"));
    EXPECT_EQ(model->index(0).data().toString(), QStringLiteral("대화59"));
    EXPECT_EQ(model->conversations().last().id, QStringLiteral("c10"));

    // Older conversations make up for the hidden ones: the fifty shown now are the newest
    // fifty-three, c59 to c7, less these three, so c7 comes last.
    hide({QStringLiteral("c59"), QStringLiteral("c57"), QStringLiteral("c50")});
    takeEvents();
    settle(*model);
    const QStringList shown = ids(model->conversations());
    ASSERT_EQ(shown.size(), 50);
    EXPECT_FALSE(shown.contains(QStringLiteral("c59")) || shown.contains(QStringLiteral("c57"))
                 || shown.contains(QStringLiteral("c50")));
    EXPECT_EQ(shown.last(), QStringLiteral("c7"));
}

TEST_F(ConversationModelTest, EmptyWithoutStoreOrWhenAllArePending)
{
    addConversations(10);
    auto none = makeModel(false);
    reload(*none);
    EXPECT_TRUE(none->conversations().isEmpty());
    // A filter counts as showing hits even when there is no store to search.
    none->setFilterText(QStringLiteral("대화"));
    settle(*none);
    EXPECT_TRUE(none->showsHits());
    EXPECT_TRUE(none->conversations().isEmpty());

    QSet<QString> all;
    for (int i = 0; i < 10; ++i)
        all.insert(QStringLiteral("c%1").arg(i));
    // Hidden before the model exists, so its first read already has to leave them out, and the
    // search after it has to do the same.
    hide(all);
    takeEvents();
    auto model = makeModel();
    reload(*model);
    EXPECT_TRUE(model->conversations().isEmpty());
    model->setFilterText(QStringLiteral("대화"));
    settle(*model);
    EXPECT_TRUE(model->conversations().isEmpty());
}

TEST_F(ConversationModelTest, SearchTrimsAndMatchesWildcardsLiterally)
{
    addConversations(3, QStringLiteral("회의 메모 "));
    addConversation(state(), QStringLiteral("p"), QStringLiteral("할인 50% 정리"),
                    QDateTime(QDate(2026, 4, 1), QTime(9, 0), QTimeZone::utc()));
    hide({QStringLiteral("c1")});
    takeEvents();
    auto model = makeModel();
    reload(*model);

    // One model takes the queries in turn. Titles are "회의 메모 0" to "회의 메모 2" and "할인 50% 정리", and
    // c1 is hidden, so "메모" finds c2 and c0. As SQL wildcards "%" and "_" would match every title
    // here; taken literally they find one and none.
    const struct {
        QString query;
        bool hits;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("메모"), true, {"c2", "c0"}},
        {QStringLiteral("  메모 \n"), true, {"c2", "c0"}},
        {QStringLiteral(" \t "), false, {"p", "c2", "c0"}}, // no filter: the recent ones
        {QStringLiteral("%"), true, {"p"}},
        {QStringLiteral("_"), true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        model->setFilterText(c.query);
        settle(*model);
        EXPECT_EQ(model->showsHits(), c.hits);
        EXPECT_EQ(ids(model->conversations()), c.expected);
    }
}

TEST_F(ConversationModelTest, LibraryChangesReloadTheList)
{
    QCoreApplication::processEvents(); // what earlier tests left on the bus
    auto model = makeModel();
    reload(*model);
    // Storing alone does not reach the model, so it stays empty until an event says that something
    // changed.
    addConversations(2);
    // The bus delivers, then the stored-change adapter passes the notice on.
    const auto deliver = [] {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    platform::EventBus::instance().post(QStringLiteral("someOtherEvent"));
    deliver();
    EXPECT_FALSE(model->isReading());
    EXPECT_TRUE(model->conversations().isEmpty());
    platform::EventBus::instance().post(events::chatResponseCompleted);
    deliver();
    settle(*model);
    EXPECT_EQ(ids(model->conversations()), (QStringList{"c1", "c0"}));
}

struct ConversationModelChangeCase {
    const char *name;
    // Stored: a (updated now), b (a minute ago), c (two minutes ago), shown a, b, c.
    enum Change { added, renamed, answered, deleted, pending, undone, filtered } change;
    // Rows are written as "first-last", so "1-1" is the second row alone.
    QStringList inserted, removed, changed;
    QStringList idsAfter;
    friend void PrintTo(const ConversationModelChangeCase &c, std::ostream *out) { *out << c.name; }
};

class ConversationModelChangeTest : public ConversationModelTest,
                                    public ::testing::WithParamInterface<ConversationModelChangeCase> {};

// One conversation started, renamed, answered, deleted, waiting for deletion or back from it, or
// a filter typed: exactly its ranges from one read, never a reset, and what a fresh read gives.
TEST_P(ConversationModelChangeTest, AChangeGivesOnlyItsRanges)
{
    const ConversationModelChangeCase &c = GetParam();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    addConversation(state(), QStringLiteral("a"), QStringLiteral("가"), now);
    const Conversation middle = addConversation(state(), QStringLiteral("b"), QStringLiteral("나"), now.addSecs(-60));
    const Conversation oldest = addConversation(state(), QStringLiteral("c"), QStringLiteral("다 나중"), now.addSecs(-120));
    // Undoing needs something hidden first, and before the model's first read, so that it starts
    // with a and c and the undo inserts b as row 1.
    if (c.change == ConversationModelChangeCase::undone)
        hide({middle.id});
    // Clears the events of the setup before a model follows them; one delivered later could cause
    // another read and break the count of one below.
    takeEvents();
    auto model = makeModel();
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    reload(*model);
    // The spies come after the first read, so its insertion of the starting rows is not recorded;
    // m_reads is set to zero for the same reason.
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy moved(model.get(), &QAbstractItemModel::rowsMoved);
    m_reads = 0;

    platform::EventBus &bus = platform::EventBus::instance();
    switch (c.change) {
    case ConversationModelChangeCase::added:
        // Ninety seconds back lies between b at sixty and c at a hundred and twenty, hence the
        // insertion at "2-2".
        addConversation(state(), QStringLiteral("d"), QStringLiteral("라"), now.addSecs(-90));
        bus.post(events::chatResponseCompleted, {{events::keys::conversationId, QStringLiteral("d")}});
        break;
    case ConversationModelChangeCase::renamed: {
        // The copy keeps its updatedAt, so the row keeps its place and only its data changes, as
        // "1-1".
        Conversation renamed = middle;
        renamed.title = QStringLiteral("나나");
        ASSERT_TRUE(state().conversationRepository().save(renamed).ok());
        bus.post(events::conversationRenamed, {{events::keys::conversationId, middle.id}});
        break;
    }
    case ConversationModelChangeCase::answered: {
        Conversation answered = oldest;
        // Now newer than a, the conversation goes to the front. The model reports this as a
        // removal at 2 and an insertion at 0, not as a move.
        answered.updatedAt = now.addSecs(30);
        ASSERT_TRUE(state().conversationRepository().save(answered).ok());
        bus.post(events::chatResponseCompleted, {{events::keys::conversationId, oldest.id}});
        break;
    }
    case ConversationModelChangeCase::deleted:
        ASSERT_TRUE(state().conversationRepository().remove({middle.id}).ok());
        bus.post(events::conversationDeleted, {{events::keys::conversationId, middle.id}});
        break;
    case ConversationModelChangeCase::pending:
        // Posts the pending deletions' notice itself.
        services().deleteConversation(middle);
        break;
    case ConversationModelChangeCase::undone:
        state().undoableDeletion().undo();
        break;
    case ConversationModelChangeCase::filtered:
        // Needs no event: setting the filter starts the read itself.
        model->setFilterText(QStringLiteral("나"));
        break;
    }
    takeEvents();
    settle(*model);

    // One change costs one read, also where it gives both a removal and an insertion.
    EXPECT_EQ(m_reads, 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(quorlin::test::ranges(inserted), c.inserted);
    EXPECT_EQ(quorlin::test::ranges(removed), c.removed);
    EXPECT_EQ(quorlin::test::ranges(changed, true), c.changed);
    EXPECT_EQ(ids(model->conversations()), c.idsAfter);
    EXPECT_EQ(model->showsHits(), c.change == ConversationModelChangeCase::filtered);

    // What a fresh read gives, the ranges left too.
    auto fresh = makeModel();
    // The fresh model gets the same filter, or its recent list would be compared with hits.
    fresh->setFilterText(model->isFiltering() ? QStringLiteral("나") : QString());
    reload(*fresh);
    // Compares the conversations themselves, since ids alone say too little: they are a, b, c both
    // before and after the rename.
    EXPECT_EQ(fresh->conversations(), model->conversations());
}

// Defined before the table, whose entries copy it while the program starts.
const QStringList noConversationRanges;
// After the kind of change come the inserted, removed and changed rows, then the ids left.
// Filtering for "나" drops a, whose title is "가": the removal "0-0" leaves b and c.
const ConversationModelChangeCase conversationModelChangeCases[] = {
    {"StartedGoesInItsPlace", ConversationModelChangeCase::added, {"2-2"}, noConversationRanges,
     noConversationRanges, {"a", "b", "d", "c"}},
    {"RenamedChangesItsRow", ConversationModelChangeCase::renamed, noConversationRanges, noConversationRanges,
     {"1-1"}, {"a", "b", "c"}},
    {"AnsweredLeavesAndComesBackFirst", ConversationModelChangeCase::answered, {"0-0"}, {"2-2"},
     noConversationRanges, {"c", "a", "b"}},
    {"DeletedLeaves", ConversationModelChangeCase::deleted, noConversationRanges, {"1-1"}, noConversationRanges,
     {"a", "c"}},
    {"PendingDeletionLeaves", ConversationModelChangeCase::pending, noConversationRanges, {"1-1"},
     noConversationRanges, {"a", "c"}},
    {"UndoneDeletionComesBack", ConversationModelChangeCase::undone, {"1-1"}, noConversationRanges,
     noConversationRanges, {"a", "b", "c"}},
    {"FilterKeepsItsHits", ConversationModelChangeCase::filtered, noConversationRanges, {"0-0"},
     noConversationRanges, {"b", "c"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConversationModelChangeTest, ::testing::ValuesIn(conversationModelChangeCases),
                         quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::ui::sidebar::test
