#include "storage/notefilewriter.h"

#include "sourcefixture.h"
#include "storage/sourceidattribute.h"
#include "storage/sqlconnection.h"

#include <gtest/gtest.h>

namespace quorlin::storage {
namespace {

class NoteFileWriterTest : public quorlin::test::SourceFixture {
protected:
    // Points the memo's row at file, counting the calls.
    std::function<void(SqlConnection &)> pointAt(const Source &source, const QString &file)
    {
        return [this, id = source.id, path = locations().storedPath(file)](SqlConnection &db) {
            ++m_pointed;
            SourceRepository::updatePlacement(db, id, path, std::nullopt);
        };
    }

    int m_pointed = 0;
};

// The one move never replaces what lies at the target, and moves the file back when the row
// cannot follow.
TEST_F(NoteFileWriterTest, RelocateNeverReplacesAndUndoesWhenTheRowCannotFollow)
{
    Source source = makeSource(QStringLiteral("Move"));
    source.markdownPath = QStringLiteral("notes/Move.md");
    insert(source);
    const QString from = dataPath(*source.markdownPath);
    writeText(from, "mine");
    const NoteFileWriter writer(*m_queue, locations());

    const QString taken = dataPath(QStringLiteral("notes/Sub/Taken.md"));
    writeText(taken, "someone else's");
    auto refused = writer.relocate(from, taken, {}, pointAt(source, taken));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(readText(from), QStringLiteral("mine"));
    EXPECT_EQ(readText(taken), QStringLiteral("someone else's"));
    EXPECT_EQ(m_pointed, 0);

    const QString to = dataPath(QStringLiteral("notes/Sub/Moved.md"));
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON source "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QStringList tagged;
    const auto tag = [&](const QString &file) { tagged << file; };
    auto undone = writer.relocate(from, to, tag, pointAt(source, to));
    ASSERT_FALSE(undone.ok());
    EXPECT_TRUE(undone.error().isDatabase());
    EXPECT_EQ(readText(from), QStringLiteral("mine"));
    EXPECT_FALSE(QFileInfo::exists(to));
    EXPECT_EQ(tagged, (QStringList{to, from}));
    EXPECT_EQ(stored(source.id)->markdownPath, QStringLiteral("notes/Move.md"));

    exec(QStringLiteral("DROP TRIGGER refuse"));
    ASSERT_TRUE(writer.relocate(from, to, tag, pointAt(source, to)).ok());
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(readText(to), QStringLiteral("mine"));
    EXPECT_EQ(stored(source.id)->markdownPath, QStringLiteral("notes/Sub/Moved.md"));
}

} // namespace
} // namespace quorlin::storage
