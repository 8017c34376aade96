// Draws the question box and the chat screen in both schemes, for looking at by eye: empty with its hint, with two
// chips and three lines, and while an answer is generated. The pictures are written only when
// QUORLIN_SHOTS_DIR names a folder; the test checks that each screen is laid out cleanly and
// that the parts fit inside the box.
#include "chatfixture.h"
#include "chatviewfixture.h"
#include "support/screenshots.h"
#include "ui/chat/chatinputview.h"
#include "ui/chat/chattexteditor.h"
#include "app/undoabledeletion.h"
#include "ui/chat/chatview.h"
#include "ui/chat/conversationlistview.h"
#include "ui/chat/homeview.h"
#include "ui/chat/messagebubbleview.h"
#include "ui/chat/streamingcursor.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/containers/quorlinemptystate.h"
#include "ui/window/routing/chatscreenservices.h"
#include "support/eventpolls.h"
#include "support/storagecheckarming.h"

#include <gtest/gtest.h>

#include <QListView>
#include <QTemporaryDir>

#include <functional>

namespace quorlin::ui::chat {
namespace {

using namespace design;

// The question box's placeholder lies over the top of its empty editor.
const quorlin::test::LayoutAllowances placeholderOverEditor{.mayOverlap = {QStringLiteral("placeholder")}};

// Adds nothing to the fixture; it gives these tests a suite name of their own, so they can be run
// apart from the others.
class ChatScreenshotsTest : public test::ChatFixture {};

TEST_F(ChatScreenshotsTest, QuestionBox)
{
    // The name labels the picture and the failure trace, and the function brings a fresh box into
    // the state to be drawn.
    const struct {
        const char *name;
        std::function<void(ChatInputView &)> fill;
    } states[] = {
        {"chat-input-empty", [](ChatInputView &) {}},
        {"chat-input-chips-lines",
         [](ChatInputView &view) {
             view.setAttachments({QUrl::fromLocalFile(QStringLiteral("/tmp/2분기 회의록.pdf")),
                                  QUrl::fromLocalFile(QStringLiteral("/tmp/화이트보드.png"))});
             view.setText(QStringLiteral("두 파일을 비교해서\n달라진 점을 정리해 줘.\n표로 보여 주면 좋겠어."));
         }},
        {"chat-input-loading",
         [](ChatInputView &view) {
             // The draft stays in the box while an answer is on its way, so the loading state is
             // drawn with text in it.
             view.setText(QStringLiteral("다음 질문"));
             view.setLoading(true);
         }},
    };
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The scheme is applied before the page is made, so the widgets are built under it and
        // need not be recoloured.
        Appearance::shared().apply(scheme == ColorScheme::light ? AppearanceMode::light
                                                                : AppearanceMode::dark);
        const QString schemeName = scheme == ColorScheme::light ? QStringLiteral("light")
                                                                : QStringLiteral("dark");
        for (const auto &state : states) {
            SCOPED_TRACE(state.name);
            // The page is new for each picture and owns the box, so no text, chip or loading state
            // carries over to the next one.
            QWidget page;
            // The page paints the scheme's background itself, which keeps the surroundings of the
            // box in the same scheme.
            page.setPalette(Appearance::palette(scheme));
            page.setAutoFillBackground(true);
            auto *view = new ChatInputView(&page);
            state.fill(*view);
            const int width = 680;
            // A first size before showing. Once the page is shown and its events have run, the
            // height for this width can come out differently, so it is computed again below.
            view->resize(width, heightAt(*view, width));
            page.resize(view->size());
            page.show();
            QCoreApplication::processEvents();
            view->resize(width, heightAt(*view, width));
            page.resize(view->size());
            QCoreApplication::processEvents();
            // The height has to be settled by now. If it still moved, the picture and the checks
            // below would measure a box in transition.
            ASSERT_EQ(view->height(), heightAt(*view, width));

            // Every part lies inside the box; the editor shows its lines without scrolling.
            const QRect box = view->box()->rect();
            // Direct children only: their geometry is in the box's coordinates, like the rectangle
            // it is checked against. A deeper widget's geometry would count from its own parent.
            // Hidden parts are skipped because they take no room.
            for (QWidget *child : view->box()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (child->isVisible()) {
                    EXPECT_TRUE(box.contains(child->geometry())) << child->metaObject()->className();
                }
            }
            // The document's height is a fraction and is cut to whole pixels, so an editor short
            // by less than one pixel passes. An editor lower than its text would have to scroll.
            EXPECT_GE(view->editor()->height(), int(view->editor()->document()->size().height()));

            // The picture is filled with the surface colour first, so places that nothing paints
            // do not stay transparent.
            QImage picture(page.size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(AppTheme::surface.current());
            page.render(&picture);
            quorlin::test::checkAndSaveShot(page, picture, QString::fromLatin1(state.name), schemeName,
                                            placeholderOverEditor);
        }
    }
}

// The chat screen in its four end states: empty, an answer streaming with its cursor, the
// thinking dots before any text, and an unanswered question whose failure asks for a new chat
// (the failure row without retry, and the bar), plus a failure that offers retry.
class ChatViewScreenshotsTest : public test::ChatViewFixture {};

TEST_F(ChatViewScreenshotsTest, ChatScreenStates)
{
    // The same text is saved as the message and handed to the failures, so a failure belongs to
    // the question on screen.
    const QString question = QStringLiteral("3월 회의에서 정한 일정이 뭐였지?");
    // Pending without streamed text gives the thinking dots; pending with text gives the cursor.
    // The streamed text stops inside an open bold mark, as a real stream can, so the picture shows
    // how half a mark is drawn.
    const struct {
        const char *name;
        bool hasQuestion;
        bool pending;
        QString streamed;
        std::optional<app::ChatFailure> failure;
    } states[] = {
        {"chat-empty", false, false, {}, std::nullopt},
        {"chat-streaming", true, true,
         QStringLiteral("**3월 2일** 회의에서 정한 일정은 이래요.\n\n- 4월 첫 주까지 초안을 **마무리"),
         std::nullopt},
        {"chat-thinking", true, true, {}, std::nullopt},
        {"chat-failure-bar", true, false, {},
         app::ChatFailure{QStringLiteral("⚠️ 대화가 너무 길어졌어요. 새 대화를 시작해 주세요."), question, {}, {}, {}, true}},
        {"chat-failure-retry", true, false, {},
         app::ChatFailure{QStringLiteral("⚠️ 답을 받지 못했어요. 잠시 후 다시 시도해 주세요.\n(연결이 끊겼어요)"), question, {}, {}, {}, false}},
    };
    // A moment at which the cursor is drawn.
    m_now = since2001(4 * StreamingCursor::period + 0.01);
    // Runs on through both schemes: five states twice give the ids S0 to S9. No picture reuses a
    // conversation, so none shows the messages of an earlier one.
    int n = 0;
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().apply(scheme == ColorScheme::light ? AppearanceMode::light : AppearanceMode::dark);
        const QString schemeName = scheme == ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark");
        for (const auto &shot : states) {
            SCOPED_TRACE(shot.name);
            const QString id = QStringLiteral("S%1").arg(n++);
            storage::Conversation conversation;
            conversation.id = id;
            conversation.title = id;
            conversation.createdAt = conversation.updatedAt = QDateTime::currentDateTimeUtc();
            // The conversation is saved before its message and before the view is shown, because
            // the view is opened on this id.
            ASSERT_TRUE(quorlin::test::besideTheWindows([&] { return state().conversationRepository().save(conversation); }).ok());
            // The empty state keeps its conversation but gets no message.
            if (shot.hasQuestion) {
                storage::Message message;
                message.id = id + QStringLiteral("-q");
                message.conversationId = id;
                message.content = question;
                message.createdAt = QDateTime::currentDateTimeUtc();
                ASSERT_TRUE(quorlin::test::besideTheWindows([&] { return state().messageRepository().save(message); }).ok());
            }
            // Pending set, streamed text and failures are replaced as a whole for each picture. A
            // state that needs none of them passes empty values, which removes what the picture
            // before had set.
            state().setPendingConversations(shot.pending ? QSet<QString>{id} : QSet<QString>{});
            state().setStreamingText(shot.pending ? QMap<QString, QString>{{id, shot.streamed}} : QMap<QString, QString>{});
            QMap<QString, app::ChatFailure> failures;
            if (shot.failure)
                failures.insert(id, *shot.failure);
            state().setChatFailures(failures);
            // Shown after the state is complete, then left to settle, so the picture has the
            // finished screen and not a half-loaded one.
            ChatView &view = show({820, 560}, id);
            settle();
            quorlin::test::checkAndSaveShot(view, QString::fromUtf8(shot.name), schemeName, placeholderOverEditor);
        }
    }
    // The list ends with states that are not pending, yet the set is emptied once more so the
    // fixture is not taken down with an answer marked as running.
    state().setPendingConversations({});
}

// The home page with four cards (a continue card and a wiki card first), one attached file and
// the hint.
TEST_F(ChatScreenshotsTest, HomePage)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().apply(scheme == ColorScheme::light ? AppearanceMode::light : AppearanceMode::dark);
        HomeView::Setup setup;
        // One conversation and one wiki page give two cards, and build() adds the other two of the
        // four asserted below. The times are taken from the clock when the page loads, so both
        // entries count as recent on whatever day the test runs.
        setup.loadSuggestions = [] {
            QList<storage::Conversation> recent(1);
            recent[0].id = QStringLiteral("C1");
            recent[0].title = QStringLiteral("3월 회의 일정");
            recent[0].updatedAt = QDateTime::currentDateTime();
            QList<storage::Wiki> wikis(1);
            wikis[0].title = QStringLiteral("독서 기록");
            wikis[0].memberCount = 3;
            wikis[0].updatedAt = QDateTime::currentDateTime();
            // Already finished, so the cards can be built without waiting for a worker.
            return QtFuture::makeReadyFuture(
                quorlin::chat::HomeSuggestions::build(recent, wikis, {}, QDateTime::currentDateTime()));
        };
        setup.quickFindKeys = QStringLiteral("Ctrl+K");
        auto *view = new HomeView(std::move(setup));
        showOnPage(view, {900, 720});
        // Attached after the page is shown; the round of events that follows lays out the chip
        // before the picture is taken.
        view->setAttachments({QUrl::fromLocalFile(QStringLiteral("/tmp/2분기 회의록.pdf"))});
        QCoreApplication::processEvents();
        // These two checks guard the content of the picture. With a card missing, or with the hint
        // retired by earlier sends, it would still be laid out cleanly but show the wrong state.
        ASSERT_EQ(view->cards().size(), 4);
        ASSERT_TRUE(view->hint()->isVisible());
        quorlin::test::checkAndSaveShot(*view, QStringLiteral("home-page"),
                                        scheme == ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark"),
                                        placeholderOverEditor);
    }
}

// An answer with five references, the second one's card open, and a question with two images.
TEST_F(ChatScreenshotsTest, MessageBubbles)
{
    // Holds the two image files; the paths in the records below are relative to it. The folder is
    // deleted when the test ends.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // One image is wider than high (320 by 180), the other higher than wide (120 by 200), so the
    // thumbnails are seen with both shapes.
    QImage wide(320, 180, QImage::Format_RGB32);
    wide.fill(QColor(0x3B7FBF));
    ASSERT_TRUE(wide.save(root.filePath(QStringLiteral("board.png"))));
    QImage tall(120, 200, QImage::Format_RGB32);
    tall.fill(QColor(0xC0740B));
    ASSERT_TRUE(tall.save(root.filePath(QStringLiteral("receipt.jpg"))));
    MessageBubbleServices services;
    services.dataRoot = root.path();
    // Any id gets a record, so no chip points to something missing. Just two ids carry an image,
    // one through the screenshot path and one through the file path.
    services.findSource = [](const QString &id) -> std::optional<storage::Source> {
        storage::Source memo;
        memo.id = id;
        if (id == u"board")
            memo.screenshotPath = QStringLiteral("board.png");
        else if (id == u"receipt")
            memo.filePath = QStringLiteral("receipt.jpg");
        memo.summary = QStringLiteral("요약");
        return memo;
    };
    services.findWiki = [](const QString &id) -> std::optional<storage::Wiki> {
        storage::Wiki page;
        page.id = id;
        return page;
    };
    // The sentence is repeated 25 times to make the note too long for the card. The wait on
    // isShortened() below depends on this: a note that fitted would let it run out.
    services.wikiMarkdown = [](const storage::Wiki &) -> std::optional<QString> {
        return QStringLiteral("# 3월 회의\n\n- **3월 2일**: 초안 범위를 정했어요.\n- 4월 첫 주까지 초안을 마무리해요.\n\n") +
               QStringLiteral("다음 회의에서 검토할 항목은 일정표와 예산안이에요. ").repeated(25);
    };
    const auto ref = [](quorlin::chat::ChatReferenceKind kind, const QString &id, const QString &title) {
        quorlin::chat::ChatReference r;
        r.kind = kind;
        r.id = id;
        r.title = title;
        return r;
    };
    using Kind = quorlin::chat::ChatReferenceKind;
    // Five references are one more than an answer shows at first, so the picture has four chips
    // and the reveal button. The third title is long on purpose, to show what a chip does with it.
    const QList<quorlin::chat::ChatReference> five{
        ref(Kind::memo, QStringLiteral("m1"), QStringLiteral("3월 2일 회의록")),
        ref(Kind::wiki, QStringLiteral("w1"), QStringLiteral("3월 회의")),
        ref(Kind::memo, QStringLiteral("m2"), QStringLiteral("일정표 초안 — 팀 공유용으로 길게 붙인 제목")),
        ref(Kind::memo, QStringLiteral("m3"), QStringLiteral("예산안")),
        ref(Kind::memo, QStringLiteral("m4"), QStringLiteral("메모")),
    };
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().apply(scheme == ColorScheme::light ? AppearanceMode::light : AppearanceMode::dark);
        const QString schemeName = scheme == ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark");
        storage::Message answer;
        answer.id = QStringLiteral("A");
        answer.role = storage::MessageRole::assistant;
        answer.content = QStringLiteral("**3월 2일** 회의에서 정한 일정은 이래요 [1].\n\n- 4월 첫 주까지 초안을 마무리해요 [2]\n- 예산안은 따로 검토해요 [4]");
        auto *bubble = new MessageBubbleView(answer, five, services);
        bubble->build();
        showOnPage(bubble, {760, 640});
        // The second reference is the one wiki among the five, so the card takes its text from
        // wikiMarkdown.
        bubble->toggle(five[1]);
        // The card reads its page off the GUI thread; the picture waits for it.
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return bubble->card()->isShortened(); }));
        // The height is computed after the read, because the card's text changes it. The page
        // takes the same size, so the bubble is not drawn with spare room or cut off.
        bubble->resize(760, heightAt(*bubble, 760));
        m_page->resize(bubble->size());
        QCoreApplication::processEvents();
        QImage picture(bubble->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(AppTheme::surface.current());
        bubble->render(&picture);
        quorlin::test::checkAndSaveShot(*bubble, picture, QStringLiteral("bubble-answer-references"), schemeName);

        storage::Message question;
        question.id = QStringLiteral("Q");
        question.role = storage::MessageRole::user;
        question.content = QStringLiteral("두 사진에서 달라진 점을 정리해 줘");
        auto *user = new MessageBubbleView(question,
                                           {ref(Kind::memo, QStringLiteral("board"), QStringLiteral("화이트보드")),
                                            ref(Kind::memo, QStringLiteral("receipt"), QStringLiteral("영수증"))},
                                           services);
        user->build();
        showOnPage(user, {760, 200});
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !user->isReading(); }));
        // isReading() says that the reads are over, not that they succeeded. The count makes sure
        // both images were decoded before the picture is taken.
        ASSERT_EQ(user->thumbnails().size(), 2);
        // Sized after the thumbnails are in, since they add to the height.
        user->resize(760, heightAt(*user, 760));
        QCoreApplication::processEvents();
        QImage shot(user->size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(AppTheme::surface.current());
        user->render(&shot);
        quorlin::test::checkAndSaveShot(*user, shot, QStringLiteral("bubble-user-thumbnails"), schemeName);
    }
}

// The conversation list: a row being answered and a hovered row, selection mode with one row
// ticked, and the empty state.
TEST_F(ChatViewScreenshotsTest, ConversationList)
{
    saveExchanges(2);
    // The outer star opens the optional inside the result, so the exchanges saved above must
    // include a conversation C2. Its new title makes the two rows easy to tell apart.
    storage::Conversation c2 = *quorlin::test::besideTheWindows([this] { return state().conversationRepository().fetch(QStringLiteral("C2")); }).value();
    c2.title = QStringLiteral("2분기 예산 검토");
    ASSERT_TRUE(quorlin::test::besideTheWindows([&] { return state().conversationRepository().update(c2); }).ok());
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().apply(scheme == ColorScheme::light ? AppearanceMode::light : AppearanceMode::dark);
        const QString schemeName = scheme == ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark");
        // Builds a new model and view on the present state, so whatever a picture needs must be
        // set before the call. The view is returned in a unique_ptr and goes at the end of the
        // caller's block.
        const auto make = [&] {
            auto model = std::make_unique<ConversationListModel>(window::conversationListServices(state()));
            // Connected while the model is still at hand. Moving the unique_ptr into the view
            // later does not move the model itself, so the connection stays good.
            window::relayConversationListEvents(state(), *model);
            ConversationListView::Setup setup;
            setup.quickFindKeys = QStringLiteral("Ctrl+K");
            auto view = std::make_unique<ConversationListView>(std::move(model), setup);
            view->resize(900, 520);
            view->show();
            settle();
            return view;
        };
        {
            // Set before the list is built, so the row is drawn as being answered from the start.
            state().setPendingConversations({convo});
            auto view = make();
            // The row's rectangle is in the viewport's coordinates, so the pointer is moved over
            // the viewport and not over the list view.
            const QRect second = view->listView()->visualRect(view->model()->index(1));
            QTest::mouseMove(view->listView()->viewport(), second.center());
            settle();
            quorlin::test::checkAndSaveShot(*view, QStringLiteral("convos-generating-hovered"), schemeName);
            // Taken back before selection mode starts, so the second picture shows the tick
            // without a row still being answered.
            state().setPendingConversations({});
            view->model()->enterSelectionMode();
            view->model()->toggleSelection(convo);
            settle();
            // Makes sure that selection mode is really on; otherwise the picture would show a
            // plain list under the name of the selection.
            ASSERT_TRUE(view->selectionBar()->isVisible());
            quorlin::test::checkAndSaveShot(*view, QStringLiteral("convos-selection"), schemeName);
        }
        // Both conversations are put up for deletion, which takes them out of the list while they
        // can still be restored. The list comes out empty without deleting anything from the
        // store.
        state().undoableDeletion().schedule(QStringLiteral("x"), {}, {convo, QStringLiteral("C2")}, {}, [] {});
        {
            // A new view, built after the deletion was scheduled, so the empty state is what it
            // shows first.
            auto view = make();
            ASSERT_TRUE(view->emptyState()->isVisible());
            quorlin::test::checkAndSaveShot(*view, QStringLiteral("convos-empty"), schemeName);
        }
        // Drops the pending deletion. The second pass of the loop needs both rows back, as it
        // hovers over row 1 and ticks a conversation.
        state().undoableDeletion().clear();
    }
}

} // namespace
} // namespace quorlin::ui::chat
