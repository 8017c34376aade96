// The read-only view of a very long text: where its slices end, that a long text comes in over
// several event-loop turns and ends up whole, and that a new text replaces one still coming in.
#include "editorsfixture.h"
#include "support/casenames.h"
#include "support/eventpolls.h"
#include "ui/editors/longtextreader.h"

#include <QSignalSpy>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace quorlin::ui::editors {
namespace {

// Numbered Korean lines, count of them.
QString readerLines(int count)
{
    QString text;
    for (int n = 0; n < count; ++n)
        text += QStringLiteral("%1번째 줄: 오늘 읽은 글에서 옮겨 적은 문장\n").arg(n);
    return text;
}

struct SliceCase {
    const char *name;
    QString text;
    qsizetype from;
    qsizetype length;
    qsizetype end;
    friend void PrintTo(const SliceCase &c, std::ostream *out) { *out << c.name; }
};

class LongTextReaderSliceTest : public ::testing::TestWithParam<SliceCase> {};

TEST_P(LongTextReaderSliceTest, EndsAfterALineBreakNearItsEndAndNeverInsideAPair)
{
    const SliceCase &c = GetParam();
    EXPECT_EQ(LongTextReader::sliceEnd(c.text, c.from, c.length), c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Slices, LongTextReaderSliceTest,
    ::testing::Values(
        SliceCase{"rest shorter than a slice", QStringLiteral("가나다"), 1, 8, 3},
        SliceCase{"rest exactly a slice", QStringLiteral("가나다라"), 0, 4, 4},
        SliceCase{"line break in the last quarter", QStringLiteral("가나다라마바\n사아자차카"), 0, 8, 7},
        SliceCase{"line break too early is ignored", QStringLiteral("가\n나다라마바사아자차카"), 0, 8, 8},
        SliceCase{"line break counted from the start", QStringLiteral("가나\n다라마바사아자\n차카타파"), 3, 8, 11},
        SliceCase{"pair not split at the end", QStringLiteral("가나다라마바사🙂아자"), 0, 8, 7},
        SliceCase{"pair ending at the end kept", QStringLiteral("가나다라마바🙂아자"), 0, 8, 8}),
    quorlin::test::CaseNames());

class LongTextReaderTest : public test::EditorsFixture {};

TEST_F(LongTextReaderTest, LongTextComesInOverSeveralTurnsAndEndsWhole)
{
    const QString text = readerLines(40'000); // about 1.2 M characters, several slices
    ASSERT_GT(text.size(), 4 * LongTextReader::sliceLength);
    LongTextReader reader;
    reader.resize(600, 400);
    reader.show();
    QSignalSpy filled(&reader, &LongTextReader::filled);
    reader.setText(text);
    // The first slice shows at once; the rest waits for the event loop.
    EXPECT_FALSE(reader.isFilled());
    EXPECT_EQ(filled.size(), 0);
    const int firstSlice = reader.document()->characterCount() - 1;
    EXPECT_GT(firstSlice, 0);
    EXPECT_LE(firstSlice, LongTextReader::sliceLength);
    EXPECT_TRUE(text.startsWith(reader.toPlainText()));

    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return reader.isFilled(); }));
    EXPECT_EQ(filled.size(), 1);
    EXPECT_EQ(reader.toPlainText(), text);
    EXPECT_TRUE(reader.isReadOnly());
    EXPECT_FALSE(reader.document()->isUndoAvailable());
}

TEST_F(LongTextReaderTest, NewTextReplacesOneStillComingIn)
{
    LongTextReader reader;
    reader.setText(readerLines(40'000));
    ASSERT_FALSE(reader.isFilled());
    const QString second = readerLines(3);
    reader.setText(second);
    EXPECT_TRUE(reader.isFilled());
    EXPECT_EQ(reader.toPlainText(), second);
    // Slices queued for the first text add nothing.
    QSignalSpy filled(&reader, &LongTextReader::filled);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(reader.toPlainText(), second);
    EXPECT_EQ(filled.size(), 0);
}

} // namespace
} // namespace quorlin::ui::editors
