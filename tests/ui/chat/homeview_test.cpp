// The home ask page: what a question sends and clears, the hint, the suggestion cards, the
// prefill, the shortcut row and files dropped on the input card.
#include "ui/chat/homeview.h"

#include "capture/notedrag.h"
#include "chatfixture.h"
#include "platform/appcommands.h"
#include "platform/eventnames.h"
#include "platform/globalshortcuts.h"
#include "platform/settings.h"
#include "platform/shortcutnames.h"
#include "support/eventpolls.h"
#include "support/layoutcheck.h"
#include "ui/chat/chatattachmentchipsview.h"
#include "ui/chat/chatinputview.h"
#include "ui/chat/chatsendbutton.h"
#include "ui/chat/chattexteditor.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/quorlinlabels.h"

#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::chat {
namespace {

using quorlin::chat::HomeSuggestion;

QUrl file(const QString &name)
{
    return QUrl::fromLocalFile(QStringLiteral("/files/") + name);
}

// The view's callbacks write into the fields below, so a test drives the page with clicks and then
// reads what was loaded, submitted or opened. No real chat or database stands behind it.
class HomeViewTest : public test::ChatFixture {
protected:
    // The callbacks capture the fixture, which therefore has to outlive the view. Whatever the
    // page reads while it is shown, such as prefill or a stored setting, must be in place before
    // this call.
    HomeView &make(QList<HomeSuggestion> suggestions = quorlin::chat::HomeSuggestions::fixedPrompts())
    {
        HomeView::Setup setup;
        // The future is already finished when it is returned, so no worker has to run before the
        // cards can be built. The counter tells a test how often the page asked for suggestions.
        setup.loadSuggestions = [this, suggestions] {
            ++loads;
            return QtFuture::makeReadyFuture(QList<HomeSuggestion>(suggestions));
        };
        // The exchange hands the text out and empties the field in one step, so one prefill can be
        // taken once. A second call gets nullopt until a test sets the field again.
        setup.takePrefill = [this] { return std::exchange(prefill, std::nullopt); };
        setup.onSubmit = [this](const QString &text, const QList<QUrl> &files) { submitted.append({text, files}); };
        setup.onOpenConversation = [this](const QString &id) { opened.append(id); };
        setup.quickFindKeys = QStringLiteral("Ctrl+K");
        return showOnPage(new HomeView(std::move(setup)), {900, 760});
    }
    // A setting that was never written reads as 0. The value is fetched anew on each call, which
    // lets a test poll it while the write is still on its way.
    static int hintSends() { return platform::Settings::value(ChatInputView::hintSendsKey, 0).toInt(); }

    int loads = 0;
    std::optional<QString> prefill;
    // One entry per submission, the text first and the files that went with it second.
    QList<std::pair<QString, QList<QUrl>>> submitted;
    QStringList opened;
};

TEST_F(HomeViewTest, ASentQuestionIsTrimmedCountedAndCleared)
{
    HomeView &view = make();
    const QList<QUrl> files{file(QStringLiteral("a.pdf")), file(QStringLiteral("b.pdf"))};
    // Files go in before any text, so that the checks below show that attachments do not make a
    // blank draft sendable.
    view.setAttachments(files);

    // White space alone, or files alone: grey, disabled, and Enter sends nothing.
    view.setDraft(QStringLiteral("  \n\t "));
    EXPECT_FALSE(view.canSubmit());
    EXPECT_FALSE(view.sendButton()->isEnabled());
    // Enter reaches the view as this signal, while the next line calls submit() directly. Both
    // routes have to refuse a blank draft, not just the disabled button.
    Q_EMIT view.editor()->submitRequested();
    view.submit();
    EXPECT_TRUE(submitted.isEmpty());
    EXPECT_EQ(hintSends(), 0);

    // The three leading spaces and the line break go, while the spaces between the words stay.
    view.setDraft(QStringLiteral("   회의 내용 알려줘\n"));
    EXPECT_TRUE(view.sendButton()->isEnabled());
    QTest::mouseClick(view.sendButton(), Qt::LeftButton);
    // A fatal check, because the next lines index the first entry and would read past the end of
    // an empty list.
    ASSERT_EQ(submitted.size(), 1);
    EXPECT_EQ(submitted[0].first, QStringLiteral("회의 내용 알려줘"));
    EXPECT_EQ(submitted[0].second, files);
    EXPECT_EQ(view.draft(), QString());
    EXPECT_TRUE(view.attachments().isEmpty());
    EXPECT_FALSE(view.chipsView()->isVisible());
    // Counted on a worker.
    EXPECT_TRUE(quorlin::test::processEventsUntil([] { return hintSends() == 1; }));
    EXPECT_EQ(view.sendButton()->accessibleName(), QStringLiteral("보내기"));
}

TEST_F(HomeViewTest, TheHintRetiresAfterTheFifthSend)
{
    // Four sends are stored before the page is built: at 4 the hint still shows, and the send
    // below makes it 5, which hides it.
    platform::Settings::setValue(ChatInputView::hintSendsKey, 4);
    HomeView &view = make();
    EXPECT_TRUE(view.hint()->isVisible());
    EXPECT_EQ(view.hint()->text(), QStringLiteral("Enter 전송 · Shift+Enter 줄바꿈"));
    view.setDraft(QStringLiteral("다섯 번째"));
    view.submit();
    // The count and the hint are awaited separately, so a failure tells whether the write or the
    // hiding did not happen.
    EXPECT_TRUE(quorlin::test::processEventsUntil([] { return hintSends() == 5; }));
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return !view.hint()->isVisible(); }));
}

TEST_F(HomeViewTest, CardsAskOrOpenAndLeaveTheInputAlone)
{
    // The last field decides what a click does. With a conversation id, as in "C9", the card opens
    // that conversation; with nullopt it asks its title as a question.
    const QList<HomeSuggestion> suggestions{
        {QStringLiteral("이어서 묻기 · 여행"), QStringLiteral("최근 대화"), QStringLiteral("C9")},
        {QStringLiteral("독서에 대해 정리해줘"), QStringLiteral("위키 · 메모 3개"), std::nullopt},
        quorlin::chat::HomeSuggestions::fixedPrompts()[0],
        quorlin::chat::HomeSuggestions::fixedPrompts()[1],
    };
    HomeView &view = make(suggestions);
    EXPECT_EQ(loads, 1);
    const QList<SuggestionCard *> cards = view.cards();
    ASSERT_EQ(cards.size(), 4);
    // Two columns, row by row, of equal width.
    EXPECT_EQ(cards[0]->y(), cards[1]->y());
    EXPECT_LT(cards[0]->x(), cards[1]->x());
    // One pixel of difference is allowed, since an odd width cannot be split evenly between two
    // columns.
    EXPECT_NEAR(cards[0]->width(), cards[1]->width(), 1);
    EXPECT_GT(cards[2]->y(), cards[0]->y());

    const QList<QUrl> files{file(QStringLiteral("a.pdf")), file(QStringLiteral("b.png"))};
    view.setAttachments(files);
    view.setDraft(QStringLiteral("쓰던 질문"));
    // The click lands 4 pixels from the bottom right corner, away from the text, to show that the
    // whole card reacts and not just its label.
    QTest::mouseClick(cards[0], Qt::LeftButton, {}, QPoint(cards[0]->width() - 4, cards[0]->height() - 4));
    EXPECT_EQ(opened, QStringList{QStringLiteral("C9")});
    EXPECT_TRUE(submitted.isEmpty());
    QTest::mouseClick(cards[1], Qt::LeftButton);
    // A card's question takes the attached files along, yet draft and files stay in the box. A
    // typed send differs: it clears both and counts towards the hint.
    ASSERT_EQ(submitted.size(), 1);
    EXPECT_EQ(submitted[0].first, QStringLiteral("독서에 대해 정리해줘"));
    EXPECT_EQ(submitted[0].second, files);
    EXPECT_EQ(view.draft(), QStringLiteral("쓰던 질문"));
    EXPECT_EQ(view.attachments(), files);
    EXPECT_EQ(hintSends(), 0);

    // Hovering tints the card; leaving clears it.
    QTest::mouseMove(cards[2]);
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return cards[2]->isHovered(); }));
    // The pointer has to go to another widget for the card to see it leave.
    QTest::mouseMove(view.editor());
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return !cards[2]->isHovered(); }));
}

TEST_F(HomeViewTest, APrefillIsTakenOnShowWithFocusAndLaterWithoutIt)
{
    // Set before make(), because showing the page is what takes the prefill.
    prefill = QStringLiteral("먼저 온 질문");
    HomeView &view = make();
    EXPECT_EQ(view.draft(), QStringLiteral("먼저 온 질문"));
    // The field is empty again, which proves that the view took the text through takePrefill
    // rather than just reading it.
    EXPECT_FALSE(prefill);
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return view.editor()->hasFocus(); }));

    // While shown: the text replaces the draft and the focus stays where it is.
    auto *elsewhere = new QLineEdit(m_page.get());
    elsewhere->show();
    elsewhere->setFocus();
    QCoreApplication::processEvents();
    prefill = QStringLiteral("실패한 질문");
    view.prefillChanged();
    EXPECT_EQ(view.draft(), QStringLiteral("실패한 질문"));
    EXPECT_TRUE(elsewhere->hasFocus());
    // No prefill: nothing changes.
    view.prefillChanged();
    EXPECT_EQ(view.draft(), QStringLiteral("실패한 질문"));
}

TEST_F(HomeViewTest, TheShortcutRowFollowsTheRecordedKeys)
{
    // An empty key sequence leaves the action without a shortcut. It is stored before the page is
    // built, so the row starts with the placeholder text.
    platform::GlobalShortcuts::setKeys(platform::shortcuts::quickMemory(), QKeySequence());
    HomeView &view = make();
    QStringList keys = view.shortcutKeys();
    ASSERT_EQ(keys.size(), 3);
    // Index 1 is the quick memory shortcut and follows the stored keys. Index 2 is the
    // quickFindKeys text given in make().
    EXPECT_EQ(keys[1], HomeView::noShortcut);
    EXPECT_EQ(keys[2], QStringLiteral("Ctrl+K"));
    platform::GlobalShortcuts::setKeys(platform::shortcuts::quickMemory(), QKeySequence(QStringLiteral("Ctrl+Alt+M")));
    // Nothing is called on the view between the change and this read, so the row has to follow the
    // new keys by itself.
    keys = view.shortcutKeys();
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys[1], QStringLiteral("Ctrl+Alt+M"));
}

// In a pane too narrow for the three hints side by side, the last goes on in a second row and
// every keycap and name stays whole.
TEST_F(HomeViewTest, InANarrowPaneTheShortcutHintsWrapWhole)
{
    HomeView &view = make();
    view.setGeometry(0, 0, 420, 760);
    // The new geometry must be laid out before the sizes and positions below mean anything.
    QCoreApplication::processEvents();
    const QList<design::QuorlinKeycap *> keycaps = view.findChildren<design::QuorlinKeycap *>();
    ASSERT_EQ(keycaps.size(), 3);
    // A keycap squeezed by the layout would be smaller than its size hint, so equality shows that
    // none was cut.
    for (const design::QuorlinKeycap *keycap : keycaps)
        EXPECT_EQ(keycap->size(), keycap->sizeHint()) << keycap->text().toStdString();
    // Both positions are mapped to the view, because a widget's own y counts from its parent and
    // two keycaps may have different parents.
    EXPECT_GT(keycaps.last()->mapTo(&view, QPoint()).y(), keycaps.first()->mapTo(&view, QPoint()).y());
    // The placeholder lies over the empty question box by design.
    EXPECT_TRUE(quorlin::test::isLaidOutCleanly(view, {.mayOverlap = {QStringLiteral("placeholder")}}));
}

TEST_F(HomeViewTest, DroppedFilesBecomeChipsThroughTheAdmissionRule)
{
    HomeView &view = make();
    QWidget *card = view.inputCard();
    QSignalSpy posted(&platform::AppCommands::instance(), &platform::AppCommands::dropRejected);
    // Plays one drag over the card, an enter followed by a drop or a leave, and returns whether
    // the outline was up in between. The events keep a bare pointer to the mime data, which is
    // fine because sendEvent delivers them before the data goes out of scope.
    const auto drag = [&](const QList<QUrl> &urls, bool drop) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card, &enter);
        // Read between the two events, since the drop or the leave takes the outline away again.
        const bool outlined = view.isDropTarget();
        if (drop) {
            QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(card, &event);
        } else {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(card, &leave);
        }
        return outlined;
    };
    const QUrl pdf = file(QStringLiteral("보고서.pdf"));
    // A mixed drop: the PDF is admitted and the spreadsheet refused. One refused file neither
    // blocks the outline nor costs the other file its chip.
    EXPECT_TRUE(drag({pdf, file(QStringLiteral("표.xlsx"))}, true));
    EXPECT_FALSE(view.isDropTarget());
    EXPECT_EQ(view.attachments(), QList<QUrl>{pdf});
    EXPECT_EQ(view.chipsView()->chips().size(), 1);
    EXPECT_TRUE(view.chipsView()->isVisible());
    // The rejection may arrive after the drop has returned, so it is awaited. The list is indexed
    // next, hence the fatal check.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !posted.isEmpty(); }));
    EXPECT_EQ(posted.at(0).at(0).toStringList(),
              QStringList{QStringLiteral("표.xlsx")});

    // Dropping the same PDF again leaves one attachment, not two.
    drag({pdf}, true);
    EXPECT_EQ(view.attachments(), QList<QUrl>{pdf});
    // Attachments alone still send nothing.
    EXPECT_FALSE(view.sendButton()->isEnabled());

    // The program's own drags raise no outline.
    capture::NoteDrag::setDragInFlight(QStringLiteral("quorlin-memos:M1"));
    EXPECT_FALSE(drag({file(QStringLiteral("x.md"))}, false));
    // The mark is set through static calls and does not belong to this fixture, so it is taken
    // back here and cannot reach a later test.
    capture::NoteDrag::clearDragInFlight();
    EXPECT_TRUE(drag({file(QStringLiteral("x.md"))}, false));
    EXPECT_FALSE(view.isDropTarget());
}

} // namespace
} // namespace quorlin::ui::chat
