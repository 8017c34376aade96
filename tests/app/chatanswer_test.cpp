#include "app/appstate.h"
#include "app/chatfailuretext.h"

#include "appstatefixture.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "scriptedchatengine.h"
#include "services/aifailure.h"
#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"
#include "support/heldqueue.h"
#include "support/logcapture.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace quorlin::app {
namespace {

using test::ScriptedChatEngine;
using Script = ScriptedChatEngine::Script;

// The tests share this one conversation, and events() fails on an event that carries another id.
const QString convo = QStringLiteral("conv-1");
const QString userMessage = QStringLiteral("user-1");
// Expected in two places: as the recorded failure when an answer starts without an engine, and as
// what noChatEngineMessage() returns.
const QString noEngineText =
    QStringLiteral("AI가 아직 준비되지 않았어요. 로그인하거나 설정 › AI에서 OpenAI API 키를 넣어 주세요.");

// Id and title are the same, so an expected reference such as "memo:n2" can be read straight from
// the call that made the note.
search::SearchResult note(const QString &id)
{
    search::SearchResult result;
    result.source.id = id;
    result.source.title = id;
    return result;
}

search::WikiSearchResult page(const QString &id)
{
    search::WikiSearchResult result;
    result.wiki.id = id;
    result.wiki.title = id;
    return result;
}

using test::blocking;
using test::streaming;

// Scripts of a failing stream or preparation.
Script failingStream(const services::ChatCompletionError &error)
{
    // The error is raised by the stream, after preparation has gone through; failingPreparation()
    // fails one step earlier. Both must end as a recorded ChatFailure.
    Script script;
    script.streamError = error;
    return script;
}

Script failingPreparation(const storage::DatabaseError &error)
{
    Script script;
    script.prepareError = error;
    return script;
}

// Holds one stored conversation with one stored question, and records what an answer leaves
// behind. The order in a test is useEngine(), startAnswer(), waitUntilFinished(), then the checks;
// a test that starts several answers clears m_posted between them, because the event counts run
// from the last clear.
class ChatAnswerTest : public test::AppStateFixture {
protected:
    // The base fixture comes first, since the saves below already need its state(). The
    // conversation has the default title, which a first question may replace, and the question is
    // stored under userMessage so that imported files have a message to be linked to.
    void SetUp() override
    {
        AppStateFixture::SetUp();
        saveConversation(QStringLiteral("새 대화"));
        saveMessage(userMessage, storage::MessageRole::user, QStringLiteral("질문"));
        state().setUsageRecorder([this](services::UsageStats::Event event) { m_usage.append(event); });
        // Puts importFile() in place of reading from disk, so the /tmp paths in the tests need not
        // exist.
        state().setAttachmentImport([this](const QUrl &file, const auto &) { return importFile(file); });
    }

    void saveConversation(const QString &title)
    {
        storage::Conversation conversation;
        conversation.id = convo;
        conversation.title = title;
        // A day in the past, so that an answer finished now gives a strictly later updatedAt for
        // LaterAnswersOnlyMoveTheConversationUp to see.
        conversation.createdAt = conversation.updatedAt = QDateTime::currentDateTimeUtc().addDays(-1);
        ASSERT_TRUE(state().conversationRepository().save(conversation).ok());
    }

    void saveMessage(const QString &id, storage::MessageRole role, const QString &content)
    {
        storage::Message message;
        message.id = id;
        message.conversationId = convo;
        message.role = role;
        message.content = content;
        // A minute in the past, so a stored question is older than the answer a test produces.
        message.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60);
        ASSERT_TRUE(state().messageRepository().save(message).ok());
    }

    // Files named "broken…" fail; "blank…" become memos without text; others get their name as
    // text.
    Result<storage::Source, QString> importFile(const QUrl &file)
    {
        // Recorded before the name is judged, so failed imports count as well. The import runs on
        // the answer's worker and the list has no lock: read it only once the answer has finished.
        m_imported.append(file);
        const QString name = file.fileName();
        if (name.startsWith(QLatin1String("broken")))
            return fail(QStringLiteral("unreadable ") + name);
        storage::Source source;
        source.id = QStringLiteral("memo-") + name;
        source.type = storage::SourceType::file;
        // A "blank" file leaves content unset. It still becomes a stored memo that can be linked,
        // but there is nothing in it to send to the engine.
        if (!name.startsWith(QLatin1String("blank")))
            source.content = QStringLiteral("내용 ") + name;
        source.capturedAt = source.createdAt = QDateTime::currentDateTimeUtc();
        // The row has to be stored here, as the import being replaced would do: the caller gets
        // back a memo that exists, and a refused write becomes an import failure.
        if (!state().sourceRepository().dbQueue().write([&](storage::SqlConnection &db) { source.save(db); }).ok())
            return fail(QStringLiteral("save failed"));
        return source;
    }

    // The caller shares the engine with the state, so it can ask afterwards what the engine was
    // given. A second call replaces the engine for the answers that follow.
    std::shared_ptr<ScriptedChatEngine> useEngine(Script script)
    {
        auto engine = std::make_shared<ScriptedChatEngine>(std::move(script));
        state().setChatEngine(engine);
        return engine;
    }

    // Runs the event loop until the conversation's answer has finished (the long bound only
    // keeps a broken test from hanging the run).
    void waitUntilFinished()
    {
        // An ASSERT in a helper returns from the helper only: after a timeout the test goes on
        // with its own checks, which then fail as well.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state().pendingConversations().contains(convo); }, 60000));
        // Delivers what is still queued when the pending entry goes, so that the checks after this
        // see it.
        QCoreApplication::sendPostedEvents();
    }

    int events(const QString &name) const
    {
        // Events still in the queue are delivered first; without this an event posted just before
        // the call would be missing from the count. The count covers what m_posted has held since
        // its last clear().
        QCoreApplication::sendPostedEvents();
        int count = 0;
        for (const QList<QVariant> &arguments : m_posted) {
            if (arguments.at(0).toString() == name) {
                EXPECT_EQ(arguments.at(1).toMap().value(events::keys::conversationId).toString(), convo);
                ++count;
            }
        }
        return count;
    }

    QList<storage::Message> assistantMessages() const
    {
        QList<storage::Message> found;
        const auto all = m_state->messageRepository().messages(convo);
        EXPECT_TRUE(all.ok());
        for (const storage::Message &message : all.value())
            if (message.role == storage::MessageRole::assistant)
                found.append(message);
        return found;
    }

    // Needs the row to exist, as the fetched optional is dereferenced unchecked. A test that
    // removes the conversation cannot use it.
    storage::Conversation conversation() const
    {
        return *m_state->conversationRepository().fetch(convo).value();
    }

    // Beyond the three emptied maps this asks for exactly one completion event since m_posted was
    // last cleared. Two answers without a clear between them would count 2 and fail here.
    void expectIdle()
    {
        EXPECT_FALSE(state().pendingConversations().contains(convo));
        EXPECT_FALSE(state().streamingText().contains(convo));
        EXPECT_FALSE(state().generationTasks().contains(convo));
        EXPECT_EQ(events(events::chatResponseCompleted), 1);
    }

    // Connected when the fixture is built, before any test body runs. Argument 0 of each entry is
    // the event's name and argument 1 its values.
    QSignalSpy m_posted{&platform::EventBus::instance(), &platform::EventBus::posted};
    QList<services::UsageStats::Event> m_usage;
    QList<QUrl> m_imported;
};

TEST_F(ChatAnswerTest, AnswerIsStreamedStoredWithItsSourcesAndTitled)
{
    Script script;
    script.context.wikiResults = {page(QStringLiteral("w1"))};
    script.context.noteResults = {note(QStringLiteral("n1")), note(QStringLiteral("n2"))};
    // The closing line names sources by kind and position, counted from 1 within each kind: MEMO 2
    // is the second note, n2, and WIKI 1 is w1. It is expected as "wiki:w1,memo:n2", pages first
    // whatever the line's order, and n1 is left out because the line does not name it.
    script.pieces = {QStringLiteral("답의 "), QStringLiteral("앞부분 [1]\n"), QStringLiteral("<<used: MEMO 2, WIKI 1>>")};
    auto engine = useEngine(script);
    QStringList shown;
    // With state() as the context object the slot runs in that object's thread, where
    // streamingText() may be read. The entry must already end with the new piece when the signal
    // arrives.
    QObject::connect(&state(), &AppState::answerTextAppended, &state(), [&](const QString &id, const QString &text) {
        EXPECT_EQ(id, convo);
        EXPECT_TRUE(state().streamingText().value(convo).endsWith(text));
        shown.append(state().streamingText().value(convo));
    });

    state().startAnswer(QStringLiteral("  이번 주 회의에서 정한 일정과 담당자를 모두 알려 줘, 빠짐없이 자세하게  "), convo, {}, userMessage);
    EXPECT_TRUE(state().pendingConversations().contains(convo));
    waitUntilFinished();
    EXPECT_EQ(events(events::conversationRenamed), 1);

    const auto answers = assistantMessages();
    ASSERT_EQ(answers.size(), 1);
    // The stored text has lost the "[1]" mark, the line break and the closing line, whereas the
    // text shown while streaming, checked below, still has the mark.
    EXPECT_EQ(answers[0].content, QStringLiteral("답의 앞부분"));
    EXPECT_EQ(answers[0].sourceIds, QStringLiteral("wiki:w1,memo:n2"));
    EXPECT_EQ(conversation().title, QStringLiteral("엔진이 지은 제목"));
    EXPECT_TRUE(shown.contains(QStringLiteral("답의 앞부분 [1]\n")));
    // The answer has sources, so nothing is counted as an answer without them.
    EXPECT_TRUE(m_usage.isEmpty());
    expectIdle();
}

TEST_F(ChatAnswerTest, ProvisionalTitleIsTheFirstFortyCharacters)
{
    const QString flags = QStringLiteral("🇰🇷🇯🇵");
    struct Case {
        const char *name;
        QString before;
        QString question;
        QString after;
        int renamed;
    };
    // 45 characters as a reader counts them: 2 flags and 43 syllables. Each flag is 4 UTF-16
    // units, so the string is 51 units long. The first 40 characters are both flags and 38
    // syllables, 46 units; a cut at 40 units would leave only 32 syllables.
    const QString fortyFive = flags + QString(43, QChar(u'가'));
    const Case cases[] = {
        {"long question, clusters kept whole", QStringLiteral("새 대화"), fortyFive, flags + QString(38, QChar(u'가')), 1},
        {"short question", QStringLiteral("새 대화"), QStringLiteral("열 글자 질문입니다."), QStringLiteral("열 글자 질문입니다."), 1},
        {"titled already", QStringLiteral("회의록"), QStringLiteral("질문"), QStringLiteral("회의록"), 0},
    };
    // The engine blocks and the answer is stopped, so that only the title given before the
    // answer is looked at; it is stored on the answer's worker, off the GUI thread.
    auto engine = useEngine(blocking());
    // Each turn writes the same row again with the case's title and clears the events, so the
    // rename count belongs to that case alone. The stop comes before any text, so no answer is
    // stored that would make the next question a later one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        saveConversation(c.before);
        m_posted.clear();
        state().startAnswer(c.question, convo, {}, std::nullopt);
        state().stopAnswer(convo);
        waitUntilFinished();
        EXPECT_EQ(conversation().title, c.after);
        EXPECT_EQ(events(events::conversationRenamed), c.renamed);
    }
}

// Starting an answer returns at once while the database is busy: the first title waits for it on
// the answer's worker, and is stored and announced once the database is free.
TEST_F(ChatAnswerTest, TheFirstTitleWaitsForABusyDatabaseOffTheGuiThread)
{
    auto engine = useEngine(blocking());
    {
        // The hold covers only the start. startAnswer() and release() run one after the other on
        // this thread, so a start that waited for the database would keep release() from being
        // reached; outlastedTheLimit() is what reveals that.
        quorlin::test::HeldDatabaseQueue busy(state().database().dbQueue());
        state().startAnswer(QStringLiteral("회의 일정 알려 줘"), convo, {}, std::nullopt);
        EXPECT_TRUE(state().pendingConversations().contains(convo));
        busy.release();
        EXPECT_FALSE(busy.outlastedTheLimit()) << "the answer's start waited for the database on the GUI thread";
    }
    // Stopping does not drop the title: it is still expected to be stored and announced once.
    state().stopAnswer(convo);
    waitUntilFinished();
    EXPECT_EQ(conversation().title, QStringLiteral("회의 일정 알려 줘"));
    EXPECT_EQ(events(events::conversationRenamed), 1);
}

TEST_F(ChatAnswerTest, AFirstTitleThatCannotBeStoredIsLoggedAndNotAnnounced)
{
    saveConversation(QStringLiteral("새 대화"));
    // The trigger aborts each UPDATE of the conversation table while reads go on as usual. It has
    // to be made after the save above, since writing the existing row again would be refused too.
    ASSERT_TRUE(state().messageRepository().dbQueue().write([](storage::SqlConnection &db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse_titles BEFORE UPDATE ON conversation "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }).ok());
    auto engine = useEngine(blocking());
    quorlin::test::LogCapture log;

    state().startAnswer(QStringLiteral("질문"), convo, {}, std::nullopt);
    state().stopAnswer(convo);
    waitUntilFinished();

    EXPECT_EQ(conversation().title, QStringLiteral("새 대화"));
    EXPECT_EQ(events(events::conversationRenamed), 0);
    // Ends where the database's own error text begins, hence the comparison by prefix.
    const QString line = QStringLiteral("[Quorlin] Giving conversation %1 its first title failed: ").arg(convo);
    EXPECT_EQ(log.countStartingWith(line), 1);
}

TEST_F(ChatAnswerTest, WithoutAnEngineTheFailureKeepsTheFilesForARetry)
{
    const QList<QUrl> files = {QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))};
    state().startAnswer(QStringLiteral("질문"), convo, files, userMessage);
    waitUntilFinished();

    ASSERT_TRUE(state().chatFailures().contains(convo));
    // A copy, because the retry below takes the entry out of chatFailures() while failure.query is
    // still in use.
    const ChatFailure failure = state().chatFailures().value(convo);
    EXPECT_EQ(failure.message, noEngineText);
    EXPECT_EQ(failure.query, QStringLiteral("질문"));
    EXPECT_EQ(failure.attachmentURLs, files);
    EXPECT_EQ(failure.userMessageId, userMessage);
    EXPECT_FALSE(failure.needsNewChat);
    // The missing engine is noticed before any file is read. The files therefore stay as URLs, and
    // the message id is kept so that the retry can link them.
    EXPECT_TRUE(m_imported.isEmpty());
    expectIdle();

    // The retry imports the files and links them to the user's message.
    auto engine = useEngine(streaming({QStringLiteral("답")}));
    // Drops the events of the failed start, so the link counted below is the retry's.
    m_posted.clear();
    state().retryAnswer(convo, failure.query);
    EXPECT_FALSE(state().chatFailures().contains(convo));
    waitUntilFinished();
    EXPECT_EQ(m_imported, files);
    EXPECT_EQ(events(events::chatAttachmentsLinked), 1);
    ASSERT_EQ(engine->preparedAttachments().size(), 1);
    EXPECT_EQ(engine->preparedAttachments()[0].size(), 1);
}

// One file fails and one has nothing to send: both problems stay local, the others go on.
TEST_F(ChatAnswerTest, AttachmentsAreImportedLinkedAndSentWhenTheyHaveContent)
{
    auto engine = useEngine(streaming({QStringLiteral("답")}));
    quorlin::test::LogCapture log;
    state().startAnswer(QStringLiteral("파일 요약"), convo,
                        {QUrl::fromLocalFile(QStringLiteral("/tmp/broken.pdf")),
                         QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt")),
                         QUrl::fromLocalFile(QStringLiteral("/tmp/blank.png"))},
                        userMessage);
    waitUntilFinished();

    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Chat attachment import failed: unreadable broken.pdf")), 1);
    const auto messages = state().messageRepository().messages(convo);
    ASSERT_TRUE(messages.ok());
    // Three files give two links and one attachment: broken.pdf is only logged, notes.txt is
    // linked and sent, blank.png is linked but has no text to send.
    EXPECT_EQ(messages->first().sourceIds, QStringLiteral("memo:memo-notes.txt,memo:memo-blank.png"));
    EXPECT_EQ(events(events::chatAttachmentsLinked), 1);
    ASSERT_EQ(engine->preparedAttachments().size(), 1);
    const QList<chat::ChatAttachment> sent = engine->preparedAttachments()[0];
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].sourceId, QStringLiteral("memo-notes.txt"));
    // The attachment is the only reference: the answer is not counted as one without sources.
    EXPECT_EQ(assistantMessages()[0].sourceIds, QStringLiteral("memo:memo-notes.txt"));
    EXPECT_TRUE(m_usage.isEmpty());
}

TEST_F(ChatAnswerTest, AnAnswerWithoutReferencesIsCounted)
{
    // The first line says that nothing was found in memory. It is left out of the stored text, the
    // sources stay nullopt rather than an empty string, and the answer is counted once as having
    // no source.
    useEngine(streaming({QStringLiteral("💡 기억에 관련 정보가 없어요.\n일반적인 답")}));
    state().startAnswer(QStringLiteral("질문"), convo, {}, std::nullopt);
    waitUntilFinished();
    EXPECT_EQ(m_usage, QList<services::UsageStats::Event>{services::UsageStats::Event::answerNoSource});
    const auto answers = assistantMessages();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].content, QStringLiteral("일반적인 답"));
    EXPECT_EQ(answers[0].sourceIds, std::nullopt);
}

TEST_F(ChatAnswerTest, StopKeepsTheShownTextWithTheStopMark)
{
    // The second piece breaks off inside the closing line. Neither that fragment nor the "[1]" may
    // show in the stored text, which ends in an empty line and the stop mark; n1 was in the
    // context but is not recorded as a source.
    Script script = blocking({QStringLiteral("여기까지 [1] "), QStringLiteral("<<used: MEMO")});
    script.context.noteResults = {note(QStringLiteral("n1"))};
    auto engine = useEngine(script);
    state().startAnswer(QStringLiteral("질문"), convo, {}, std::nullopt);
    // Waits for the engine to reach its block; a stop that came before any text would store
    // nothing, as the next test shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->isBlocking(); }, 60000));
    state().stopAnswer(convo);
    waitUntilFinished();

    const auto answers = assistantMessages();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].content, QStringLiteral("여기까지\n\n_(중지됨)_"));
    EXPECT_EQ(answers[0].sourceIds, std::nullopt);
    EXPECT_FALSE(state().chatFailures().contains(convo));
    expectIdle();
}

TEST_F(ChatAnswerTest, StopBeforeAnyTextStoresNothing)
{
    auto engine = useEngine(blocking());
    state().startAnswer(QStringLiteral("질문"), convo, {}, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->isBlocking(); }, 60000));
    state().stopAnswer(convo);
    waitUntilFinished();
    // With no text to keep, not even a message holding the stop mark alone is stored, and a stop
    // is not recorded as a failure.
    EXPECT_TRUE(assistantMessages().isEmpty());
    EXPECT_FALSE(state().chatFailures().contains(convo));
    expectIdle();
}

// Stop pressed while the files are read ends the answer there: the file in hand is kept and
// linked, no further file is read and nothing is asked of the engine.
TEST_F(ChatAnswerTest, StopWhileFilesAreImportedEndsBeforeTheQuestionIsPrepared)
{
    auto engine = useEngine(streaming({QStringLiteral("답")}));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic_bool importing = false;
    // Holds the worker inside the first import: importing tells the test that it is there, and
    // released lets it go on.
    state().setAttachmentImport([&, released](const QUrl &file, const auto &) {
        importing = true;
        released.wait();
        return importFile(file);
    });
    state().startAnswer(QStringLiteral("질문"), convo,
                        {QUrl::fromLocalFile(QStringLiteral("/tmp/first.txt")),
                         QUrl::fromLocalFile(QStringLiteral("/tmp/second.txt"))},
                        userMessage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return importing.load(); }, 60000));
    // Stop has to come before the release. In the other order the worker could finish first.txt
    // and begin second.txt before it saw the stop.
    state().stopAnswer(convo);
    release.set_value();
    waitUntilFinished();

    EXPECT_EQ(m_imported, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/first.txt"))});
    EXPECT_EQ(events(events::chatAttachmentsLinked), 1);
    EXPECT_TRUE(engine->preparedAttachments().isEmpty());
    EXPECT_TRUE(assistantMessages().isEmpty());
    EXPECT_EQ(events(events::chatResponseCompleted), 1);
    expectIdle();
}

TEST_F(ChatAnswerTest, FailuresRecordTheirTextAndWhetherANewChatHelps)
{
    // The text mentions the context window, yet no new chat is expected: an AIFailure is judged by
    // its type, and only the DatabaseError in the third case is judged by its words.
    services::AIFailure contextFailure(400, std::nullopt, QStringLiteral("Context window exceeded"),
                                       std::nullopt, false);
    struct Case {
        const char *name;
        Script script;
        QString message;
        bool needsNewChat;
    };
    const Case cases[] = {
        {"AI failure", failingStream(contextFailure),
         QStringLiteral("⚠️ ") + contextFailure.errorDescription(), false},
        {"route", failingStream(services::AIRouteError::unauthorized()),
         QStringLiteral("⚠️ 로그인이 필요해요. 설정에서 다시 로그인하거나 OpenAI 키를 넣어 주세요."), false},
        {"context window", failingPreparation(storage::DatabaseError(1, QStringLiteral("Context window too small"))),
         QStringLiteral("⚠️ 대화가 너무 길어졌어요. 아래 '새 대화 시작'을 눌러 새 대화를 시작해 주세요."), true},
        {"other", failingStream(services::NyraError::invalidResponse()),
         QStringLiteral("⚠️ 답을 받지 못했어요. 잠시 후 다시 시도해 주세요.\n(AI 응답을 해석하지 못했어요.)"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, since expectIdle() at the end of the turn accepts one completion
        // event only.
        m_posted.clear();
        useEngine(c.script);
        state().startAnswer(QStringLiteral("질문"), convo,
                            {QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt"))}, userMessage);
        waitUntilFinished();
        const ChatFailure failure = state().chatFailures().value(convo);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.needsNewChat, c.needsNewChat);
        // The file is a memo now: a retry sends it without importing or linking again.
        ASSERT_EQ(failure.attachments.size(), 1);
        // Once imported, the file has moved from attachmentURLs to attachments, and the message id
        // is gone because the link is already made.
        EXPECT_TRUE(failure.attachmentURLs.isEmpty());
        EXPECT_EQ(failure.userMessageId, std::nullopt);
        EXPECT_TRUE(assistantMessages().isEmpty());
        expectIdle();
    }

    auto engine = useEngine(streaming({QStringLiteral("답")}));
    // The four failed starts each imported the file once. Cleared, so that the list shows only
    // whether the retry imports again.
    m_imported.clear();
    state().retryAnswer(convo, QStringLiteral("질문"));
    waitUntilFinished();
    EXPECT_TRUE(m_imported.isEmpty());
    ASSERT_EQ(engine->preparedAttachments().size(), 1);
    EXPECT_EQ(engine->preparedAttachments()[0].size(), 1);
}

// Checks the decision directly, without a state. An AIFailure and a route error never ask for a
// new chat here, whatever their text; for a DatabaseError the words decide, and "MEMORY" in
// capitals still matches while "disk full" does not.
TEST(ChatFailureTextTest, OnlyOtherErrorsAskForANewChat)
{
    const services::AIFailure failure(400, std::nullopt, QStringLiteral("Context window"), std::nullopt, true);
    EXPECT_FALSE(chatFailureNeedsNewChat(failure));
    EXPECT_FALSE(chatFailureNeedsNewChat(services::AIRouteError::unauthorized()));
    EXPECT_TRUE(chatFailureNeedsNewChat(storage::DatabaseError(1, QStringLiteral("out of MEMORY"))));
    EXPECT_FALSE(chatFailureNeedsNewChat(storage::DatabaseError(1, QStringLiteral("disk full"))));
    EXPECT_EQ(noChatEngineMessage(), noEngineText);
}

TEST_F(ChatAnswerTest, LaterAnswersOnlyMoveTheConversationUp)
{
    saveConversation(QStringLiteral("정해진 제목"));
    // An earlier answer makes the coming one a later answer, for which the engine is not asked for
    // a title.
    saveMessage(QStringLiteral("a-0"), storage::MessageRole::assistant, QStringLiteral("앞 답"));
    saveMessage(QStringLiteral("u-2"), storage::MessageRole::user, QStringLiteral("다음 질문"));
    const QDateTime before = conversation().updatedAt;
    auto engine = useEngine(streaming({QStringLiteral("답")}));
    state().startAnswer(QStringLiteral("다음 질문"), convo, {}, std::nullopt);
    waitUntilFinished();
    EXPECT_EQ(conversation().title, QStringLiteral("정해진 제목"));
    EXPECT_GT(conversation().updatedAt, before);
    EXPECT_EQ(engine->titleRequests(), 0);
}

TEST_F(ChatAnswerTest, AWarningAnswerKeepsTheQuestionAsTitle)
{
    // An answer that opens with the warning sign is no basis for a title: the engine is not asked
    // for one, and the title taken from the question stays.
    auto engine = useEngine(streaming({QStringLiteral("⚠️ 모델이 경고로 시작했어요")}));
    state().startAnswer(QStringLiteral("경고 질문"), convo, {}, std::nullopt);
    waitUntilFinished();
    EXPECT_EQ(conversation().title, QStringLiteral("경고 질문"));
    EXPECT_EQ(engine->titleRequests(), 0);
}

// The row goes while the answer streams: the save fails and is logged, and the answer still ends.
TEST_F(ChatAnswerTest, AConversationDeletedMidAnswerStillFinishes)
{
    storage::DatabaseQueue *queue = &state().messageRepository().dbQueue();
    Script script = streaming({QStringLiteral("답")});
    // Runs when the pieces are out and before the answer is saved, so the message is left without
    // its conversation. The result is dropped because the failed save below already shows that the
    // row went.
    script.afterPieces = [queue] { (void)storage::ConversationRepository(*queue).remove({convo}); };
    useEngine(script);
    quorlin::test::LogCapture log;
    state().startAnswer(QStringLiteral("질문"), convo, {}, std::nullopt);
    waitUntilFinished();
    const QStringList lines = log.lines().filter(QStringLiteral("[Quorlin] Failed to save assistant message: "));
    EXPECT_EQ(lines.size(), 1);
    expectIdle();
}

// Qt's raster painter splits large fills over the global pool and waits for them. An answer
// holds its worker for as long as it streams, so on a machine with one core an answer run there
// froze the window until it ended: answers leave the global pool free.
TEST_F(ChatAnswerTest, AStreamingAnswerLeavesTheGlobalPoolFree)
{
    QThreadPool &global = *QThreadPool::globalInstance();
    const int threads = global.maxThreadCount();
    global.setMaxThreadCount(1); // as with one core
    // The global pool belongs to the whole process, so its size is put back on every way out,
    // including the early return of a failed ASSERT.
    const auto restore = qScopeGuard([&global, threads] { global.setMaxThreadCount(threads); });
    auto engine = useEngine(blocking());
    state().startAnswer(QStringLiteral("질문"), convo, {}, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->isBlocking(); }, 60000));

    // Shared with the task, which could still run after this function has returned if the wait
    // below times out.
    auto ran = std::make_shared<std::atomic_bool>(false);
    global.start([ran] { ran->store(true); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran->load(); }, 60000));
    // The answer must still be running here; otherwise the task might simply have used a thread
    // that the answer had given back.
    EXPECT_TRUE(state().pendingConversations().contains(convo));

    state().stopAnswer(convo);
    waitUntilFinished();
    global.waitForDone();
}

// Two starts for one conversation used to run two tasks: the second replaced the first's handle,
// so Stop reached only one of them and the other's late text recreated the streamed entry.
TEST_F(ChatAnswerTest, SecondStartWhilePendingIsRefused)
{
    auto engine = useEngine(blocking());
    quorlin::test::LogCapture log;
    state().startAnswer(QStringLiteral("첫 질문"), convo, {}, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->isBlocking(); }, 60000));
    // The id of the running task. If it is unchanged after the two further requests, Stop still
    // reaches the first answer.
    const quint64 first = state().generationTasks().value(convo).id;
    state().startAnswer(QStringLiteral("두 번째 질문"), convo, {}, std::nullopt);
    state().retryAnswer(convo, QStringLiteral("세 번째 질문"));
    EXPECT_EQ(state().generationTasks().value(convo).id, first);
    // One line for the second start and one for the retry: both are refused while an answer is
    // pending, and neither question reaches the engine.
    EXPECT_EQ(log.lines().filter(QStringLiteral("new request ignored")).size(), 2);

    state().stopAnswer(convo);
    waitUntilFinished();
    EXPECT_EQ(engine->questions(), QStringList{QStringLiteral("첫 질문")});
    expectIdle();
}

} // namespace
} // namespace quorlin::app
