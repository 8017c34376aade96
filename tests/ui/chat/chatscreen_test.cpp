// The chat screen's model over the real application state: loading with references, drafts,
// sending (with the attachment note, a failed save, a blank question), reloads on the answer's
// events, the pending question of the home page going only to its own conversation, the rows at
// the end of the list, retry, and one answer streamed from a local OpenAI-style server.
#include "ui/chat/chatscreenmodel.h"

#include "app/appstate.h"
#include "app/appstatefixture.h"
#include "app/scriptedchatengine.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/serialstore.h"
#include "services/chatcompletions.h"
#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"
#include "support/eventpolls.h"
#include "support/fakeopenaiserver.h"
#include "support/heldlock.h"
#include "support/logcapture.h"
#include "ui/window/routing/chatscreenservices.h"
#include "workspace/approute.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace quorlin::app {
namespace {

using test::ScriptedChatEngine;
using ui::chat::ChatScreenModel;
using ui::window::chatScreenServices;
using ui::window::relayAnswerState;

// Ids of the two conversations that SetUp stores. Most tests work in the first and use the second
// to show that nothing leaks across.
const QString firstConvo = QStringLiteral("C1");
const QString other = QStringLiteral("C2");

QUrl file(const QString &name)
{
    return QUrl::fromLocalFile(QStringLiteral("/files/") + name);
}

using test::blocking;
using test::streaming;

// An engine that asks nothing of the search and streams its answer from the chat-completions
// client of the program, pointed at a local server.
class ServerChatEngine : public chat::ChatEngineProtocol {
public:
    explicit ServerChatEngine(services::ChatCompletionsClient client) : m_client(std::move(client)) {}
    // Builds a context of one user message holding the question. The conversation and its
    // attachments are ignored, so earlier messages never reach the server.
    Result<chat::AnswerContext, storage::DatabaseError>
    prepareAnswer(const QString &question, const QString &, const QList<chat::ChatAttachment> &) const override
    {
        chat::AnswerContext context;
        context.messages = QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                  {QStringLiteral("content"), question}}};
        return context;
    }
    Result<QString, services::ChatCompletionError>
    streamAnswer(const QJsonArray &messages, const DeltaHandler &onDelta, const services::CancellationToken &token) const override
    {
        return m_client.streamAnswer(messages, onDelta, token);
    }
    // Gives no title and makes no request, so a reply queued on the local server is left for the
    // answer itself.
    std::optional<QString> generateTitle(const QString &, const services::CancellationToken &) const override
    {
        return std::nullopt;
    }

private:
    services::ChatCompletionsClient m_client;
};

// Builds chat screen models over one application state and a real database. A test usually stores
// messages, makes a model, calls prepare() and then settle(), since reads and writes come back
// later through the event loop. After a question has been sent, waitUntilFinished() takes over
// from settle(), because the answer runs on beyond the screen's own storage work.
class ChatScreenTest : public test::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        // Both conversations are stored before any test begins, so messages can be saved under
        // either id. They are dated a day back, older than anything a test adds.
        for (const QString &id : {firstConvo, other}) {
            storage::Conversation conversation;
            conversation.id = id;
            conversation.title = QStringLiteral("대화 ") + id;
            conversation.createdAt = conversation.updatedAt = QDateTime::currentDateTimeUtc().addDays(-1);
            ASSERT_TRUE(state().conversationRepository().save(conversation).ok());
        }
        state().setUsageRecorder([this](services::UsageStats::Event event) { m_usage.append(event); });
        // Notes which file the import was asked for and then refuses it. Tests can check that a
        // file was passed on without a real import, and the answer has to go ahead although the
        // import failed.
        state().setAttachmentImport([this](const QUrl &url, const auto &) -> Result<storage::Source, QString> {
            m_imported.append(url);
            return fail(QStringLiteral("not imported in this test"));
        });
    }

    // Makes a screen for a conversation. Several can exist at once, also for the same
    // conversation, and they share the drafts, the hand-over and the application state; the caller
    // owns the result.
    std::unique_ptr<ChatScreenModel> model(const QString &id = firstConvo)
    {
        ChatScreenModel::Setup setup;
        setup.conversationId = id;
        setup.services = chatScreenServices(state());
        // The question a chat route hands over, as the window's chat screen takes it.
        setup.services.takePendingQuestion = [this](const QString &conversation)
            -> std::optional<ChatScreenModel::PendingQuestion> {
            // Asks for the question by conversation id. Only a question left for this conversation
            // is returned, and taking it empties the hand-over, so it cannot be asked twice.
            const auto taken = m_handOver.takeChatQuestion(conversation);
            if (!taken)
                return std::nullopt;
            return ChatScreenModel::PendingQuestion{taken->first, taken->second};
        };
        // The drafts belong to the application state, not to the screen, which is how a draft can
        // outlive the screen it was typed in.
        setup.drafts = &state().chatDrafts();
        setup.onOpenSource = [this](const storage::Source &memo) { m_opened.append(memo.id); };
        setup.onOpenWiki = [this](const storage::Wiki &page) { m_opened.append(page.id); };
        auto made = std::make_unique<ChatScreenModel>(std::move(setup));
        // Needs the finished model, so it follows the construction; the setup has been moved from
        // by then and must not be used again.
        relayAnswerState(state(), *made);
        // Kept as a QPointer, which turns null when the test destroys the screen; settle() then
        // passes over it.
        m_screens.append(made.get());
        return made;
    }
    // Waits until every screen's reads and writes (on its storage thread) are back. Only the
    // results are delivered then, not what the answer posts meanwhile.
    void settle()
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so a timeout here
        // is reported while the test carries on.
        ASSERT_TRUE(quorlin::test::processEventsUntil([this] {
            return std::none_of(m_screens.cbegin(), m_screens.cend(),
                                [](const QPointer<ChatScreenModel> &screen) { return screen && screen->isWorking(); });
        }));
    }

    void saveMessage(const QString &id, storage::MessageRole role, const QString &content,
                     std::optional<QString> sourceIds = std::nullopt, const QString &conversation = firstConvo)
    {
        storage::Message message;
        message.id = id;
        message.conversationId = conversation;
        message.role = role;
        message.content = content;
        message.sourceIds = std::move(sourceIds);
        // Each saved message is dated later than the one before: the first at 600 seconds ago, the
        // next at 599. That fixes their order even when they are saved within the same moment, and
        // keeps them older than a question sent during the test.
        message.createdAt = QDateTime::currentDateTimeUtc().addSecs(-600 + m_saved++);
        ASSERT_TRUE(state().messageRepository().save(message).ok());
    }
    void saveWiki(const QString &id, const QString &title)
    {
        storage::Wiki page;
        page.id = id;
        page.title = title;
        page.topicSlug = id;
        page.createdAt = page.updatedAt = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) { page.save(db); }).ok());
    }
    // Installs a scripted engine and also returns it, so that the test can ask it afterwards which
    // questions it was given. Call it before sending.
    std::shared_ptr<ScriptedChatEngine> useEngine(ScriptedChatEngine::Script script)
    {
        auto engine = std::make_shared<ScriptedChatEngine>(std::move(script));
        state().setChatEngine(engine);
        return engine;
    }
    void waitUntilFinished(const QString &id = firstConvo)
    {
        // Without this wait the conversation might not be pending yet, and the loop below would
        // end before the answer had begun.
        settle(); // a question sent starts its answer once it is stored
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state().pendingConversations().contains(id); }, 60000));
        // The end of the answer is announced by a posted event that makes the screen read its
        // messages again. The event is delivered here, and the settle() below waits for that read.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        settle();
    }
    // Reads straight from the repository, past any screen, so that a test can compare what is
    // stored with what is shown.
    QList<storage::Message> stored(const QString &id = firstConvo) const
    {
        return m_state->messageRepository().messages(id).value();
    }

    QList<services::UsageStats::Event> m_usage;
    QList<QUrl> m_imported;
    QStringList m_opened;
    workspace::RouteHandOver m_handOver; // what a chat route handed over
    QList<QPointer<ChatScreenModel>> m_screens;
    int m_saved = 0;
};

TEST_F(ChatScreenTest, PrepareLoadsMessagesWithReferencesInOrderAndKeepsThemWhenAReadFails)
{
    saveMemo(QStringLiteral("m1"), QStringLiteral("회의록"));
    saveMemo(QStringLiteral("m-deleted"), QStringLiteral("지운 메모"));
    saveWiki(QStringLiteral("w1"), QStringLiteral("프로젝트"));
    saveMessage(QStringLiteral("u1"), storage::MessageRole::user, QStringLiteral("질문"));
    // Eight entries, of which three survive: memo:m1, wiki:w1 and the bare m1, which counts as a
    // memo. The empty entry, the deleted memo, the unknown page, the unknown prefix and the prefix
    // without an id are dropped. The repeated m1 is kept, so duplicates are not merged.
    saveMessage(QStringLiteral("a1"), storage::MessageRole::assistant, QStringLiteral("답"),
                QStringLiteral("memo:m1,wiki:w1,m1,,memo:m-deleted,wiki:nope,other:m1,memo:"));
    // Deleted after the message that names it was stored, as happens when a memo goes and an old
    // answer still points to it.
    ASSERT_TRUE(state().database().dbQueue().write([](storage::SqlConnection &db) {
        db.execute(QStringLiteral("DELETE FROM source WHERE id = 'm-deleted'"));
    }).ok());
    auto screen = model();
    screen->prepare();
    settle();
    ASSERT_EQ(screen->messages().size(), 2);
    EXPECT_TRUE(screen->references(QStringLiteral("u1")).isEmpty());
    const QList<chat::ChatReference> expected{
        {chat::ChatReferenceKind::memo, QStringLiteral("m1"), QStringLiteral("회의록"), 0},
        {chat::ChatReferenceKind::wiki, QStringLiteral("w1"), QStringLiteral("프로젝트"), 0},
        {chat::ChatReferenceKind::memo, QStringLiteral("m1"), QStringLiteral("회의록"), 0},
    };
    EXPECT_EQ(screen->references(QStringLiteral("a1")), expected);

    // Opening a reference hands the record to its callback; a missing one does nothing.
    for (const auto &reference : expected)
        screen->openReference(reference);
    screen->openReference({chat::ChatReferenceKind::memo, QStringLiteral("m-deleted"), {}, 0});
    settle();
    EXPECT_EQ(m_opened, (QStringList{QStringLiteral("m1"), QStringLiteral("w1"), QStringLiteral("m1")}));

    // A failed read: one log line, and the screen keeps what it showed.
    ASSERT_TRUE(state().database().dbQueue().write([](storage::SqlConnection &db) {
        // With the table renamed, the next read of the messages fails while the database itself
        // stays open.
        db.execute(QStringLiteral("ALTER TABLE message RENAME TO message_gone"));
    }).ok());
    quorlin::test::LogCapture log;
    screen->loadMessages();
    settle();
    EXPECT_EQ(log.countStartingWith(QStringLiteral("[Quorlin] Failed to load messages: ")), 1);
    // Still the two messages and three references from the first load: a failed read must not
    // replace them with empty lists.
    EXPECT_EQ(screen->messages().size(), 2);
    EXPECT_EQ(screen->references(QStringLiteral("a1")).size(), 3);
}

TEST_F(ChatScreenTest, DraftsComeBackPerConversationEachOnlyIntoAnEmptyField)
{
    const QList<QUrl> files{file(QStringLiteral("a.pdf"))};
    {
        // The screen is destroyed at the end of this block, so what comes back further down can
        // only come from the shared drafts.
        auto a = model(firstConvo);
        a->prepare();
        a->setInputText(QStringLiteral("A에 쓰던 글"));
        a->setAttachments(files);
    }
    auto b = model(other);
    b->prepare();
    EXPECT_TRUE(b->inputText().isEmpty());
    EXPECT_TRUE(b->attachments().isEmpty());

    auto again = model(firstConvo);
    again->prepare();
    EXPECT_EQ(again->inputText(), QStringLiteral("A에 쓰던 글"));
    EXPECT_EQ(again->attachments(), files);

    // Text already in the box stays; the files still come back.
    auto typed = model(firstConvo);
    typed->setInputText(QStringLiteral("새로 쓴 글"));
    typed->setAttachments({});
    // Stored again after the box was filled, so that at prepare() the draft holds the old text and
    // the box the new one. That is the conflict being tested.
    state().chatDrafts().store(firstConvo, {QStringLiteral("A에 쓰던 글"), files});
    typed->prepare();
    EXPECT_EQ(typed->inputText(), QStringLiteral("새로 쓴 글"));
    EXPECT_EQ(typed->attachments(), files);
}

TEST_F(ChatScreenTest, SendStoresTheQuestionWithItsNoteAndAsksTheBareQuestionWithEveryFile)
{
    auto engine = useEngine(streaming({QStringLiteral("답이에요")}));
    auto screen = model();
    screen->prepare();
    settle();
    const QList<QUrl> files{file(QStringLiteral("보고서.pdf")), file(QStringLiteral("화면.png"))};
    screen->setAttachments(files);
    screen->setInputText(QStringLiteral("  요약해 줘\n"));
    screen->submitInput();
    settle();

    // Read after the question is stored but before the answer is waited for: the box and the draft
    // are empty, one message is shown and the conversation is pending.
    EXPECT_TRUE(screen->inputText().isEmpty());
    EXPECT_TRUE(screen->attachments().isEmpty());
    EXPECT_FALSE(state().chatDrafts().contains(firstConvo));
    ASSERT_EQ(screen->messages().size(), 1);
    const storage::Message sent = screen->messages().first();
    // The surrounding white space is trimmed, then a blank line and the note follow. The note
    // names the PDF but not the PNG, although both files are passed to the import.
    EXPECT_EQ(sent.content, QStringLiteral("요약해 줘\n\n(붙인 파일: 보고서.pdf)"));
    EXPECT_EQ(sent.role, storage::MessageRole::user);
    // Upper case and 36 characters long, the length of a UUID written without braces.
    EXPECT_EQ(sent.id, sent.id.toUpper());
    EXPECT_EQ(sent.id.size(), 36);
    EXPECT_TRUE(screen->isPending());
    EXPECT_EQ(m_usage.count(services::UsageStats::Event::question), 1);

    waitUntilFinished();
    // The engine is given the question without the note, unlike the stored message.
    EXPECT_EQ(engine->questions(), QStringList{QStringLiteral("요약해 줘")});
    EXPECT_EQ(m_imported, files);
    // "chatResponseCompleted" read the answer back in.
    ASSERT_EQ(screen->messages().size(), 2);
    EXPECT_EQ(screen->messages().last().content, QStringLiteral("답이에요"));
    // The stored question equals the one shown before the answer came, so answering did not
    // rewrite it.
    EXPECT_EQ(stored().first(), sent);

    // A blank question stores, counts and clears nothing.
    screen->setAttachments(files);
    screen->send(QStringLiteral(" \n\t "));
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(m_usage.count(services::UsageStats::Event::question), 1);
    EXPECT_EQ(screen->attachments(), files);
}

TEST_F(ChatScreenTest, AFailedSaveShowsTheAlertAndPutsTheQuestionAndFilesBack)
{
    auto engine = useEngine({});
    auto screen = model();
    screen->prepare();
    settle();
    // The trigger refuses each insert into the message table while reads go on working, so only
    // the saving of the question fails.
    ASSERT_TRUE(state().database().dbQueue().write([](storage::SqlConnection &db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON message BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    }).ok());
    const QList<QUrl> files{file(QStringLiteral("a.pdf"))};
    screen->setAttachments(files);
    screen->setInputText(QStringLiteral(" 저장 안 될 질문 "));
    quorlin::test::LogCapture log;
    screen->submitInput();
    settle();
    EXPECT_EQ(log.countStartingWith(QStringLiteral("[Quorlin] Failed to save user message: ")), 1);
    EXPECT_EQ(screen->actionError(), QStringLiteral("질문을 저장하지 못했어요. 다시 보내 주세요."));
    // The text comes back trimmed, without the spaces it was typed with, because it had already
    // been prepared for sending.
    EXPECT_EQ(screen->inputText(), QStringLiteral("저장 안 될 질문"));
    EXPECT_EQ(screen->attachments(), files);
    // The draft is restored as well as the box, so the question would survive closing the screen
    // now.
    EXPECT_EQ(state().chatDrafts().draft(firstConvo), (chat::ChatDraft{QStringLiteral("저장 안 될 질문"), files}));
    EXPECT_TRUE(screen->messages().isEmpty());
    // A question that was not stored must not start an answer: nothing is pending and the engine
    // was never asked.
    EXPECT_FALSE(screen->isPending());
    EXPECT_TRUE(engine->questions().isEmpty());
    screen->clearActionError();
    EXPECT_FALSE(screen->actionError());
}

TEST_F(ChatScreenTest, OnlyTheAnswerEventsNamingThisConversationReload)
{
    auto screen = model();
    screen->prepare();
    settle();
    // Two kinds of event reload when they name this conversation. Another id, no id, a number in
    // place of an id and an unrelated event do not.
    const struct {
        QString name;
        QVariantMap info;
        bool reloads;
    } cases[] = {
        {events::chatResponseCompleted, {{QStringLiteral("conversationId"), firstConvo}}, true},
        {events::chatAttachmentsLinked, {{QStringLiteral("conversationId"), firstConvo}}, true},
        {events::chatResponseCompleted, {{QStringLiteral("conversationId"), other}}, false},
        {events::chatResponseCompleted, {}, false},
        {events::chatResponseCompleted, {{QStringLiteral("conversationId"), 7}}, false},
        {events::sourceSaved, {{QStringLiteral("conversationId"), firstConvo}}, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " " + c.info.value(QStringLiteral("conversationId")).toString().toStdString());
        const qsizetype before = screen->messages().size();
        // Saves a message behind the screen's back before each event, so that a reload shows in
        // the count. After the two reloading rows the screen holds 2; the third row stores a third
        // message, and the screen must stay at 2.
        saveMessage(QStringLiteral("m") + QString::number(n++), storage::MessageRole::user, QStringLiteral("질문"));
        platform::EventBus::instance().post(c.name, c.info);
        // Delivers the event first, which may start a read; settle() then waits for that read. The
        // other way round, the check could run before the reload.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        settle();
        EXPECT_EQ(screen->messages().size(), c.reloads ? stored().size() : before);
    }
}

TEST_F(ChatScreenTest, TheHomeQuestionGoesOnlyToTheConversationItWasLeftFor)
{
    auto engine = useEngine(streaming({QStringLiteral("답")}));
    const QList<QUrl> files{file(QStringLiteral("a.pdf"))};
    // A draft is waiting in the same conversation, to show that sending the handed-over question
    // neither uses it nor clears it.
    state().chatDrafts().store(other, {QStringLiteral("남겨 둔 글"), {}});
    workspace::RouteHandOver ask;
    ask.chatQuestion = QStringLiteral("홈에서 한 질문");
    ask.chatAttachments = files;
    // The question itself names no conversation; it is handed over through a route to the second
    // one, so the first screen has something to be refused on.
    m_handOver = workspace::AppRoute::chat(other).withHandOver(ask).handOver();

    // Another chat that comes into view first leaves it alone.
    auto first = model(firstConvo);
    first->prepare();
    settle();
    EXPECT_TRUE(first->messages().isEmpty());
    EXPECT_EQ(m_handOver.chatQuestion, QStringLiteral("홈에서 한 질문"));

    auto mine = model(other);
    mine->prepare();
    settle();
    // The question, its files and the conversation id are all cleared together once taken, leaving
    // nothing for a later screen.
    EXPECT_EQ(m_handOver.chatQuestion, std::nullopt);
    EXPECT_TRUE(m_handOver.chatAttachments.isEmpty());
    EXPECT_TRUE(m_handOver.chatConversationId.isEmpty());
    ASSERT_EQ(mine->messages().size(), 1);
    EXPECT_EQ(mine->messages().first().content, QStringLiteral("홈에서 한 질문\n\n(붙인 파일: a.pdf)"));
    // The restored draft text stays in the box.
    EXPECT_EQ(mine->inputText(), QStringLiteral("남겨 둔 글"));
    // Waits on the second conversation; the default id would find nothing pending and return
    // early.
    waitUntilFinished(other);
    EXPECT_EQ(engine->questions(), QStringList{QStringLiteral("홈에서 한 질문")});
}

TEST_F(ChatScreenTest, AQuestionLeftForAConversationStillAnsweringWaitsInItsBox)
{
    // This engine holds its answer back, so the conversation stays pending until the answer is
    // stopped.
    auto engine = useEngine(blocking());
    auto screen = model();
    screen->prepare();
    settle();
    screen->send(QStringLiteral("첫 질문"));
    settle();
    ASSERT_TRUE(screen->isPending());
    workspace::RouteHandOver ask;
    ask.chatQuestion = QStringLiteral("두 번째");
    ask.chatAttachments = {file(QStringLiteral("b.pdf"))};
    m_handOver = workspace::AppRoute::chat(firstConvo).withHandOver(ask).handOver();

    // A second screen on the same conversation takes the hand-over while the first one's question
    // is still being answered.
    auto second = model();
    second->prepare();
    settle();
    EXPECT_EQ(second->inputText(), QStringLiteral("두 번째"));
    EXPECT_EQ(second->attachments(), QList<QUrl>{file(QStringLiteral("b.pdf"))});
    EXPECT_EQ(m_handOver.chatQuestion, std::nullopt);
    // Only the first question is stored: the second has moved from the hand-over into the box and
    // waits there to be sent.
    EXPECT_EQ(stored().size(), 1);
    // The blocked answer does not end by itself; without this the wait below would run into its
    // limit of 60 seconds.
    screen->stopAnswer();
    waitUntilFinished();
}

// A screen closed before its question's write came back still stores the question and starts
// its answer, and closing it never waits for that write: with another program holding the
// database's write lock (a second real connection in BEGIN IMMEDIATE) the write waits until the
// lock goes, long after the screen did. The bound is the window's, far below the connection's
// wait for the lock that the screen used to sit out.
class ChatScreenClosedTest : public ChatScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ChatScreenClosedTest, AScreenClosedWhileItsQuestionIsStoredStillAsksItWithoutWaiting)
{
    const bool locked = GetParam();
    auto engine = useEngine(streaming({QStringLiteral("답")}));
    auto screen = model();
    screen->prepare();
    settle();
    std::unique_ptr<quorlin::test::HeldLock> lock;
    if (locked) {
        lock = std::make_unique<quorlin::test::HeldLock>(locations().databaseFile(),
                                                         quorlin::test::HeldLock::Kind::write);
        ASSERT_TRUE(lock->isHeld()) << lock->error().toStdString();
    }
    screen->send(QStringLiteral("닫기 전에 한 질문"));
    // Adds a read to the write already under way, so that the screen is closed with both kinds of
    // work open.
    screen->loadMessages();
    EXPECT_TRUE(screen->isWorking());
    QElapsedTimer away;
    away.start();
    // Destroying the screen is the step being timed. Under the lock its write cannot have
    // finished, so a destructor that waited for it would go over the bound.
    screen.reset();
    EXPECT_LT(away.elapsed(), 1000) << "closing the screen waited for its storage";
    // Let go before the wait below, which otherwise would be waiting for a write that the lock
    // still holds up. Without a lock this does nothing.
    lock.reset();
    // Waits for the storage work that the closed screen left behind, so that the question can be
    // read back.
    platform::SerialStore::waitForDetached();
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().first().content, QStringLiteral("닫기 전에 한 질문"));
    // The answer starts once the write is in, a turn of the event loop later.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !engine->questions().isEmpty(); }));
    // The screen is gone, so settle() has nothing to wait for. That is why the engine must have
    // been asked before this call; otherwise it could return before the answer starts.
    waitUntilFinished();
    EXPECT_EQ(engine->questions(), QStringList{QStringLiteral("닫기 전에 한 질문")});
}

INSTANTIATE_TEST_SUITE_P(Locks, ChatScreenClosedTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             // Becomes part of the test's name, so it may hold only letters,
                             // digits and underscores and must differ for each value.
                             return info.param ? std::string("UnderAnotherProgramsWriteLock") : std::string("Unlocked");
                         });

TEST_F(ChatScreenTest, TheEndOfTheListFollowsThePendingStateTheLastMessageAndTheFailure)
{
    const QString generic = QStringLiteral("⚠️ 답을 받지 못했어요. 잠시 후 다시 시도해 주세요.\n(연결 끊김)");
    // Each row gives the last message, the pending state and a recorded failure, then what the end
    // of the list should say. With no failure recorded, the question is taken from the last
    // message without its file note; a recorded one supplies its own question. The warning sign in
    // front of a failure is not shown. While an answer is pending, neither a failed question nor
    // the too-long notice appears, even if the failure asks for a new chat.
    const struct {
        const char *name;
        storage::MessageRole lastRole;
        QString lastContent;
        bool pending;
        std::optional<ChatScreenModel::Failure> failure;
        std::optional<QString> failedQuestion;
        bool tooLong;
        QString failureText;
    } cases[] = {
        {"unanswered, nothing known", storage::MessageRole::user, QStringLiteral("질문\n\n(붙인 파일: a.pdf)"), false,
         std::nullopt, QStringLiteral("질문"), false, QStringLiteral("이 질문에 대한 답을 받지 못했어요.")},
        {"recorded failure", storage::MessageRole::user, QStringLiteral("질문"), false,
         ChatScreenModel::Failure{generic, QStringLiteral("원래 질문"), false}, QStringLiteral("원래 질문"), false,
         QStringLiteral("답을 받지 못했어요. 잠시 후 다시 시도해 주세요.\n(연결 끊김)")},
        {"needs a new chat", storage::MessageRole::user, QStringLiteral("질문"), false,
         ChatScreenModel::Failure{QStringLiteral("⚠️ 대화가 너무 길어졌어요. 새 대화를 시작해 주세요."), QStringLiteral("질문"), true},
         QStringLiteral("질문"), true, QStringLiteral("대화가 너무 길어졌어요. 새 대화를 시작해 주세요.")},
        {"too-long notice stored", storage::MessageRole::assistant,
         QStringLiteral("⚠️ 대화가 너무 길어졌어요. 새 대화에서 이어가 주세요."), false, std::nullopt, std::nullopt, true,
         QStringLiteral("이 질문에 대한 답을 받지 못했어요.")},
        {"answered", storage::MessageRole::assistant, QStringLiteral("답"), false, std::nullopt, std::nullopt, false,
         QStringLiteral("이 질문에 대한 답을 받지 못했어요.")},
        {"pending", storage::MessageRole::user, QStringLiteral("질문"), true,
         ChatScreenModel::Failure{generic, QStringLiteral("질문"), true}, std::nullopt, false,
         QStringLiteral("답을 받지 못했어요. 잠시 후 다시 시도해 주세요.\n(연결 끊김)")},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Messages pile up from row to row, each dated later than the last, so the new one is
        // always the one the screen judges by.
        saveMessage(QStringLiteral("x") + QString::number(n++), c.lastRole, c.lastContent);
        QMap<QString, ChatFailure> failures;
        if (c.failure)
            failures.insert(firstConvo, ChatFailure{c.failure->message, c.failure->query, {}, {}, {}, c.failure->needsNewChat});
        // Replaces the whole map, so a row without a failure also clears the one from the row
        // before.
        state().setChatFailures(failures);
        state().setPendingConversations(c.pending ? QSet<QString>{firstConvo} : QSet<QString>{});
        // A new screen for each row, so no result can be left over from an earlier one.
        auto screen = model();
        screen->prepare();
        settle();
        EXPECT_EQ(screen->failedQuestion(), c.failedQuestion);
        EXPECT_EQ(screen->isConversationTooLong(), c.tooLong);
        EXPECT_EQ(screen->failureText(), c.failureText);
        EXPECT_FALSE(screen->showsEmptyState());
    }
    // The last row left the first conversation pending, and no engine is running that would end
    // it.
    state().setPendingConversations({});
    auto empty = model(other);
    empty->prepare();
    settle();
    EXPECT_TRUE(empty->showsEmptyState());
    // A pending answer alone ends the empty state, seen by a screen that is already loaded and is
    // not prepared again.
    state().setPendingConversations({other});
    EXPECT_FALSE(empty->showsEmptyState());
    state().setPendingConversations({});
}

TEST_F(ChatScreenTest, RetryAsksAgainWithoutStoringTheQuestionTwice)
{
    auto engine = useEngine(streaming({QStringLiteral("이번엔 답")}));
    saveMessage(QStringLiteral("u1"), storage::MessageRole::user, QStringLiteral("다시 물을 질문"));
    // The failure names the stored question u1, so a retry has a message to answer and need not
    // save another.
    state().setChatFailures({{firstConvo, ChatFailure{QStringLiteral("⚠️ 실패"), QStringLiteral("다시 물을 질문"), {}, {}, QStringLiteral("u1"), false}}});
    auto screen = model();
    screen->prepare();
    settle();
    QSignalSpy changes(screen.get(), &ChatScreenModel::answerStateChanged);
    screen->retry(*screen->failedQuestion());
    // Checked straight after retry(), before any events run: the conversation turns pending and
    // the old failure disappears in the same step.
    EXPECT_TRUE(screen->isPending());
    EXPECT_FALSE(screen->currentFailure());
    EXPECT_GE(changes.count(), 1);
    waitUntilFinished();
    EXPECT_EQ(engine->questions(), QStringList{QStringLiteral("다시 물을 질문")});
    const QList<storage::Message> messages = stored();
    // The old question and the new answer make 2; a retry that stored the question again would
    // make 3.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.last().content, QStringLiteral("이번엔 답"));
    EXPECT_EQ(screen->messages(), messages);
}

TEST_F(ChatScreenTest, AnAnswerStreamedFromTheServerIsShownAsItGrowsAndThenStored)
{
    quorlin::test::FakeOpenAIServer server;
    ASSERT_TRUE(server.start());
    QTemporaryDir reports;
    services::AIRoute route;
    route.endpoint = server.chatCompletionsUrl();
    route.authorize = services::AIRoute::ownKeyAuthorization(QStringLiteral("sk-test"));
    state().setChatEngine(std::make_shared<ServerChatEngine>(services::ChatCompletionsClient(route, reports.path())));
    // Queued before the question is sent, in three pieces: the bold text opens in the second and
    // closes in the third, which also carries a trailing marker.
    server.enqueueChat(quorlin::test::FakeOpenAIServer::streamedAnswer(
        {QStringLiteral("첫 회의는 "), QStringLiteral("**3월"), QStringLiteral(" 2일**이에요.\n<<used: M1>>")}));
    auto screen = model();
    screen->prepare();
    settle();
    QStringList shown;
    // When the answer stops being pending, the question never shows as unanswered, even for
    // the turn before "chatResponseCompleted" arrives.
    int unansweredAfterEnd = 0;
    QObject::connect(&state(), &AppState::pendingConversationsChanged, screen.get(), [&] {
        if (!screen->isPending() && screen->failedQuestion())
            ++unansweredAfterEnd;
    });
    // Notes the text shown while the answer is pending and skips repeats, because two signals call
    // it and may do so with the same text.
    const auto collectShown = [&] {
        const QString text = ChatScreenModel::streamingDisplayText(screen->currentStreamingText());
        if (screen->isPending() && (shown.isEmpty() || shown.last() != text))
            shown.append(text);
    };
    QObject::connect(screen.get(), &ChatScreenModel::answerStateChanged, screen.get(), collectShown);
    QObject::connect(screen.get(), &ChatScreenModel::answerAppended, screen.get(), collectShown);
    screen->send(QStringLiteral("첫 회의가 언제였지?"));
    waitUntilFinished();
    // The screen turns pending before any text has arrived, so the first thing noted is empty.
    EXPECT_EQ(shown.first(), QString());
    // After two pieces the raw text ends in an open **3월. The display closes the bold, so no stray
    // asterisks are seen while the answer grows.
    EXPECT_TRUE(shown.contains(QStringLiteral("첫 회의는 **3월**")));
    ASSERT_EQ(screen->messages().size(), 2);
    // The stored answer is the three pieces joined, without the marker line at the end.
    EXPECT_EQ(screen->messages().last().content, QStringLiteral("첫 회의는 **3월 2일**이에요."));
    EXPECT_FALSE(screen->failedQuestion());
    EXPECT_EQ(unansweredAfterEnd, 0);
}

} // namespace
} // namespace quorlin::app
