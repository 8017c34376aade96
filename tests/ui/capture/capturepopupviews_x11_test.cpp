// The popups' contents in real windows: the screenshot popup's labels and footer, the composer's
// quote, chips, drop overlay and the compose tab's two widths; and their pictures in both
// schemes for people to look at.
#include "ui/capture/capturefixture_ui.h"

#include "capture/notedrag.h"
#include "support/eventpolls.h"
#include "support/layoutcheck.h"
#include "support/screenshots.h"
#include "support/storagecheckarming.h"
#include "ui/capture/capturepopupwindow.h"
#include "ui/design/controls/attachmentchip.h"
#include "ui/capture/memocomposerview.h"
#include "ui/capture/screenshotpopupview.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/appearancemode.h"
#include "ui/design/controlsfixture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlindialogshell.h"
#include "ui/design/behaviour/markdowncommandtarget.h"
#include "ui/editors/dropignoringtextview.h"
#include "ui/editors/richmemoeditor.h"
#include "ui/editors/richmemotextview.h"
#include "ui/editors/richmemotoolbar.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QTest>
#include <QTextCursor>

namespace quorlin::ui::captureui {
namespace {

using quorlin::ui::captureui::ComposerChrome;
using quorlin::ui::captureui::MemoComposerModel;

// Popups are opened through the controller, which keeps them, while the compose tab is built
// directly and belongs to the test. Both write their drafts to the fixture's shared drafts object.
class CapturePopupViewsX11Test : public quorlin::test::CapturePopupsFixture {
protected:
    // The view is given a pointer to drafts and a callback that captures this, so it must be
    // destroyed before the fixture; a local in the test body is.
    std::unique_ptr<MemoComposerView> tab(const QString &draftId = QStringLiteral("TAB-1"))
    {
        MemoComposerModel::Setup setup;
        setup.chrome = ComposerChrome::tab;
        setup.draftId = draftId;
        setup.drafts = &drafts;
        // Records each call, even one without a source, so a test can tell that a save has ended
        // and also what it delivered.
        setup.onSaved = [this](const std::optional<storage::Source> &source) { saved.append(source); };
        return std::make_unique<MemoComposerView>(*m_repository, std::move(setup));
    }
    MemoComposerView *openQuickNote(const std::optional<quorlin::capture::CapturedText> &quoted)
    {
        controller->showQuickNote(quoted, *m_repository, nullptr);
        // The view lives inside the popup, so the returned pointer is good only until that popup
        // is closed or replaced.
        auto *view = qobject_cast<MemoComposerView *>(controller->popup()->content());
        waitUntilActive();
        return view;
    }
    ScreenshotPopupView *openScreenshot()
    {
        controller->showScreenshot(screenshot(), *m_repository, nullptr);
        auto *view = qobject_cast<ScreenshotPopupView *>(controller->popup()->content());
        waitUntilActive();
        return view;
    }
    // The popup's shortcuts (Ctrl+Return, Escape) answer only in the active window, and the X
    // server makes it active some time after it is exposed: on a busy machine, after the keys.
    void waitUntilActive()
    {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(controller->popup()));
        // The wait returns as soon as the window is active; the 30 seconds are used up only when
        // activation fails.
        EXPECT_TRUE(QTest::qWaitForWindowActive(controller->popup(), 30000));
    }
    QUrl attachable(const QString &name)
    {
        // Creates a real file first, so that the address handed to the composer leads to something
        // that can be attached.
        return QUrl::fromLocalFile(writeInbox(name, "text"));
    }

    QList<std::optional<storage::Source>> saved;
};

// Takes one popup through its labels, a failed save and the discard question in turn, so each part
// starts from the state the part before it left.
TEST_F(CapturePopupViewsX11Test, ScreenshotPopupShowsItsCaptureAndASaveFailureInTheFooter)
{
    ScreenshotPopupView *view = openScreenshot();
    EXPECT_EQ(view->contextLabel()->text(), QStringLiteral("Firefox · 분기 보고서 초안"));
    // Comes from the picture itself, which SetUp writes as 1440 x 900.
    EXPECT_EQ(view->sizeLabel()->text(), QStringLiteral("1440 × 900"));
    EXPECT_EQ(view->preview()->height(), 230);
    EXPECT_EQ(view->noteField()->placeholder(), QStringLiteral("메모 추가 (선택)"));
    EXPECT_EQ(view->footer()->hintLabel()->text(),
              QStringLiteral("그림을 누르면 기본 그림 프로그램에서 고칠 수 있어요."));
    const auto buttons = view->footer()->findChildren<design::QuorlinButton *>();
    // Stops the test here on any other number, because the checks below index the list.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("닫기"));
    EXPECT_EQ(buttons[0]->toolTip(), QStringLiteral("닫기 (Esc)"));
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("저장 Ctrl+↩")) << "the memo-save shortcut as the catalogue writes it";

    QTest::keyClicks(view->noteField(), QStringLiteral("memo"));
    // Closing the queue before the shortcut is pressed is what makes the save fail; the note was
    // typed while the popup was still in its normal state.
    quorlin::test::besideTheWindows([this] { m_queue->close(); });
    QTest::keyClick(view->noteField(), Qt::Key_Return, Qt::ControlModifier);
    // The row is written off the GUI thread; the failure shows once it is back.
    EXPECT_TRUE(QTest::qWaitFor([view] { return view->footer()->isError(); }));
    EXPECT_EQ(view->footer()->hintLabel()->text(), QStringLiteral("저장하지 못했어요. 다시 눌러 보세요."));
    // The typed note has to survive the failure, or pressing save again would store something
    // else.
    EXPECT_EQ(view->noteField()->toPlainText(), QStringLiteral("memo"));
    EXPECT_NE(controller->popup(), nullptr) << "the popup stays open";

    // Escape asks; the popup stays until "버리기".
    QTest::keyClick(controller->popup(), Qt::Key_Escape);
    ASSERT_NE(view->discardConfirmation(), nullptr);
    EXPECT_EQ(view->discardConfirmation()->text(), QStringLiteral("스크린샷과 적은 메모를 버릴까요?"));
    auto *discard =
        view->discardConfirmation()->findChild<QAbstractButton *>(QStringLiteral("discardButton"));
    ASSERT_NE(discard, nullptr);
    discard->click();
    // The popup may go only after further events, so the result is waited for.
    EXPECT_TRUE(QTest::qWaitFor([this] { return controller->popup() == nullptr; }));
}

// A quote can be too long, removed or very short: the box is capped at 96 pixels, disappears, or
// shrinks to its line.
TEST_F(CapturePopupViewsX11Test, QuoteBlockScrollsInsideNinetySixPixelsAndLeavesWhenCleared)
{
    MemoComposerView *view = openQuickNote(quote(QString(QStringLiteral("긴 인용 문장입니다. ")).repeated(80)));
    ASSERT_NE(view->quoteBlock(), nullptr);
    // Eighty repeated sentences need far more room than this, so the height seen here is the cap
    // and not the height of the text.
    EXPECT_EQ(view->quoteScroll()->height(), 96);
    EXPECT_EQ(view->editor()->placeholder(), QStringLiteral("이 인용에 덧붙일 메모를 적어요 (선택)"));
    EXPECT_EQ(view->footer()->hintLabel()->text(), QStringLiteral("인용은 출처와 함께 저장돼요."));
    EXPECT_TRUE(view->saveButton()->isEnabled()) << "a quote alone can be saved";

    // Removing the quote turns the popup back into a plain note: the other placeholder, an editor
    // at least 280 pixels high, and nothing left that could be saved.
    view->quoteBlock()->findChild<QAbstractButton *>(QStringLiteral("clearQuote"))->click();
    EXPECT_FALSE(view->quoteBlock()->isVisible());
    EXPECT_EQ(view->editor()->placeholder(), QStringLiteral("무엇을 남길까요?"));
    EXPECT_EQ(view->editor()->minimumHeight(), 280);
    EXPECT_FALSE(view->saveButton()->isEnabled());

    controller->close(false);
    // The first view went with its popup, so the pointer has to be set again before it is used.
    view = openQuickNote(quote(QStringLiteral("한 줄")));
    // Given as bounds and not as one value because the height of a line depends on the installed
    // font.
    EXPECT_GE(view->quoteScroll()->height(), 1);
    EXPECT_LT(view->quoteScroll()->height(), 40) << "a one-line quote gets a box as high as its line";
}

// Title and application are treated differently: a title is left out when missing or empty, an
// application only when missing. An empty application therefore still brings its separator, as in
// " · 문서 · 5자".
TEST_F(CapturePopupViewsX11Test, QuoteSourceLineCountsCharactersAndSkipsOnlyAnEmptyTitle)
{
    struct Case {
        std::optional<QString> application;
        std::optional<QString> title;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, QStringLiteral("5자")},
        {QStringLiteral("Firefox"), QString(), QStringLiteral("Firefox · 5자")},
        {QString(), QStringLiteral("문서"), QStringLiteral(" · 문서 · 5자")},
        {QStringLiteral("Firefox"), QStringLiteral("문서"), QStringLiteral("Firefox · 문서 · 5자")},
    };
    for (const Case &c : cases) {
        // Five clusters: a flag counts once.
        const quorlin::capture::CapturedText text{QStringLiteral("가나다🇰🇷!"), c.application, c.title, std::nullopt};
        // The flag alone takes four UTF-16 units, so the text's QString length is 3 + 4 + 1 = 8,
        // while the line has to say 5.
        EXPECT_EQ(MemoComposerView::quoteSourceLine(text), c.expected);
    }
}

TEST_F(CapturePopupViewsX11Test, ChipsWrapAndALongNameStaysOnOneLine)
{
    MemoComposerView *view = openQuickNote(std::nullopt);
    EXPECT_FALSE(view->attachmentSection()->isVisible());
    QList<QUrl> files;
    for (int i = 0; i < 6; ++i)
        files.append(attachable(QStringLiteral("보고서-%1.pdf").arg(i)));
    // Ten characters four times plus ".txt" make a name of 44 characters, long enough to test the
    // limit on a chip's width.
    files.append(attachable(QString(QStringLiteral("아주-긴-파일-이름")).repeated(4) + QStringLiteral(".txt")));
    view->model().addFiles(files);
    // Lets the layout place the new chips; their sizes and positions are compared next.
    QApplication::processEvents();
    EXPECT_TRUE(view->attachmentSection()->isVisible());
    const QList<QWidget *> chips = view->chips();
    ASSERT_EQ(chips.size(), 7);
    // A short name sets the height of one line. A long name that wrapped inside its chip would
    // make that chip higher than this.
    const int rowHeight = chips[0]->height();
    EXPECT_EQ(chips.last()->height(), rowHeight) << "one line";
    EXPECT_LE(chips.last()->width(), design::AttachmentChip::maximumWidth);
    EXPECT_GT(chips.last()->y(), chips[0]->y()) << "wrapped onto a further line";
    EXPECT_TRUE(view->saveButton()->isEnabled());

    static_cast<design::AttachmentChip *>(chips[0])->removeButton()->click();
    EXPECT_EQ(view->model().attachments().size(), 6);
    // chips() is asked again after the removal, because the list taken earlier still holds the
    // removed chip.
    EXPECT_EQ(static_cast<design::AttachmentChip *>(view->chips()[0])->removeButton()->accessibleName(),
              QStringLiteral("첨부 빼기"));
}

// The same file is dragged in twice, and only the note-drag mark differs. That mark, not the
// content of the drag, decides whether the overlay appears.
TEST_F(CapturePopupViewsX11Test, DropOverlayShowsForFilesButNotForTheProgramsOwnDrags)
{
    MemoComposerView *view = openQuickNote(std::nullopt);
    QMimeData files;
    files.setUrls({attachable(QStringLiteral("a.txt"))});
    // Sends the event straight to the view and reports whether it accepted it. The event only
    // points to the mime data, so the data has to outlive the call.
    const auto enter = [&](const QMimeData &mime) {
        QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
        return event.isAccepted();
    };

    quorlin::capture::NoteDrag::setDragInFlight(QStringLiteral("quorlin-memos:ABC"));
    EXPECT_FALSE(enter(files));
    EXPECT_FALSE(view->dropOverlay()->isVisible());
    // Has to be cleared, or the next drag would count as the program's own and be refused too.
    quorlin::capture::NoteDrag::clearDragInFlight();

    EXPECT_TRUE(enter(files));
    EXPECT_TRUE(view->dropOverlay()->isVisible());
    // The overlay covers the whole view, so it must let mouse events through to what lies below.
    EXPECT_TRUE(view->dropOverlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(view->dropOverlay()->geometry(), view->rect());
    // The drop completes the drag begun above: it must both hide the overlay and attach the one
    // file.
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
    EXPECT_FALSE(view->dropOverlay()->isVisible());
    EXPECT_EQ(view->model().attachments().size(), 1);
}

TEST_F(CapturePopupViewsX11Test, ComposeTabHasTheSidePanelFromEightHundredEightyPixels)
{
    auto view = tab();
    struct Case {
        int width;
        bool panel;
        int pageMaximum;
    };
    // 879 and 880 pin the limit to the pixel. 700 comes after 1400 to check that the panel also
    // disappears again when the view gets narrower.
    for (const Case c : {Case{879, false, 780}, Case{880, true, 1060}, Case{1400, true, 1060}, Case{700, false, 780}}) {
        SCOPED_TRACE(c.width);
        view->resize(c.width, 700);
        view->show();
        QApplication::processEvents();
        EXPECT_EQ(view->sidePanel()->isVisible(), c.panel);
        EXPECT_EQ(view->page()->maximumWidth(), c.pageMaximum);
        EXPECT_LE(view->page()->width(), c.pageMaximum);
        // The page may be narrower than the view: at 1400 pixels it stops at 1060 and the rest is
        // split between both sides.
        EXPECT_EQ(view->page()->geometry().center().x(), view->rect().center().x()) << "centred";
        // The width counts only while the panel is shown; a hidden widget's geometry says nothing
        // about the layout.
        if (c.panel) {
            EXPECT_EQ(view->sidePanel()->width(), 260);
        }
    }
    EXPECT_NE(view->toolbarSlot(), nullptr);
    EXPECT_EQ(view->editor()->placeholder(), QStringLiteral("무엇을 남길까요?"));
    EXPECT_FALSE(view->saveButton()->isEnabled());
    QTest::keyClicks(view->editor(), QStringLiteral("note"));
    EXPECT_TRUE(view->saveButton()->isEnabled());
    // Typing alone must put the text into the drafts under the tab's id, without any save.
    EXPECT_TRUE(drafts.hasContent(QStringLiteral("TAB-1")));
}

// A pane lower than the page scrolls it: the editor keeps its least height inside its card
// instead of running on under the card's edge.
TEST_F(CapturePopupViewsX11Test, ComposeTabScrollsInALowPane)
{
    auto view = tab();
    // 300 pixels cannot hold the 280-pixel editor together with the rest of the page, so the page
    // has to scroll.
    view->resize(700, 300);
    view->show();
    QApplication::processEvents();
    // Exactly the least height: the editor is not squeezed to fit the pane.
    EXPECT_EQ(view->editor()->height(), 280);
    EXPECT_TRUE(quorlin::test::isLaidOutCleanly(*view));
}

// The tab writes Markdown: typed block shortcuts, the toolbar's buttons and the format menu all
// reach its rich editor, and the model saves what the editor exports.
TEST_F(CapturePopupViewsX11Test, ComposeTabSavesMarkdownFromItsRichEditorAndToolbar)
{
    using design::MarkdownCommand;
    auto view = tab();
    ASSERT_NE(view->richEditor(), nullptr);
    ASSERT_NE(view->toolbar(), nullptr);
    EXPECT_EQ(view->editor(), view->richEditor()->textView()) << "the shared paths use the rich view";
    EXPECT_EQ(view->toolbar()->parentWidget(), view->toolbarSlot());
    EXPECT_EQ(view->richEditor()->textView()->placeholder(), QStringLiteral("무엇을 남길까요?"));
    view->resize(900, 700);
    view->show();
    view->activateWindow();
    // Keys and the focus check below depend on the window being active, which X grants only some
    // time after the request.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QApplication::processEvents();
    editors::DropIgnoringTextView *text = view->editor();
    EXPECT_TRUE(text->hasFocus()) << "focused when it comes on screen";

    // Korean arrives as input-method commits, the rest as keys.
    const auto commit = [text](const QString &word) {
        // Hands the word over as an input method does, in one commit and without key presses, so
        // the editor's path for composed text is tested as well.
        QInputMethodEvent event;
        event.setCommitString(word);
        QApplication::sendEvent(text, &event);
    };
    QTest::keyClicks(text, QStringLiteral("# "));
    commit(QStringLiteral("제목"));
    QTest::keyClick(text, Qt::Key_Return);
    commit(QStringLiteral("오늘"));
    QTest::keyClick(text, Qt::Key_Space);
    commit(QStringLiteral("한"));
    QTest::keyClick(text, Qt::Key_Space);
    commit(QStringLiteral("일"));
    // The heading ends with its line: after Return the second line carries no "#".
    EXPECT_EQ(view->model().noteText(), QStringLiteral("# 제목\n오늘 한 일"));
    EXPECT_EQ(view->richEditor()->markdown(), view->model().noteText());
    EXPECT_EQ(text->toPlainText(), QStringLiteral("제목\n오늘 한 일")) << "the marker became the format";

    // The toolbar's bold over the selected line, then its state shows it.
    QTextCursor line = text->textCursor();
    // The cursor stands at the end of the second line, so moving to the start of the block selects
    // that line alone and leaves the heading out of the bold.
    line.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    // textCursor() returned a copy, so the selection reaches the editor only through this call.
    text->setTextCursor(line);
    view->toolbar()->commandButton(MarkdownCommand::bold)->click();
    EXPECT_EQ(view->model().noteText(), QStringLiteral("# 제목\n**오늘 한 일**"));
    // The button's checked state follows the editor through events, so they have to run before it
    // is read.
    QApplication::processEvents();
    EXPECT_TRUE(view->toolbar()->commandButton(MarkdownCommand::bold)->isChecked());
    EXPECT_TRUE(text->hasFocus()) << "a toolbar click leaves the focus in the editor";

    // The format menu reaches the editor only while it has the focus.
    view->saveButton()->setFocus();
    // With the focus on the save button nobody takes the command: the call returns false and the
    // text stays as it was.
    EXPECT_FALSE(design::sendMarkdownCommand(MarkdownCommand::quote));
    EXPECT_EQ(view->model().noteText(), QStringLiteral("# 제목\n**오늘 한 일**"));
    text->setFocus();
    EXPECT_TRUE(design::sendMarkdownCommand(MarkdownCommand::quote));
    // The quote marker goes in front of the line and the bold inside it is kept.
    EXPECT_EQ(view->model().noteText(), QStringLiteral("# 제목\n> **오늘 한 일**"));

    // A value from outside (a restored draft) reloads the editor; saving stores the Markdown.
    view->model().setNoteText(QStringLiteral("- 하나\n- 둘"));
    // The editor shows the list without its "- " markers, so the Markdown was parsed and not
    // inserted as plain text.
    EXPECT_EQ(text->toPlainText(), QStringLiteral("하나\n둘"));
    QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier);
    // The row is written off the GUI thread; the save ends when it is back.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !saved.isEmpty(); }))
        << "the save shortcut works from the rich editor";
    ASSERT_EQ(saved.size(), 1);
    // Checked before the dereference below, because the callback may also deliver no source.
    ASSERT_TRUE(saved[0].has_value());
    // The stored content has the markers again, though the editor's plain text had none.
    EXPECT_EQ(saved[0]->content, QStringLiteral("- 하나\n- 둘"));
}

// Produces the pictures in both schemes and checks each view's layout on the way. The texts are
// chosen to fill the views: a quote, a formatted note and an attachment with a very long name.
TEST_F(CapturePopupViewsX11Test, Screenshots)
{
    using design::Appearance;
    using design::AppearanceMode;
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        // Set before the views of this round are built, so they are created in the scheme they are
        // pictured in.
        Appearance::shared().apply(mode);
        const QString scheme = mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");

        openScreenshot()->noteField()->setPlainText(QStringLiteral("3분기 매출 표 — 회의 때 다시 보기"));
        QApplication::processEvents();
        quorlin::test::checkAndSaveShot(*controller->popup(), QStringLiteral("capture-screenshot-popup"), scheme,
                                        design::test::dialogShellAllowances());

        // This replaces the screenshot popup, so its picture has to be taken first.
        MemoComposerView *note = openQuickNote(quote(QStringLiteral(
            "좋은 문서는 독자가 무엇을 해야 하는지 첫 문단에서 알려 준다. 배경은 그다음이다.")));
        note->editor()->setPlainText(QStringLiteral("팀 위키의 글쓰기 원칙에 추가할 것"));
        note->model().addFiles({attachable(QStringLiteral("회의록.pdf")), attachable(QStringLiteral("스크린샷.png")),
                                attachable(QStringLiteral("아주-길고-긴-이름을-가진-첨부-파일-2026년-12월-보고서-최종본.txt"))});
        QApplication::processEvents();
        quorlin::test::checkAndSaveShot(*controller->popup(), QStringLiteral("capture-quick-note"), scheme,
                                        design::test::dialogShellAllowances());
        controller->close(false);

        // One width on each side of the 880-pixel limit, so there is a picture with the side panel
        // and one without it.
        for (const int width : {900, 700}) {
            // Each width and scheme gets its own draft id, so no tab starts with the text an
            // earlier one left in the shared drafts.
            auto view = tab(QStringLiteral("TAB-%1-%2").arg(width).arg(scheme));
            view->resize(width, 640);
            view->show();
            view->model().setNoteText(QStringLiteral(
                "# 오늘 배운 것\n작은 단계로 **커밋하기**\n- 테스트 먼저\n- 화면은 직접 보기"));
            QApplication::processEvents();
            quorlin::test::checkAndSaveShot(*view,
                                            QStringLiteral("capture-compose-tab-%1").arg(width), scheme);
        }
    }
    // The appearance is shared by the whole process, so it is set back to light; otherwise tests
    // that run later would start in dark.
    Appearance::shared().apply(AppearanceMode::light);
}

} // namespace
} // namespace quorlin::ui::captureui
