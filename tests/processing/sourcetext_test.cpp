#include "processing/sourcetext.h"

#include <gtest/gtest.h>

namespace quorlin::processing {
namespace {

using storage::Source;
using storage::SourceType;

Source sourceOf(SourceType type)
{
    Source source;
    source.id = QStringLiteral("A1B2C3D4-0000-0000-0000-000000000001");
    source.type = type;
    return source;
}

TEST(SourceTextTest, OriginalTextFollowsTheSourceType)
{
    struct Case {
        SourceType type;
        QString expected;
    };
    const Case cases[] = {
        {SourceType::screenshot, QStringLiteral("화면 글자")},
        {SourceType::voice, QStringLiteral("녹음 내용")},
        {SourceType::note, QStringLiteral("본문")},
        {SourceType::selectedText, QStringLiteral("본문")},
        {SourceType::file, QStringLiteral("본문")},
    };
    for (const Case &c : cases) {
        Source source = sourceOf(c.type);
        source.content = QStringLiteral("본문");
        source.ocrText = QStringLiteral("화면 글자");
        source.transcript = QStringLiteral("녹음 내용");
        EXPECT_EQ(originalText(source), c.expected) << storage::sourceTypeName(c.type).toStdString();
        EXPECT_EQ(originalText(sourceOf(c.type)), QString());
    }
}

TEST(SourceTextTest, ContextLinesSkipUnsetAndEmptyFields)
{
    Source source = sourceOf(SourceType::selectedText);
    EXPECT_EQ(contextText(source), QString());
    source.application = QStringLiteral("Firefox");
    source.windowTitle = QString(""); // set but empty: no line
    source.url = QStringLiteral("https://example.com/a");
    EXPECT_EQ(contextText(source), QStringLiteral("Firefox\nhttps://example.com/a"));
    source.windowTitle = QStringLiteral("제목");
    EXPECT_EQ(contextText(source), QStringLiteral("Firefox\n제목\nhttps://example.com/a"));
}

TEST(SourceTextTest, NoteThatQuotesTheCapturedTextLeavesOutTheOriginal)
{
    Source source = sourceOf(SourceType::note);
    source.userNote = QStringLiteral("내 메모");
    source.content = QStringLiteral("회의는 3시");
    source.summary = QStringLiteral("요약"); // a note is present, so no summary block
    source.application = QStringLiteral("Notes");
    EXPECT_EQ(sourcePromptText(source, QStringLiteral("\n# 회의\n\n회의는 3시 \n\n")),
              QStringLiteral("[User Note]\n내 메모\n\n[Note]\n# 회의\n\n회의는 3시\n\n"
                             "[Context]\nNotes"));
    // The substring test is case-sensitive and exact.
    source.content = QStringLiteral("Meeting at 3");
    EXPECT_EQ(sourcePromptText(source, QStringLiteral("# meeting at 3")),
              QStringLiteral("[User Note]\n내 메모\n\n[Note]\n# meeting at 3\n\n"
                             "[Original]\nMeeting at 3\n\n[Context]\nNotes"));
}

TEST(SourceTextTest, MissingOrBlankNoteFallsBackToSummaryAndContent)
{
    Source source = sourceOf(SourceType::screenshot);
    source.summary = QStringLiteral("요약 한 줄");
    source.content = QStringLiteral("not used for screenshots");
    source.ocrText = QStringLiteral("인식된 글자");
    const QString expected = QStringLiteral("[Summary]\n요약 한 줄\n\n[Content]\n인식된 글자");
    EXPECT_EQ(sourcePromptText(source, std::nullopt), expected);
    EXPECT_EQ(sourcePromptText(source, QStringLiteral("\n\n \t\n")), expected);
}

TEST(SourceTextTest, EmptyButSetFieldsAddNoBlocks)
{
    Source source = sourceOf(SourceType::voice);
    source.userNote = QString("");
    source.summary = QString("");
    source.transcript = QString("");
    source.application = QString("");
    EXPECT_EQ(sourcePromptText(source, std::nullopt), QString());
    EXPECT_EQ(sourcePromptText(source, QStringLiteral("  ")), QString());
    // Fields other than the note are used as stored, blanks included.
    source.summary = QStringLiteral(" ");
    EXPECT_EQ(sourcePromptText(source, std::nullopt), QStringLiteral("[Summary]\n "));
}

} // namespace
} // namespace quorlin::processing
