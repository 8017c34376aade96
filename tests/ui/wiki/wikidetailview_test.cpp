// The wiki page screen over its model: the blocks of a full page, the toolbar menu, the hand
// editor with Ctrl+S, the questions, one rebuild through the real re-synthesizer, and the
// pictures of the page's states in both schemes.
#include "platform/workpool.h"
#include "wikipagefixture.h"

#include "search/embeddingservice.h"
#include "support/fakeopenaiserver.h"
#include "support/screenshots.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/containers/editfooter.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlintoast.h"
#include "ui/design/revision/revisiontimeline.h"
#include "ui/editors/copytoast.h"
#include "ui/editors/markdowntextview.h"
#include "ui/wiki/wikidetailview.h"
#include "wiki/nyrawikisynthesizer.h"
#include "wiki/wikiresynthesizer.h"

#include <QApplication>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>

namespace quorlin::ui::wiki::test {
namespace {

using storage::MarkdownStatus;

// The page under test in this file. W2 and W3 are its related pages, and P1 to P4 stand for the
// placeholder states.
const QString pageId = QStringLiteral("W1");
// A title with an intro, three ordinary sections and a closing member list. The tests rely on this
// shape: the body is expected to begin at the first section, and the three sections are enough for
// a contents box.
const QString fullText = QStringLiteral(
    "# 제주 여행\n\n올레길, 숙소, 교통을 한곳에 모은 제주 여행 위키예요.\n\n"
    "## 숙소\n\n- 애월 바닷가 민박: 조용하고 아침이 좋아요.\n- 서귀포 호텔은 **주말 가격**이 두 배예요.\n\n"
    "## 교통\n\n렌터카가 가장 편해요. 버스는 배차가 길어요.\n\n## 올레길\n\n7코스가 가장 예뻐요.\n\n## 구성 메모\n\n- 메모 (2024-05-01)");

// Adds one well-filled page, a view over it and a picture helper to the base fixture. Pages are
// written to the store first and read back by id, so a view starts from what was stored and not
// from an object made in the test.
class WikiDetailViewTest : public WikiPageFixture {
protected:
    // A page with three sections, three members and two related pages.
    storage::Wiki fullPage()
    {
        // The two related pages are added along with the main one, before link() names their ids.
        addPage(pageId, QStringLiteral("제주 여행"));
        addPage(QStringLiteral("W2"), QStringLiteral("부산 맛집"));
        addPage(QStringLiteral("W3"), QStringLiteral("항공권 모으기"));
        // The page is written twice on purpose: the second write turns the first text into a
        // stored revision. That one revision is the v1 the delete question names, and together
        // with the current text it makes the 2 in the timeline's header.
        writePage(pageId, QStringLiteral("# 제주 여행\n\n첫 정리"));
        writePage(pageId, fullText);
        // One reading of the time serves all three members, so their ages stay exactly an hour, a
        // day and nine days apart.
        const QDateTime now = QDateTime::currentDateTime();
        addMember(pageId, QStringLiteral("M1"), QStringLiteral("올레길 7코스 후기"), now.addSecs(-3600));
        addMember(pageId, QStringLiteral("M2"), QStringLiteral("애월 민박 예약 메모"), now.addDays(-1));
        addMember(pageId, QStringLiteral("M3"), QStringLiteral("렌터카 가격 비교"), now.addDays(-9));
        link(pageId, QStringLiteral("W2"));
        link(pageId, QStringLiteral("W3"));
        // Read after the writes above, so the returned page reflects them.
        return page_(pageId);
    }
    // The view gets the fixture's m_clock, so a test can end a toast by advancing that clock
    // instead of waiting. Nothing is shown or loaded here: a test calls show() and then
    // deliverReads() before it looks at the content.
    std::unique_ptr<WikiDetailView> makeView(const storage::Wiki &page, WikiDetailView::Actions actions = {})
    {
        auto view = std::make_unique<WikiDetailView>(makeModel(page), QStringLiteral("전체 위키"), std::move(actions), &m_clock);
        view->resize(820, 1400);
        return view;
    }
    static QImage shot(WikiDetailView &view)
    {
        // The whole column, not only what the scroll view shows.
        QWidget *page = view.findChild<QScrollArea *>()->widget();
        // The column takes its full preferred size first, because the picture is made as large as
        // the widget. Without this it would have the size the last layout happened to give.
        page->adjustSize();
        QImage picture(page->size(), QImage::Format_ARGB32_Premultiplied);
        // render() below is asked for the children without the window background, so the picture
        // is filled with the current scheme's window colour first. Otherwise the pixels between
        // the blocks would be undefined.
        picture.fill(design::Appearance::palette(design::Appearance::shared().scheme()).color(QPalette::Window));
        page->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        return picture;
    }
};

TEST_F(WikiDetailViewTest, AFullPageShowsEveryBlock)
{
    // Both lists are declared before the view because its callbacks hold references to them, and
    // locals are destroyed in reverse order.
    QList<storage::Source> opened;
    QList<storage::Wiki> openedPages;
    auto view = makeView(fullPage(), {{}, [&](const storage::Wiki &w) { openedPages << w; },
                                      [&](const storage::Source &s) { opened << s; }});
    view->show();
    deliverReads();
    // Clicks and geometry checks need a window that is really on the screen, so the test stops
    // here if it does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_LE(view->column()->width(), WikiDetailView::columnWidth);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("제주 여행"));
    EXPECT_TRUE(view->summaryLabel()->text().endsWith(QStringLiteral("자동 정리 켜짐")));
    // The empty string stands for the separator between the copy entries and the rebuild entry.
    EXPECT_EQ(view->moreMenuTexts(), (QStringList{QStringLiteral("마크다운 복사"), QStringLiteral("일반 텍스트 복사"),
                                                  QString(), QStringLiteral("구성 메모로 다시 만들기")}));
    auto *body = qobject_cast<editors::MarkdownTextView *>(view->bodyBlock());
    ASSERT_NE(body, nullptr);
    // The body text begins at the first section: the title and intro are not part of it, and the
    // heading gets a two-digit number followed by two spaces.
    EXPECT_TRUE(body->content().text.startsWith(QStringLiteral("## 01  숙소")));
    EXPECT_EQ(body->content().bodySize, 16);
    // The contents box is recognised by its label's text. The results are or-ed together, so
    // labels after the match cannot undo it.
    bool contents = false;
    for (auto *label : view->findChildren<design::PaddedLabel *>())
        contents = contents || label->text() == QStringLiteral("목차");
    EXPECT_TRUE(contents);

    // The list is taken once, before the first click, and both lookups below search this same
    // list.
    QList<QAbstractButton *> buttons = view->findChildren<QAbstractButton *>();
    const auto named = [&](const QString &name) -> QAbstractButton * {
        for (QAbstractButton *button : buttons)
            if (button->text() == name)
                return button;
        return nullptr;
    };
    // named() gives null when no button carries the text, so the result is checked before it is
    // clicked.
    ASSERT_NE(named(QStringLiteral("올레길 7코스 후기")), nullptr);
    QTest::mouseClick(named(QStringLiteral("올레길 7코스 후기")), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].id, QStringLiteral("M1"));
    QTest::mouseClick(named(QStringLiteral("부산 맛집")), Qt::LeftButton);
    ASSERT_EQ(openedPages.size(), 1);
    EXPECT_EQ(openedPages[0].id, QStringLiteral("W2"));
    // The count takes in the current text as well: one stored revision plus the page as it stands
    // gives 2.
    EXPECT_EQ(view->timeline()->headerButton()->text(), QStringLiteral("갱신 이력 2"));
}

// Switches the scheme while a view is open, once in each direction, and compares the title's
// colour with the theme's. It is the change that counts, so each round starts in the opposite
// scheme.
TEST_F(WikiDetailViewTest, AnOpenPageTakesTheNewSchemesTextColours)
{
    // Pins the platform's answer to light, so the result does not depend on how the machine
    // running the test is set.
    design::Appearance::shared().setPlatformProbe([] { return design::ColorScheme::light; });
    for (const design::AppearanceMode to : {design::AppearanceMode::dark, design::AppearanceMode::light}) {
        SCOPED_TRACE(to == design::AppearanceMode::dark ? "to dark" : "to light");
        // Starts from the opposite of the target. If the view were opened in the target scheme
        // already, apply(to) would change nothing and a title that ignores changes would pass.
        design::Appearance::shared().apply(to == design::AppearanceMode::dark ? design::AppearanceMode::light
                                                                               : design::AppearanceMode::dark);
        auto view = makeView(fullPage());
        view->show();
        deliverReads();
        design::Appearance::shared().apply(to);
        // Lets the events posted by the switch reach the open widgets before the colour is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(view->titleLabel()->palette().color(QPalette::WindowText), design::AppTheme::textPrimary.current());
    }
    // Appearance is one object shared by the whole process, so the mode and the probe are put back
    // for the tests that run after this one.
    design::Appearance::shared().apply(design::AppearanceMode::light);
    design::Appearance::shared().setPlatformProbe({});
}

// The lower bound of the optional blocks: with a single section there is no contents box, and this
// page without members has neither the separator nor the rebuild entry in its menu.
TEST_F(WikiDetailViewTest, OnePageSectionHasNoContentsBox)
{
    addPage(pageId, QStringLiteral("제주"));
    writePage(pageId, QStringLiteral("# 제주\n\n## 하나\n\n본문"));
    auto view = makeView(page_(pageId));
    view->show();
    deliverReads();
    for (auto *label : view->findChildren<design::PaddedLabel *>())
        EXPECT_NE(label->text(), QStringLiteral("목차"));
    EXPECT_EQ(view->moreMenuTexts(), (QStringList{QStringLiteral("마크다운 복사"), QStringLiteral("일반 텍스트 복사")}));
}

// Takes one editor through three saves: refused for blank text, failed in the database, and
// successful. The first two must leave the editor open.
TEST_F(WikiDetailViewTest, EditorSavesWithCtrlSOnlyWithTextAndShowsErrors)
{
    addPage(pageId, QStringLiteral("제주"));
    auto view = makeView(page_(pageId));
    view->show();
    deliverReads();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QTest::mouseClick(view->editButton(), Qt::LeftButton);
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_FALSE(view->editButton()->isVisible());
    // No text was written for this page, so the editor starts with a heading made from its title.
    EXPECT_EQ(view->editor()->toPlainText(), QStringLiteral("# 제주\n\n"));
    // A space and a line break count as no text: the button is disabled, and Ctrl+S, which does
    // not go through the button, must be refused as well.
    view->editor()->setPlainText(QStringLiteral(" \n"));
    EXPECT_FALSE(view->editorFooter()->saveButton()->isEnabled());
    // Key handling depends on the active window and the focused widget, so both are set before the
    // first Ctrl+S.
    view->activateWindow();
    view->editor()->setFocus();
    QTest::keyClick(view->editor(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(view->model().isEditing());

    // The trigger aborts each UPDATE on the wiki table, so the save fails in the database itself
    // and the error takes the real path back to the editor.
    execute(QStringLiteral("CREATE TRIGGER fail_wiki BEFORE UPDATE ON wiki BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    view->editor()->setPlainText(QStringLiteral("# 제주\n\n직접 쓴 글"));
    QTest::keyClick(view->editor(), Qt::Key_S, Qt::ControlModifier);
    deliverReads(); // the save is written off the GUI thread
    EXPECT_TRUE(view->model().isEditing());
    EXPECT_TRUE(view->editorError()->isVisible());
    // The typed text must survive the failed save, or the user would lose it.
    EXPECT_EQ(view->editor()->toPlainText(), QStringLiteral("# 제주\n\n직접 쓴 글"));

    // With the trigger gone the same text is saved again without retyping, which shows that a
    // failure does not block the next attempt.
    execute(QStringLiteral("DROP TRIGGER fail_wiki"));
    QTest::keyClick(view->editor(), Qt::Key_S, Qt::ControlModifier);
    deliverReads();
    EXPECT_FALSE(view->model().isEditing());
    // Leaving edit mode removes the editor altogether, so the accessor returns null and not a
    // hidden widget.
    EXPECT_EQ(view->editor(), nullptr);
    ASSERT_NE(view->toast()->toast(), nullptr);
    EXPECT_EQ(view->toast()->toast()->message(), QStringLiteral("저장됨 · 직접 편집으로 표시"));
}

// A line written by hand below the last section falls under "구성 메모": it was saved but the page
// drew that section as its memo list, so the text was gone from the screen.
TEST_F(WikiDetailViewTest, TextWrittenBelowTheMemberListIsShownAndKept)
{
    // The last line follows the member list after a blank line, so by the file's structure it
    // belongs to the member section although it is no list item.
    const QString written = QStringLiteral(
        "# 제주\n\n## 숙소\n\n애월 민박\n\n## 구성 메모\n\n- 메모 (2024-05-01)\n\n버스 시간표도 챙기기");
    addPage(pageId, QStringLiteral("제주"));
    writePage(pageId, written);
    auto view = makeView(page_(pageId));
    view->show();
    deliverReads();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Looks the block up on each call, because a save may replace it and a kept pointer could then
    // be stale. A body of another type gives an empty string, which fails the comparison instead
    // of crashing.
    const auto body = [&] {
        auto *block = qobject_cast<editors::MarkdownTextView *>(view->bodyBlock());
        return block ? block->content().text : QString();
    };
    // The loose line moves to the end of the last ordinary section, while the member heading and
    // its list item stay out of the body.
    EXPECT_EQ(body(), QStringLiteral("## 01  숙소\n\n애월 민박\n\n버스 시간표도 챙기기"));

    // Saved as it stands, the file keeps every line.
    QTest::mouseClick(view->editButton(), Qt::LeftButton);
    ASSERT_NE(view->editor(), nullptr);
    // The editor holds the file's own text, not the numbered and rearranged form shown in the
    // body.
    EXPECT_EQ(view->editor()->toPlainText(), written);
    view->activateWindow();
    view->editor()->setFocus();
    QTest::keyClick(view->editor(), Qt::Key_S, Qt::ControlModifier);
    deliverReads();
    ASSERT_FALSE(view->model().isEditing());
    // Compared with the stored file, read again through the store, so a change made while saving
    // would show up.
    EXPECT_EQ(page_(pageId).loadMarkdown(locations()), written);
    EXPECT_EQ(body(), QStringLiteral("## 01  숙소\n\n애월 민박\n\n버스 시간표도 챙기기"));

    // A line added at the end of the editor's text is on the page after the save.
    QTest::mouseClick(view->editButton(), Qt::LeftButton);
    ASSERT_NE(view->editor(), nullptr);
    view->editor()->moveCursor(QTextCursor::End);
    // Return adds a single line break, so the new line continues the paragraph above it. That is
    // why both expected texts below have one \n before it and not a blank line.
    QTest::keyClick(view->editor(), Qt::Key_Return);
    view->editor()->insertPlainText(QStringLiteral("공항 리무진은 30분마다"));
    view->editor()->setFocus();
    QTest::keyClick(view->editor(), Qt::Key_S, Qt::ControlModifier);
    deliverReads();
    ASSERT_FALSE(view->model().isEditing());
    EXPECT_EQ(page_(pageId).loadMarkdown(locations()), written + QStringLiteral("\n공항 리무진은 30분마다"));
    EXPECT_EQ(body(), QStringLiteral("## 01  숙소\n\n애월 민박\n\n버스 시간표도 챙기기\n공항 리무진은 30분마다"));
}

// The hand editor sets Korean in the design's text font, not a fixed-pitch face that spreads it
// wide, and scrolls with the application style's bar, not a style sheet's with arrow buttons.
TEST_F(WikiDetailViewTest, EditorHasTheDesignsFontAndScrollBar)
{
    addPage(pageId, QStringLiteral("제주"));
    writePage(pageId, fullText);
    auto view = makeView(page_(pageId));
    view->show();
    deliverReads();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QTest::mouseClick(view->editButton(), Qt::LeftButton);
    ASSERT_NE(view->editor(), nullptr);
    const QFont font = view->editor()->font();
    const QFont expected = design::designFont(13.5);
    EXPECT_EQ(font.family().toStdString(), expected.family().toStdString());
    EXPECT_EQ(font.pointSizeF(), expected.pointSizeF());
    // QFontInfo describes the font the system really chose, whereas QFont repeats what was asked
    // for. A fallback to a fixed-pitch face would show only here.
    EXPECT_FALSE(QFontInfo(font).fixedPitch());
    // Qt gives a widget styled by a style sheet a wrapping style object of its own, so being the
    // very same object as the application's style means that no sheet has reached the bar.
    EXPECT_EQ(view->editor()->verticalScrollBar()->style(), QApplication::style());
}

TEST_F(WikiDetailViewTest, TheToastLeavesAfterItsTimeAtOnceUnderInstantAnimations)
{
    // With instant animations there is no fade to wait for, so a single round of events after the
    // clock moves is enough for the toast to go.
    design::AppTheme::setInstantAnimations(true);
    addPage(pageId, QStringLiteral("제주"));
    writePage(pageId, fullText);
    auto view = makeView(page_(pageId));
    view->show();
    deliverReads();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->model().copyMarkdown();
    // A QPointer turns null when the toast is deleted, so the wait below can test it without
    // touching a dead object.
    QPointer<design::QuorlinToast> toast = view->toast()->toast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->message(), QStringLiteral("마크다운 복사됨"));
    // Its time counts from when the window draws it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast && toast->hasBeenDrawn(); }));
    // Moves the test clock past the toast's time without any real waiting.
    m_clock.advance(std::chrono::milliseconds(2400));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->toast()->toast(), nullptr);
    design::AppTheme::setInstantAnimations(false);
}

// Animated toasts over the page's text: once a toast has left, the page looks as before it came.
// A toast's shadow used to stay drawn over the text view as an empty box, one more per toast.
TEST_F(WikiDetailViewTest, AToastLeavesNothingOnThePageOnceItEnds)
{
    const bool wasInstant = design::AppTheme::instantAnimations();
    design::AppTheme::setInstantAnimations(false);
    // The setting is shared by the whole process. The guard puts it back even when an ASSERT
    // returns early from the test.
    const auto restore = qScopeGuard([wasInstant] { design::AppTheme::setInstantAnimations(wasInstant); });
    addPage(pageId, QStringLiteral("제주"));
    writePage(pageId, fullText);
    auto view = makeView(page_(pageId));
    view->resize(820, 700);
    view->show();
    deliverReads();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QCoreApplication::processEvents();
    // What the window's backing store holds, as the screen shows it.
    const auto onScreen = [&view] { return view->screen()->grabWindow(view->winId()).toImage(); };
    // Taken once, before any toast. Both rounds compare with this same picture, so something left
    // by the first toast would fail the second round too.
    const QImage before = onScreen();
    ASSERT_FALSE(before.isNull());
    // Two different copy actions bring up two toasts in turn, which would also reveal remains that
    // add up.
    for (const auto copy : {&WikiPageModel::copyMarkdown, &WikiPageModel::copyPlainText}) {
        (view->model().*copy)();
        QPointer<design::QuorlinToast> toast = view->toast()->toast();
        ASSERT_NE(toast, nullptr);
        // At rest, drawn with its shadow over the body text.
        ASSERT_TRUE(QTest::qWaitFor([&] { return toast && toast->opacity() == 1.0 && onScreen() != before; }));
        m_clock.advance(std::chrono::milliseconds(2400));
        // The clock only starts the departure. The animation needs real time, so the test waits
        // until the toast object is gone.
        ASSERT_TRUE(QTest::qWaitFor([&] { return toast.isNull(); }));
        EXPECT_TRUE(view->findChildren<design::QuorlinToast *>().isEmpty());
        // The repaint may come a little after the toast is deleted, so the screen is polled and
        // not compared just once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen() == before; }));
    }
}

TEST_F(WikiDetailViewTest, QuestionsAskBeforeRebuildingAndDeleting)
{
    auto view = makeView(fullPage());
    view->show();
    deliverReads();
    bool rebuilt = false;
    rebuild = [&rebuilt](const QString &, const QStringList &) { rebuilt = true; };
    view->model().askRebuild();
    ASSERT_NE(view->rebuildBox(), nullptr);
    // The 3 in the question is the number of members fullPage() added.
    EXPECT_EQ(view->rebuildBox()->text(),
              QStringLiteral("지금 페이지를 버리고 구성 메모 3개로 처음부터 세워요. 지금 내용은 이력에 남아 되돌릴 수 있어요."));
    for (QAbstractButton *button : view->rebuildBox()->buttons())
        if (button->text() == QStringLiteral("취소"))
            button->click();
    // Cancelling closes the question and starts no rebuild.
    EXPECT_FALSE(view->model().showsRebuildConfirm());
    EXPECT_FALSE(view->model().isRebuilding());

    // The list holds just one revision, the text fullPage() wrote first, so index 0 is v1.
    view->model().askDelete(view->model().revisions().at(0));
    ASSERT_NE(view->deleteBox(), nullptr);
    EXPECT_EQ(view->deleteBox()->text(), QStringLiteral("v1을 지워요. 되돌릴 수 없어요."));
    for (QAbstractButton *button : view->deleteBox()->buttons())
        if (button->text() == QStringLiteral("삭제"))
            button->click();
    // The revisions are loaded anew after the delete, so the pending reads are delivered before
    // the list is checked.
    deliverReads();
    EXPECT_TRUE(view->model().revisions().isEmpty());
}

// One rebuild through the application's re-synthesizer, answered by the fake AI server.
TEST_F(WikiDetailViewTest, RebuildsThroughTheRealResynthesizer)
{
    quorlin::test::FakeOpenAIServer server;
    ASSERT_TRUE(server.start());
    search::EmbeddingService embeddings(modelsPath());
    // The engine works on the fixture's own stores, so what it writes is what the model reads
    // back.
    auto engine = std::make_shared<quorlin::wiki::WikiResynthesizer>(*m_sources, *m_wikis, embeddings);
    services::AIRoute route;
    route.endpoint = server.chatCompletionsUrl();
    route.authorize = services::AIRoute::ownKeyAuthorization(QStringLiteral("sk-test"));
    engine->setSynthesizer(std::make_shared<quorlin::wiki::NyraWikiSynthesizer>(
        route, QStringLiteral("gpt-6-nyra"), QStringLiteral("medium"), tempPath()));
    const QJsonObject reply{{QStringLiteral("markdown"), QStringLiteral("# 제주 여행\n\n새로 세운 글.\n\n## 숙소\n\n민박")},
                            {QStringLiteral("summary"), QStringLiteral("요약")},
                            {QStringLiteral("related_topics"), QJsonArray()}};
    // The wiki object is turned into text first and then passed on as the completion's content, so
    // it travels as JSON inside JSON. It is queued before the rebuild starts, so the answer is
    // ready when the request arrives.
    server.enqueueChat(quorlin::test::ScriptedReply::json(
        200, quorlin::test::FakeOpenAIServer::completion(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)))));

    // The page is marked as edited by hand so that the check at the end can see the rebuild clear
    // the mark.
    addPage(pageId, QStringLiteral("제주 여행"), [](storage::Wiki &w) { w.markdownEdited = true; });
    writePage(pageId, QStringLiteral("# 제주 여행\n\n손으로 쓴 글"), storage::WikiRevisionReason::edit);
    addMember(pageId, QStringLiteral("M1"), QStringLiteral("애월 민박 예약 메모"), QDateTime::currentDateTime());
    WikiPageModel::Setup made = setup();
    made.rebuild = {};
    made.canSynthesize = {};
    // The lambda holds its own shared pointer, so the engine lives at least as long as the setup
    // that refers to it.
    made.resynthesizer = [engine] { return engine; };
    WikiPageModel model(page_(pageId), made);
    model.appear();
    deliverReads();
    ASSERT_TRUE(model.canSynthesize());
    // The spy has to exist before the rebuild starts, or the toast signal would be missed.
    QSignalSpy toasts(&model, &WikiPageModel::toastRequested);
    model.rebuildFromMembers();
    ASSERT_TRUE(settle(model));
    // The page is read again after the rebuild.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !model.isWorking(); }));
    // Exactly one toast marks a finished rebuild. If the count is wrong, the model's save error is
    // printed with the failure.
    ASSERT_EQ(toasts.count(), 1) << model.saveError().value_or(QString()).toStdString();
    EXPECT_EQ(model.markdown(), QStringLiteral("# 제주 여행\n\n새로 세운 글.\n\n## 숙소\n\n민박"));
    EXPECT_FALSE(model.current().markdownEdited);
    // The hand-written text stays in the history.
    EXPECT_EQ(model.revisions().size(), 1);
    // Waits for background jobs before the server, the embeddings and the engine go out of scope,
    // since a job still running could be using them.
    platform::workPool().waitForDone();
}

// Stores the full page and four pages without text, then opens them in each scheme and saves a
// picture per state. The views load the pages by id, so the same stored data serves both schemes.
TEST_F(WikiDetailViewTest, PicturesOfThePageStatesInBothSchemes)
{
    const storage::Wiki full = fullPage();
    const struct {
        const char *name;
        MarkdownStatus status;
        bool canSynthesize;
        const char *error;
    } placeholders[] = {
        {"wiki-placeholder-waiting", MarkdownStatus::pending, false, nullptr},
        {"wiki-placeholder-failed", MarkdownStatus::failed, true, "요청이 너무 많아요. 잠시 후 다시 시도해 주세요."},
        {"wiki-placeholder-empty", MarkdownStatus::completed, true, nullptr},
        {"wiki-placeholder-writing", MarkdownStatus::processing, true, nullptr},
    };
    // Counts the placeholders from 1, giving the ids P1 to P4.
    int index = 0;
    for (const auto &p : placeholders) {
        const QString id = QStringLiteral("P%1").arg(++index);
        addPage(id, QStringLiteral("읽은 책 정리"), [&](storage::Wiki &w) {
            w.markdownStatus = p.status;
            // A null error leaves the page's error field unset, so only the failed state carries a
            // message.
            if (p.error)
                w.markdownError = QString::fromUtf8(p.error);
        });
    }

    for (const auto mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
        // Applied before the views are made, so each is built in the scheme it is pictured in.
        design::Appearance::shared().apply(mode);
        const QString scheme = mode == design::AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        // Set again for each scheme, because the placeholder loop below replaces it with its own
        // answers.
        canSynthesize = [] { return true; };
        {
            auto view = makeView(page_(pageId));
            view->show();
            deliverReads();
            QCoreApplication::processEvents();
            quorlin::test::checkAndSaveShot(*view, shot(*view), QStringLiteral("wiki-page-full"), scheme);
            view->model().toggleHistory();
            QCoreApplication::processEvents();
            quorlin::test::checkAndSaveShot(*view, shot(*view), QStringLiteral("wiki-page-history"), scheme);
            view->model().beginEditing();
            view->editor()->setPlainText(fullText + QStringLiteral("\n\n## 맛집\n\n고기국수"));
            execute(QStringLiteral("CREATE TRIGGER fail_wiki BEFORE UPDATE ON wiki BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
            view->model().saveEdit();
            execute(QStringLiteral("DROP TRIGGER fail_wiki"));
            QCoreApplication::processEvents();
            quorlin::test::checkAndSaveShot(*view, shot(*view), QStringLiteral("wiki-page-editor-error"), scheme);
            view->model().cancelEditing();
        }
        // Starts over at 0 so that the ids line up again with the pages added above, in the same
        // order.
        index = 0;
        for (const auto &p : placeholders) {
            const QString id = QStringLiteral("P%1").arg(++index);
            const bool can = p.canSynthesize;
            // Set before the view is made, so its model gets this state's answer. The flag is
            // copied into the lambda, which outlives this round of the loop.
            canSynthesize = [can] { return can; };
            auto view = makeView(page_(id));
            view->resize(820, 700);
            view->show();
            deliverReads();
            QCoreApplication::processEvents();
            quorlin::test::checkAndSaveShot(*view, shot(*view), QString::fromUtf8(p.name), scheme);
        }
    }
    (void)full;
}

} // namespace
} // namespace quorlin::ui::wiki::test
