/*
 * Exercises the question box as a user would, with key presses, clicks and picked files, and
 * checks what it shows, what it signals and what it counts. Most tests build a shown view through
 * make(), put text, files or a loading state into it, and spy on its signals. The number of sent
 * questions lives in the settings and is shared by all boxes, so it is read from there and waited
 * for, as it is written on a worker. Geometry is compared in the coordinates of each widget's
 * parent, after pending events have been processed.
 */
#include "ui/chat/chatinputview.h"

#include "chatfixture.h"
#include "platform/appcommands.h"
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "support/eventpolls.h"
#include "ui/design/controls/attachmentchip.h"
#include "ui/chat/chatattachmentchipsview.h"
#include "ui/chat/chatsendbutton.h"
#include "ui/chat/chattexteditor.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/controls/quorliniconbutton.h"

#include <QFileDialog>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::chat {
namespace {

using design::AppTheme;

class ChatInputViewTest : public test::ChatFixture {
protected:
    // Shows a new view at the height it wants for the width. The page owns the view, and a second
    // call replaces the page, so a reference from an earlier call in the same test is dead from
    // then on.
    ChatInputView &make(int width = 640)
    {
        auto *view = new ChatInputView;
        ChatInputView &shown = showOnPage(view, QSize(width, heightAt(*view, width)));
        QCoreApplication::processEvents();
        return shown;
    }

    static QUrl file(const QString &name) { return QUrl::fromLocalFile(QStringLiteral("/tmp/") + name); }

    // Reads the stored count, not a view's copy of it; a count that was never written reads as 0.
    static int hintSends() { return platform::Settings::value(ChatInputView::hintSendsKey, 0).toInt(); }
};

TEST_F(ChatInputViewTest, ShowsItsTextsAndControls)
{
    ChatInputView &view = make();
    EXPECT_EQ(view.placeholder()->text(), QStringLiteral("후속 질문을 이어서 물어보세요"));
    EXPECT_EQ(view.placeholder()->look().fontSize, 13.5);
    EXPECT_TRUE(view.placeholder()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(view.attachButton()->accessibleName(), QStringLiteral("파일 붙이기"));
    EXPECT_EQ(view.attachButton()->toolTip(),
              QStringLiteral("이 질문에 파일이나 이미지를 붙입니다 — 메모로도 저장돼요"));
    EXPECT_EQ(view.hint()->text(), QStringLiteral("Enter 전송 · Shift+Enter 줄바꿈"));
    EXPECT_EQ(view.hint()->look().fontSize, 11.5);
    EXPECT_EQ(view.sendButton()->accessibleName(), QStringLiteral("보내기"));
    EXPECT_EQ(view.sendButton()->size(), QSize(26, 26));
    EXPECT_EQ(view.stopButton()->text(), QStringLiteral("생성 중지"));
    EXPECT_EQ(view.stopButton()->buttonStyle().size, 11.5);
    EXPECT_EQ(view.stopButton()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(view.box()->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(view.sendButton()->cursor().shape(), Qt::ArrowCursor);
}

// The box keeps its insets, grows no wider than 760 and sits in the middle.
TEST_F(ChatInputViewTest, BoxIsInsetAndCentred)
{
    ChatInputView &narrow = make(640);
    // 640 less 30 on either side gives 580, still under the limit of 760, and 14 above and below
    // takes 28 off the height.
    EXPECT_EQ(narrow.box()->geometry(), QRect(30, 14, 580, narrow.height() - 28));
    const QRect editor = narrow.editor()->geometry();
    EXPECT_EQ(editor.topLeft(), QPoint(13, 11));
    EXPECT_EQ(editor.width(), 580 - 26);
    // bottom() is the last row inside the button, so height - 12 leaves 11 free rows beneath it,
    // the same inset as above the editor.
    EXPECT_EQ(narrow.sendButton()->geometry().bottom(), narrow.box()->height() - 12);

    ChatInputView &wide = make(1200);
    // Here 1200 - 60 would be 1140, so the limit applies: 760 wide, with (1200 - 760) / 2 = 220 to
    // the left.
    EXPECT_EQ(wide.box()->geometry(), QRect((1200 - 760) / 2, 14, 760, wide.height() - 28));
}

// The states of the bottom row by loading and sendable text.
TEST_F(ChatInputViewTest, BottomRowFollowsLoadingAndText)
{
    ChatInputView &view = make();
    // One view runs through all the rows in order, so each row also checks that the state of the
    // row before it is left behind.
    const struct {
        const char *name;
        bool loading;
        QString text;
        bool attachEnabled, hintShown, sendShown, sendEnabled, stopShown;
    } cases[] = {
        {"empty", false, {}, true, true, true, false, false},
        {"white space only", false, QStringLiteral("  \n\t"), true, true, true, false, false},
        {"a question", false, QStringLiteral("질문"), true, true, true, true, false},
        {"loading", true, QStringLiteral("질문"), false, false, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view.setText(c.text);
        view.setLoading(c.loading);
        // The loading row has a sendable text and still expects false: loading overrides the text.
        EXPECT_EQ(view.canSend(), c.sendEnabled);
        EXPECT_EQ(view.attachButton()->isEnabled(), c.attachEnabled);
        EXPECT_EQ(view.hint()->isVisible(), c.hintShown);
        EXPECT_EQ(view.sendButton()->isVisible(), c.sendShown);
        EXPECT_EQ(view.sendButton()->isEnabled(), c.sendEnabled);
        EXPECT_EQ(view.stopButton()->isVisible(), c.stopShown);
        // The fill colour is compared only where the button is shown, so the loading row makes no
        // demand on it.
        if (c.sendShown) {
            EXPECT_EQ(view.sendButton()->fillColor(),
                      c.sendEnabled ? AppTheme::accent().toColor() : AppTheme::textTertiary.current());
        }
        // Only a text with no characters at all shows the placeholder.
        EXPECT_EQ(view.placeholder()->isVisible(), c.text.isEmpty());
    }
}

// White space, files alone and a streaming answer send nothing and count nothing; the send
// button and Enter both send a question and count it.
TEST_F(ChatInputViewTest, SendsOnlyASendableQuestion)
{
    ChatInputView &view = make();
    QSignalSpy sent(&view, &ChatInputView::sendRequested);
    // Three refused attempts follow: Enter on white space, Enter with a file but no text, and
    // submit() called directly, which shows that the check does not depend on the key handling.
    view.setText(QStringLiteral(" \n "));
    QTest::keyClick(view.editor(), Qt::Key_Return);
    view.setText(QString());
    view.setAttachments({file(QStringLiteral("a.pdf"))});
    QTest::keyClick(view.editor(), Qt::Key_Return);
    view.submit();
    EXPECT_EQ(sent.size(), 0);
    EXPECT_EQ(hintSends(), 0);

    view.setText(QStringLiteral("요약해 줘"));
    QTest::keyClick(view.editor(), Qt::Key_Return);
    // The text is not set again after Enter, so this second send also shows that the box leaves
    // its text in place when it asks to send.
    QTest::mouseClick(view.sendButton(), Qt::LeftButton);
    EXPECT_EQ(sent.size(), 2);
    // Counted on a worker, one at a time: none is lost.
    EXPECT_TRUE(quorlin::test::processEventsUntil([] { return hintSends() == 2; }));
}

// Enter reads the loading state of the moment it is pressed: a box made while idle sends
// nothing once an answer streams, and the stop button asks to stop.
TEST_F(ChatInputViewTest, EnterWhileAnAnswerStreamsSendsNothing)
{
    ChatInputView &view = make();
    QSignalSpy sent(&view, &ChatInputView::sendRequested);
    QSignalSpy stopped(&view, &ChatInputView::stopRequested);
    view.setText(QStringLiteral("다음 질문"));
    // Loading starts after the view and its text exist, so a state remembered at construction
    // would let the Enter below through.
    view.setLoading(true);
    QTest::keyClick(view.editor(), Qt::Key_Return);
    EXPECT_EQ(sent.size(), 0);
    EXPECT_EQ(hintSends(), 0);
    QTest::mouseClick(view.stopButton(), Qt::LeftButton);
    EXPECT_EQ(stopped.size(), 1);

    view.setLoading(false);
    // Sends without a new setText(): the refused Enter must have left the question in the editor.
    QTest::keyClick(view.editor(), Qt::Key_Return);
    EXPECT_EQ(sent.size(), 1);
}

// The hint is seen until the fifth question has been sent, then never again, in any box.
TEST_F(ChatInputViewTest, HintRetiresAfterTheFifthSend)
{
    ChatInputView &view = make();
    // A second box that is never shown. isVisible() would be false for its hint in any case, so
    // the checks below ask isHidden(), which is true only once the hint itself has been hidden.
    ChatInputView other;
    view.setText(QStringLiteral("질문"));
    // The hint is checked before each send, so it must still be there when the fifth question goes
    // out.
    for (int send = 1; send <= 5; ++send) {
        EXPECT_TRUE(view.hint()->isVisible());
        view.submit();
    }
    // Waits for the stored count first, then for both live boxes to react to it; the two happen at
    // different times.
    EXPECT_TRUE(quorlin::test::processEventsUntil([] { return hintSends() == 5; }));
    EXPECT_TRUE(quorlin::test::processEventsUntil(
        [&] { return !view.hint()->isVisible() && other.hint()->isHidden(); }));
    // Made after the count has reached 5, with no events processed before the check: its hint must
    // be hidden from the start.
    ChatInputView later;
    EXPECT_TRUE(later.hint()->isHidden());
}

// Picked files go through the one admission rule: known files appended in order, a file
// already attached skipped, others reported.
TEST_F(ChatInputViewTest, PickedFilesAreAddedThroughTheAdmissionRule)
{
    ChatInputView &view = make();
    const QUrl attached = file(QStringLiteral("attached.pdf"));
    // Set before the spies exist, so that the signals counted below come from the picker alone.
    view.setAttachments({attached});
    QSignalSpy changed(&view, &ChatInputView::attachmentsChanged);
    QSignalSpy posted(&platform::AppCommands::instance(), &platform::AppCommands::dropRejected);

    QTest::mouseClick(view.attachButton(), Qt::LeftButton);
    QFileDialog *picker = view.picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->fileMode(), QFileDialog::ExistingFiles);
    // All the filters are joined into one string, so a pattern is found in whichever filter holds
    // it. The comparison is case-sensitive, which is why the upper-case *.JPG is looked for on its
    // own.
    const QString filter = picker->nameFilters().join(u' ');
    for (const char *pattern : {"*.pdf", "*.png", "*.JPG", "*.txt", "*.md"})
        EXPECT_TRUE(filter.contains(QLatin1String(pattern))) << pattern;
    EXPECT_FALSE(filter.contains(QStringLiteral("*.xlsx")));

    const QUrl pdf = file(QStringLiteral("b.pdf"));
    const QUrl image = file(QStringLiteral("c.PNG"));
    // Emitted by hand in place of a user's choice. Of the four files, the attached one is skipped
    // and d.xlsx is refused; b.pdf and c.PNG are appended, with one signal for the whole batch.
    Q_EMIT picker->urlsSelected({attached, pdf, file(QStringLiteral("d.xlsx")), image});
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(view.attachments(), (QList<QUrl>{attached, pdf, image}));
    EXPECT_EQ(view.chipsView()->chips().size(), 3);
    // The report of refused files arrives through the event loop, later than the list change, and
    // carries bare file names rather than paths.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !posted.isEmpty(); }));
    EXPECT_EQ(posted.at(0).at(0).toStringList(),
              QStringList{QStringLiteral("d.xlsx")});

    // The same files again change nothing.
    Q_EMIT picker->urlsSelected({pdf, image});
    // Both files are attached by now, so the count stays at 1: a pick that adds nothing emits
    // nothing.
    EXPECT_EQ(changed.size(), 1);
    picker->reject();
}

TEST_F(ChatInputViewTest, ChipsShowAndRemoveTheAttachments)
{
    ChatInputView &view = make();
    EXPECT_FALSE(view.chipsView()->isVisible());
    const int editorTop = view.editor()->y();
    const QUrl a = file(QStringLiteral("a.pdf"));
    const QUrl b = file(QStringLiteral("b.txt"));
    view.setAttachments({a, b});
    // The chips need room of their own, so the height is worked out again for the same width
    // before positions are read.
    view.resize(view.width(), heightAt(view, view.width()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.chipsView()->isVisible());
    EXPECT_EQ(view.chipsView()->geometry().top(), 11);
    // The editor begins 11 below the chips: bottom() + 1 is the first free row, then the gap.
    EXPECT_EQ(view.editor()->y(), view.chipsView()->geometry().bottom() + 1 + 11);
    EXPECT_GT(view.editor()->y(), editorTop);

    QSignalSpy changed(&view, &ChatInputView::attachmentsChanged);
    QTest::mouseClick(view.chipsView()->chips().at(0)->removeButton(), Qt::LeftButton);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(view.attachments(), QList<QUrl>{b});
}

// A click on empty space in the box focuses the editor; a button does only its own action.
TEST_F(ChatInputViewTest, ClickOnEmptySpaceFocusesTheEditor)
{
    ChatInputView &view = make();
    // Takes the focus away from the editor first; if the editor had it already, the checks below
    // would prove nothing.
    view.setFocus();
    QCoreApplication::processEvents();
    ASSERT_FALSE(view.editor()->hasFocus());
    view.setText(QStringLiteral("질문"));
    QSignalSpy sent(&view, &ChatInputView::sendRequested);
    QTest::mouseClick(view.sendButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(sent.size(), 1);
    EXPECT_FALSE(view.editor()->hasFocus());

    // Outside the box (the outer inset) nothing happens.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(5, 5));
    // The point (5, 5) lies left of the box, which starts at x = 30, and above it, at y = 14.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.editor()->hasFocus());

    // The gap between the attach button and the hint is the box's own.
    const QPoint gap = view.box()->mapTo(&view, QPoint(view.box()->width() / 2,
                                                       view.attachButton()->geometry().center().y()));
    // childAt() has to return the box itself. If a hint or button lay over the point, the click
    // below would not stand for one on empty space.
    ASSERT_EQ(view.childAt(gap), view.box());
    // mouseClick() takes a position relative to the widget it is sent to, so the point is mapped
    // back from the view to the box.
    QTest::mouseClick(view.box(), Qt::LeftButton, {}, view.box()->mapFrom(&view, gap));
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.editor()->hasFocus());
}

} // namespace
} // namespace quorlin::ui::chat
