// The conversation list's model: the preview cleaning rule, what a load keeps and drops, failed
// reads, and the selection mode.
#include "chat/conversationlistmodel.h"

#include "support/logcapture.h"

#include <QAbstractItemModelTester>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace quorlin::chat {
namespace {

using Error = storage::DatabaseError;

storage::Message storedMessage(storage::MessageRole role, const QString &content)
{
    storage::Message m;
    m.role = role;
    m.content = content;
    return m;
}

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

class ConversationListModelFixture : public ::testing::Test {
protected:
    ConversationListModel &make()
    {
        ConversationListModel::Services services;
        services.loadAll = [this]() -> Result<QList<storage::Conversation>, Error> {
            if (failList)
                return fail(Error::closed());
            return stored;
        };
        services.count = [this](const QString &id) -> Result<qint64, Error> {
            if (failCount.contains(id))
                return fail(Error::closed());
            return counts.value(id);
        };
        services.newest = [this](const QString &id) -> Result<QList<storage::Message>, Error> {
            if (failNewest.contains(id))
                return fail(Error::closed());
            if (!newest.contains(id))
                return QList<storage::Message>{};
            return QList<storage::Message>{newest.value(id)};
        };
        services.hiddenIds = [this] { return hidden; };
        services.deleteWithUndo = [this](const QList<storage::Conversation> &doomed) { deleted.append(doomed); };
        model = std::make_unique<ConversationListModel>(std::move(services));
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

    QList<storage::Conversation> stored{conversation("A"), conversation("B"), conversation("C")};
    QHash<QString, qint64> counts{{"A", 3}, {"B", 1}};
    QHash<QString, storage::Message> newest{{"A", storedMessage(storage::MessageRole::assistant, "끝 [1]")},
                                            {"C", storedMessage(storage::MessageRole::user, "질문")}};
    QSet<QString> failCount, failNewest, hidden;
    bool failList = false;
    QList<QList<storage::Conversation>> deleted;
    std::unique_ptr<ConversationListModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(ConversationListModelFixture, ALoadListsTheVisibleConversationsWithTheirPreviews)
{
    hidden = {"B"};
    failNewest = {"C"};
    failCount = {"A"};
    ConversationListModel &list = make();
    list.load();
    EXPECT_EQ(ids(list.conversations()), (QStringList{"A", "C"}));
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.preview("A"), (ConversationPreview{QStringLiteral("끝"), 0}));
    EXPECT_EQ(list.preview("C"), (ConversationPreview{std::nullopt, 0}));
    EXPECT_FALSE(list.preview("B"));
    EXPECT_EQ(list.index(0).data(ConversationListModel::ReplyRole).toString(), QStringLiteral("끝"));

    // A failed list read keeps the rows and logs the reason.
    failList = true;
    test::LogCapture log;
    list.load();
    EXPECT_EQ(ids(list.conversations()), (QStringList{"A", "C"}));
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
    EXPECT_TRUE(list.loadFailed());
    EXPECT_TRUE(list.conversations().isEmpty());
    failList = false;
    list.load();
    EXPECT_FALSE(list.loadFailed());
    EXPECT_EQ(list.rowCount(), 3);
}

TEST_F(ConversationListModelFixture, SelectionModeTicksPrunesAndDeletesInListOrder)
{
    ConversationListModel &list = make();
    list.load();
    EXPECT_FALSE(list.allSelected());
    list.enterSelectionMode();
    EXPECT_TRUE(list.isSelecting());
    EXPECT_EQ(list.index(0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("선택 안 됨"));
    list.toggleSelection("C");
    list.toggleSelection("A");
    EXPECT_EQ(list.index(0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("선택됨"));
    list.toggleSelection("C");
    EXPECT_EQ(list.selectedIds(), (QSet<QString>{"A"}));
    list.toggleSelectAll();
    EXPECT_TRUE(list.allSelected());
    list.toggleSelectAll();
    EXPECT_TRUE(list.selectedIds().isEmpty());

    // Ticked and then deleted elsewhere: dropped at the next load.
    list.toggleSelection("C");
    list.toggleSelection("A");
    hidden = {"A"};
    list.load();
    EXPECT_TRUE(list.isSelecting());
    EXPECT_EQ(list.selectedIds(), (QSet<QString>{"C"}));

    list.toggleSelection("B");
    list.deleteSelected();
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(ids(deleted[0]), (QStringList{"B", "C"}));
    EXPECT_FALSE(list.isSelecting());
    EXPECT_TRUE(list.selectedIds().isEmpty());

    // Nothing ticked: nothing deleted, the mode still ends.
    list.enterSelectionMode();
    list.deleteSelected();
    EXPECT_EQ(deleted.size(), 1);
    EXPECT_FALSE(list.isSelecting());
    // An empty list is never all selected.
    stored.clear();
    list.load();
    list.enterSelectionMode();
    EXPECT_FALSE(list.allSelected());
}

} // namespace
} // namespace quorlin::chat
