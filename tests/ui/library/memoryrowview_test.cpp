/*
 * Pins the text a memo row shows and the way the row widget presents it. The first group of tests
 * feeds altered fixture memos to free functions that turn a Source into a preview, topic chips,
 * facts, a kind label and a failure tip. The second group fills a MemoryRowView::Input, builds a
 * row from it and reads back its child widgets or its signals. Both groups share one fixed
 * reference time, so day labels do not depend on when the tests run.
 */
#include "memofixtures.h"
#include "ui/design/controlsfixture.h"
#include "ui/design/labels/datelabels.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/symbolview.h"
#include "ui/library/memorowtext.h"
#include "ui/library/memoryrowview.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorlin::ui::library;
using quorlin::storage::ProcessingStatus;
using quorlin::storage::Source;
using quorlin::storage::SourceType;
using quorlin::test::memo;

namespace {

const QDateTime now = memo("now").capturedAt;

// Presence decides which field is used, not usefulness: the order is summary, content, then OCR
// text, and the first optional that holds a value ends the search. A present but empty summary
// therefore gives no preview even though the content reads "본문". Line breaks become spaces and
// outer blanks go before the result is compared with the title, so "제목\n줄" under the title "제목 줄"
// also gives nothing.
TEST(MemoRowText, previewTakesTheFirstPresentFieldEvenWhenEmpty)
{
    struct Case {
        const char *name;
        std::optional<QString> title, summary, content, ocr;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"summary wins", std::nullopt, QStringLiteral("요약\n둘째 줄"), QStringLiteral("본문"), {},
         QStringLiteral("요약 둘째 줄")},
        {"empty summary hides content", std::nullopt, QString(), QStringLiteral("본문"), {}, std::nullopt},
        {"blank content stops before ocr", std::nullopt, std::nullopt, QStringLiteral("  \n \n"),
         QStringLiteral("글자"), std::nullopt},
        {"ocr when nothing earlier", std::nullopt, std::nullopt, std::nullopt, QStringLiteral(" 글자 "),
         QStringLiteral("글자")},
        {"equal to the title", QStringLiteral("제목 줄"), QStringLiteral("제목\n줄"), {}, {}, std::nullopt},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Source source = memo("P");
        source.title = c.title;
        source.summary = c.summary;
        source.content = c.content;
        source.ocrText = c.ocr;
        EXPECT_EQ(memoPreview(source), c.expected);
    }
}

// One wrong element rejects the whole list: ["a", 3] gives no chips rather than just "a".
// Malformed JSON, a JSON object and an absent value end the same way, while five valid strings are
// cut to the first three.
TEST(MemoRowText, topicChipsNeedAnArrayOfStringsAndStopAtThree)
{
    const struct {
        std::optional<QString> topics;
        QStringList expected;
    } cases[] = {
        {QStringLiteral(R"(["a","b","c","d","e"])"), {"a", "b", "c"}},
        {QStringLiteral(R"(["a"])"), {"a"}},
        {QStringLiteral(R"(["a", 3])"), {}},
        {QStringLiteral(R"({"a":1})"), {}},
        {QStringLiteral("not json"), {}},
        {std::nullopt, {}},
    };
    for (const auto &c : cases) {
        Source source = memo("T");
        source.topics = c.topics;
        EXPECT_EQ(memoTopicChips(source), c.expected) << c.topics.value_or("<absent>").toStdString();
    }
}

TEST(MemoRowText, factsJoinBadgeApplicationHostAndDay)
{
    // Sets the application and URL on every memo, absent values included, so a case depends only
    // on what it passes.
    const auto made = [](SourceType type, std::optional<QString> application,
                         std::optional<QString> url) {
        Source source = memo("F", 0, std::nullopt, type);
        source.application = std::move(application);
        source.url = std::move(url);
        return source;
    };
    // The expected day comes from the design helper with the same two times, so these cases check
    // how the parts are joined and not how the day is worded.
    const QString day = quorlin::ui::design::relativeDayLabel(memo("F").capturedAt, now);
    const struct {
        const char *name;
        Source source;
        QString expected;
    } cases[] = {
        {"trimmed application", made(SourceType::selectedText, QStringLiteral(" \tSafari\t "), std::nullopt),
         QStringLiteral("Safari · ") + day},
        {"www host shortened", made(SourceType::selectedText, std::nullopt, QStringLiteral("https://www.example.com/a")),
         QStringLiteral("example.com · ") + day},
        {"no host adds nothing", made(SourceType::selectedText, std::nullopt, QStringLiteral("notes/local")), day},
        {"blank application left out", made(SourceType::note, QStringLiteral("  "), std::nullopt), day},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(memoFacts(c.source, now), c.expected);
    }
    // A file never names the application that imported it.
    Source file = made(SourceType::file, QStringLiteral("Finder"), std::nullopt);
    file.filePath = QStringLiteral("files/a.pdf");
    // Checks only that the application is absent, leaving open what a file row shows in its place.
    EXPECT_FALSE(memoFacts(file, now).contains(QStringLiteral("Finder")));
}

TEST(MemoRowText, kindLabelsAndFailureTip)
{
    // The type is the same as in the second check below; the URL alone changes the label.
    Source web = memo("W", 0, std::nullopt, SourceType::selectedText);
    web.url = QStringLiteral("https://a.example");
    EXPECT_EQ(memoKindLabel(web), QStringLiteral("웹에서 고른 글"));
    EXPECT_EQ(memoKindLabel(memo("S", 0, std::nullopt, SourceType::selectedText)), QStringLiteral("고른 글"));
    EXPECT_EQ(memoKindLabel(memo("N")), QStringLiteral("직접 쓴 메모"));
    Source failed = memo("X");
    EXPECT_EQ(memoFailureTip(failed),
              QStringLiteral("정리본을 만들지 못했어요. 메모를 열어 '다시 정리' 를 누르세요."));
    // A stored error replaces only the first sentence of the tip; the advice to open the memo and
    // retry stays.
    failed.markdownError = QStringLiteral("모델이 없어요.");
    EXPECT_EQ(memoFailureTip(failed), QStringLiteral("모델이 없어요. 메모를 열어 '다시 정리' 를 누르세요."));
}

// Adds nothing to the shared controls fixture; it gives the widget tests a suite of their own. The
// text tests above build no widget and use plain TEST.
class MemoryRowViewTest : public quorlin::ui::design::test::ControlsFixture {};

TEST_F(MemoryRowViewTest, wikiChipsStopAtTwoThenCountTheRest)
{
    const struct {
        int titles;
        int chips;
        QString more;
    } cases[] = {{0, 0, {}}, {2, 2, {}}, {3, 2, "+1"}, {7, 2, "+5"}};
    // The counter covers the titles beyond the two chips: 3 titles give "+1" and 7 give "+5". With
    // two or fewer, a missing label and an empty one both pass, since each is read as an empty
    // string.
    for (const auto &c : cases) {
        MemoryRowView::Input input;
        input.source = memo("R");
        for (int i = 0; i < c.titles; ++i)
            input.wikiTitles.append(QStringLiteral("위키 %1").arg(i));
        input.now = now;
        MemoryRowView row(input);
        EXPECT_EQ(row.wikiChipTexts().size(), c.chips) << c.titles;
        EXPECT_EQ(row.moreWikisLabel() ? row.moreWikisLabel()->text() : QString(), c.more) << c.titles;
    }
}

TEST_F(MemoryRowViewTest, compactSelectingAndStatusMarks)
{
    MemoryRowView::Input input;
    input.source = memo("R");
    input.source.title = QStringLiteral("제목");
    input.source.summary = QStringLiteral("요약");
    input.source.topics = QStringLiteral(R"(["여행","제주"])");
    input.source.processingStatus = ProcessingStatus::processing;
    input.folderLabel = QStringLiteral("b");
    input.source.folder = QStringLiteral("a/b");
    input.now = now;

    MemoryRowView plain(input);
    EXPECT_EQ(plain.previewText(), QStringLiteral("요약"));
    EXPECT_EQ(plain.checkMark(), nullptr);
    EXPECT_EQ(plain.topicChipTexts(), (QStringList{"여행", "제주"}));
    // The ASSERT form ends the test here on null, before the next line dereferences the pointer.
    ASSERT_NE(plain.statusMark(), nullptr);
    EXPECT_EQ(plain.statusMark()->accessibleName(), QStringLiteral("처리 중"));
    ASSERT_NE(plain.folderChip(), nullptr);
    EXPECT_EQ(plain.folderChip()->toolTip(), QStringLiteral("a/b"));

    // The same input is reused with other flags, so the title, summary and topics are identical in
    // both rows.
    input.compact = true;
    input.isSelecting = true;
    input.isChecked = true;
    input.source.processingStatus = ProcessingStatus::failed;
    MemoryRowView compact(input);
    EXPECT_EQ(compact.preview(), nullptr);
    ASSERT_NE(compact.checkMark(), nullptr);
    EXPECT_EQ(compact.checkMark()->symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(compact.checkMark()->accessibleName(), QStringLiteral("선택됨"));
    EXPECT_EQ(compact.statusMark()->toolTip(), memoFailureTip(input.source));
    // No layout manages these rows, so each is given its own preferred height by hand. Both use
    // width 600, because heights are comparable only when text has the same room to wrap.
    compact.resize(600, compact.heightForWidth(600));
    plain.resize(600, plain.heightForWidth(600));
    EXPECT_LT(compact.height(), plain.height());
}

TEST_F(MemoryRowViewTest, clicksReportTheirOwnModifiersAndDragsPastTheDistance)
{
    MemoryRowView::Input input;
    input.source = memo("R");
    input.now = now;
    MemoryRowView row(input);
    row.resize(500, 80);
    row.show();
    // The spies must be attached before the first event, as they record only later emissions.
    QSignalSpy clicks(&row, &MemoryRowView::clicked);
    QSignalSpy drags(&row, &MemoryRowView::dragRequested);
    QTest::mouseClick(&row, Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 30));
    // Guards the at(0) access below, which needs a recorded click.
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);

    QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(100, 30));
    // Built by hand to state that the left button is held during the move: a move event carries
    // NoButton as its trigger and the held buttons separately. The pointer travels from x 100 to
    // 140, and 40 pixels is well beyond Qt's default drag distance of 10.
    QMouseEvent move(QEvent::MouseMove, QPointF(140, 30), row.mapToGlobal(QPointF(140, 30)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers synchronously, so the row has handled the move before the release
    // arrives.
    QApplication::sendEvent(&row, &move);
    QTest::mouseRelease(&row, Qt::LeftButton, {}, QPoint(140, 30));
    EXPECT_EQ(drags.size(), 1);
    EXPECT_EQ(clicks.size(), 1); // a drag is no click
}

} // namespace
