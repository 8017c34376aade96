#pragma once

#include "app/appstate.h"
#include "app/appstatefixture.h"
#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"
#include "support/eventpolls.h"
#include "support/manualdelayedcalls.h"
#include "support/storagecheckarming.h"
#include "ui/chat/chatview.h"
#include "ui/chat/conversationlistview.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/controlsfixture.h"
#include "ui/window/routing/chatscreenservices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

namespace quorlin::ui::chat::test {

// A real application state over a fresh database with two conversations ("C1" and "C2"), the
// program's look in the light scheme, a clock and timers the test steps, and chat views of the
// state shown on a page of their own.
class ChatViewFixture : public app::test::AppStateFixture {
protected:
    static inline const QString convo = QStringLiteral("C1");

    void SetUp() override
    {
        AppStateFixture::SetUp();
        design::AccentColorStore::shared().reload();
        design::Appearance::shared().setPlatformProbe([] { return design::ColorScheme::light; });
        design::Appearance::shared().apply(design::AppearanceMode::light);
        m_look.emplace();
        for (const QString &id : {convo, QStringLiteral("C2")}) {
            storage::Conversation conversation;
            conversation.id = id;
            conversation.title = id;
            conversation.createdAt = conversation.updatedAt = QDateTime::currentDateTimeUtc();
            ASSERT_TRUE(state().conversationRepository().save(conversation).ok());
        }
    }
    void TearDown() override
    {
        m_view.reset();
        state().setPendingConversations({});
        m_look.reset();
        design::Appearance::shared().setPlatformProbe({});
        AppStateFixture::TearDown();
    }

    // A chat view of id over the state, shown at size (which prepares it), its first read in.
    ChatView &show(QSize size, const QString &id = convo)
    {
        m_view.reset();
        m_view = makeView(size, id);
        return *m_view;
    }
    // Another chat view of id over the state, shown at size, owned by the caller; settled (its
    // reads in) unless told not to, for a database held busy.
    std::unique_ptr<ChatView> makeView(QSize size, const QString &id, bool settled = true)
    {
        ChatScreenModel::Setup setup;
        setup.conversationId = id;
        setup.services = window::chatScreenServices(state());
        // The pane's handler in a window; here whatever the test records.
        setup.services.requestNewChat = [this] {
            if (onNewChat)
                onNewChat();
        };
        setup.drafts = &state().chatDrafts();
        if (m_adjustSetup)
            m_adjustSetup(setup);
        auto model = std::make_unique<ChatScreenModel>(std::move(setup));
        window::relayAnswerState(state(), *model);
        ChatView::Setup view;
        view.dataRoot = locations().dataRoot();
        view.now = [this] { return m_now; };
        view.calls = &m_calls;
        auto made = std::make_unique<ChatView>(std::move(model), view);
        made->resize(size);
        made->show();
        if (settled)
            settle();
        return made;
    }
    // Lets every chat screen's and conversation list's work on its storage thread come back,
    // then what that posts.
    static void settle()
    {
        const auto idle = [] {
            for (QWidget *widget : QApplication::allWidgets()) {
                if (const auto *chat = qobject_cast<ChatView *>(widget); chat && chat->model()->isWorking())
                    return false;
                if (const auto *list = qobject_cast<ConversationListView *>(widget); list && list->model()->isReading())
                    return false;
            }
            return true;
        };
        // What the events start is waited for, and then what its results post.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            EXPECT_TRUE(quorlin::test::processEventsUntil(idle));
        }
    }

    void saveMessage(const QString &id, storage::MessageRole role, const QString &content,
                     std::optional<QString> sourceIds = std::nullopt)
    {
        storage::Message message;
        message.id = id;
        message.conversationId = convo;
        message.role = role;
        message.content = content;
        message.sourceIds = std::move(sourceIds);
        message.createdAt = QDateTime::currentDateTimeUtc().addSecs(-6000 + m_saved++);
        ASSERT_TRUE(quorlin::test::besideTheWindows([&] { return state().messageRepository().save(message); }).ok());
    }
    // A question and its answer, count times.
    void saveExchanges(int count)
    {
        for (int i = 0; i < count; ++i) {
            saveMessage(QStringLiteral("q%1").arg(i), storage::MessageRole::user, QStringLiteral("질문 %1").arg(i));
            saveMessage(QStringLiteral("a%1").arg(i), storage::MessageRole::assistant,
                        QStringLiteral("답 %1: 회의에서 정한 일정과 담당자를 정리했어요.\n\n- 첫째\n- 둘째").arg(i));
        }
    }

    // Seconds after 1 January 2001 UTC.
    static QDateTime since2001(double seconds)
    {
        return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).addMSecs(qint64(seconds * 1000));
    }

    // What the screen's new-chat handler runs; empty: nothing.
    std::function<void()> onNewChat;
    // Changes a chat screen's setup before its view is made (a counted read, an open callback).
    std::function<void(ChatScreenModel::Setup &)> m_adjustSetup;
    QDateTime m_now = since2001(800'000'000);
    quorlin::test::ManualDelayedCalls m_calls;
    std::unique_ptr<ChatView> m_view;
    int m_saved = 0;

private:
    std::optional<design::test::ProgramLook> m_look;
};

} // namespace quorlin::ui::chat::test
