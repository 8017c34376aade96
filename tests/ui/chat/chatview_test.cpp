// The chat screen as shown, over the real application state: the empty state, message rows in
// their column, the streaming answer (dots, then text with the cursor), the failure row with
// retry and the new-chat bar, scrolling and following the stream, drops, and the alert of a
// question that could not be stored.
#include "capture/notedrag.h"
#include "chatviewfixture.h"
#include "platform/appcommands.h"
#include "platform/eventbus.h"
#include "support/eventpolls.h"
#include "support/heldqueue.h"
#include "support/screenshots.h"
#include "support/storagecheckarming.h"
#include "platform/eventnames.h"
#include "app/scriptedchatengine.h"
#include "ui/chat/chatattachmentchipsview.h"
#include "ui/chat/chatfailurerow.h"
#include "ui/chat/chatnewchatbar.h"
#include "ui/chat/chatinputview.h"
#include "ui/chat/messagebubbleview.h"
#include "ui/chat/streamingcursor.h"
#include "ui/chat/streamedchunkview.h"
#include "ui/chat/streaminganswerview.h"
#include "ui/chat/streamingtextview.h"
#include "ui/chat/thinkingindicator.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlinemptystate.h"
#include "ui/editors/markdowntextview.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

#include <algorithm>

namespace quorlin::ui::chat {
namespace {

using quorlin::app::ChatFailure;

class ChatViewTest : public test::ChatViewFixture {
protected:
    QScrollBar *scrollBar() const { return m_view->scrollArea()->verticalScrollBar(); }
    QStringList postedNames()
    {
        QCoreApplication::sendPostedEvents();
        return m_posted;
    }
    void SetUp() override
    {
        ChatViewFixture::SetUp();
        QObject::connect(&platform::EventBus::instance(), &platform::EventBus::posted, &m_context,
                         [this](const QString &name) { m_posted.append(name); });
        // The screen's new-chat handler and the typed commands it gives, under their names.
        onNewChat = [this] { m_posted.append(QStringLiteral("requestNewChat")); };
        using platform::AppCommands;
        QObject::connect(&AppCommands::instance(), &AppCommands::dropRejected, &m_context,
                         [this] { m_posted.append(QStringLiteral("rejectDrop")); });
    }
    // Sends a drag with files (or the given text) over the view and, when drop, lets it go.
    bool drag(const QList<QUrl> &files, bool drop)
    {
        QMimeData data;
        data.setUrls(files);
        const QPoint at = m_view->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view.get(), &enter);
        if (!drop)
            return enter.isAccepted();
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view.get(), &dropped);
        return dropped.isAccepted();
    }

    // An engine that streams pieces and then waits on its worker until the returned flag is set;
    // the test's end sets it too, so that a failed step still lets the answer end.
    std::shared_ptr<std::atomic_bool> useHeldEngine(const QStringList &pieces)
    {
        auto release = std::make_shared<std::atomic_bool>(false);
        app::test::ScriptedChatEngine::Script script = app::test::streaming(pieces);
        script.afterPieces = [release] {
            const QDeadlineTimer bound(std::chrono::minutes(1)); // only so a broken test cannot hang
            while (!release->load() && !bound.hasExpired())
                QThread::msleep(1);
        };
        state().setChatEngine(std::make_shared<app::test::ScriptedChatEngine>(script));
        m_releases.append(release);
        return release;
    }
    void TearDown() override
    {
        for (const auto &release : std::as_const(m_releases))
            release->store(true);
        ChatViewFixture::TearDown();
    }

    QObject m_context;
    QStringList m_posted;
    QList<std::shared_ptr<std::atomic_bool>> m_releases;
};

TEST_F(ChatViewTest, AnEmptyConversationShowsTheEmptyStateUntilItIsPending)
{
    ChatView &view = show({800, 600});
    ASSERT_TRUE(view.emptyState()->isVisible());
    EXPECT_EQ(view.emptyState()->titleLabel()->text(), QStringLiteral("저장한 메모와 위키에 물어보세요"));
    EXPECT_GE(view.emptyState()->height(), 320);
    EXPECT_FALSE(view.streamingAnswer()->isVisible());
    EXPECT_FALSE(view.failureRow()->isVisible());
    EXPECT_FALSE(view.newChatBar()->isVisible());

    // Pending without any loaded message: the list with the thinking dots, not the empty state.
    state().setPendingConversations({convo});
    settle();
    EXPECT_FALSE(view.emptyState()->isVisible());
    ASSERT_TRUE(view.streamingAnswer()->isVisible());
    EXPECT_TRUE(view.streamingAnswer()->thinkingIndicator()->isVisible());
    EXPECT_EQ(view.streamingAnswer()->thinkingIndicator()->accessibleName(), QStringLiteral("답변 생성 중"));
    EXPECT_TRUE(view.inputView()->isLoading());
}

TEST_F(ChatViewTest, TheStreamShowsDotsUntilTextThenTheTextWithItsBoldClosedAndTheCursor)
{
    saveMessage(QStringLiteral("q"), storage::MessageRole::user, QStringLiteral("질문"));
    state().setPendingConversations({convo});
    ChatView &view = show({800, 600});
    StreamingAnswerView *answer = view.streamingAnswer();
    const struct {
        QString streamed;
        bool dots;
        QString shown;
    } steps[] = {
        {QString(), true, {}},
        {QStringLiteral("<<use"), true, {}},
        {QStringLiteral("첫 회의는 **3월"), false, QStringLiteral("첫 회의는 **3월**")},
        {QStringLiteral("첫 회의는 **3월 2일**이에요."), false, QStringLiteral("첫 회의는 **3월 2일**이에요.")},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.streamed.toStdString());
        // A frame or more apart, each piece is drawn as it comes.
        m_calls.advance(StreamingAnswerView::frameInterval);
        state().setStreamingText({{convo, step.streamed}});
        settle();
        EXPECT_EQ(answer->thinkingIndicator()->isVisible(), step.dots);
        EXPECT_EQ(answer->cursor()->isVisible(), !step.dots);
        if (!step.dots) {
            EXPECT_EQ(answer->textView()->markdown(), step.shown);
            EXPECT_EQ(answer->textView()->bodySize(), 14.5);
            EXPECT_EQ(answer->textView()->lineHeightMultiple(), 1.72);
        }
    }
    EXPECT_FALSE(view.failureRow()->isVisible());
    EXPECT_FALSE(view.newChatBar()->isVisible());
}

// A streamed piece reaches only its conversation's screen, which adds it to what it drew; the
// screen of another conversation, open beside it, does nothing meanwhile.
// A chat screen opened while its answer streams draws the text streamed so far at once, before
// the next piece: the answer's chunks were measured before the screen had its width, and stayed
// at no height until a piece came.
TEST_F(ChatViewTest, AScreenOpenedMidAnswerShowsTheTextSoFar)
{
    state().setPendingConversations({convo});
    state().setStreamingText({{convo, QStringLiteral("**3월 2일** 회의에서 정한 일정은 이래요.\n\n- 4월 첫 주까지 초안을")}});
    ChatView &view = show({820, 560});
    settle();
    StreamingTextView *text = view.streamingAnswer()->textView();
    ASSERT_TRUE(text->isVisible());
    int stacked = 0;
    for (const StreamedChunkView *chunk : text->chunks()) {
        EXPECT_EQ(chunk->height(), chunk->documentHeight());
        stacked += chunk->height();
    }
    EXPECT_GT(stacked, 0);
    EXPECT_EQ(text->height(), stacked);
    EXPECT_TRUE(text->plainText().contains(QStringLiteral("4월 첫 주까지 초안을"))) << text->plainText().toStdString();
}

// Pieces that come within a frame of a drawing are drawn together when the frame ends: the first
// at once, the last always, nothing more once the stream pauses.
TEST_F(ChatViewTest, PiecesWithinAFrameAreDrawnTogetherWhenItEnds)
{
    ChatView &view = show({700, 500});
    state().setPendingConversations({convo});
    settle();
    StreamingTextView *text = view.streamingAnswer()->textView();
    const int renders = text->renderCount();
    const auto stream = [&](const QString &streamed) {
        state().setStreamingText({{convo, streamed}});
        settle();
    };
    stream(QStringLiteral("첫"));
    EXPECT_EQ(text->markdown(), QStringLiteral("첫"));
    EXPECT_EQ(text->renderCount(), renders + 1);
    m_calls.advance(StreamingAnswerView::frameInterval / 2);
    stream(QStringLiteral("첫 문단"));
    stream(QStringLiteral("첫 문단이에요.\n\n- 하나"));
    EXPECT_EQ(text->markdown(), QStringLiteral("첫"));
    EXPECT_EQ(text->renderCount(), renders + 1);
    m_calls.advance(StreamingAnswerView::frameInterval / 2);
    settle();
    EXPECT_EQ(text->markdown(), QStringLiteral("첫 문단이에요.\n\n- 하나"));
    EXPECT_EQ(text->plainText(), QStringLiteral("첫 문단이에요.\n\n• 하나"));
    EXPECT_EQ(text->renderCount(), renders + 2);
    // The pause: no drawing, and the next piece is drawn as it comes.
    m_calls.advance(StreamingAnswerView::frameInterval * 10);
    settle();
    EXPECT_EQ(text->renderCount(), renders + 2);
    stream(QStringLiteral("첫 문단이에요.\n\n- 하나\n- 둘"));
    EXPECT_EQ(text->renderCount(), renders + 3);
    EXPECT_EQ(text->plainText(), QStringLiteral("첫 문단이에요.\n\n• 하나\n• 둘"));
}

TEST_F(ChatViewTest, AStreamedPieceIsDrawnOnlyByItsConversationsScreen)
{
    const QString other = QStringLiteral("C2");
    std::unique_ptr<ChatView> beside = makeView({600, 500}, other);
    ChatView &view = show({600, 500});
    state().setPendingConversations({convo, other});
    state().setStreamingText({{convo, QString()}, {other, QStringLiteral("다른 대화의 답")}});
    settle();
    StreamingTextView *text = view.streamingAnswer()->textView();
    StreamingTextView *besideText = beside->streamingAnswer()->textView();
    QSignalSpy besideState(beside->model(), &ChatScreenModel::answerStateChanged);
    QSignalSpy besideAppended(beside->model(), &ChatScreenModel::answerAppended);
    const int besideRenders = besideText->renderCount();
    const int besidePaints = besideText->paintCount();
    const int renders = text->renderCount();

    QString streamed;
    const QStringList pieces = {QStringLiteral("첫 문단이에요.\n\n"), QStringLiteral("- 하나\n"),
                                QStringLiteral("- 둘\n\n**굵"), QStringLiteral("게** 끝.")};
    for (const QString &piece : pieces) {
        streamed += piece;
        m_calls.advance(StreamingAnswerView::frameInterval);
        state().setStreamingText({{convo, streamed}, {other, QStringLiteral("다른 대화의 답")}});
        settle();
    }
    EXPECT_EQ(text->markdown(), QStringLiteral("첫 문단이에요.\n\n- 하나\n- 둘\n\n**굵게** 끝."));
    EXPECT_EQ(text->renderCount() - renders, int(pieces.size()));
    EXPECT_EQ(text->plainText(), QStringLiteral("첫 문단이에요.\n\n• 하나\n• 둘\n\n굵게 끝."));
    EXPECT_EQ(besideState.count(), 0);
    EXPECT_EQ(besideAppended.count(), 0);
    EXPECT_EQ(besideText->renderCount(), besideRenders);
    EXPECT_EQ(besideText->paintCount(), besidePaints);
    EXPECT_EQ(besideText->markdown(), QStringLiteral("다른 대화의 답"));
    beside.reset();
}

// The answer is drawn from the pieces as they come: while it streams the screen never reads the
// whole answer back from the state, and what it drew is the answer as stored.
TEST_F(ChatViewTest, AStreamedAnswerIsDrawnFromItsPiecesAndMatchesTheStoredAnswer)
{
    const QStringList pieces = {QStringLiteral("첫 회의는 "), QStringLiteral("**3월"), QStringLiteral(" 2일**이에요.\n\n- 준비물: "),
                                QStringLiteral("지난 회의록\n- 장소: 3층"), QStringLiteral(" 회의실\n<<used: M1>>")};
    const std::shared_ptr<std::atomic_bool> release = useHeldEngine(pieces);
    // A read of the whole streamed text once some of it is there is a read during the stream.
    int readsDuringStream = 0;
    m_adjustSetup = [this, &readsDuringStream](ChatScreenModel::Setup &setup) {
        setup.services.streamingText = [this, &readsDuringStream, read = setup.services.streamingText](const QString &id) {
            if (!state().streamingText().value(id).isEmpty())
                ++readsDuringStream;
            return read(id);
        };
    };
    ChatView &view = show({700, 500});
    view.model()->setInputText(QStringLiteral("첫 회의가 언제였지?"));
    view.model()->submitInput();
    settle();
    ASSERT_TRUE(quorlin::test::processEventsUntil(
        [&] { return state().streamingText().value(convo) == pieces.join(QString()); }));
    // The last frame's held text is drawn when the frame ends.
    m_calls.advance(StreamingAnswerView::frameInterval);
    settle();
    const QString drawn = view.streamingAnswer()->textView()->markdown();
    EXPECT_EQ(readsDuringStream, 0);

    release->store(true);
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !state().pendingConversations().contains(convo); }));
    settle();
    const QList<storage::Message> stored = quorlin::test::besideTheWindows([&] { return state().messageRepository().messages(convo); }).value();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(drawn, stored.last().content);
    EXPECT_EQ(view.messageRows().size(), 2);
    EXPECT_EQ(readsDuringStream, 0);
}

// The screen's reads and writes wait for a busy database on its storage thread: the screen
// returns at once and shows where it is (nothing before its first read, not the empty state; a
// question sent, pending), and shows the outcome once the database is free.
TEST_F(ChatViewTest, ReadsAndWritesWaitForABusyDatabaseOffTheGuiThread)
{
    state().setChatEngine(std::make_shared<app::test::ScriptedChatEngine>(app::test::blocking()));
    saveMemo(QStringLiteral("m1"), QStringLiteral("3월 회의록"));
    saveMessage(QStringLiteral("q"), storage::MessageRole::user, QStringLiteral("회의가 언제였지?"));
    saveMessage(QStringLiteral("a"), storage::MessageRole::assistant, QStringLiteral("3월 2일이에요."),
                QStringLiteral("memo:m1"));
    QStringList opened;
    m_adjustSetup = [&opened](ChatScreenModel::Setup &setup) {
        setup.onOpenSource = [&opened](const storage::Source &source) { opened.append(source.id); };
    };
    const struct {
        const char *name;
        // Runs while the database is held, on a screen shown before (null: the screen opens then).
        std::function<void(ChatView *)> act;
        std::function<void(ChatView &)> whileHeld;
        std::function<void(ChatView &)> after;
    } cases[] = {
        {"opening the screen", nullptr,
         [](ChatView &view) {
             EXPECT_FALSE(view.model()->hasLoaded());
             EXPECT_FALSE(view.emptyState()->isVisible());
             EXPECT_TRUE(view.messageRows().isEmpty());
             EXPECT_FALSE(view.failureRow()->isVisible());
             // The box takes typing meanwhile.
             QTest::keyClicks(view.inputView()->editor(), QStringLiteral("abc"));
             EXPECT_EQ(view.model()->inputText(), QStringLiteral("abc"));
         },
         [](ChatView &view) {
             EXPECT_EQ(view.messageRows().size(), 2);
             EXPECT_FALSE(view.emptyState()->isVisible());
         }},
        {"sending a question", [](ChatView *view) {
             view->model()->setInputText(QStringLiteral("다음 회의는?"));
             view->model()->submitInput();
         },
         [this](ChatView &view) {
             ASSERT_EQ(view.messageRows().size(), 3);
             EXPECT_EQ(view.messageRows().last()->message().content, QStringLiteral("다음 회의는?"));
             EXPECT_TRUE(view.streamingAnswer()->isVisible());
             EXPECT_TRUE(view.inputView()->isLoading());
             EXPECT_FALSE(view.failureRow()->isVisible());
             EXPECT_FALSE(state().pendingConversations().contains(convo)); // asked once stored
         },
         [this](ChatView &view) {
             EXPECT_EQ(quorlin::test::besideTheWindows([this] { return state().messageRepository().messages(convo); }).value().last().content,
                       QStringLiteral("다음 회의는?"));
             EXPECT_TRUE(state().pendingConversations().contains(convo));
             EXPECT_EQ(view.messageRows().size(), 3);
             view.model()->stopAnswer();
             ASSERT_TRUE(quorlin::test::processEventsUntil([this] { return !state().pendingConversations().contains(convo); }));
         }},
        {"opening a reference", [](ChatView *view) {
             view->model()->openReference({quorlin::chat::ChatReferenceKind::memo, QStringLiteral("m1"), {}, 0});
         },
         [&opened](ChatView &) { EXPECT_TRUE(opened.isEmpty()); },
         [&opened](ChatView &) { EXPECT_EQ(opened, QStringList{QStringLiteral("m1")}); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_view.reset();
        if (c.act)
            show({700, 500});
        {
            quorlin::test::HeldDatabaseQueue busy(state().database().dbQueue());
            if (c.act)
                c.act(m_view.get());
            else
                m_view = makeView({700, 500}, convo, false);
            QCoreApplication::processEvents();
            c.whileHeld(*m_view);
            busy.release();
            EXPECT_FALSE(busy.outlastedTheLimit()) << "the screen waited for the database on the GUI thread";
        }
        settle();
        c.after(*m_view);
    }
}

TEST_F(ChatViewTest, AFailedQuestionShowsItsRowWithRetryOrTheNewChatBar)
{
    // The retried answer waits until the test has seen it streaming: a quick engine could
    // otherwise finish while the events are settled.
    auto answerMayEnd = std::make_shared<std::atomic<bool>>(false);
    app::test::ScriptedChatEngine::Script script;
    script.afterPieces = [answerMayEnd] {
        while (!answerMayEnd->load())
            QThread::msleep(1);
    };
    const struct ReleaseAtEnd { // an assertion that ends the test early must not leave the worker waiting
        std::shared_ptr<std::atomic<bool>> flag;
        ~ReleaseAtEnd() { flag->store(true); }
    } releaseAtEnd{answerMayEnd};
    auto engine = std::make_shared<app::test::ScriptedChatEngine>(std::move(script));
    state().setChatEngine(engine);
    saveMessage(QStringLiteral("q"), storage::MessageRole::user, QStringLiteral("질문\n\n(붙인 파일: a.pdf)"));
    ChatView &view = show({800, 600});
    ASSERT_TRUE(view.failureRow()->isVisible());
    EXPECT_EQ(view.failureRow()->messageLabel()->text(), QStringLiteral("이 질문에 대한 답을 받지 못했어요."));
    EXPECT_TRUE(view.failureRow()->retryButton()->isVisible());
    EXPECT_EQ(view.failureRow()->retryButton()->text(), QStringLiteral("다시 시도"));
    EXPECT_FALSE(view.newChatBar()->isVisible());

    // A failure that needs a new chat: no retry, and the bar, whose button asks for a new chat.
    state().setChatFailures({{convo, ChatFailure{QStringLiteral("⚠️ 대화가 너무 길어졌어요. 새 대화를 시작해 주세요."),
                                                 QStringLiteral("질문"), {}, {}, {}, true}}});
    settle();
    ASSERT_TRUE(view.failureRow()->isVisible());
    EXPECT_FALSE(view.failureRow()->retryButton()->isVisible());
    ASSERT_TRUE(view.newChatBar()->isVisible());
    EXPECT_EQ(view.newChatBar()->button()->text(), QStringLiteral("새 대화 시작"));
    QTest::mouseClick(view.newChatBar()->button(), Qt::LeftButton);
    EXPECT_EQ(postedNames().count(QStringLiteral("requestNewChat")), 1);

    // A recorded failure: its text without the sign; retry asks again.
    state().setChatFailures({{convo, ChatFailure{QStringLiteral("⚠️ 답을 받지 못했어요. 잠시 후 다시 시도해 주세요.\n(연결 끊김)"),
                                                 QStringLiteral("질문"), {}, {}, QStringLiteral("q"), false}}});
    settle();
    EXPECT_EQ(view.failureRow()->messageLabel()->text(),
              QStringLiteral("답을 받지 못했어요. 잠시 후 다시 시도해 주세요.\n(연결 끊김)"));
    QTest::mouseClick(view.failureRow()->retryButton(), Qt::LeftButton);
    EXPECT_TRUE(state().pendingConversations().contains(convo));
    settle();
    EXPECT_FALSE(view.failureRow()->isVisible());
    EXPECT_TRUE(view.streamingAnswer()->isVisible());
    answerMayEnd->store(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().pendingConversations().contains(convo); }, 60000));
    settle();
    EXPECT_EQ(engine->questions(), QStringList{QStringLiteral("질문")});
}

TEST_F(ChatViewTest, RowsSitInACentredColumnOfAtMost760WithTheirReferences)
{
    saveMemo(QStringLiteral("m1"), QStringLiteral("3월 회의록"));
    saveMessage(QStringLiteral("q"), storage::MessageRole::user, QStringLiteral("회의가 언제였지?"));
    saveMessage(QStringLiteral("a"), storage::MessageRole::assistant, QStringLiteral("3월 2일이에요."),
                QStringLiteral("memo:m1,memo:gone"));
    const struct {
        int width;
        int left;
        int column;
    } cases[] = {{600, 30, 540}, {1200, 220, 760}, {820, 30, 760}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        ChatView &view = show({c.width, 700});
        const QList<MessageBubbleView *> rows = view.messageRows();
        ASSERT_EQ(rows.size(), 2);
        for (MessageBubbleView *row : rows) {
            EXPECT_EQ(row->geometry().left(), c.left);
            EXPECT_EQ(row->geometry().width(), c.column);
        }
        EXPECT_EQ(rows.at(0)->geometry().top(), 20);
        EXPECT_EQ(rows.at(1)->geometry().top() - rows.at(0)->geometry().bottom() - 1, 26);
        EXPECT_EQ(rows.at(1)->references().size(), 1);
    }
    // Two views of one conversation on a reload keep the rows that did not change.
    MessageBubbleView *kept = m_view->messageRows().first();
    saveMessage(QStringLiteral("q2"), storage::MessageRole::user, QStringLiteral("다음 질문"));
    platform::EventBus::instance().post(events::chatResponseCompleted, {{events::keys::conversationId, convo}});
    settle();
    EXPECT_EQ(m_view->messageRows().size(), 3);
    EXPECT_EQ(m_view->messageRows().first(), kept);
}

TEST_F(ChatViewTest, TheListStaysAtTheBottomFollowsTheStreamAtMostEveryTenthAndNeverWhenScrolledUp)
{
    saveExchanges(12);
    ChatView &view = show({700, 500});
    ASSERT_GT(scrollBar()->maximum(), 600);
    // The end of the last message meets the bottom; the list's lower inset stays below.
    const auto atEnd = [&] { return scrollBar()->maximum() - scrollBar()->value(); };
    EXPECT_EQ(atEnd(), 20);
    EXPECT_TRUE(view.isAtBottom());
    EXPECT_FALSE(view.jumpButton()->isVisible());

    // Thresholds: within 40 of the end is the bottom; beyond 200 shows the jump button.
    const struct {
        int fromEnd;
        bool atBottom;
        bool scrolledUp;
    } positions[] = {{0, true, false}, {40, true, false}, {41, false, false}, {200, false, false}, {201, false, true}};
    for (const auto &p : positions) {
        SCOPED_TRACE(p.fromEnd);
        // Rows built on the way keep the distance from the end.
        scrollBar()->setValue(scrollBar()->maximum() - p.fromEnd);
        EXPECT_EQ(scrollBar()->maximum() - scrollBar()->value(), p.fromEnd);
        EXPECT_EQ(view.isAtBottom(), p.atBottom);
        EXPECT_EQ(view.isScrolledUp(), p.scrolledUp);
        EXPECT_EQ(view.jumpButton()->isVisible(), p.scrolledUp);
    }
    QTest::mouseClick(view.jumpButton()->findChild<QAbstractButton *>(), Qt::LeftButton);
    settle();
    EXPECT_EQ(atEnd(), 20);

    // The stream is followed at the bottom, at most every 0.1 s.
    state().setPendingConversations({convo});
    settle();
    QString text = QStringLiteral("답");
    const auto grow = [&](int lines) {
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("\n\n한 줄 더");
        m_calls.advance(StreamingAnswerView::frameInterval);
        state().setStreamingText({{convo, text}});
        settle();
    };
    m_now = m_now.addMSecs(500);
    grow(4);
    EXPECT_EQ(atEnd(), 20);
    // Too soon: not followed, though the text grew by far more than 40 points...
    m_now = m_now.addMSecs(50);
    grow(4);
    EXPECT_GT(atEnd(), 60);
    // ...which does not count as the user leaving the bottom: the next update follows.
    m_now = m_now.addMSecs(60);
    grow(4);
    EXPECT_EQ(atEnd(), 20);

    // Scrolled away, the list is not pulled back.
    scrollBar()->setValue(0);
    m_now = m_now.addSecs(1);
    grow(4);
    EXPECT_EQ(scrollBar()->value(), 0);
}

TEST_F(ChatViewTest, AQuestionAskedAtTheEndIsFollowedByItsGrowingAnswer)
{
    // The answer streams until it is stopped; the test grows its text itself.
    state().setChatEngine(std::make_shared<app::test::ScriptedChatEngine>(app::test::blocking()));
    saveExchanges(12);
    ChatView &view = show({700, 500});
    const auto atEnd = [&] { return scrollBar()->maximum() - scrollBar()->value(); };
    ASSERT_EQ(atEnd(), 20);

    view.model()->setInputText(QStringLiteral("다음 회의는 언제야?"));
    view.model()->submitInput();
    settle();
    ASSERT_TRUE(state().pendingConversations().contains(convo));
    settle();
    // The thinking dots below the question are in view, not only the question.
    const QRect answer = view.streamingAnswer()->geometry();
    EXPECT_LE(answer.bottom(), scrollBar()->value() + view.scrollArea()->viewport()->height());
    EXPECT_TRUE(view.isAtBottom());
    EXPECT_FALSE(view.jumpButton()->isVisible());

    QString text = QStringLiteral("다음 회의는");
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        text += QStringLiteral("\n\n월요일 오전 열 시, 3층 회의실이에요.");
        m_now = m_now.addMSecs(150);
        state().setStreamingText({{convo, text}});
        settle();
        EXPECT_EQ(atEnd(), 20);
        EXPECT_FALSE(view.jumpButton()->isVisible());
    }
    for (const design::AppearanceMode mode : {design::AppearanceMode::dark, design::AppearanceMode::light}) {
        design::Appearance::shared().apply(mode);
        settle();
        quorlin::test::saveShot(view.grab().toImage(), QStringLiteral("chat-following-answer"),
                                mode == design::AppearanceMode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
    }

    // Scrolled up by the user, the growing answer leaves the list where it is.
    scrollBar()->setValue(scrollBar()->value() - 300);
    const int kept = scrollBar()->value();
    for (int step = 0; step < 3; ++step) {
        text += QStringLiteral("\n\n준비물은 지난 회의록이에요.");
        m_now = m_now.addMSecs(150);
        state().setStreamingText({{convo, text}});
        settle();
    }
    EXPECT_EQ(scrollBar()->value(), kept);
    EXPECT_TRUE(view.jumpButton()->isVisible());

    view.model()->stopAnswer();
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !state().pendingConversations().contains(convo); }));
}

// The stored answer takes the streaming answer's place: a reader who scrolled up to read keeps
// their place, a list at its end goes on to the stored answer's end. A question sent brings the
// list to its end from wherever it was.
TEST_F(ChatViewTest, AStoredAnswerMovesOnlyAListAtItsEndWhileASentQuestionAlwaysDoes)
{
    // The answer streams its text, then waits on the worker until the test lets it be stored.
    QStringList pieces{QStringLiteral("다음 회의는")};
    for (int i = 0; i < 8; ++i)
        pieces << QStringLiteral("\n\n월요일 오전 열 시, 3층 회의실이에요.");
    const std::shared_ptr<std::atomic_bool> release = useHeldEngine(pieces);
    saveExchanges(12);
    ChatView &view = show({700, 500});
    const auto atEnd = [&] { return scrollBar()->maximum() - scrollBar()->value(); };
    const QString answer = pieces.join(QString());

    for (const bool scrolledUp : {true, false}) {
        SCOPED_TRACE(scrolledUp);
        release->store(false);
        const qsizetype rows = view.messageRows().size();
        // Sent from the top of the list: the question and its answer come into view.
        scrollBar()->setValue(0);
        settle();
        m_now = m_now.addSecs(1);
        view.model()->setInputText(QStringLiteral("다음 회의는 언제야?"));
        view.model()->submitInput();
        settle();
        EXPECT_TRUE(view.isAtBottom());
        EXPECT_LE(view.streamingAnswer()->geometry().bottom(),
                  scrollBar()->value() + view.scrollArea()->viewport()->height());
        ASSERT_TRUE(quorlin::test::processEventsUntil(
            [&] { return state().streamingText().value(convo) == answer; }));
        settle();
        ASSERT_TRUE(view.isAtBottom());

        if (scrolledUp)
            scrollBar()->setValue(scrollBar()->value() - 300);
        const int kept = scrollBar()->value();
        release->store(true);
        ASSERT_TRUE(quorlin::test::processEventsUntil(
            [&] { return !state().pendingConversations().contains(convo) && view.messageRows().size() == rows + 2; }));
        settle();
        ASSERT_FALSE(view.streamingAnswer()->isVisible());
        if (scrolledUp) {
            EXPECT_EQ(scrollBar()->value(), kept);
            EXPECT_TRUE(view.jumpButton()->isVisible());
        } else {
            EXPECT_EQ(atEnd(), 20);
            EXPECT_FALSE(view.jumpButton()->isVisible());
        }
    }
}

TEST_F(ChatViewTest, RowsAreBuiltAsTheyComeNearAndWhatIsShownStaysInPlace)
{
    saveExchanges(40);
    ChatView &view = show({700, 500});
    const QList<MessageBubbleView *> rows = view.messageRows();
    ASSERT_EQ(rows.size(), 80);
    EXPECT_TRUE(rows.last()->isBuilt());
    EXPECT_FALSE(rows.first()->isBuilt());
    const qsizetype builtAtFirst = std::count_if(rows.begin(), rows.end(), [](auto *row) { return row->isBuilt(); });
    EXPECT_LT(builtAtFirst, 20);

    // Moving up builds the rows that come near; a row on screen keeps its place on screen.
    const auto onScreen = [&]() -> MessageBubbleView * {
        for (MessageBubbleView *row : rows)
            if (row->isBuilt() && row->geometry().top() >= scrollBar()->value())
                return row;
        return nullptr;
    };
    for (int step = 0; step < 6; ++step) {
        MessageBubbleView *shown = onScreen();
        ASSERT_TRUE(shown);
        const int offset = shown->geometry().top() - scrollBar()->value();
        scrollBar()->setValue(scrollBar()->value() - 300);
        settle();
        EXPECT_EQ(shown->geometry().top() - scrollBar()->value(), offset + 300);
    }
    EXPECT_GT(std::count_if(rows.begin(), rows.end(), [](auto *row) { return row->isBuilt(); }), builtAtFirst);
    scrollBar()->setValue(0);
    settle();
    EXPECT_TRUE(rows.first()->isBuilt());
}

TEST_F(ChatViewTest, DroppedFilesJoinTheQuestionUnderAFrameThatInAppDragsDoNotRaise)
{
    ChatView &view = show({800, 600});
    const QUrl pdf = QUrl::fromLocalFile(QStringLiteral("/tmp/회의록.pdf"));
    EXPECT_TRUE(drag({pdf}, false));
    EXPECT_TRUE(view.isDropTarget());
    EXPECT_TRUE(view.dropOverlay()->isVisible());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.dropOverlay()->isVisible());

    capture::NoteDrag::setDragInFlight(QStringLiteral("quorlin-memos:m1"));
    drag({pdf}, false);
    EXPECT_FALSE(view.isDropTarget());
    EXPECT_FALSE(view.dropOverlay()->isVisible());
    capture::NoteDrag::clearDragInFlight();

    // Taken while an answer is generated too; an unreadable kind is announced and left out, and
    // a file already attached changes nothing.
    state().setPendingConversations({convo});
    settle();
    EXPECT_TRUE(drag({pdf}, true));
    EXPECT_FALSE(view.dropOverlay()->isVisible());
    EXPECT_EQ(view.model()->attachments(), QList<QUrl>{pdf});
    EXPECT_EQ(view.inputView()->attachments(), QList<QUrl>{pdf});
    EXPECT_EQ(state().chatDrafts().draft(convo).attachments, QList<QUrl>{pdf});
    EXPECT_TRUE(drag({QUrl::fromLocalFile(QStringLiteral("/tmp/setup.exe"))}, true));
    EXPECT_EQ(view.model()->attachments(), QList<QUrl>{pdf});
    EXPECT_EQ(postedNames().count(QStringLiteral("rejectDrop")), 1);
    EXPECT_FALSE(drag({pdf}, true));
}

TEST_F(ChatViewTest, AQuestionThatCannotBeStoredComesBackUnderAnAlert)
{
    ChatView &view = show({800, 600});
    ASSERT_TRUE(quorlin::test::besideTheWindows([this] {
                    return state().database().dbQueue().write([](storage::SqlConnection &db) {
                        db.execute(QStringLiteral(
                            "CREATE TRIGGER refuse BEFORE INSERT ON message BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
                    });
                }).ok());
    view.inputView()->setText(QStringLiteral("보낼 질문 "));
    view.model()->setInputText(QStringLiteral("보낼 질문 "));
    view.inputView()->submit();
    settle();
    ASSERT_TRUE(view.alert());
    EXPECT_EQ(view.alert()->windowTitle(), QStringLiteral("보내지 못했어요"));
    EXPECT_EQ(view.alert()->text(), QStringLiteral("질문을 저장하지 못했어요. 다시 보내 주세요."));
    EXPECT_EQ(view.inputView()->text(), QStringLiteral("보낼 질문"));
    ASSERT_EQ(view.alert()->buttons().size(), 1);
    EXPECT_EQ(view.alert()->buttons().first()->text(), QStringLiteral("확인"));
    QTest::mouseClick(view.alert()->buttons().first(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(view.model()->actionError());
    EXPECT_FALSE(view.alert());
}

TEST_F(ChatViewTest, TheCursorAndTheDotsArePhasedOnTheClock)
{
    const struct {
        double seconds;
        bool cursorOn;
    } cursor[] = {{4 * 0.525 + 0.01, true}, {5 * 0.525 + 0.01, false}, {0.0, true}, {0.53, false}};
    for (const auto &c : cursor)
        EXPECT_EQ(StreamingCursor::isOnAt(since2001(c.seconds)), c.cursorOn) << c.seconds;
    const struct {
        double seconds;
        int dot;
    } dots[] = {{7 * 0.4 + 0.01, 1}, {0.01, 0}, {0.41, 1}, {0.81, 2}, {1.21, 0}};
    for (const auto &d : dots)
        EXPECT_EQ(ThinkingIndicator::brightDotAt(since2001(d.seconds)), d.dot) << d.seconds;

    // Shown, each ticks at its next boundary; hidden, neither waits on the clock.
    m_now = since2001(100.0);
    ThinkingIndicator indicator([this] { return m_now; }, &m_calls);
    indicator.show();
    EXPECT_EQ(m_calls.waitingCount(), 1);
    m_now = m_now.addMSecs(400);
    m_calls.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(m_calls.waitingCount(), 1);
    indicator.hide();
    m_calls.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(m_calls.waitingCount(), 0);
}

} // namespace
} // namespace quorlin::ui::chat
