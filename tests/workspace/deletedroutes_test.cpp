/*
 * Checks how open tabs react when memos or conversations are deleted. The rewrite functions take a
 * pane and a QVariant holding a list of ids, and send each tab that shows a deleted item
 * elsewhere, with an empty back stack and a caption to match. The fixture counts the pane's change
 * callbacks, so the tests can also tell that unaffected tabs cause no write.
 */
#include "workspace/deletedroutes.h"

#include "workspace/apptab.h"
#include "workspace/libraryitem.h"
#include "workspace/panetabs.h"
#include "workspace/tabgroup.h"
#include "workspace/tabtitle.h"
#include "routefixtures.h"

#include <gtest/gtest.h>

namespace quorlin::workspace {
namespace {

using test::memoRecord;

class DeletedRoutesTest : public ::testing::Test {
protected:
    // Tabs: the memo "A" in folder a/b (reached from all memos), the top-level memo "B", the
    // conversation "c1", and the memo "C".
    void SetUp() override
    {
        storage::Source inFolder = memoRecord(QStringLiteral("A"), QStringLiteral("가"));
        // The folder stored in the memo decides where its tab goes after deletion; "B" is given
        // none here.
        inFolder.folder = QStringLiteral("a/b");
        AppTab first(AppRoute::memories(LibraryItem::all()));
        first.pushRoute(AppRoute::source(inFolder));
        AppTab second(AppRoute::source(memoRecord(QStringLiteral("B"), QStringLiteral("나"))));
        AppTab chat(AppRoute::chat(QStringLiteral("c1")));
        chat.pushRoute(AppRoute::chat(QStringLiteral("c1")));
        AppTab third(AppRoute::source(memoRecord(QStringLiteral("C"), QStringLiteral("다"))));
        m_pane = std::make_unique<PaneTabs>(TabGroup({first, second, chat, third}, first.id));
        // Set after the group is handed over, so the count starts at zero and covers only what a
        // test does.
        m_pane->setOnChange([this] { ++m_writes; });
    }

    // Positions follow SetUp: 0 is memo "A", 1 is memo "B", 2 is the conversation, 3 is memo "C".
    const AppTab &tab(qsizetype index) const { return m_pane->group().tabs.at(index); }

    std::unique_ptr<PaneTabs> m_pane;
    int m_writes = 0;
};

TEST_F(DeletedRoutesTest, DeletedMemosLeaveForTheirFolderOrAllMemosOneWritePerTab)
{
    rewriteDeletedSources(*m_pane, QVariant(QStringList{QStringLiteral("A"), QStringLiteral("B"),
                                                       QStringLiteral("X")}));
    // Three ids are passed, but no tab shows "X", so two tabs change with one write each.
    EXPECT_EQ(m_writes, 2);
    EXPECT_EQ(tab(0).route, AppRoute::memories(LibraryItem::folder(QStringLiteral("a/b"))));
    EXPECT_TRUE(tab(0).backStack.isEmpty());
    EXPECT_EQ(tab(0).title, tabTitle(tab(0).route));
    EXPECT_EQ(tab(1).route, AppRoute::memories(LibraryItem::all()));
    EXPECT_EQ(tab(1).title, tabTitle(AppRoute::memories(LibraryItem::all())));
    EXPECT_EQ(tab(2).route.kind(), AppRoute::Kind::chat);
    EXPECT_EQ(tab(3).route.kind(), AppRoute::Kind::source);
}

TEST_F(DeletedRoutesTest, ADeletedConversationBecomesANewChatOnHome)
{
    rewriteDeletedConversations(*m_pane, QVariant(QStringList{QStringLiteral("c1")}));
    EXPECT_EQ(m_writes, 1);
    EXPECT_EQ(tab(2).route, AppRoute::home());
    EXPECT_EQ(tab(2).title, QStringLiteral("새 대화"));
    // An entry left here could lead the tab back to the deleted conversation.
    EXPECT_TRUE(tab(2).backStack.isEmpty());
    EXPECT_EQ(tab(0).route.kind(), AppRoute::Kind::source);
}

TEST_F(DeletedRoutesTest, ObjectsThatAreNoListOfIdsOrAnEmptyOneChangeNothing)
{
    const TabGroup before = m_pane->group();
    // The string and the QVariantList both hold "A", which the first tab shows. QVariant could
    // convert either to a QStringList, so a lenient reading would show up as a write.
    const QList<QVariant> objects = {QVariant(),
                                     QVariant(QStringList{}),
                                     QVariant(QStringLiteral("A")),
                                     QVariant(QVariantList{QStringLiteral("A")}),
                                     QVariant(42)};
    for (const QVariant &object : objects) {
        rewriteDeletedSources(*m_pane, object);
        rewriteDeletedConversations(*m_pane, object);
    }
    EXPECT_EQ(m_writes, 0);
    for (qsizetype i = 0; i < before.tabs.size(); ++i)
        EXPECT_EQ(tab(i).route, before.tabs.at(i).route) << i;
}

} // namespace
} // namespace quorlin::workspace
