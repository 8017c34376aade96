// The conversation list's model: the preview cleaning rule, what a load keeps and drops, failed
// reads, and the selection mode.
#include "ui/chat/conversationlistmodel.h"

#include "platform/serialstore.h"
#include "storage/databasequeue.h"
#include "storage/messagerepository.h"
#include "support/datarootfixture.h"
#include "support/eventpolls.h"
#include "support/logcapture.h"
#include "support/modelranges.h"
#include "support/testdatabase.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTimeZone>

#include <atomic>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

namespace quorlin::chat {
namespace {

using ui::chat::ConversationListModel;
using ui::chat::ConversationPreview;
using Error = storage::DatabaseError;

// Only the role and text are filled in. The message has no conversation id; in the fixture below,
// the key in `newest` ties it to its conversation.
storage::Message storedMessage(storage::MessageRole role, const QString &content)
{
    storage::Message m;
    m.role = role;
    m.content = content;
    return m;
}

// All conversations share one update time, so the tests that compare ids expect the order of
// `stored`, not an order by time.
storage::Conversation conversation(const QString &id)
{
    storage::Conversation c;
    c.id = id;
    c.title = QStringLiteral("제목 ") + id;
    c.updatedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    return c;
}

TEST(ConversationListModelTest, CleaningKeepsUserMarkersAndJoinsLines)
{
    using storage::MessageRole;
    // A missing expected value means no preview at all, which is not the same as an empty string.
    // Dropping a marker must also tidy the space around it: "답 [1][2] 입니다 [10]" without its
    // markers would leave two spaces in the middle and one at the end, yet "답 입니다" is expected. In
    // "내용 [12]." the space before the marker goes too, so the full stop follows the word directly.
    const struct {
        const char *name;
        std::optional<storage::Message> newest;
        std::optional<QString> expected;
    } cases[] = {
        {"no message", std::nullopt, std::nullopt},
        {"user keeps [3]", storedMessage(MessageRole::user, QStringLiteral("3번 [3] 뭐야?")), QStringLiteral("3번 [3] 뭐야?")},
        {"assistant drops markers with one space", storedMessage(MessageRole::assistant, QStringLiteral("답 [1][2] 입니다 [10]")),
         QStringLiteral("답 입니다")},
        {"markers and spaces only", storedMessage(MessageRole::assistant, QStringLiteral(" [1]\n [2]  ")), std::nullopt},
        {"several lines", storedMessage(MessageRole::assistant, QStringLiteral("답변 [1]\n내용 [12].")),
         QStringLiteral("답변 내용.")},
        {"user lines", storedMessage(MessageRole::user, QStringLiteral("  첫 줄\n둘째 줄\n")), QStringLiteral("첫 줄 둘째 줄")},
        {"a carriage return stays", storedMessage(MessageRole::user, QStringLiteral("a\r\nb")), QStringLiteral("a\r b")},
        {"empty", storedMessage(MessageRole::user, QString()), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConversationListModel::cleanedReply(c.newest), c.expected);
    }
}

// Stands in for the database with plain fields: a test changes a field and loads again, as if
// storage had changed. The read callback runs on the model's worker, so fields may only be changed
// while no read is running, which is what calling settle() after each load ensures.
class ConversationListModelFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The tester watches the model, so it goes first; the model goes before the wait because a
        // read it still has running is what the wait is for.
        tester.reset();
        model.reset();
        // A read the model left running uses the fixture's fields.
        platform::SerialStore::waitForDetached();
    }

    // The list's one read as a store answers it: each conversation with its count and newest
    // message (none where failNewest names it, as for a message that cannot be decoded). The
    // fields are read on the model's worker while the test waits.
    ConversationListModel &make()
    {
        ConversationListModel::Services services;
        // Captures the fixture, not copies of its fields, so a later load sees whatever the test
        // has set since make().
        services.loadAll = [this]() -> Result<QList<storage::ConversationOverview>, Error> {
            if (failList)
                return fail(Error::closed());
            QList<storage::ConversationOverview> overviews;
            // The const view keeps the loop from detaching the shared list, which would be a write
            // to a fixture field from the worker.
            for (const storage::Conversation &c : std::as_const(stored)) {
                // An id missing from `counts` gives 0, so C, which has no entry, is listed with no
                // messages counted although it has a newest one.
                storage::ConversationOverview overview{c, counts.value(c.id), std::nullopt};
                // A conversation in failNewest is still listed, only without its newest message;
                // the model cannot tell it from one that has none.
                if (newest.contains(c.id) && !failNewest.contains(c.id))
                    overview.newest = newest.value(c.id);
                overviews.append(overview);
            }
            return overviews;
        };
        services.hiddenIds = [this] { return hidden; };
        // Only records the request and leaves `stored` alone. Each call adds one entry, so the
        // size of `deleted` counts the calls and an entry keeps the order the model passed.
        services.deleteWithUndo = [this](const QList<storage::Conversation> &doomed) { deleted.append(doomed); };
        model = std::make_unique<ConversationListModel>(std::move(services));
        // Attached before the first load, so the rows' first arrival is checked as well. Warning
        // mode logs a broken model contract without stopping the program.
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
        return *model;
    }
    static QStringList ids(const QList<storage::Conversation> &list)
    {
        QStringList out;
        for (const storage::Conversation &c : list)
            out << c.id;
        return out;
    }

    // The order here is the order of the rows, which the deletion test relies on.
    QList<storage::Conversation> stored{conversation("A"), conversation("B"), conversation("C")};
    QHash<QString, qint64> counts{{"A", 3}, {"B", 1}};
    // Waits until the list's reads are back.
    void settle()
    {
        // A load returns before its result is in, and the result needs the event loop to arrive,
        // so this runs events until the read is over. A timeout is reported as a failure, but the
        // test goes on.
        EXPECT_TRUE(test::processEventsUntil([this] { return !model->isReading(); }));
    }
    // B has no newest message. A's is an assistant message, so its marker is cleaned away and the
    // preview reads "끝".
    QHash<QString, storage::Message> newest{{"A", storedMessage(storage::MessageRole::assistant, "끝 [1]")},
                                            {"C", storedMessage(storage::MessageRole::user, "질문")}};
    QSet<QString> failNewest, hidden;
    bool failList = false;
    QList<QList<storage::Conversation>> deleted;
    std::unique_ptr<ConversationListModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(ConversationListModelFixture, ALoadListsTheVisibleConversationsWithTheirPreviews)
{
    // B still comes back from the read; it is the model that leaves it out, using hiddenIds.
    hidden = {"B"};
    failNewest = {"C"};
    counts.remove("A"); // none counted
    ConversationListModel &list = make();
    list.load();
    settle();
    EXPECT_EQ(ids(list.conversations()), (QStringList{"A", "C"}));
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.preview("A"), (ConversationPreview{QStringLiteral("끝"), 0}));
    // The undecodable newest message costs C its preview text but not its row.
    EXPECT_EQ(list.preview("C"), (ConversationPreview{std::nullopt, 0}));
    // A hidden conversation has no preview entry at all, unlike C, whose entry exists without a
    // text.
    EXPECT_FALSE(list.preview("B"));
    EXPECT_EQ(list.index(0).data(ConversationListModel::ReplyRole).toString(), QStringLiteral("끝"));

    // A failed list read keeps the rows and logs the reason.
    failList = true;
    // Capturing starts after the good load, so the last line can only come from the failed one or
    // what follows it.
    test::LogCapture log;
    list.load();
    settle();
    EXPECT_EQ(ids(list.conversations()), (QStringList{"A", "C"}));
    // The flag stays down because rows from the earlier load are still there to show; the next
    // test covers a failure with nothing loaded before.
    EXPECT_FALSE(list.loadFailed());
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().last().contains(QStringLiteral("[Quorlin] Failed to load conversations: ")));
}

TEST_F(ConversationListModelFixture, AFirstFailedReadIsNotAnEmptyHistory)
{
    failList = true;
    test::LogCapture log;
    ConversationListModel &list = make();
    list.load();
    settle();
    // Both this and the empty list are checked, since the flag is the only thing that separates a
    // failed first read from a history with no conversations.
    EXPECT_TRUE(list.loadFailed());
    EXPECT_TRUE(list.conversations().isEmpty());
    failList = false;
    list.load();
    settle();
    // A successful read clears the flag, so a first failure does not stick.
    EXPECT_FALSE(list.loadFailed());
    EXPECT_EQ(list.rowCount(), 3);
}

TEST_F(ConversationListModelFixture, SelectionModeTicksPrunesAndDeletesInListOrder)
{
    ConversationListModel &list = make();
    list.load();
    settle();
    EXPECT_FALSE(list.allSelected());
    list.enterSelectionMode();
    EXPECT_TRUE(list.isSelecting());
    EXPECT_EQ(list.index(0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("선택 안 됨"));
    list.toggleSelection("C");
    list.toggleSelection("A");
    EXPECT_EQ(list.index(0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("선택됨"));
    // The second toggle of C takes its tick away again, which leaves A alone.
    list.toggleSelection("C");
    EXPECT_EQ(list.selectedIds(), (QSet<QString>{"A"}));
    // With one of three rows ticked, this ticks the rest instead of clearing; only when all are
    // ticked, as at the next call, does it clear them.
    list.toggleSelectAll();
    EXPECT_TRUE(list.allSelected());
    list.toggleSelectAll();
    EXPECT_TRUE(list.selectedIds().isEmpty());

    // Ticked and then deleted elsewhere: dropped at the next load.
    list.toggleSelection("C");
    list.toggleSelection("A");
    // A stays in `stored` and is only hidden, so its tick must be dropped because the row is no
    // longer visible, not because the read lacks it. The mode and C's tick survive the load.
    hidden = {"A"};
    list.load();
    settle();
    EXPECT_TRUE(list.isSelecting());
    EXPECT_EQ(list.selectedIds(), (QSet<QString>{"C"}));

    // B is ticked after C, but the deletion below must list B first: the order comes from the
    // rows, not from the ticking.
    list.toggleSelection("B");
    list.deleteSelected();
    // Stops the test here if nothing was recorded, since the next line reads the first entry.
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(ids(deleted[0]), (QStringList{"B", "C"}));
    EXPECT_FALSE(list.isSelecting());
    EXPECT_TRUE(list.selectedIds().isEmpty());

    // Nothing ticked: nothing deleted, the mode still ends.
    list.enterSelectionMode();
    list.deleteSelected();
    // Still the one entry from before: with nothing ticked the callback is not called, not even
    // with an empty list.
    EXPECT_EQ(deleted.size(), 1);
    EXPECT_FALSE(list.isSelecting());
    // An empty list is never all selected.
    stored.clear();
    list.load();
    settle();
    list.enterSelectionMode();
    // Zero rows and zero ticks are equal in number, so comparing the counts alone would wrongly
    // answer yes.
    EXPECT_FALSE(list.allSelected());
}

// The list over a real database, under QAbstractItemModelTester: from a, b, c, d (newest updated
// first) each change comes as exactly its ranges, from one read, and leaves the rows a fresh
// read gives.
class ConversationListRangesTest : public test::DataRootFixture {
public:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        m_queue = test::openMigratedTestDatabase(tempPath());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null queue.
        ASSERT_TRUE(m_queue);
    }
    void TearDown() override
    {
        // A read a model left running uses the queue.
        platform::SerialStore::waitForDetached();
        // The queue was opened under tempPath(), so it goes before the base fixture that provides
        // that path is torn down.
        m_queue.reset();
        DataRootFixture::TearDown();
    }

    storage::ConversationRepository conversations() const { return storage::ConversationRepository(*m_queue); }
    // Minutes after 10:00. The starting rows use 1 to 4, so a change at minute 9 is newer than all
    // of them.
    static QDateTime at(int minute) { return QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC).addSecs(60 * minute); }
    // The first of the two times is the same for all conversations, so only `minute` decides the
    // order of the rows.
    void store(const QString &id, int minute)
    {
        ASSERT_TRUE(conversations().save({id, QStringLiteral("제목 ") + id, at(0), at(minute)}).ok());
    }
    // Leaves the conversation's own update time alone, so a message on its own changes a row's
    // content without moving it.
    void say(const QString &conversationId, const QString &text, int minute)
    {
        storage::Message message;
        // The counter runs on across the cases, so an id is not used twice even though the same
        // conversations are stored again for each case.
        message.id = conversationId + QString::number(++m_said);
        message.conversationId = conversationId;
        message.content = text;
        message.createdAt = at(minute);
        ASSERT_TRUE(storage::MessageRepository(*m_queue).save(message).ok());
    }
    // The conversation answered: a message and a newer update time, as an answer leaves them.
    void answer(const QString &id, int minute)
    {
        // The message changes the row's preview and count, and the newer update time moves it, so
        // one answer gives both a move and a change. The conversation must exist, as the fetched
        // value is used unchecked.
        say(id, QStringLiteral("답 ") + id, minute);
        storage::Conversation conversation = *conversations().fetch(id).value();
        conversation.updatedAt = at(minute);
        ASSERT_TRUE(conversations().update(conversation).ok());
    }
    void rename(const QString &id)
    {
        // Saves the fetched conversation back with its old update time, so the row keeps its
        // place.
        storage::Conversation conversation = *conversations().fetch(id).value();
        conversation.title = QStringLiteral("새 이름 ") + id;
        ASSERT_TRUE(conversations().update(conversation).ok());
    }
    std::unique_ptr<ConversationListModel> makeModel()
    {
        ConversationListModel::Services services;
        // Runs on the model's worker, which is why m_reads is atomic. The repository is captured
        // by value, but it works on the fixture's queue, so the queue must outlive the read.
        services.loadAll = [this, repository = conversations()] {
            ++m_reads;
            return repository.overviews();
        };
        services.hiddenIds = [this] { return m_hidden; };
        return std::make_unique<ConversationListModel>(std::move(services));
    }
    static void loaded(ConversationListModel &model)
    {
        model.load();
        EXPECT_TRUE(test::processEventsUntil([&] { return !model.isReading(); }));
    }
    static QStringList rows(const ConversationListModel &model)
    {
        // Each row becomes one string of id, title, reply and count, so a difference in any of
        // them shows in a single comparison. A conversation b without messages gives "b:제목 b::0".
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown.append(model.index(row).data(ConversationListModel::IdRole).toString() + u':'
                         + model.index(row).data(ConversationListModel::TitleRole).toString() + u':'
                         + model.index(row).data(ConversationListModel::ReplyRole).toString() + u':'
                         + QString::number(model.index(row).data(ConversationListModel::MessageCountRole).toLongLong()));
        return shown;
    }

    std::unique_ptr<storage::DatabaseQueue> m_queue;
    QSet<QString> m_hidden;
    std::atomic<int> m_reads = 0;
    int m_said = 0;
};

TEST_F(ConversationListRangesTest, EachChangeGivesExactlyItsRanges)
{
    // Ranges are written "first-last" and moves "first-last>destination", all counted in the rows
    // as they stand when the signal is sent.
    const struct {
        const char *name;
        // Takes the fixture by reference, which is why its helpers are public: a test body may not
        // reach protected members through a reference to the base class.
        std::function<void(ConversationListRangesTest &)> change;
        QStringList inserted, removed, moved, changed;
        QStringList ids;
    } cases[] = {
        {"nothing changed", [](auto &) {}, {}, {}, {}, {}, {"a", "b", "c", "d"}},
        {"a new conversation", [](auto &t) { t.store(QStringLiteral("e"), 9); }, {"0-0"}, {}, {}, {},
         {"e", "a", "b", "c", "d"}},
        {"an answer moves its conversation to the top", [](auto &t) { t.answer(QStringLiteral("c"), 9); }, {}, {},
         {"2-2>0"}, {"0-0"}, {"c", "a", "b", "d"}},
        {"a message in place", [](auto &t) { t.say(QStringLiteral("b"), QStringLiteral("질문"), 9); }, {}, {}, {},
         {"1-1"}, {"a", "b", "c", "d"}},
        {"two neighbours renamed",
         [](auto &t) {
             // Two changed rows next to each other must come as the one range 1-2, not as two
             // signals.
             t.rename(QStringLiteral("b"));
             t.rename(QStringLiteral("c"));
         },
         {}, {}, {}, {"1-2"}, {"a", "b", "c", "d"}},
        {"a deletion that can be undone", [](auto &t) { t.m_hidden = {QStringLiteral("b")}; }, {}, {"1-1"}, {}, {},
         {"a", "c", "d"}},
        {"two deleted, one answered",
         [](auto &t) {
             // Removals come from the bottom up, so the first does not shift the second: d goes as
             // 3-3, then b as 1-1. That leaves a, c, so the answered c moves from 1 to 0 and then
             // changes as row 0.
             ASSERT_TRUE(t.conversations().remove({QStringLiteral("b"), QStringLiteral("d")}).ok());
             t.answer(QStringLiteral("c"), 9);
         },
         {}, {"3-3", "1-1"}, {"1-1>0"}, {"0-0"}, {"c", "a"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, including the added "e". On the first pass none of
        // these exist, and removing them must still succeed.
        ASSERT_TRUE(conversations().remove({"a", "b", "c", "d", "e"}).ok());
        m_hidden.clear();
        // Stored in the reverse of the expected order, so a, b, c, d can only come from the update
        // times.
        const std::pair<const char *, int> stored[] = {{"d", 1}, {"c", 2}, {"b", 3}, {"a", 4}};
        for (const auto &[id, minute] : stored)
            store(QString::fromLatin1(id), minute);
        say(QStringLiteral("a"), QStringLiteral("첫 질문 [1]"), 4);
        auto model = makeModel();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        loaded(*model);
        ASSERT_EQ(model->rowCount(), 4);
        // The spies start after the first load, so they hold only the signals of the change under
        // test.
        QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(model.get(), &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
        c.change(*this);
        // Set back after the first load, so the count of 1 below shows that the update needs no
        // extra read for single conversations.
        m_reads = 0;
        loaded(*model);
        EXPECT_EQ(m_reads, 1);
        EXPECT_EQ(test::ranges(inserted), c.inserted);
        EXPECT_EQ(test::ranges(removed), c.removed);
        QStringList moves;
        // The arguments of rowsMoved are the source parent, first, last, destination parent and
        // destination row, hence 1, 2 and 4.
        for (const QList<QVariant> &signal : std::as_const(moved))
            moves.append(QStringLiteral("%1-%2>%3").arg(signal.at(1).toInt()).arg(signal.at(2).toInt()).arg(signal.at(4).toInt()));
        EXPECT_EQ(moves, c.moved);
        EXPECT_EQ(test::ranges(changed, true), c.changed);
        // A reset would also end with the right rows, but it would make a view drop its selection
        // and current item, so it counts as a failure.
        EXPECT_EQ(reset.count(), 0);
        QStringList ids;
        for (const storage::Conversation &conversation : model->conversations())
            ids.append(conversation.id);
        EXPECT_EQ(ids, c.ids);
        // A second model that has only read the final state is the reference: the updated rows
        // must match it in content, not just in order.
        auto fresh = makeModel();
        loaded(*fresh);
        EXPECT_EQ(rows(*model), rows(*fresh));
    }
}

} // namespace
} // namespace quorlin::chat
