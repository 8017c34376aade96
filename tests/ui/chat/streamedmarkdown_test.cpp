// A streamed answer drawn piece by piece ends as the one-shot render of the whole answer,
// wherever the pieces are cut (inside a surrogate pair, a Markdown marker, a fence or a table),
// and the blocks already closed are not drawn again.
#include "chatfixture.h"
#include "support/casenames.h"
#include "support/eventpolls.h"
#include "ui/chat/chatscreenmodel.h"
#include "ui/chat/streamedchunkview.h"
#include "ui/chat/streamedmarkdown.h"
#include "ui/chat/streamingtextview.h"
#include "ui/editors/markdownrenderer.h"
#include "ui/editors/markdowntextview.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollArea>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QTextDocument>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace quorlin::ui::chat {
namespace {

struct StreamedAnswerCase {
    const char *name;
    QString answer;
    bool severalDocuments = false; // the closed blocks fill more than one document
    friend void PrintTo(const StreamedAnswerCase &c, std::ostream *out) { *out << c.name; }
};

// One block as drawn: its text, its formats and its runs of characters.
struct DrawnBlock {
    QString text;
    QTextBlockFormat format;
    QTextCharFormat charFormat;
    QList<std::pair<QString, QTextCharFormat>> runs;
    bool operator==(const DrawnBlock &) const = default;
};

// A format without the index of the table it belongs to, which counts the tables a document
// ever made.
template <typename Format>
Format withoutObject(Format format)
{
    format.clearProperty(QTextFormat::ObjectIndex);
    return format;
}

bool continuesLine(const QTextBlock &block)
{
    return block.blockFormat().hasProperty(StreamedMarkdown::continuedLineProperty);
}

// The blocks drawn, the wrapped lines of the line being written joined to their block again.
QList<DrawnBlock> drawnBlocks(const QList<QTextDocument *> &documents)
{
    QList<DrawnBlock> drawn;
    for (const QTextDocument *document : documents) {
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            DrawnBlock one{block.text(), withoutObject(block.blockFormat()), withoutObject(block.charFormat()), {}};
            for (auto it = block.begin(); !it.atEnd(); ++it)
                one.runs.append({it.fragment().text(), withoutObject(it.fragment().charFormat())});
            if (continuesLine(block) && !drawn.isEmpty()) {
                DrawnBlock &joined = drawn.last();
                joined.text += one.text;
                if (one.format.hasProperty(QTextFormat::BlockBottomMargin))
                    joined.format.setBottomMargin(one.format.bottomMargin());
                for (const auto &run : one.runs) {
                    if (!joined.runs.isEmpty() && joined.runs.last().second == run.second)
                        joined.runs.last().first += run.first;
                    else
                        joined.runs.append(run);
                }
                continue;
            }
            drawn.append(one);
        }
    }
    return drawn;
}

// The text of each line as laid out, block by block (wrapped lines cut apart counted with their
// block).
QList<QStringList> laidOutLines(const QList<QTextDocument *> &documents)
{
    QList<QStringList> lines;
    for (const QTextDocument *document : documents) {
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            if (!continuesLine(block) || lines.isEmpty())
                lines.append(QStringList());
            const QTextLayout *layout = block.layout();
            for (int k = 0; k < layout->lineCount(); ++k)
                lines.last().append(block.text().mid(layout->lineAt(k).textStart(), layout->lineAt(k).textLength()));
        }
    }
    return lines;
}

constexpr qreal streamedBodySize = 14.5;
constexpr qreal streamedMultiple = 1.72;

// The whole answer drawn at once, as the reading view draws it.
void renderOneShot(QTextDocument &document, const QString &display)
{
    document.setDocumentMargin(0);
    editors::MarkdownRenderer::render(document, display, {streamedBodySize, false, QString()});
    editors::MarkdownTextView::applyLineHeights(document, streamedMultiple, streamedBodySize);
}

QList<DrawnBlock> oneShot(const QString &display)
{
    QTextDocument document;
    renderOneShot(document, display);
    return drawnBlocks({&document});
}

// The lines of the whole answer drawn at once and laid out at width.
QList<QStringList> oneShotLines(const QString &display, qreal width)
{
    QTextDocument document;
    document.documentLayout();
    document.setTextWidth(width);
    renderOneShot(document, display);
    return laidOutLines({&document});
}

// A document as a chunk of the view has it: laid out at width as it changes.
std::unique_ptr<QTextDocument> laidOutDocument(qreal width)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    if (width > 0) {
        document->documentLayout();
        document->setTextWidth(width);
    }
    return document;
}

class StreamedMarkdownTest : public test::ChatFixture,
                             public ::testing::WithParamInterface<StreamedAnswerCase> {};

TEST_P(StreamedMarkdownTest, EndsAsTheOneShotRenderWhereverThePiecesAreCut)
{
    const QString answer = GetParam().answer;
    const QString display = ChatScreenModel::streamingDisplayText(answer);
    const QList<DrawnBlock> expected = oneShot(display);
    // Not laid out, and laid out narrow as in a chunk, where lines wrap.
    const std::pair<int, int> passes[] = {{1, 0}, {2, 0}, {5, 0}, {13, 0}, {1, 150}, {5, 150}};
    for (const auto &[pieceSize, width] : passes) {
        SCOPED_TRACE(testing::Message() << "pieces of " << pieceSize << " at width " << width);
        std::vector<std::unique_ptr<QTextDocument>> owned;
        owned.push_back(laidOutDocument(width));
        StreamedMarkdown::Documents documents;
        documents.first = owned.front().get();
        documents.addDocument = [&] {
            owned.push_back(laidOutDocument(width));
            return owned.back().get();
        };
        documents.dropAddedDocuments = [&] { owned.resize(1); };
        StreamedMarkdown stream(documents, {streamedBodySize, streamedMultiple, QString()});
        StreamingDisplayText cleaned; // as the chat screen cleans each piece
        for (qsizetype at = pieceSize; at < answer.size() + pieceSize; at += pieceSize)
            stream.show(cleaned.of(answer.left(at)));
        stream.finish(); // as the answer ends
        QList<QTextDocument *> shown;
        for (const auto &document : owned)
            shown.append(document.get());
        const QList<DrawnBlock> drawn = drawnBlocks(shown);
        ASSERT_EQ(drawn.size(), expected.size());
        for (qsizetype i = 0; i < drawn.size(); ++i)
            EXPECT_TRUE(drawn[i] == expected[i]) << "block " << i << ": " << drawn[i].text.toStdString();
        if (width > 0) {
            EXPECT_EQ(laidOutLines(shown), oneShotLines(display, width));
        }
        // Everything but the last block and the line after it was laid out for good, in
        // documents of a bounded number of blocks.
        EXPECT_GT(stream.closedLength(), display.size() / 3);
        EXPECT_EQ(owned.size() > 1, GetParam().severalDocuments);
    }
}

const QString koreanParagraphs = QStringLiteral(
    "회의는 **화요일 오후 3시**에 본사 회의실에서 열려요 [1].\n\n"
    "준비물은 지난 회의록과 *예산안*이에요. 자세한 내용은 `budget.xlsx`를 보세요.\n\n"
    "담당자는 김민지 님이고, 장소가 바뀌면 알려 줄게요 👍🏽.\n\n"
    "마지막 문단이에요.");

// A sentence that wraps over several lines of a narrow view once repeated.
const QString meetingSentence = QStringLiteral("회의는 화요일 오후 세 시에 본사 회의실에서 열리고, 준비물은 지난 회의록과 예산안이에요. ");

INSTANTIATE_TEST_SUITE_P(
    Answers, StreamedMarkdownTest,
    ::testing::Values(
        StreamedAnswerCase{"Korean paragraphs with bold an emoji and a source number", koreanParagraphs},
        StreamedAnswerCase{"headings and lists",
                           QStringLiteral("# 일정\n\n## 이번 주\n- 월요일: 기획\n  - 초안 작성\n- 화요일: **검토**\n\n"
                                          "1. 첫째\n2. 둘째\n3. 셋째\n\n> 인용한 문장이에요.\n\n- [ ] 할 일\n- [x] 한 일\n\n끝."),
                           true},
        StreamedAnswerCase{"code fences",
                           QStringLiteral("코드는 이래요:\n\n```cpp\nint main() {\n    return arr[1];\n}\n```\n\n"
                                          "그리고 두 번째:\n```\n**굵게 아님**\n\n빈 줄 포함\n```\n설명 끝.")},
        StreamedAnswerCase{"a table between paragraphs",
                           QStringLiteral("표로 정리했어요.\n\n| 이름 | 역할 |\n|---|---|\n| 민지 | 기획 |\n| 준호 | 개발 |\n\n"
                                          "---\n\n표 다음 문단.\n첫 줄 | 아님")},
        StreamedAnswerCase{"a long answer over several documents",
                           (koreanParagraphs + QStringLiteral("\n\n- 항목\n- [ ] 할 일\n\n| 가 | 나 |\n|---|---|\n| 1 | 2 |\n\n"
                                                              "```\n코드 **그대로**\n```\n\n### 소제목\n"))
                               .repeated(4),
                           true},
        StreamedAnswerCase{"list items quotes and checkboxes grown word by word",
                           QStringLiteral("- 첫 항목이에요 그리고 더\n  - 안쪽 항목이에요\n1. 번호 항목이에요, 길게!\n"
                                          "- [ ] 할 일이에요\n- [x] 끝낸 일이에요\n> 인용문이에요: 계속 (괄호\n"
                                          "> - 인용 안 목록\n> 2. 인용 안 번호\n\n끝."),
                           true},
        StreamedAnswerCase{"headings and a heading that becomes a paragraph",
                           QStringLiteral("# 제목이에요 길게\n#제목 아님\n####### 일곱 개\n## \n### 소제목 [1]\n끝.")},
        StreamedAnswerCase{"code lines grown word by word",
                           QStringLiteral("```\nreturn value, done\n## 코드 안 제목\n- 코드 안 목록 [1]\n```\n본문.\n\n다음 문단이에요.\n마지막.")},
        StreamedAnswerCase{"emoji split between their halves",
                           QStringLiteral("감사해요 👍🏽 정말 🙂 좋아요\n- 항목 😀 끝\n## 제목 🎉")},
        StreamedAnswerCase{"source numbers cut in pieces",
                           QStringLiteral("문장이에요 [12] 그리고 [3].\n- 항목 [4] 끝\n## 제목 [5]\n[6] 줄 시작")},
        StreamedAnswerCase{"bold and code opened inside blocks",
                           QStringLiteral("- **굵은 항목이에요** 그리고\n## *기울임* 제목\n> `코드` 인용 **굵게\n끝.")},
        StreamedAnswerCase{"a stray backtick before later paragraphs",
                           QStringLiteral("첫 문단 `열림\n\n둘째 문단 [1] 그리고 `코드` 끝 [2]\n\n셋째.")},
        StreamedAnswerCase{"table rows grown word by word with short rows and blanks before the bars",
                           QStringLiteral("| 항목 | 담당 | 기한 |\n|---|---|---|\n| 회의 준비 자료  | 민지 |  화요일 오후 |\n"
                                          "| 12 | 준호\n| 예산, 검토 (초안) |\n|마지막 행이에요|끝|\n| 넓은 | 행 | 이에요 | 네 칸 |\n"
                                          "|  | **굵게** | `코드` |\n\n표 다음 문단.")},
        StreamedAnswerCase{"an answer ending inside a table row",
                           koreanParagraphs + QStringLiteral("\n\n| 이름 | 역할 |\n|---|---|\n| 민지 | 기획 |\n| 준호 | 개발 담당")},
        StreamedAnswerCase{"lines opening with spans",
                           QStringLiteral("- *기울임* 항목이에요\n*별 하나로 시작\n**굵게** 시작해요\n_밑줄_ 다음\n> `코드` 인용\n"
                                          "## *제목* 기울임\n1. __굵게__ 번호\n*\n* 목록이에요\n***\n`한 개 열림\n\n끝."),
                           true},
        StreamedAnswerCase{"a used-source line at the end",
                           QStringLiteral("💡 기억에 관련 정보가 없어 일반 지식으로 답할게요.\n\n서울의 인구는 약 940만 명이에요.\n\n"
                                          "출처는 통계청이에요.\n<<used: MEMO 2, WIKI 1>>")}),
    quorlin::test::CaseNames());

struct ExtendedLineCase {
    const char *name;
    QString shown;
    QString piece;
    friend void PrintTo(const ExtendedLineCase &c, std::ostream *out) { *out << c.name; }
};

class StreamedLineTest : public test::ChatFixture, public ::testing::WithParamInterface<ExtendedLineCase> {};

// Words added to the line being written are added to its block; nothing drawn is taken away.
TEST_P(StreamedLineTest, WordsAddedToALineAreAddedToItsBlock)
{
    const ExtendedLineCase &c = GetParam();
    QTextDocument document;
    StreamedMarkdown stream({&document, {}, {}}, {streamedBodySize, streamedMultiple, QString()});
    stream.show(c.shown);
    int removed = 0;
    QObject::connect(&document, &QTextDocument::contentsChange, &document,
                     [&](int, int charsRemoved, int) { removed += charsRemoved; });
    stream.show(c.shown + c.piece);
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(drawnBlocks({&document}) == oneShot(c.shown + c.piece));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StreamedLineTest,
    ::testing::Values(ExtendedLineCase{"a paragraph", QStringLiteral("문단이에요"), QStringLiteral(" 이어서.")},
                      ExtendedLineCase{"a list item", QStringLiteral("- 첫 항목"), QStringLiteral(" 이어서,")},
                      ExtendedLineCase{"a nested numbered item", QStringLiteral("  12. 번호"), QStringLiteral(" 항목이에요!")},
                      ExtendedLineCase{"a heading", QStringLiteral("## 제목"), QStringLiteral(" 이어서: 끝")},
                      ExtendedLineCase{"a quote", QStringLiteral("> 인용"), QStringLiteral(" (이어서")},
                      ExtendedLineCase{"a list item in a quote", QStringLiteral("> - 인용 목록"), QStringLiteral(" 계속")},
                      ExtendedLineCase{"a code line", QStringLiteral("```\nreturn value"), QStringLiteral(" - done;")},
                      ExtendedLineCase{"a code line ended by blanks", QStringLiteral("```\nreturn value"), QStringLiteral(" done  ")},
                      ExtendedLineCase{"a list item opening with a closed span", QStringLiteral("- *기울임* 항목"),
                                       QStringLiteral(" 이어서")},
                      ExtendedLineCase{"a paragraph opening with an open span", QStringLiteral("__굵게 시작"),
                                       QStringLiteral(" 계속")},
                      ExtendedLineCase{"a quote opening with code", QStringLiteral("> `코드` 인용"), QStringLiteral(" 계속")},
                      ExtendedLineCase{"a paragraph ended and the next begun", QStringLiteral("문단이에요"),
                                       QStringLiteral(" 끝.\n\n다음")},
                      ExtendedLineCase{"a list item ended by the next", QStringLiteral("- *첫* 항목 "), QStringLiteral("\n- 둘")},
                      ExtendedLineCase{"a heading ended before a table's header", QStringLiteral("## 제목"),
                                       QStringLiteral(" 끝\n| 가 | 나")},
                      ExtendedLineCase{"words ending in a blank", QStringLiteral("문단이에요"), QStringLiteral(" 이어서 ")},
                      ExtendedLineCase{"words after a blank", QStringLiteral("- 항목이에요 "), QStringLiteral("이어서")},
                      ExtendedLineCase{"code after a closed fence and a blank line",
                                       QStringLiteral("```\na\n```\n\n```python\n  x = [1"),
                                       QStringLiteral("]  # **굵게 아님** `코드` [1]")}),
    quorlin::test::CaseNames());

using StreamedWrappedLineTest = test::ChatFixture;

// The line being written is laid out alone: the lines it wrapped before sit in blocks of their
// own, each breaking where the whole line breaks; an ended line is one block again.
TEST_F(StreamedWrappedLineTest, TheLineBeingWrittenIsLaidOutAloneAndJoinedOnceEnded)
{
    const QString words = meetingSentence.repeated(4).trimmed();
    const QString answer = QStringLiteral("- ") + words + QStringLiteral("\n") + words + QStringLiteral("\n\n다음 문단.");
    constexpr qreal width = 160;
    const auto document = laidOutDocument(width);
    StreamedMarkdown stream({document.get(), {}, {}}, {streamedBodySize, streamedMultiple, QString()});
    for (qsizetype at = 3; at < answer.size() + 3; at += 3) {
        const QString text = answer.left(at);
        SCOPED_TRACE(text.toStdString());
        stream.show(text);
        EXPECT_EQ(document->lastBlock().layout()->lineCount(), 1);
        EXPECT_TRUE(drawnBlocks({document.get()}) == oneShot(text));
        EXPECT_EQ(laidOutLines({document.get()}), oneShotLines(text, width));
    }
    EXPECT_GT(oneShotLines(answer, width).first().size(), 5);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        EXPECT_FALSE(continuesLine(block)) << block.text().toStdString();
}

struct StreamedTableCase {
    const char *name;
    QString before; // shown whole before the table is streamed
    QString table;  // streamed character by character
    friend void PrintTo(const StreamedTableCase &c, std::ostream *out) { *out << c.name; }
};

class StreamedTableRowTest : public test::ChatFixture, public ::testing::WithParamInterface<StreamedTableCase> {};

// A table being written changes only when a line of it ends, and then shows the ended lines as a
// one-shot render of them would; the row left open when the answer ends is drawn by finish().
TEST_P(StreamedTableRowTest, ARowIsDrawnOnceWhenItsLineEnds)
{
    const StreamedTableCase &c = GetParam();
    QTextDocument document;
    StreamedMarkdown stream({&document, {}, {}}, {streamedBodySize, streamedMultiple, QString()});
    stream.show(c.before);
    document.documentLayout(); // a document tells its changes once it has a layout
    int changes = 0;
    QObject::connect(&document, &QTextDocument::contentsChange, &document, [&] { ++changes; });
    // The header is a paragraph until the separator under it ends.
    const qsizetype headerEnd = c.table.indexOf(u'\n') + 1;
    for (qsizetype at = 1; at <= c.table.size(); ++at) {
        const QString text = c.before + c.table.left(at);
        SCOPED_TRACE(text.toStdString());
        changes = 0;
        stream.show(text);
        if (at <= headerEnd)
            continue;
        const qsizetype ended = text.lastIndexOf(u'\n') + 1;
        EXPECT_EQ(changes > 0, ended == text.size());
        EXPECT_TRUE(drawnBlocks({&document}) == oneShot(text.left(ended)));
    }
    stream.finish();
    EXPECT_TRUE(drawnBlocks({&document}) == oneShot(c.before + c.table));
}

INSTANTIATE_TEST_SUITE_P(
    Tables, StreamedTableRowTest,
    ::testing::Values(
        StreamedTableCase{"rows after a paragraph", QStringLiteral("표로 정리했어요.\n\n"),
                          QStringLiteral("| 이름 | 역할 | 기한 |\n|---|:-:|---|\n| 민지 | 기획 담당, 12 | 화요일 |\n"
                                         "| 준호 |개발 |\n|마지막 행이에요|끝|\n| 넓은 | 행 | 이에요 | 네 칸 |\n")},
        StreamedTableCase{"a last row with no line end", QString(),
                          QStringLiteral("| 가 | 나 |\n|---|---|\n| 1 | 2 |\n| 민지  | **기획** `코드`")},
        StreamedTableCase{"a table after a code block", QStringLiteral("```\n| 코드 | 안 |\n```\n"),
                          QStringLiteral("| 이름 | 역할 |\n| --- | --- |\n| 민지 | 기획 |\n| 준호 |\n")}),
    quorlin::test::CaseNames());

using StreamingTextViewTest = test::ChatFixture;

TEST_F(StreamingTextViewTest, DrawsEachNewTextOnceAndKeepsItsChunksHeightForTheirWidth)
{
    auto *view = new StreamingTextView(QString(), 14.5, 1.72);
    showOnPage(view, {400, 300});
    view->setMarkdown(koreanParagraphs.left(40));
    const int renders = view->renderCount();
    view->setMarkdown(koreanParagraphs.left(40));
    EXPECT_EQ(view->renderCount(), renders);
    view->setMarkdown(koreanParagraphs.repeated(8));
    EXPECT_EQ(view->renderCount(), renders + 1);
    // Grown piece by piece it fills several chunks.
    for (qsizetype at = 40; at <= koreanParagraphs.size() * 8; at += 40)
        view->setMarkdown(koreanParagraphs.repeated(8).left(at));
    view->setMarkdown(koreanParagraphs.repeated(8));
    EXPECT_GT(view->chunks().size(), 1);
    // Each chunk is as tall as its own layout at its width, read without a new layout, also when
    // the view is given another width.
    QList<int> heightsAt400;
    for (const int width : {400, 200}) {
        SCOPED_TRACE(width);
        view->resize(width, view->heightForWidth(width));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        view->resize(width, view->heightForWidth(width)); // as the list does once told the new heights
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        int stacked = 0;
        for (StreamedChunkView *chunk : view->chunks()) {
            SCOPED_TRACE(view->chunks().indexOf(chunk));
            EXPECT_EQ(chunk->width(), width);
            EXPECT_EQ(chunk->height(), chunk->documentHeight());
            EXPECT_EQ(chunk->height(), int(std::ceil(chunk->document()->size().height())));
            EXPECT_EQ(chunk->y(), stacked);
            stacked += chunk->height();
            if (width == 400)
                heightsAt400.append(chunk->height());
            else
                EXPECT_GT(chunk->height(), heightsAt400.value(view->chunks().indexOf(chunk)));
        }
        EXPECT_EQ(view->height(), stacked);
    }
    EXPECT_EQ(view->plainText().count(QStringLiteral("마지막 문단이에요.")), 8);
}

// Layouts ask the view's height at widths it is not at, for their size hints, several times for
// each change; a chunk that laid a copy of its document out for each of them cost, in the chat's
// scroll area, a layout of every chunk per streamed piece. The view answers with the height of
// its chunks as they are.
TEST_F(StreamingTextViewTest, AskedAtAnotherWidthTheViewLaysNothingOut)
{
    auto *view = new StreamingTextView(QString(), 14.5, 1.72);
    showOnPage(view, {400, 300});
    view->setMarkdown(koreanParagraphs.repeated(4));
    view->resize(400, view->heightForWidth(400));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_GT(view->chunks().size(), 1);
    int stacked = 0;
    for (const StreamedChunkView *chunk : view->chunks())
        stacked += chunk->height();
    EXPECT_EQ(view->height(), stacked);
    EXPECT_EQ(view->heightForWidth(150), stacked);
    EXPECT_EQ(view->heightForWidth(900), stacked);
}

// The line being written, cut into blocks at its wraps, reads and copies as one paragraph.
TEST_F(StreamingTextViewTest, ALongLineBeingWrittenReadsAndCopiesAsOneParagraph)
{
    auto *view = new StreamingTextView(QString(), 14.5, 1.72);
    showOnPage(view, {240, 300});
    const QString words = meetingSentence.repeated(3).trimmed();
    const QString answer = QStringLiteral("첫 줄이에요.\n") + words;
    for (qsizetype at = 4; at < answer.size() + 4; at += 4)
        view->setMarkdown(answer.left(at));
    StreamedChunkView *live = view->chunks().last();
    ASSERT_GT(live->document()->blockCount(), 3);
    EXPECT_EQ(view->plainText(), answer);
    live->selectAll();
    live->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), answer);
    // Within the paragraph, from its second wrapped line on.
    QTextCursor part(live->document()->lastBlock().previous());
    part.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    live->setTextCursor(part);
    live->copy();
    EXPECT_TRUE(answer.endsWith(QGuiApplication::clipboard()->text()));
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(u'\n'));
}

// The line being written was cut where it wrapped at the old width: at a new one (the window
// resized, the list's scroll bar shown) it wraps as the whole line does there.
TEST_F(StreamingTextViewTest, ACutLineWrapsAnewAtANewWidth)
{
    auto *view = new StreamingTextView(QString(), 14.5, 1.72);
    showOnPage(view, {300, 400});
    const QString answer = meetingSentence.repeated(3).trimmed();
    qsizetype at = 4;
    for (; at < answer.size() / 2; at += 4)
        view->setMarkdown(answer.left(at));
    const auto shownLines = [view] {
        QList<QTextDocument *> documents;
        for (StreamedChunkView *chunk : view->chunks())
            documents.append(chunk->document());
        return laidOutLines(documents);
    };
    for (const int width : {420, 260}) {
        SCOPED_TRACE(width);
        view->resize(width, 400);
        EXPECT_EQ(shownLines(), oneShotLines(answer.left(at - 4), width));
        // …and the pieces after are cut at the new wraps.
        view->setMarkdown(answer.left(at));
        EXPECT_EQ(shownLines(), oneShotLines(answer.left(at), width));
        at += 4;
    }
}

// A table row being written waits for its line end; when the text stops inside it (the answer
// ended or paused), the row is drawn soon after, and is not taken back by the pieces that follow.
TEST_F(StreamingTextViewTest, ARowTheTextStopsInIsDrawnSoonAfter)
{
    auto *view = new StreamingTextView(QString(), 14.5, 1.72);
    showOnPage(view, {400, 300});
    const QString table = QStringLiteral("표예요.\n\n| 이름 | 역할 |\n|---|---|\n| 민지 | 기획 |\n");
    view->setMarkdown(table + QStringLiteral("| 준호 | 개"));
    EXPECT_FALSE(view->plainText().contains(QStringLiteral("준호")));
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return view->plainText().contains(QStringLiteral("개")); }))
        << view->plainText().toStdString();
    view->setMarkdown(table + QStringLiteral("| 준호 | 개발"));
    EXPECT_TRUE(view->plainText().contains(QStringLiteral("준호")));
    view->setMarkdown(table + QStringLiteral("| 준호 | 개발 |\n"));
    EXPECT_TRUE(view->plainText().contains(QStringLiteral("개발")));
    EXPECT_EQ(drawnBlocks({view->chunks().first()->document()}), oneShot(table + QStringLiteral("| 준호 | 개발 |\n")));
}

// Counts the resize events of each object it watches.
class ResizeCounter : public QObject {
public:
    QHash<QObject *, int> resizes;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        resizes[watched] += event->type() == QEvent::Resize;
        return false;
    }
};

// In the chat, the answer sits in a scroll area's column that takes its height for its width.
// A chunk that grew used to be squeezed first into the view's old height, every chunk resized,
// and grown back once the parents followed: a piece that added a line moved every chunk twice.
TEST_F(StreamingTextViewTest, ALineAddedInTheChatsColumnResizesOnlyTheLiveChunk)
{
    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    area.setWidgetResizable(true);
    auto *column = new QWidget;
    auto *list = new QVBoxLayout(column);
    auto *view = new StreamingTextView(QString(), 14.5, 1.72);
    list->addWidget(view);
    list->addStretch(1);
    area.setWidget(column);
    area.resize(400, 300);
    area.show();
    const QString answer = koreanParagraphs.repeated(8);
    for (qsizetype at = 40; at < answer.size() + 40; at += 40) {
        view->setMarkdown(answer.left(at));
        QCoreApplication::sendPostedEvents();
    }
    ASSERT_GT(view->chunks().size(), 2);
    ResizeCounter counter;
    for (StreamedChunkView *chunk : view->chunks())
        chunk->installEventFilter(&counter);
    const int height = view->chunks().last()->height();
    QString text = answer;
    for (int words = 1; view->chunks().last()->height() == height && words < 100; ++words) {
        text += QStringLiteral(" 이어서");
        view->setMarkdown(text);
        QCoreApplication::sendPostedEvents();
    }
    ASSERT_GT(view->chunks().last()->height(), height);
    // The column follows the view's new height in the event loop's next turns.
    const auto chunksHeight = [view] {
        int sum = 0;
        for (const StreamedChunkView *chunk : view->chunks())
            sum += chunk->height();
        return sum;
    };
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return view->height() == chunksHeight(); }))
        << view->height() << " " << chunksHeight();
    int stacked = 0;
    for (StreamedChunkView *chunk : view->chunks()) {
        SCOPED_TRACE(view->chunks().indexOf(chunk));
        EXPECT_EQ(counter.resizes.value(chunk), chunk == view->chunks().last() ? 1 : 0);
        EXPECT_EQ(chunk->height(), chunk->documentHeight());
        EXPECT_EQ(chunk->y(), stacked);
        stacked += chunk->height();
    }
    EXPECT_EQ(view->height(), stacked);
}

// Counts the queued calls an object is sent.
class QueuedCallCounter : public QObject {
public:
    int calls = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        calls += event->type() == QEvent::MetaCall;
        return false;
    }
};

TEST_F(StreamingTextViewTest, ANewLineQueuesNoCallToTheChunks)
{
    auto *view = new StreamingTextView(QString(), 14.5, 1.72);
    showOnPage(view, {400, 300});
    // As a list holds it: as tall as its text at its width.
    const auto show = [view](const QString &text) {
        view->setMarkdown(text);
        view->resize(400, view->heightForWidth(400));
        QCoreApplication::processEvents();
    };
    show(koreanParagraphs.left(20));
    QueuedCallCounter counter;
    for (StreamedChunkView *chunk : view->chunks())
        chunk->installEventFilter(&counter);
    const int height = view->chunks().last()->height();
    // Words added until the paragraph wraps: the chunk grows by a line.
    for (int words = 1; view->chunks().last()->height() == height && words < 100; ++words)
        show(koreanParagraphs.left(20) + QStringLiteral(" 이어서").repeated(words));
    EXPECT_GT(view->chunks().last()->height(), height);
    EXPECT_EQ(counter.calls, 0);
}

} // namespace
} // namespace quorlin::ui::chat
