// Everyday actions while the database is busy (a large library's start, an import): each one
// returns at once on the GUI thread, and its result lands once the queue is free again.
#include "app/rowactions.h"
#include "app/undoabledeletion.h"
#include "capture/composerdrafts.h"
#include "chat/chatstarter.h"
#include "platform/settings.h"
#include "storage/conversation.h"
#include "storage/message.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"
#include "support/eventpolls.h"
#include "support/heldlock.h"
#include "support/heldqueue.h"
#include "ui/capture/memocomposermodel.h"
#include "ui/capture/screenshotpopupmodel.h"
#include "ui/chat/chatinputview.h"
#include "ui/window/panes/panestripactions.h"
#include "ui/window/panes/paneview.h"
#include "ui/window/routing/routedcontent.h"
#include "ui/window/routing/routeopener.h"
#include "ui/window/windowfixture.h"
#include "workspace/panetabs.h"
#include "workspace/routefixtures.h"
#include "workspace/tabgroup.h"
#include "workspace/windowtabs.h"

#include <QFile>
#include <QLockFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace quorlin::ui::window {
namespace {

using workspace::AppRoute;

// Runs user actions on the GUI thread while a hold keeps the database queue, the database file or
// the settings file busy, and checks that each action returns at once and that its result appears
// later. SetUp signs in, shows a main window and takes its pane; the helpers store rows and read
// them back through the queue of the fixture's state. Both tests walk a table of cases in order on
// one window and one library, so a case starts from what the earlier ones left. Each case acts
// under its hold, the hold ends, and events run until the outcome is seen.
class BusyQueueTest : public windowtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        signIn();
        m_window = shown();
        m_pane = m_window->findChild<PaneView *>();
        // A fatal failure in SetUp keeps the test body from running, so the tests and helpers use
        // m_pane without checking it.
        ASSERT_NE(m_pane, nullptr);
        m_repository = std::make_unique<storage::SourceRepository>(queue(), locations());
    }
    void TearDown() override
    {
        // The composer and the window go while the fixture's state still stands. Left to the
        // destructors, they would outlive WindowFixture::TearDown.
        m_composer.reset();
        m_window.reset();
        WindowFixture::TearDown();
    }

    // A library of count conversations that each hold a message, in one write.
    void storeAnsweredConversations(int count)
    {
        // The capture "it = queue()" is evaluated as the lambda is made, so queue() is called here
        // and the lambda only uses the reference.
        ASSERT_TRUE(quorlin::test::besideTheWindows([&, &it = queue()] { return it.write([count](storage::SqlConnection &db) {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            for (int i = 0; i < count; ++i) {
                storage::Conversation talk;
                talk.id = QStringLiteral("C%1").arg(i);
                talk.title = QStringLiteral("대화 %1").arg(i);
                // The clock is read once, so the times are exactly one second apart and no two are
                // equal: C0 is the newest, and of 1000 conversations C999 is 999 seconds older.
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
    // Looks the tabs up afresh at each call, so a poll sees a tab opened since the last one. The
    // pane must still exist and have an active tab.
    AppRoute activeRoute()
    {
        const workspace::PaneTabs *tabs = space().window(workspace::WindowId::main())->paneTabs(m_pane->pane());
        return tabs->group().activeTab()->route;
    }
    // A failed read and a missing conversation both give nullopt. Compared with an expected title
    // that is simply false, so a poll goes on until the row is there.
    std::optional<QString> title(const QString &conversationId)
    {
        const auto found = quorlin::test::besideTheWindows([&, &it = state()] { return it.conversationRepository().fetch(conversationId); });
        return found.ok() && found.value() ? std::optional(found.value()->title) : std::nullopt;
    }
    // The wiki page "W1" and the memo "S1", stored.
    std::pair<storage::Wiki, storage::Source> storePageAndMemo()
    {
        const storage::Wiki page = quorlin::test::wikiRecord(QStringLiteral("W1"), QStringLiteral("주간 회의"));
        const storage::Source memo = quorlin::test::memoRecord(QStringLiteral("S1"), QStringLiteral("회의록"));
        // EXPECT and not ASSERT, because ASSERT_TRUE returns without a value and this function has
        // to return the pair.
        EXPECT_TRUE(quorlin::test::besideTheWindows([&, &it = queue()] { return it.write([&](storage::SqlConnection &db) {
            page.save(db);
            memo.save(db);
        }); }).ok());
        return {page, memo};
    }
    // Gives -1 when the read fails, a number COUNT(*) cannot return.
    qsizetype noteCount()
    {
        return quorlin::test::besideTheWindows([&, &it = queue()] { return it
            .read([](storage::SqlConnection &db) {
                return db.queryValue(QStringLiteral("SELECT COUNT(*) FROM source WHERE type = 'note'")).toLongLong();
            }); })
            .valueOr(-1);
    }
    // Replaces the composer of an earlier call, so the returned reference holds only until the
    // next call or TearDown. The model is kept in a member because its save finishes after the
    // action has returned.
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
        // Set after restoreDraft, so that a restored draft cannot replace the text.
        m_composer->setNoteText(text);
        return *m_composer;
    }

    std::unique_ptr<MainWindow> m_window;
    // Found inside m_window and not owned here: it must not be used once the window is reset.
    PaneView *m_pane = nullptr;
    std::unique_ptr<storage::SourceRepository> m_repository;
    capture::ComposerDrafts m_drafts;
    // Declared after the repository and the drafts it is given pointers to, so it is destroyed
    // before them.
    std::unique_ptr<captureui::MemoComposerModel> m_composer;
};

TEST_F(BusyQueueTest, UserActionsNeverWaitForABusyDatabaseAndLandOnceItIsFree)
{
    // All the reading and writing that prepares the cases happens before the first hold, while the
    // queue is free.
    storeAnsweredConversations(1000);
    const auto stored = storePageAndMemo();
    const storage::Wiki &page = stored.first;
    const storage::Source &memo = stored.second;
    const qsizetype notesBefore = noteCount();
    // C7 is one of C0 to C999 stored above, so the optional has a value. The conversation is
    // copied out of the temporary result.
    const storage::Conversation renamed = *quorlin::test::besideTheWindows([&, &it = state()] { return it.conversationRepository().fetch(QStringLiteral("C7")); }).value();

    // act runs while the queue is held and must not need an answer from it; landed is polled after
    // the release, so it may read the database.
    const struct {
        const char *name;
        std::function<void()> act;
        std::function<bool()> landed;
    } cases[] = {
        {"the home page's first question, over 1 000 answered conversations",
         [&] { m_pane->routedContent()->startChat(QStringLiteral("오늘 할 일은?"), {}); },
         [&] {
             const AppRoute route = activeRoute();
             // The chat route's text is used as the conversation's id. Asking for its title as
             // well means that an open tab alone is not enough: the row must be stored.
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
            // Reached only when act() has returned. An action that waited for the queue would be
            // stuck before this line, until the hold ended by its own limit, and the next check
            // asks about that.
            busy.release();
            EXPECT_FALSE(busy.outlastedTheLimit()) << "the GUI thread waited for the database";
        }
        EXPECT_TRUE(quorlin::test::processEventsUntil(c.landed)) << "the result never landed";
    }
}

// Another program holds a lock the action's write needs (a write transaction on the database
// file; the settings file's lock): each action returns on the GUI thread with the lock still
// held and its work waiting on a worker, and once the lock goes the work lands. Before, each
// wrote on the GUI thread: the window froze for the lock's wait (5 s for the database, 30 s for
// the settings file), and the deletions and the screenshot were then not stored at all.
TEST_F(BusyQueueTest, DeletionCommitsScreenshotSaveAndChatCountWaitOnlyOnWorkers)
{
    const auto stored = storePageAndMemo();
    const storage::Wiki &page = stored.first;
    const storage::Source &memo = stored.second;
    // A failed read gives -1, which matches neither the 0 rows a deletion waits for nor the 1 row
    // the screenshot waits for.
    const auto rowCount = [this](const QString &sql) {
        return quorlin::test::besideTheWindows([&, &it = queue()] {
                   return it.read([&](storage::SqlConnection &db) { return db.queryValue(sql).toLongLong(); });
               }).valueOr(-1);
    };
    // Declared before popup, whose dismiss callback writes to it: locals are destroyed in reverse
    // order, so the popup goes first. The popup itself lives outside the cases because its save
    // ends after act() has returned.
    int dismissed = 0;
    std::unique_ptr<captureui::ScreenshotPopupModel> popup;
    chat::ChatInputView input;
    QSignalSpy sent(&input, &chat::ChatInputView::sendRequested);
    // The file itself: a value set and not yet written is already seen through QSettings, and
    // QSettings keeps a process-wide lock while a writer waits for the file's lock.
    const QString settingsPath = platform::Settings::filePath();
    // A file that cannot be opened counts as not yet written. The first send stores 1, so the text
    // to find is "chatHintSends=1".
    const auto countWritten = [settingsPath] {
        QFile file(settingsPath);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("chatHintSends=1");
    };
    QStringList failureToasts;
    // The context of the connection below: when it is destroyed at the end of the test, the
    // connection goes too, and the shared AppCommands no longer calls a lambda that refers to a
    // local list.
    QObject toasts;
    QObject::connect(&platform::AppCommands::instance(), &platform::AppCommands::failureToastRequested, &toasts,
                     [&failureToasts](const QString &message) { failureToasts.append(message); });

    // The other program's hold, let go when the returned object goes.
    using Hold = std::function<std::shared_ptr<void>()>;
    // shared_ptr<void> lets two unrelated lock types share one signature, and still destroys the
    // real lock when the last copy goes.
    const Hold databaseWrite = [this]() -> std::shared_ptr<void> {
        auto lock = std::make_shared<quorlin::test::HeldLock>(locations().databaseFile(),
                                                               quorlin::test::HeldLock::Kind::write);
        EXPECT_TRUE(lock->isHeld()) << lock->error().toStdString();
        return lock;
    };
    const Hold settingsFile = [settingsPath]() -> std::shared_ptr<void> {
        // QSettings guards its file with a QLockFile named after it plus ".lock", so holding this
        // one makes a writer wait. tryLock(0) does not wait itself: it fails at once if the lock
        // is taken.
        auto lock = std::make_shared<QLockFile>(settingsPath + QStringLiteral(".lock"));
        EXPECT_TRUE(lock->tryLock(0));
        return lock;
    };
    struct Case {
        const char *name;
        // A function that takes the lock and not the lock itself, so building the table locks
        // nothing and each case holds only its own.
        Hold hold;
        std::function<void()> act;
        // Read while the lock is held: from what the GUI thread holds, never the database, whose
        // queue the waiting worker has.
        std::function<bool()> waiting;
        std::function<bool()> landed;
    };
    // A deletion scheduled and committed at once: its id stays hidden until its row is gone.
    const auto committedDeletion = [&](const char *name, const std::function<void()> &schedule,
                                       const std::function<QSet<QString>()> &hidden, const QString &id,
                                       const QString &remaining) {
        // The functions and strings are captured by copy, because the parameters are references to
        // temporaries that are gone by the time the case runs.
        return Case{name, databaseWrite,
                    [&state = state(), schedule] {
                        schedule();
                        state.undoableDeletion().commitNow();
                    },
                    [hidden, id] { return hidden().contains(id); },
                    [hidden, id, remaining, rowCount] { return !hidden().contains(id) && rowCount(remaining) == 0; }};
    };
    const Case cases[] = {
        committedDeletion(
            "a memo's deletion committed", [&] { app::deleteMemoWithUndo(memo, state()); },
            [&] { return state().undoableDeletion().pendingMemoIds(); }, memo.id,
            QStringLiteral("SELECT COUNT(*) FROM source WHERE id = 'S1'")),
        committedDeletion(
            "a wiki page's deletion committed", [&] { app::deleteWikiWithUndo(page, state()); },
            [&] { return state().undoableDeletion().hiddenWikiIds(); }, page.id,
            QStringLiteral("SELECT COUNT(*) FROM wiki WHERE id = 'W1'")),
        {"a screenshot saved", databaseWrite,
         [&] {
             captureui::ScreenshotPopupModel::Setup setup;
             setup.screenshot.savedPath = QStringLiteral("raw/screenshots/capture-1.png");
             setup.filePath = locations().resolve(setup.screenshot.savedPath);
             setup.repository = m_repository.get();
             // Counting the calls, where a flag would only say that one came, lets landed require
             // exactly one dismissal and waiting require none before the save is done.
             setup.dismiss = [&dismissed] { ++dismissed; };
             popup = std::make_unique<captureui::ScreenshotPopupModel>(std::move(setup));
             popup->save();
         },
         [&] { return popup->isSaving() && dismissed == 0; },
         [&] {
             return dismissed == 1 && !popup->saveError()
                    && rowCount(QStringLiteral("SELECT COUNT(*) FROM source WHERE type = 'screenshot'")) == 1;
         }},
        {"a chat question's send counted", settingsFile,
         [&] {
             input.setText(QStringLiteral("요약해 줘"));
             input.submit();
         },
         [&] { return sent.size() == 1 && !countWritten(); },
         [&] { return countWritten(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            const std::shared_ptr<void> held = c.hold();
            c.act();
            // No events are run between act() and this check, so a result that comes back through
            // the GUI thread's event loop cannot have arrived yet.
            EXPECT_TRUE(c.waiting()) << "the work did not wait for the lock on a worker";
        }
        EXPECT_TRUE(quorlin::test::processEventsUntil(c.landed)) << "the result never landed";
    }
    // Checked after the last case, so a toast from any of them counts. Comparing lists prints the
    // messages on failure.
    EXPECT_EQ(failureToasts, QStringList());
}

} // namespace
} // namespace quorlin::ui::window
