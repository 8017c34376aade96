// Everyday actions while the database is busy (a large library's start, an import): each one
// returns at once on the GUI thread, and its result lands once the queue is free again.
#include "app/rowactions.h"
#include "capture/composerdrafts.h"
#include "chat/chatstarter.h"
#include "storage/conversation.h"
#include "storage/message.h"
#include "storage/sourcerepository.h"
#include "support/eventpolls.h"
#include "support/heldqueue.h"
#include "ui/capture/memocomposermodel.h"
#include "ui/window/panes/panestripactions.h"
#include "ui/window/panes/paneview.h"
#include "ui/window/routing/routedcontent.h"
#include "ui/window/routing/routeopener.h"
#include "ui/window/windowfixture.h"
#include "workspace/panetabs.h"
#include "workspace/routefixtures.h"
#include "workspace/tabgroup.h"
#include "workspace/windowtabs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quorlin::ui::window {
namespace {

using workspace::AppRoute;

class BusyQueueTest : public windowtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        signIn();
        m_window = shown();
        m_pane = m_window->findChild<PaneView *>();
        ASSERT_NE(m_pane, nullptr);
        m_repository = std::make_unique<storage::SourceRepository>(queue(), locations());
    }
    void TearDown() override
    {
        m_composer.reset();
        m_window.reset();
        WindowFixture::TearDown();
    }

    // A library of count conversations that each hold a message, in one write.
    void storeAnsweredConversations(int count)
    {
        ASSERT_TRUE(quorlin::test::besideTheWindows([&, &it = queue()] { return it.write([count](storage::SqlConnection &db) {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            for (int i = 0; i < count; ++i) {
                storage::Conversation talk;
                talk.id = QStringLiteral("C%1").arg(i);
                talk.title = QStringLiteral("대화 %1").arg(i);
                talk.createdAt = talk.updatedAt = now.addSecs(-i);
                talk.save(db);
                storage::Message question;
                question.id = QStringLiteral("M%1").arg(i);
                question.conversationId = talk.id;
                question.content = QStringLiteral("질문");
                question.createdAt = talk.createdAt;
                question.save(db);
            }
        }); }).ok());
    }
    storage::DatabaseQueue &queue() { return state().database().dbQueue(); }
    AppRoute activeRoute()
    {
        const workspace::PaneTabs *tabs = space().window(workspace::WindowId::main())->paneTabs(m_pane->pane());
        return tabs->group().activeTab()->route;
    }
    std::optional<QString> title(const QString &conversationId)
    {
        const auto found = quorlin::test::besideTheWindows([&, &it = state()] { return it.conversationRepository().fetch(conversationId); });
        return found.ok() && found.value() ? std::optional(found.value()->title) : std::nullopt;
    }
    qsizetype noteCount()
    {
        return quorlin::test::besideTheWindows([&, &it = queue()] { return it
            .read([](storage::SqlConnection &db) {
                return db.queryValue(QStringLiteral("SELECT COUNT(*) FROM source WHERE type = 'note'")).toLongLong();
            }); })
            .valueOr(-1);
    }
    captureui::MemoComposerModel &quickMemo(const QString &text)
    {
        captureui::MemoComposerModel::Setup setup;
        setup.chrome = captureui::ComposerChrome::popup;
        setup.draftId = QStringLiteral("busy");
        setup.repository = m_repository.get();
        setup.drafts = &m_drafts;
        setup.dismiss = [] {};
        m_composer = std::make_unique<captureui::MemoComposerModel>(std::move(setup));
        m_composer->restoreDraft();
        m_composer->setNoteText(text);
        return *m_composer;
    }

    std::unique_ptr<MainWindow> m_window;
    PaneView *m_pane = nullptr;
    std::unique_ptr<storage::SourceRepository> m_repository;
    capture::ComposerDrafts m_drafts;
    std::unique_ptr<captureui::MemoComposerModel> m_composer;
};

TEST_F(BusyQueueTest, UserActionsNeverWaitForABusyDatabaseAndLandOnceItIsFree)
{
    storeAnsweredConversations(1000);
    const storage::Wiki page = quorlin::test::wikiRecord(QStringLiteral("W1"), QStringLiteral("주간 회의"));
    const storage::Source memo = quorlin::test::memoRecord(QStringLiteral("S1"), QStringLiteral("회의록"));
    ASSERT_TRUE(quorlin::test::besideTheWindows([&, &it = queue()] { return it.write([&](storage::SqlConnection &db) {
        page.save(db);
        memo.save(db);
    }); }).ok());
    const qsizetype notesBefore = noteCount();
    const storage::Conversation renamed = *quorlin::test::besideTheWindows([&, &it = state()] { return it.conversationRepository().fetch(QStringLiteral("C7")); }).value();

    const struct {
        const char *name;
        std::function<void()> act;
        std::function<bool()> landed;
    } cases[] = {
        {"the home page's first question, over 1 000 answered conversations",
         [&] { m_pane->routedContent()->startChat(QStringLiteral("오늘 할 일은?"), {}); },
         [&] {
             const AppRoute route = activeRoute();
             return route.kind() == AppRoute::Kind::chat && title(route.text()) == quorlin::chat::ChatStarter::newTitle;
         }},
        {"a conversation renamed",
         [&] { app::renameConversation(renamed, QStringLiteral("새 이름"), state()); },
         [&] { return title(renamed.id) == QStringLiteral("새 이름"); }},
        {"a wiki page opened by id",
         [&] { m_window->routeOpener().openWiki(page.id); },
         [&] { return activeRoute() == AppRoute::wikiDetail(page); }},
        {"a memo dropped on the tab strip",
         [&] { m_pane->stripActions().openDropped({capture::NoteDrag::Payload::memos({memo.id})}, std::nullopt); },
         [&] { return activeRoute() == AppRoute::source(memo); }},
        {"a quick memo saved",
         [&] { static_cast<void>(quickMemo(QStringLiteral("빠른 메모")).save()); },
         [&] { return !m_composer->isSaving() && noteCount() == notesBefore + 1; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            quorlin::test::HeldDatabaseQueue busy(queue());
            c.act();
            busy.release();
            EXPECT_FALSE(busy.outlastedTheLimit()) << "the GUI thread waited for the database";
        }
        EXPECT_TRUE(quorlin::test::processEventsUntil(c.landed)) << "the result never landed";
    }
}

} // namespace
} // namespace quorlin::ui::window
