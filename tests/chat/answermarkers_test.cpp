/*
 * Checks how markers written into a chat answer are recognised, turned into references and removed
 * from the shown text. A gate holds back the start of a stream until it is clear whether the
 * answer opens with the no-memory marker. Used-source lines are parsed into labels, and the labels
 * are matched against the search results to give the cited references. Display cleaning removes
 * used-source lines and bracketed source numbers, and the streamed cleaner must agree with the
 * whole-text one after every piece.
 */
#include "chat/answermarkers.h"
#include "chat/chatreference.h"

#include <QHash>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorlin::chat {
namespace {

// The full sentence as an answer would carry it. The marker itself is only its opening, so
// detection does not depend on how the sentence ends.
const QString markerLine = QStringLiteral("💡 기억에 관련 정보가 없어 일반 지식으로 답변합니다.");

// Runs deltas through a fresh gate and returns what each one showed, then what finish gave.
QStringList gateOutputs(const QStringList &deltas)
{
    NoMemoryStreamGate gate;
    QStringList shown;
    for (const QString &delta : deltas)
        shown.append(gate.filter(delta));
    // The output therefore has one entry more than deltas; the last is what was still held at the
    // end.
    shown.append(gate.finish());
    return shown;
}

TEST(NoMemoryMarker, DetectAndStrip)
{
    // Counted over the opening words and spaces, 2 + 1 + 3 + 1 + 2 + 1 + 3 + 1 + 2 = 16.
    EXPECT_EQ(noMemoryMarker().size(), 16); // the bulb is two UTF-16 units
    EXPECT_TRUE(startsWithNoMemoryMarker(markerLine));
    // White space before the marker is skipped, including U+2028, the Unicode line separator.
    EXPECT_TRUE(startsWithNoMemoryMarker(QStringLiteral(" \n\u2028") + markerLine));
    EXPECT_FALSE(startsWithNoMemoryMarker(QStringLiteral("답: ") + markerLine));
    EXPECT_FALSE(startsWithNoMemoryMarker(QStringLiteral("💡 기억에")));

    // The whole marker line goes, not just the 16 matched units, and the remaining text is
    // trimmed.
    EXPECT_EQ(stripNoMemoryMarker(markerLine + QStringLiteral("\n\n  파리는 프랑스의 수도예요. \n")),
              QStringLiteral("파리는 프랑스의 수도예요."));
    EXPECT_EQ(stripNoMemoryMarker(QStringLiteral("\n") + markerLine), QString());
    const QString plain = QStringLiteral("  그대로 둡니다 ");
    // Without a marker the text comes back unchanged, outer spaces included.
    EXPECT_EQ(stripNoMemoryMarker(plain), plain);
}

TEST(NoMemoryStreamGate, HoldsAndReleasesAsTheOpeningIsSettled)
{
    struct Case {
        const char *name;
        QStringList deltas;
        QStringList shown; // one per delta, then finish
    };
    // Text is held only while it could still become the marker. "💡 팁" differs at the first letter
    // after the space and is released at once, whereas a lone "💡" stays held until finish gives it
    // back. After a marker line, the white space before the body is dropped, so "\n\n 본문" shows as
    // "본문", but the space in the next delta is kept.
    const Case cases[] = {
        {"marker over several deltas",
         {"💡 기억에 ", "관련 정보가 없어 일반", " 지식으로 답변합니다.", "\n\n 본문", " 이어짐"},
         {"", "", "", "본문", " 이어짐", ""}},
        {"line break held, released with text",
         {"\n", "안녕하세요", "!"},
         {"", "\n안녕하세요", "!", ""}},
        {"bulb and another word released at once",
         {"💡 팁: ", "이렇게"},
         {"💡 팁: ", "이렇게", ""}},
        {"only the marker line",
         {"💡 기억에 관련 정보가 없어 ", "일반 지식으로 답변합니다."},
         {"", "", ""}},
        {"short answer ends while held",
         {"💡"},
         {"", "💡"}},
        {"ordinary first delta",
         {"서울은", " 수도"},
         {"서울은", " 수도", ""}},
        {"long ordinary first delta",
         {"이 답변은 마커와 상관없는 충분히 긴 문장입니다"},
         {"이 답변은 마커와 상관없는 충분히 긴 문장입니다", ""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gateOutputs(c.deltas), c.shown) << c.name;
}

TEST(NoMemoryStreamGate, ForwardSkipsEmptyTextAndFinishIsOnce)
{
    NoMemoryStreamGate gate;
    QStringList handed;
    const auto handler = [&](const QString &text) { handed.append(text); };
    // This is still a prefix of the marker, so it is held and the handler is not called with an
    // empty string.
    gate.forward(QStringLiteral("💡 기억"), handler);
    EXPECT_TRUE(handed.isEmpty());
    // The next letter rules the marker out, so the held part and this delta arrive joined in one
    // call.
    gate.forward(QStringLiteral("할 점"), handler);
    EXPECT_EQ(handed, QStringList{QStringLiteral("💡 기억할 점")});
    // Everything was already handed over, so finish has nothing to give; a second call must not
    // repeat any text.
    EXPECT_EQ(gate.finish(), QString());
    EXPECT_EQ(gate.finish(), QString());
}

TEST(NoMemoryStreamGate, DeltasFromAnotherThreadThenFinish)
{
    NoMemoryStreamGate gate;
    QString shown;
    std::thread stream([&] {
        for (int i = 0; i < 2000; ++i)
            shown += gate.filter(QStringLiteral("가"));
    });
    // Joining first orders all filter calls before finish, so the total can be compared exactly.
    stream.join();
    shown += gate.finish();
    EXPECT_EQ(shown, QString(2000, u'가'));
}

TEST(UsedSources, ParseTheLastLine)
{
    using K = UsedSource::Kind;
    // No used-source line gives nullopt, while a line that names no source gives an empty list.
    // References are later chosen differently for the two.
    EXPECT_EQ(parseUsedSources(QStringLiteral("답변")), std::nullopt);
    // Case and the short forms M and W do not matter. Repeats are kept at this stage, so M1 and
    // memo 1 give two equal entries.
    EXPECT_EQ(parseUsedSources(QStringLiteral("답\n<<used: WIKI 2, M1, memo 1, w 3>>")),
              (QList<UsedSource>{{K::wiki, 2}, {K::memo, 1}, {K::memo, 1}, {K::wiki, 3}}));
    // With two markers in the text only the last one counts, so MEMO 9 is not reported.
    EXPECT_EQ(parseUsedSources(QStringLiteral("<<used: MEMO 9>> 중간 << USED : wiki 1 >>")),
              (QList<UsedSource>{{K::wiki, 1}}));
    EXPECT_EQ(parseUsedSources(QStringLiteral("<<used: 없음>>")), QList<UsedSource>{});
    // A number beyond 64 bits is left out; the rest still counts.
    EXPECT_EQ(parseUsedSources(QStringLiteral("<<used: MEMO 99999999999999999999999, MEMO 2>>")),
              (QList<UsedSource>{{K::memo, 2}}));
}

// Builds references in the order of ids, which is also the order that the numbers in an answer
// refer to.
QList<ChatReference> refs(ChatReferenceKind kind, const QStringList &ids)
{
    QList<ChatReference> list;
    for (const QString &id : ids)
        list.append({kind, id, QStringLiteral("제목 ") + id, 0.5f});
    return list;
}

TEST(UsedSources, ReferencesByLabel)
{
    const auto wikis = refs(ChatReferenceKind::wiki, {"W1", "W2"});
    const auto notes = refs(ChatReferenceKind::memo, {"N1", "N2", "N3"});
    struct Case {
        const char *answer;
        QStringList ids;
    };
    // Numbers count from 1, so WIKI 2 is W2, and M1 with memo 1 yields N1 once. Wikis come before
    // notes whatever order the answer uses. Numbers outside the list are dropped: 0, -1 and 4 for
    // three notes, and the largest signed 64-bit value, which still fits the type. An answer
    // without a used-source line falls back to the leading results, here W1, W2 and N1.
    const Case cases[] = {
        {"답\n<<used: WIKI 2, M1, memo 1>>", {"W2", "N1"}},
        {"<<used: MEMO 3, WIKI 1>>", {"W1", "N3"}},
        {"<<used: WIKI 3>>", {}},
        {"<<used: MEMO 0, MEMO -1, MEMO 4, MEMO 9223372036854775807>>", {}},
        {"<<used: 없음>>", {}},
        {"마커 없음", {"W1", "W2", "N1"}},
    };
    for (const Case &c : cases) {
        QStringList ids;
        for (const ChatReference &reference :
             usedReferences(QString::fromUtf8(c.answer), wikis, notes))
            ids.append(reference.id);
        EXPECT_EQ(ids, c.ids) << c.answer;
    }
}

TEST(ChatReferences, AttachmentsFirstAndNoMemoryAnswersCiteNothingElse)
{
    QList<search::WikiSearchResult> wikis(1);
    wikis[0].wiki.id = QStringLiteral("W1");
    wikis[0].wiki.title = QStringLiteral("리뉴얼 위키");
    wikis[0].score = 0.8f;
    QList<search::SearchResult> notes(2);
    notes[0].source.id = QStringLiteral("N1");
    notes[0].source.title = QStringLiteral("견적서");
    notes[0].score = 0.6f;
    // The second note has the same id as the attachment below, to show that one item is not cited
    // twice.
    notes[1].source.id = QStringLiteral("A1");
    notes[1].source.title = QStringLiteral("첨부 파일");
    notes[1].score = 0.4f;
    const QList<ChatAttachment> attachments{
        {QStringLiteral("A1"), QStringLiteral("첨부.pdf"), QStringLiteral("본문"), std::nullopt}};

    const auto list = chatReferences(QStringLiteral("답\n<<used: MEMO 2, MEMO 1, WIKI 1>>"),
                                     wikis, notes, attachments);
    // MEMO 2 is the attached A1, so it appears once, first, with the attachment's file name and
    // score 1.0 instead of the note's title and 0.4. The cited wiki and the other note follow with
    // their search scores.
    const QList<ChatReference> expected{
        {ChatReferenceKind::memo, QStringLiteral("A1"), QStringLiteral("첨부.pdf"), 1.0f},
        {ChatReferenceKind::wiki, QStringLiteral("W1"), QStringLiteral("리뉴얼 위키"), 0.8f},
        {ChatReferenceKind::memo, QStringLiteral("N1"), QStringLiteral("견적서"), 0.6f},
    };
    EXPECT_EQ(list, expected);
    EXPECT_EQ(storedReferenceList(list), QStringLiteral("memo:A1,wiki:W1,memo:N1"));
    // An empty list is stored as an absent value, not as an empty string.
    EXPECT_EQ(storedReferenceList({}), std::nullopt);

    // The answer cites WIKI 1, but the no-memory marker overrides that and only the attachment
    // remains.
    EXPECT_EQ(chatReferences(markerLine + QStringLiteral("\n답 <<used: WIKI 1>>"), wikis, notes,
                             attachments),
              expected.mid(0, 1));
    EXPECT_TRUE(chatReferences(markerLine, wikis, notes, {}).isEmpty());
}

TEST(ChatReferences, EqualityAndHashTreatSignedZeroAlike)
{
    const ChatReference a{ChatReferenceKind::memo, QStringLiteral("x"), QStringLiteral("t"), 0.0f};
    ChatReference b = a;
    b.score = -0.0f;
    EXPECT_EQ(a, b);
    // Values that compare equal must hash equally, or a QSet could hold both. The two zeros
    // compare equal as floats although their bits differ.
    EXPECT_EQ(qHash(a), qHash(b));
    b.kind = ChatReferenceKind::wiki;
    EXPECT_NE(a, b);
    QSet<ChatReference> set{a, b};
    // Different kinds keep the two apart even though the id and title match.
    EXPECT_EQ(set.size(), 2);
}

TEST(StripUsedMarkers, DisplayText)
{
    struct Case {
        const char *name;
        const char *text;
        const char *shown;
    };
    // An opening that could still grow into a used-source line is hidden at the end of the text,
    // down to a single "<". Once other text follows, as in "a < b" or "x << 2", it is kept. A
    // source number takes the space before it along, so "수도예요 [1]." becomes "수도예요.", while
    // removing a used-source marker in mid-line leaves the spaces on both sides.
    const Case cases[] = {
        {"final line", "답입니다.\n<<used: WIKI 1, MEMO 3>>", "답입니다."},
        {"two markers", "앞 <<used: M1>> 뒤\n<<USED: w2>>", "앞  뒤"},
        {"unfinished at the end", "답입니다.\n<< use", "답입니다."},
        {"bare opening", "답입니다. <<", "답입니다."},
        {"unfinished with items", "답입니다.\n<<used: WIKI 1, MEM", "답입니다."},
        {"single less-than", "답입니다. \n<", "답입니다."},
        {"less-than with text kept", "a < b 입니다", "a < b 입니다"},
        {"other double angle kept", "x << 2 는 시프트", "x << 2 는 시프트"},
        {"bracket number with space", "서울이 수도예요 [1]. 맞아요[12]!", "서울이 수도예요. 맞아요!"},
        // A source number inside a used-source line must not leave the line behind once it goes.
        {"number inside a used line", "<<[8]used: WIKI 1>>", ""},
        {"number inside a final used line", "답입니다 [2].\n<<[8]used: WIKI 1, [3]MEMO 2>>", "답입니다."},
        {"number inside an unfinished used line", "답입니다.\n<<[8]use", "답입니다."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stripUsedMarkers(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown))
            << c.name;
}

TEST(RemoveBracketNumbers, CodeIsLeftAlone)
{
    struct Case {
        const char *name;
        const char *text;
        const char *result;
    };
    // A number directly after a Latin identifier is an index and stays, as in arr[0]; after a
    // Korean word it is a citation and goes. A code span closes only with as many backticks as
    // opened it, so the single one inside "``a ` [1]``" does not end it. A fence left open
    // protects everything to the end of the text.
    const Case cases[] = {
        {"indexes after identifiers", "Use arr[0] and a[12], m_x[3].", "Use arr[0] and a[12], m_x[3]."},
        {"inline code", "값은 `list [1]` 입니다 [2]", "값은 `list [1]` 입니다"},
        {"double backtick span", "``a ` [1]`` 끝 [3]", "``a ` [1]`` 끝"},
        {"unmatched backtick is prose", "`열림 [1]", "`열림"},
        {"a stray backtick does not reach a later paragraph", "첫 문단 `열림\n\n둘째 문단 [1] 그리고 `코드` 끝 [2]",
         "첫 문단 `열림\n\n둘째 문단 그리고 `코드` 끝"},
        {"a span ends on its line", "값 `열림\n다음 줄 [1] `닫힘` [2]", "값 `열림\n다음 줄 `닫힘`"},
        {"fenced block",
         "설명 [1]\n```python\nx = [1]\nprint(x [2])\n```\n끝 [2]",
         "설명\n```python\nx = [1]\nprint(x [2])\n```\n끝"},
        {"tilde fence left open",
         "보기\n~~~\n[1] 첫 줄\n",
         "보기\n~~~\n[1] 첫 줄"},
        {"Korean citation without space", "수도입니다[1].", "수도입니다."},
        {"trimmed", "  [1] 문장 \n", "문장"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(removeBracketNumbers(QString::fromUtf8(c.text)), QString::fromUtf8(c.result))
            << c.name;
}

// Cleaning a streamed answer piece by piece gives what cleaning each whole text gives, wherever
// the pieces are cut: next to the line feed that ends a settled line, inside a source number, a
// code span, a fence or a used-source line, and after text that can still turn into one.
TEST(StreamedMarkerStripper, EachPieceIsCleanedAsTheWholeText)
{
    struct Case {
        const char *name;
        const char *answer;
    };
    const Case cases[] = {
        {"source numbers at line starts and ends",
         "첫 줄이에요 [1]\n[2] 둘째 줄\n \n[3]\n셋째 [4] 줄\t\n\n\n[5]"},
        {"a fence holding numbers and blank lines",
         "설명 [1]\n```python\nx = [1]\n\n[2] 그대로\n```\n끝 [2]\n~~~\n[3]\n~~~\n다음 [4]"},
        {"a code span on one line and a stray backtick",
         "값은 `list [1]` 이에요 [2]\n`열림 [3]\n다음 `닫힘` [4]\n``a ` [5]`` 끝 [6]"},
        {"a used-source line at the end", "답이에요 [1].\n\n출처는 통계청이에요.\n<<used: MEMO 2, WIKI 1>>"},
        {"a used-source line over several lines", "답 [1]\n<<used:\nMEMO 1,\n WIKI 2>>\n끝 [2]"},
        {"a lone angle bracket and shifts in code", "a < b 이고 [1]\ncout << x;\n<<\n끝 [2] <"},
        {"a used-source line hidden by a source number", "앞 줄\n<<[8]used: M1>>\n뒤 [1]\n<"},
        {"an unfinished used-source line before text", "앞 [1]\n<<used M1\n뒤 줄 [2]\n<<us"},
        {"white space and markers only at the start", "\n \n[1]\n\n<<used: W1>>\n\n본문 [2]\n다음"},
        {"a line break tag", "표 <br> 안 [1]\n다음 줄 [2]"},
    };
    // Lines long enough to be settled in steps while they are written.
    const QString prose = QStringLiteral("회의에서 정한 일정은 다음 주 화요일 오후 세 시이고 담당자는 민지 님이에요 ");
    std::vector<std::pair<std::string, QString>> answers;
    for (const Case &c : cases)
        answers.emplace_back(c.name, QString::fromUtf8(c.answer));
    answers.emplace_back("long lines with source numbers",
                         prose.repeated(8) + QStringLiteral("[1] ") + prose.repeated(8) + QStringLiteral("끝[2] 다음 [3]"));
    // The span opens only after a long stretch of plain text, so earlier parts may already be
    // settled when the backtick arrives.
    answers.emplace_back("a code span late in a long line",
                         prose.repeated(8) + QStringLiteral("`코드 [4]` ") + prose.repeated(8) + QStringLiteral(" [5]\n새 줄 [6]"));
    // The span opens at the very start and closes only after twelve repeats, so the opening
    // backtick must not be settled as plain prose in between.
    answers.emplace_back("a code span over a long line",
                         QStringLiteral("`열림 ") + prose.repeated(12) + QStringLiteral("` 닫힘 [7]"));
    // Being inside a fence has to carry over between pieces: [8] is code and stays, while [9]
    // after the closing fence is removed.
    answers.emplace_back("a long line in a fence and after it",
                         QStringLiteral("```\n") + prose.repeated(12) + QStringLiteral("[8]\n```\n") + prose.repeated(12)
                             + QStringLiteral("[9]"));
    answers.emplace_back("used-source markers in long lines",
                         prose.repeated(10) + QStringLiteral("<<used: MEMO 1>> ") + prose.repeated(10) + QStringLiteral("<<us"));
    answers.emplace_back("a tilde in a long line", prose.repeated(10) + QStringLiteral("~~~ ") + prose.repeated(10) + QStringLiteral(" [1]"));
    answers.emplace_back("a long first line between blanks", QStringLiteral("   ") + prose.repeated(12) + QStringLiteral("    \n  "));
    for (const auto &[name, answer] : answers) {
        // Size 1 cuts at every position; the larger sizes let several deciding characters arrive
        // together.
        for (const qsizetype pieceSize : {1, 2, 3, 7}) {
            StreamedMarkerStripper stripper;
            // left() returns the whole text when asked for more than there is, so the last round
            // covers the complete answer even if its length is no multiple of pieceSize. With
            // length 10 and pieces of 3, at runs 3, 6, 9, 12 and then stops.
            for (qsizetype at = pieceSize;; at += pieceSize) {
                const QString streamed = answer.left(at);
                // The whole-text function is the reference, applied to every prefix and not only
                // to the finished answer.
                ASSERT_EQ(stripper.strip(streamed), stripUsedMarkers(streamed))
                    << name << ", pieces of " << pieceSize << ", after " << streamed.toStdString();
                if (at >= answer.size())
                    break;
            }
        }
        // A text that does not extend the last one is cleaned whole.
        StreamedMarkerStripper stripper;
        stripper.strip(answer);
        // Shares the first half with the previous text and then differs, so anything settled
        // beyond that point has to be discarded.
        const QString other = answer.left(answer.size() / 2) + QStringLiteral("\n다른 끝 [9]");
        EXPECT_EQ(stripper.strip(other), stripUsedMarkers(other)) << name;
    }
    // A long line being written is settled in steps: each piece cleans only what follows.
    StreamedMarkerStripper stripper;
    // There is no line feed here, so only the stepwise settling within a line can make progress.
    // The prose holds no markers either, so cleaning shortens nothing and the settled length can
    // be measured against the line.
    const QString line = prose.repeated(20);
    for (qsizetype at = 1; at <= line.size(); ++at)
        stripper.strip(line.left(at));
    // At most one step plus the margin may remain unsettled at the end. If settling stopped
    // working, the output would still be right, but each piece would clean the whole line again.
    EXPECT_GE(stripper.settled().size(),
              line.size() - StreamedMarkerStripper::settleStep - StreamedMarkerStripper::settleMargin);
}

} // namespace
} // namespace quorlin::chat
