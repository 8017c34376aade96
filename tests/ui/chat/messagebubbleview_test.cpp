// The message bubble: a question's thumbnails and verbatim text, an answer's copy button, its
// "근거" chips with the reveal button, and the preview card of the open chip.
#include "ui/chat/messagebubbleview.h"

#include "chatfixture.h"
#include "support/eventpolls.h"
#include "support/manualdelayedcalls.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/editors/markdowntextview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include <gtest/gtest.h>

namespace quorlin::ui::chat {
namespace {

using quorlin::chat::ChatReference;
using quorlin::chat::ChatReferenceKind;

// Without a title the id stands in for it. Tests that compare whole references therefore get
// distinct values from distinct ids alone.
ChatReference reference(ChatReferenceKind kind, const QString &id, const QString &title = {})
{
    ChatReference r;
    r.kind = kind;
    r.id = id;
    r.title = title.isEmpty() ? id : title;
    return r;
}

// The ids are the same for all messages made here. That does no harm, as these messages go
// straight to a bubble and are not stored.
storage::Message message(storage::MessageRole role, const QString &content)
{
    storage::Message m;
    m.id = QStringLiteral("M1");
    m.conversationId = QStringLiteral("C1");
    m.role = role;
    m.content = content;
    m.createdAt = QDateTime::currentDateTimeUtc();
    return m;
}

// Line i repeats the i-th letter, so lines(2, 3) is "aaa" and "bbb" with one break between them
// and none at the end. lines(12, 50) has 12 * 50 + 11 = 611 characters. Counts up to 26 stay
// within the letters a to z.
QString lines(int count, int length)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString(length, QChar(u'a' + i));
    return out.join(u'\n');
}

// Bubbles read their sources through functions that look into the hashes below, while the image
// files lie in a temporary folder. A test fills the hashes first and then makes the bubble.
class MessageBubbleViewTest : public test::ChatFixture {
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        ASSERT_TRUE(m_root.isValid());
        // At 40 by 30 the picture is smaller than the 132 by 92 thumbnail expected later, so the
        // thumbnail size cannot simply be the size of the file.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(m_root.filePath(QStringLiteral("shot.png"))));
        // The upper-case suffix checks that image files are recognised whatever the case of their
        // extension. The format is passed explicitly, so saving does not depend on the suffix.
        ASSERT_TRUE(image.save(m_root.filePath(QStringLiteral("photo.JPG")), "JPG"));
        // This file has the name of an image but not its content. It gets past a check of the name
        // and fails when it is decoded. Leaving the scope closes the file and writes it out.
        QFile broken(m_root.filePath(QStringLiteral("broken.png")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not an image");
    }

    // The functions capture the fixture, and some run on workers. The hashes have no lock, so they
    // must not be changed while a read is under way.
    MessageBubbleServices services()
    {
        MessageBubbleServices s;
        s.dataRoot = m_root.path();
        s.findSource = [this](const QString &id) -> std::optional<storage::Source> {
            // Counted before the lookup, so a read of an unknown id counts as well.
            ++sourceReads;
            // constFind neither inserts an entry nor detaches the hash, so a lookup on a worker
            // changes nothing in it.
            const auto found = sources.constFind(id);
            return found == sources.constEnd() ? std::nullopt : std::optional(*found);
        };
        s.findWiki = [this](const QString &id) -> std::optional<storage::Wiki> {
            const auto found = wikis.constFind(id);
            return found == wikis.constEnd() ? std::nullopt : std::optional(*found);
        };
        // An id without an entry gives an empty optional, the same as a memo stored without a
        // note.
        s.sourceMarkdown = [this](const storage::Source &memo) { return notes.value(memo.id); };
        s.wikiMarkdown = [](const storage::Wiki &) { return std::optional<QString>(); };
        // Delayed calls run when a test advances this object, so timing is exact and no test has
        // to sleep.
        s.calls = &calls;
        return s;
    }

    // The bubble is built before it is shown, and one round of events lets it be laid out. The
    // reference is good as long as the page holds the bubble; resetting m_page ends it.
    MessageBubbleView &make(storage::MessageRole role, const QString &content, const QList<ChatReference> &references)
    {
        auto *bubble = new MessageBubbleView(message(role, content), references, services());
        bubble->build();
        MessageBubbleView &shown = showOnPage(bubble, {760, 600});
        QCoreApplication::processEvents();
        return shown;
    }

    // The paths are relative to the data root. Leaving one of them empty lets a test check each
    // way to an image by itself.
    void addMemo(const QString &id, std::optional<QString> screenshot, std::optional<QString> file)
    {
        storage::Source s;
        s.id = id;
        s.screenshotPath = std::move(screenshot);
        s.filePath = std::move(file);
        sources.insert(id, s);
    }

    QTemporaryDir m_root;
    QHash<QString, storage::Source> sources;
    QHash<QString, storage::Wiki> wikis;
    QHash<QString, std::optional<QString>> notes;
    std::atomic<int> sourceReads = 0; // counted on the workers that read
    quorlin::test::ManualDelayedCalls calls;
};

TEST_F(MessageBubbleViewTest, AQuestionShowsItsImagesOnceAndItsTextVerbatim)
{
    // Two of the six references below give a thumbnail: "shot" by its screenshot and "photo" by
    // its file. The PDF is no image, "gone" has no record, the wiki reference does not count
    // although it shares the id "shot", and "broken" cannot be decoded.
    addMemo(QStringLiteral("shot"), QStringLiteral("shot.png"), std::nullopt);
    addMemo(QStringLiteral("photo"), std::nullopt, QStringLiteral("photo.JPG"));
    addMemo(QStringLiteral("pdf"), std::nullopt, QStringLiteral("paper.pdf"));
    addMemo(QStringLiteral("broken"), QStringLiteral("broken.png"), std::nullopt);
    const QString text = QStringLiteral("**굵게** 두 사진 [1] 비교해 줘");
    MessageBubbleView &bubble = make(storage::MessageRole::user, text,
                                     {reference(ChatReferenceKind::memo, QStringLiteral("shot")),
                                      reference(ChatReferenceKind::memo, QStringLiteral("pdf")),
                                      reference(ChatReferenceKind::memo, QStringLiteral("gone")),
                                      reference(ChatReferenceKind::wiki, QStringLiteral("shot")),
                                      reference(ChatReferenceKind::memo, QStringLiteral("broken")),
                                      reference(ChatReferenceKind::memo, QStringLiteral("photo"))});
    // The images are read off the GUI thread and shown when they are in.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !bubble.isReading(); }));
    ASSERT_EQ(bubble.thumbnails().size(), 2);
    // Measured in device-independent pixels, so the check holds on a scaled screen too.
    EXPECT_EQ(bubble.thumbnails()[0].deviceIndependentSize().toSize(), QSize(132, 92));
    // The asterisks and the [1] stay as typed, because a question is not read as Markdown. An
    // answer loses both, as the copy test shows.
    EXPECT_EQ(bubble.textView()->toPlainText(), text);
    EXPECT_TRUE(bubble.textView()->content().plain);
    EXPECT_TRUE(bubble.chips().isEmpty());
    EXPECT_EQ(bubble.copyButton(), nullptr);
    // The page is 760 wide, yet a question's bubble takes at most 540 of it and sits flush with
    // the right edge.
    EXPECT_LE(bubble.bubble()->width(), 540);
    EXPECT_EQ(bubble.bubble()->geometry().right(), bubble.rect().right());

    // Drawing again reads nothing again.
    const int reads = sourceReads;
    bubble.repaint();
    // The new width forces another layout and grab() paints at once. Reading the sources from
    // either would raise the count.
    bubble.resize(700, bubble.height());
    bubble.grab();
    EXPECT_EQ(sourceReads, reads);
}

TEST_F(MessageBubbleViewTest, FourChipsThenTheRestOnRequestAndNoneForAQuestion)
{
    // None of these ids has a record in the fixture, so the chips come from the references alone
    // and need no lookup.
    QList<ChatReference> five;
    for (int i = 1; i <= 5; ++i)
        five << reference(ChatReferenceKind::memo, QStringLiteral("m%1").arg(i));
    MessageBubbleView &answer = make(storage::MessageRole::assistant, QStringLiteral("답 [1]"), five);
    EXPECT_EQ(answer.chips().size(), 4);
    ASSERT_NE(answer.revealButton(), nullptr);
    // Five references less the four chips shown leaves one, hence "+1".
    EXPECT_EQ(answer.revealButton()->findChild<design::PaddedLabel *>()->text(), QStringLiteral("+1개 더보기"));
    QTest::mouseClick(answer.revealButton(), Qt::LeftButton);
    EXPECT_EQ(answer.chips().size(), 5);
    EXPECT_EQ(answer.revealButton(), nullptr);
    EXPECT_TRUE(answer.showsAllSources());

    // Four answers fit without a reveal button, and an answer without references has no evidence
    // area at all. A question shows no chips however many references it carries.
    const struct {
        storage::MessageRole role;
        qsizetype references;
        int chips;
        bool reveal;
        bool evidence;
    } cases[] = {
        {storage::MessageRole::assistant, 4, 4, false, true},
        {storage::MessageRole::assistant, 0, 0, false, false},
        {storage::MessageRole::user, 5, 0, false, false},
    };
    for (const auto &c : cases) {
        // mid(0, n) takes the first n references and gives an empty list for n = 0.
        MessageBubbleView &bubble = make(c.role, QStringLiteral("글"), five.mid(0, c.references));
        EXPECT_EQ(bubble.chips().size(), c.chips);
        EXPECT_EQ(bubble.revealButton() != nullptr, c.reveal);
        EXPECT_EQ(bubble.findChild<QWidget *>(QStringLiteral("evidence")) != nullptr, c.evidence);
    }
}

TEST_F(MessageBubbleViewTest, ChipsOpenSwitchAndCloseTheCardByIdAlone)
{
    wikis.insert(QStringLiteral("same"), {});
    wikis[QStringLiteral("same")].summary = QStringLiteral("위키 요약");
    // The two references share an id and differ in kind and title. The card holds a whole
    // reference, while a chip's open state goes by the id.
    const ChatReference memo = reference(ChatReferenceKind::memo, QStringLiteral("same"), QStringLiteral("메모 제목"));
    const ChatReference wiki = reference(ChatReferenceKind::wiki, QStringLiteral("same"), QStringLiteral("위키 제목"));
    const ChatReference other = reference(ChatReferenceKind::memo, QStringLiteral("other"));
    MessageBubbleView &bubble = make(storage::MessageRole::assistant, QStringLiteral("답"), {memo, wiki, other});
    QList<ChatReference> opened;
    QObject::connect(&bubble, &MessageBubbleView::referenceOpened, [&](const ChatReference &r) { opened.append(r); });

    // Chips stand in the order of the references, so index 1 is the wiki.
    QTest::mouseClick(bubble.chips()[1], Qt::LeftButton);
    ASSERT_NE(bubble.card(), nullptr);
    EXPECT_EQ(bubble.card()->reference(), wiki);
    // The memo chip with the same id shows as open too, and pressing it closes the card.
    QTest::mouseClick(bubble.chips()[0], Qt::LeftButton);
    EXPECT_EQ(bubble.card(), nullptr);
    EXPECT_FALSE(bubble.expanded());

    QTest::mouseClick(bubble.chips()[0], Qt::LeftButton);
    // Kept so that the check after the next click can compare the pointer: a switch must reuse the
    // card and not build a new one.
    InlineReferenceCard *card = bubble.card();
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(bubble.chips()[2], Qt::LeftButton);
    EXPECT_EQ(bubble.card(), card); // the same card, moved to the other reference
    EXPECT_EQ(card->reference(), other);
    QTest::mouseClick(card->openButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], other);
    QTest::mouseClick(card->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(bubble.expanded());
    // expanded() turns false at once, but the card itself may go a little later when its own close
    // button was pressed, so its removal is awaited.
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return bubble.card() == nullptr; }));
}

TEST_F(MessageBubbleViewTest, CopyPutsThePlainAnswerAndTurnsBackAfterTheFirstReset)
{
    MessageBubbleView &bubble =
        make(storage::MessageRole::assistant, QStringLiteral("**굵은** 답 [1][2]\n\n- 항목 [3]"), {});
    QTest::mouseClick(bubble.copyButton(), Qt::LeftButton);
    // The bold marks and the numbered markers are gone, along with the space before each marker,
    // and the list dash has become a bullet.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("굵은 답\n\n\u2022 항목"));
    EXPECT_TRUE(bubble.isCopied());
    EXPECT_EQ(bubble.copyButton()->accessibleName(), QStringLiteral("복사됨"));
    // The first click schedules a reset for 1500 ms. A second click at 1000 ms does not put it
    // off: at 1499 ms the button still says copied, and at 1500 ms it turns back.
    calls.advance(std::chrono::milliseconds(1000));
    QTest::mouseClick(bubble.copyButton(), Qt::LeftButton);
    calls.advance(std::chrono::milliseconds(499));
    EXPECT_TRUE(bubble.isCopied());
    calls.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(bubble.isCopied());
    EXPECT_EQ(bubble.copyButton()->accessibleName(), QStringLiteral("복사"));

    // A reset due after the bubble is gone does nothing.
    QTest::mouseClick(bubble.copyButton(), Qt::LeftButton);
    // This destroys the bubble while its reset is pending. The delayed calls belong to the fixture
    // and live on, so the reset still comes due below and must not touch the dead bubble.
    m_page.reset();
    calls.advance(std::chrono::milliseconds(2000));

    // An answer of markers alone: empty text, the header kept.
    MessageBubbleView &markers = make(storage::MessageRole::assistant, QStringLiteral("[1] [2]"), {});
    EXPECT_EQ(markers.textView()->toPlainText().trimmed(), QString());
    EXPECT_TRUE(markers.copyButton()->isVisible());
}

TEST_F(MessageBubbleViewTest, TheCardPreviewsTheNoteAndKeepsItsNoteOnFailedReads)
{
    // Stores a memo together with its note, so each case sets out which of note, summary and
    // content exist.
    const auto memo = [&](const QString &id, std::optional<QString> note, std::optional<QString> summary,
                          std::optional<QString> content) {
        storage::Source s;
        s.id = id;
        s.summary = std::move(summary);
        s.content = std::move(content);
        sources.insert(id, s);
        notes.insert(id, std::move(note));
    };
    // Ten lines are shown whole. Of the twelve in the next case the first eleven remain and the
    // button for more appears, so the cut falls at the end of a line.
    memo(QStringLiteral("fits"), lines(10, 50), std::nullopt, std::nullopt);
    memo(QStringLiteral("long"), lines(12, 50), std::nullopt, std::nullopt);
    // Without a note the summary is shown. The content is filled in as well, yet no case expects
    // it on the card.
    memo(QStringLiteral("summary"), std::nullopt, QStringLiteral("요약만 있어요"), QStringLiteral("본문"));
    memo(QStringLiteral("empty"), std::nullopt, QString(""), QStringLiteral("본문"));
    // An ellipsis at the end of the text counts as a sign of shortening: it is dropped from the
    // shown text and the button for more appears.
    memo(QStringLiteral("ellipsis"), QStringLiteral("끝이 말줄임…"), std::nullopt, std::nullopt);
    const struct {
        ChatReference reference;
        QString shown;
        bool more;
    } cases[] = {
        {reference(ChatReferenceKind::memo, QStringLiteral("fits")), lines(10, 50), false},
        {reference(ChatReferenceKind::memo, QStringLiteral("long")), lines(11, 50), true},
        {reference(ChatReferenceKind::memo, QStringLiteral("summary")), QStringLiteral("요약만 있어요"), false},
        {reference(ChatReferenceKind::memo, QStringLiteral("empty")), InlineReferenceCard::emptyText, false},
        {reference(ChatReferenceKind::memo, QStringLiteral("ellipsis")), QStringLiteral("끝이 말줄임"), true},
        {reference(ChatReferenceKind::wiki, QStringLiteral("gone")), InlineReferenceCard::emptyText, false},
    };
    for (const auto &c : cases) {
        // Names the case in a failure message, since the checks below are the same lines for all
        // six.
        SCOPED_TRACE(c.reference.id.toStdString());
        MessageBubbleView &bubble = make(storage::MessageRole::assistant, QStringLiteral("답"), {c.reference});
        // toggle() opens the card without a click. The card exists as soon as the call returns,
        // though its text comes later.
        bubble.toggle(c.reference);
        InlineReferenceCard *card = bubble.card();
        EXPECT_EQ(card->shownText(), InlineReferenceCard::emptyText); // before the read
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return card->shownText() == c.shown; }));
        EXPECT_EQ(card->moreButton()->isVisible(), c.more);
    }
}

TEST_F(MessageBubbleViewTest, AStaleOrOrphanedCardReadWritesNothing)
{
    storage::Source a;
    a.id = QStringLiteral("a");
    a.summary = QStringLiteral("에이");
    sources.insert(a.id, a);
    // b starts as a copy of a, so the two differ in id and summary alone and the shown text tells
    // which one was read.
    storage::Source b = a;
    b.id = QStringLiteral("b");
    b.summary = QStringLiteral("비");
    sources.insert(b.id, b);
    const ChatReference refA = reference(ChatReferenceKind::memo, QStringLiteral("a"));
    const ChatReference refB = reference(ChatReferenceKind::memo, QStringLiteral("b"));
    MessageBubbleView &bubble = make(storage::MessageRole::assistant, QStringLiteral("답"), {refA, refB});

    // Switched before the first read ran: only the second reference is read.
    bubble.toggle(refA);
    bubble.toggle(refB);
    // Taken before the event loop runs. The expected difference is one: the second reference is
    // read and the first is skipped.
    const int before = sourceReads;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !bubble.card()->isReading(); }));
    EXPECT_EQ(sourceReads, before + 1);
    EXPECT_EQ(bubble.card()->shownText(), QStringLiteral("비"));

    // Closed before its read ran: nothing is read or written.
    bubble.toggle(refB);
    bubble.toggle(refA);
    bubble.closeCard();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(sourceReads, before + 1);
}

} // namespace
} // namespace quorlin::ui::chat
