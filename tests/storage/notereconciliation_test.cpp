#include "storage/sourcenotefiles.h"
#include "sourcefixture.h"

#include "platform/fileattributes.h"
#include "platform/filemoves.h"
#include "storage/notereconciliation.h"
#include "storage/sourceidattribute.h"
#include "storage/sqlconnection.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace quorlin::storage {
namespace {

class NoteReconciliationTest : public test::SourceFixture {
protected:
    void SetUp() override
    {
        SourceFixture::SetUp();
        const QString probe = dataPath(QStringLiteral("probe"));
        writeText(probe, "x");
        const bool tagged = platform::FileAttributes::set(probe, QStringLiteral("probe"), "1");
        QFile::remove(probe);
        if (!tagged)
            GTEST_SKIP() << "the file system keeps no user attributes";
    }

    Source memo(const QString &title, int day = 1)
    {
        Source source = makeSource(title, at(day));
        insert(source);
        EXPECT_TRUE(SourceNoteFiles(*m_repository).writeMarkdown(title, source, SourceRevisionReason::generation).ok());
        return source;
    }

    QString notes(const QString &relative)
    {
        return QDir(locations().notesDirectory()).filePath(relative);
    }

    void move(const QString &from, const QString &to)
    {
        QDir().mkpath(QFileInfo(notes(to)).path());
        ASSERT_TRUE(platform::moveNoReplace(notes(from), notes(to)));
    }

    void copyKeepingAttributes(const QString &from, const QString &to)
    {
        ASSERT_TRUE(QFile::copy(notes(from), notes(to)));
        setSourceIdAttribute(*sourceIdAttribute(notes(from)), notes(to));
    }

    NoteReconciliation reconcile() { return reconcileNoteFiles(*m_repository); }
};

TEST_F(NoteReconciliationTest, RenamedAndMovedFilesAreFoundAgain)
{
    const Source renamed = memo(QStringLiteral("A"), 3);
    const Source intoFolder = memo(QStringLiteral("B"), 2);
    const Source untouched = memo(QStringLiteral("C"), 1);
    move(QStringLiteral("A.md"), QStringLiteral("A renamed.md"));
    move(QStringLiteral("B.md"), QStringLiteral("Work/Sub/B.md"));

    const NoteReconciliation result = reconcile();
    EXPECT_EQ(result.relinked, 2);
    EXPECT_TRUE(result.missing.isEmpty());
    EXPECT_EQ(stored(renamed.id)->markdownPath, QStringLiteral("notes/A renamed.md"));
    EXPECT_FALSE(stored(renamed.id)->folder);
    EXPECT_EQ(stored(intoFolder.id)->markdownPath, QStringLiteral("notes/Work/Sub/B.md"));
    EXPECT_EQ(stored(intoFolder.id)->folder, QStringLiteral("Work/Sub"));
    EXPECT_EQ(stored(untouched.id)->markdownPath, QStringLiteral("notes/C.md"));

    // Out to the top level again; a second run has nothing left to do.
    move(QStringLiteral("Work/Sub/B.md"), QStringLiteral("B.md"));
    EXPECT_EQ(reconcile().relinked, 1);
    EXPECT_FALSE(stored(intoFolder.id)->folder);
    EXPECT_EQ(reconcile().relinked, 0);
}

TEST_F(NoteReconciliationTest, TaggedCopiesFollowTheFirstPathOnlyWhenTheOriginalIsGone)
{
    const Source source = memo(QStringLiteral("N"));
    copyKeepingAttributes(QStringLiteral("N.md"), QStringLiteral("z copy.md"));
    copyKeepingAttributes(QStringLiteral("N.md"), QStringLiteral("b copy.md"));
    EXPECT_EQ(reconcile().relinked, 0);
    EXPECT_EQ(stored(source.id)->markdownPath, QStringLiteral("notes/N.md"));

    QFile::remove(notes(QStringLiteral("N.md")));
    EXPECT_EQ(reconcile().relinked, 1);
    EXPECT_EQ(stored(source.id)->markdownPath, QStringLiteral("notes/b copy.md"));
}

TEST_F(NoteReconciliationTest, MissingFilesAreReportedUnlessOnlyInTheCloud)
{
    const Source gone = memo(QStringLiteral("Gone"), 2);
    const Source evicted = memo(QStringLiteral("Cloud"), 1);
    const Source outside = memo(QStringLiteral("Out"), 3);
    QFile::remove(notes(QStringLiteral("Gone.md")));
    QFile::remove(notes(QStringLiteral("Cloud.md")));
    writeText(notes(QStringLiteral(".Cloud.md.icloud")), "placeholder");
    ASSERT_TRUE(platform::moveNoReplace(notes(QStringLiteral("Out.md")),
                                        dataPath(QStringLiteral("Out.md"))));

    for (int run = 0; run < 2; ++run) {
        const NoteReconciliation result = reconcile();
        EXPECT_EQ(result.missing, (QStringList{outside.id, gone.id}));
        EXPECT_EQ(result.relinked, 0);
    }
    EXPECT_EQ(stored(gone.id)->markdownPath, QStringLiteral("notes/Gone.md")); // only reported
}

TEST_F(NoteReconciliationTest, UntaggedFilesAtARecordedPathAreTaggedOthersIgnored)
{
    const Source source = memo(QStringLiteral("N"));
    // Another program replaced the file: no attribute any more.
    QFile::remove(notes(QStringLiteral("N.md")));
    writeText(notes(QStringLiteral("N.md")), "rewritten elsewhere");
    ASSERT_FALSE(sourceIdAttribute(notes(QStringLiteral("N.md"))));
    writeText(notes(QStringLiteral("Mine.md")), "the user's own file");
    writeText(notes(QStringLiteral("Stray.md")), "tagged with nobody");
    setSourceIdAttribute(QStringLiteral("NO-SUCH-MEMO"), notes(QStringLiteral("Stray.md")));
    writeText(notes(QStringLiteral("Upper.MD")), "x");
    setSourceIdAttribute(source.id, notes(QStringLiteral("Upper.MD")));

    const NoteReconciliation result = reconcile();
    EXPECT_EQ(result.relinked, 0);
    EXPECT_TRUE(result.missing.isEmpty());
    EXPECT_EQ(sourceIdAttribute(notes(QStringLiteral("N.md"))), source.id);
    EXPECT_FALSE(sourceIdAttribute(notes(QStringLiteral("Mine.md"))));
    EXPECT_EQ(stored(source.id)->markdownPath, QStringLiteral("notes/N.md"));
}

TEST_F(NoteReconciliationTest, AFileOfAnotherMemoIsNeverRetagged)
{
    // The user moved A's note onto B's recorded place, replacing B's file.
    const Source a = memo(QStringLiteral("A"), 2);
    const Source b = memo(QStringLiteral("B"), 1);
    QFile::remove(notes(QStringLiteral("B.md")));
    move(QStringLiteral("A.md"), QStringLiteral("B.md"));

    for (int run = 0; run < 2; ++run) {
        const NoteReconciliation result = reconcile();
        EXPECT_EQ(result.missing, QStringList{b.id});
        EXPECT_EQ(sourceIdAttribute(notes(QStringLiteral("B.md"))), a.id);
        EXPECT_EQ(stored(a.id)->markdownPath, QStringLiteral("notes/B.md"));
    }

    // A file at a recorded place tagged with an id no memo has is taken over.
    const Source c = memo(QStringLiteral("C"), 3);
    setSourceIdAttribute(QStringLiteral("DELETED-MEMO"), notes(QStringLiteral("C.md")));
    EXPECT_TRUE(reconcile().missing == QStringList{b.id});
    EXPECT_EQ(sourceIdAttribute(notes(QStringLiteral("C.md"))), c.id);
}

TEST_F(NoteReconciliationTest, FilelessMemosLeaveVanishedFolders)
{
    Source kept = makeSource(QStringLiteral("Kept"));
    kept.folder = QStringLiteral("Still");
    Source lifted = makeSource(QStringLiteral("Lifted"));
    lifted.folder = QStringLiteral("Removed/Sub");
    insert(kept);
    insert(lifted);
    QDir().mkpath(notes(QStringLiteral("Still")));

    const NoteReconciliation result = reconcile();
    EXPECT_EQ(result.relinked, 0);
    EXPECT_EQ(stored(kept.id)->folder, QStringLiteral("Still"));
    EXPECT_FALSE(stored(lifted.id)->folder);
}

TEST_F(NoteReconciliationTest, UnreadableRowsChangeNothing)
{
    const Source source = memo(QStringLiteral("N"));
    // A column the reconciliation's light rows read (the capture time orders what is missing).
    exec(QStringLiteral("UPDATE source SET captured_at = 'bogus'"));
    move(QStringLiteral("N.md"), QStringLiteral("Moved.md"));
    const NoteReconciliation result = reconcile();
    EXPECT_EQ(result.relinked, 0);
    EXPECT_TRUE(result.missing.isEmpty());
    exec(QStringLiteral("UPDATE source SET captured_at = created_at"));
    EXPECT_EQ(stored(source.id)->markdownPath, QStringLiteral("notes/N.md"));
}

} // namespace
} // namespace quorlin::storage
