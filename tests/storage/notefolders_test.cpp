#include "storage/sourcenotefiles.h"
#include "sourcefixture.h"

#include "storage/notefolders.h"
#include "storage/notereconciliation.h"
#include "storage/sourceidattribute.h"
#include "storage/sqlconnection.h"
#include "support/logcapture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace quorlin::storage {
namespace {

using Failure = NoteFolderError::Failure;

class NoteFoldersTest : public test::SourceFixture {
protected:
    QString notes(const QString &relative = QString())
    {
        return relative.isEmpty() ? locations().notesDirectory()
                                  : QDir(locations().notesDirectory()).filePath(relative);
    }

    void makeFolder(const QString &path) { ASSERT_TRUE(QDir().mkpath(notes(path))); }

    // A memo with a note file in folder (none: the top level).
    Source memo(const QString &title, std::optional<QString> folder, int day = 1)
    {
        Source source = makeSource(title, at(day));
        insert(source);
        if (folder) {
            makeFolder(*folder);
            EXPECT_TRUE(m_queue->write([&](SqlConnection &db) {
                SourceRepository::setFolder(db, source.id, folder);
            }).ok());
        }
        EXPECT_TRUE(SourceNoteFiles(*m_repository).writeMarkdown(title + QStringLiteral(" text"), source,
                                                SourceRevisionReason::generation).ok());
        return source;
    }

    static std::optional<Failure> failureOf(const Result<QString, NoteFolderError> &result)
    {
        return result.ok() ? std::nullopt : result.error().failure();
    }
};

TEST_F(NoteFoldersTest, PathHelpers)
{
    EXPECT_EQ(NoteFolders::leafName(QStringLiteral("Work/Projects")), QStringLiteral("Projects"));
    EXPECT_EQ(NoteFolders::leafName(QStringLiteral("Work")), QStringLiteral("Work"));
    EXPECT_EQ(NoteFolders::leafName(QStringLiteral("a//b/")), QStringLiteral("b"));
    EXPECT_EQ(NoteFolders::parentPath(QStringLiteral("Work/Projects")), QStringLiteral("Work"));
    EXPECT_EQ(NoteFolders::parentPath(QStringLiteral("a//b")), QStringLiteral("a"));
    EXPECT_FALSE(NoteFolders::parentPath(QStringLiteral("Work")));

    EXPECT_FALSE(NoteFolders::relativeFolderPath(locations(), notes()));
    EXPECT_FALSE(NoteFolders::relativeFolderPath(locations(), notes() + QStringLiteral("/")));
    EXPECT_FALSE(NoteFolders::relativeFolderPath(locations(), locations().dataRoot()));
    EXPECT_FALSE(NoteFolders::relativeFolderPath(locations(), notes() + QStringLiteral("-other/x")));
    EXPECT_EQ(NoteFolders::relativeFolderPath(locations(), notes(QStringLiteral("Work/Projects/"))),
              QStringLiteral("Work/Projects"));
}

TEST_F(NoteFoldersTest, CreateTakesTheNextFreeNameAndListsSorted)
{
    EXPECT_EQ(NoteFolders::create(locations(), QStringLiteral("Work"), std::nullopt).valueOr({}),
              QStringLiteral("Work"));
    EXPECT_EQ(NoteFolders::create(locations(), QStringLiteral(" Work "), std::nullopt).valueOr({}),
              QStringLiteral("Work 2"));
    writeText(notes(QStringLiteral("Work 3")), "a plain file blocks the name");
    EXPECT_EQ(NoteFolders::create(locations(), QStringLiteral("Work"), std::nullopt).valueOr({}),
              QStringLiteral("Work 4"));
    EXPECT_EQ(NoteFolders::create(locations(), QStringLiteral("회의/메모"), QStringLiteral("Work")).valueOr({}),
              QStringLiteral("Work/회의 메모"));
    makeFolder(QStringLiteral(".hidden/inner"));

    EXPECT_EQ(failureOf(NoteFolders::create(locations(), QStringLiteral(" ?*/ "), std::nullopt)),
              Failure::emptyName);
    EXPECT_EQ(NoteFolders::listFolders(locations()),
              (QStringList{"Work", "Work 2", "Work 4", "Work/회의 메모"}));
}

TEST_F(NoteFoldersTest, MovingMemosCarriesTheirFilesWithoutReplacingAny)
{
    const Source first = memo(QStringLiteral("Idea"), QStringLiteral("A"), 2);
    const Source second = memo(QStringLiteral("Idea"), QStringLiteral("B"), 1);
    Source bare = makeSource(QStringLiteral("Bare"));
    insert(bare);

    const QStringList failures = NoteFolders::moveSources(
        {first.id, second.id, bare.id, QStringLiteral("NO-SUCH")}, QStringLiteral("C"), *m_repository);
    EXPECT_EQ(failures, QStringList{QStringLiteral("NO-SUCH")});
    EXPECT_EQ(stored(first.id)->markdownPath, QStringLiteral("notes/C/Idea.md"));
    EXPECT_EQ(stored(second.id)->markdownPath, QStringLiteral("notes/C/Idea (2).md"));
    EXPECT_EQ(stored(second.id)->folder, QStringLiteral("C"));
    EXPECT_EQ(readText(notes(QStringLiteral("C/Idea (2).md"))), QStringLiteral("Idea text"));
    EXPECT_FALSE(QFileInfo::exists(notes(QStringLiteral("A/Idea.md"))));
    EXPECT_EQ(stored(bare.id)->folder, QStringLiteral("C"));
    EXPECT_FALSE(stored(bare.id)->markdownPath);

    // Already there: nothing happens and nothing fails.
    EXPECT_TRUE(NoteFolders::moveSources({first.id}, QStringLiteral("C"), *m_repository).isEmpty());
    EXPECT_EQ(stored(first.id)->markdownPath, QStringLiteral("notes/C/Idea.md"));
}

TEST_F(NoteFoldersTest, MovedFileGoesBackWhenItsRowCannotFollow)
{
    const Source source = memo(QStringLiteral("Idea"), std::nullopt);
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON source "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_EQ(NoteFolders::moveSources({source.id}, QStringLiteral("C"), *m_repository),
              QStringList{source.id});
    EXPECT_TRUE(QFileInfo::exists(notes(QStringLiteral("Idea.md"))));
    EXPECT_FALSE(QFileInfo::exists(notes(QStringLiteral("C/Idea.md"))));
    EXPECT_EQ(stored(source.id)->markdownPath, QStringLiteral("notes/Idea.md"));
}

TEST_F(NoteFoldersTest, MovingAMemoLeavesAnotherMemosNoteAtItsRecordedPlace)
{
    if (!attributesWork())
        GTEST_SKIP() << "the file system keeps no user attributes";
    const Source a = memo(QStringLiteral("A"), std::nullopt, 2);
    const Source b = memo(QStringLiteral("B"), std::nullopt, 1);
    moveNoteOnto(a, b);

    EXPECT_TRUE(NoteFolders::moveSources({b.id}, QStringLiteral("C"), *m_repository).isEmpty());
    EXPECT_EQ(stored(b.id)->folder, QStringLiteral("C"));
    EXPECT_FALSE(QFileInfo::exists(notes(QStringLiteral("C/B.md"))));
    EXPECT_EQ(readText(notes(QStringLiteral("B.md"))), QStringLiteral("A text"));
    EXPECT_EQ(sourceIdAttribute(notes(QStringLiteral("B.md"))), a.id);
}

TEST_F(NoteFoldersTest, RelocationRewritesTheRowsOfTheFolderAndItsSubfolders)
{
    const Source inSub = memo(QStringLiteral("Note"), QStringLiteral("Work/Sub"));
    const Source inWork = memo(QStringLiteral("Top"), QStringLiteral("Work"));
    const Source other = memo(QStringLiteral("Shop"), QStringLiteral("Workshop"));

    const auto moved = NoteFolders::move(QStringLiteral("Work"), QStringLiteral("Archive"), *m_repository);
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved.value(), QStringLiteral("Archive/Work"));
    EXPECT_EQ(stored(inSub.id)->folder, QStringLiteral("Archive/Work/Sub"));
    EXPECT_EQ(stored(inSub.id)->markdownPath, QStringLiteral("notes/Archive/Work/Sub/Note.md"));
    EXPECT_EQ(stored(inWork.id)->markdownPath, QStringLiteral("notes/Archive/Work/Top.md"));
    EXPECT_TRUE(QFileInfo::exists(notes(QStringLiteral("Archive/Work/Sub/Note.md"))));
    EXPECT_EQ(stored(other.id)->folder, QStringLiteral("Workshop"));
    EXPECT_EQ(stored(other.id)->markdownPath, QStringLiteral("notes/Workshop/Shop.md"));
}

TEST_F(NoteFoldersTest, FailedRowRewritePutsTheFolderBack)
{
    const Source source = memo(QStringLiteral("Note"), QStringLiteral("Work"));
    const Source before = *stored(source.id);
    // Fails the rewrite half-way: the row of a second memo refuses its update.
    const Source refusing = memo(QStringLiteral("Second"), QStringLiteral("Work/Sub"), 3);
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON source WHEN OLD.id = '%1' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(refusing.id));

    const auto renamed = NoteFolders::rename(QStringLiteral("Work"), QStringLiteral("Done"), *m_repository);
    ASSERT_FALSE(renamed.ok());
    EXPECT_FALSE(renamed.error().failure());
    EXPECT_TRUE(renamed.error().underlying().isDatabase());
    EXPECT_TRUE(QFileInfo::exists(notes(QStringLiteral("Work/Note.md"))));
    EXPECT_FALSE(QFileInfo::exists(notes(QStringLiteral("Done"))));
    EXPECT_EQ(stored(source.id), before);

    // A row whose other columns cannot be decoded moves with the folder: its place is all the
    // rename reads and writes, so no row is left with a stale path.
    exec(QStringLiteral("DROP TRIGGER refuse"));
    exec(QStringLiteral("UPDATE source_state SET processing_status = 'bogus' WHERE source_id = ?"), {refusing.id});
    const auto undecodable = NoteFolders::rename(QStringLiteral("Work"), QStringLiteral("Done"), *m_repository);
    ASSERT_TRUE(undecodable.ok());
    EXPECT_TRUE(QFileInfo::exists(notes(QStringLiteral("Done/Sub/Second.md"))));
    const auto place = m_queue->read([&](SqlConnection &db) {
        return db.queryOne(QStringLiteral("SELECT folder, markdown_path FROM source WHERE id = ?"), {refusing.id});
    });
    ASSERT_TRUE(place.ok() && place.value());
    EXPECT_EQ(place.value()->value("folder").toString(), QStringLiteral("Done/Sub"));
    EXPECT_EQ(place.value()->value("markdown_path").toString(), QStringLiteral("notes/Done/Sub/Second.md"));
}

TEST_F(NoteFoldersTest, RenameAndMoveRules)
{
    makeFolder(QStringLiteral("work"));
    makeFolder(QStringLiteral("A/Sub"));
    makeFolder(QStringLiteral("B"));
    const auto &repo = *m_repository;

    EXPECT_EQ(NoteFolders::rename(QStringLiteral("work"), QStringLiteral("Work"), repo).valueOr({}),
              QStringLiteral("Work"));
    EXPECT_TRUE(QFileInfo(notes(QStringLiteral("Work"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(notes(QStringLiteral("work"))));
    EXPECT_EQ(NoteFolders::rename(QStringLiteral("Work"), QStringLiteral("Work"), repo).valueOr({}),
              QStringLiteral("Work"));
    EXPECT_EQ(NoteFolders::rename(QStringLiteral("A"), QStringLiteral("B"), repo).valueOr({}),
              QStringLiteral("B 2"));
    EXPECT_EQ(failureOf(NoteFolders::rename(QStringLiteral("B"), QStringLiteral(" "), repo)),
              Failure::emptyName);

    // On this file system "work" and "Work" are two folders: a case-only rename onto another
    // folder takes the next free name instead of failing or merging.
    makeFolder(QStringLiteral("work"));
    EXPECT_EQ(NoteFolders::rename(QStringLiteral("work"), QStringLiteral("Work"), repo).valueOr({}),
              QStringLiteral("Work 2"));

    EXPECT_EQ(failureOf(NoteFolders::move(QStringLiteral("B 2"), QStringLiteral("B 2"), repo)),
              Failure::intoItself);
    EXPECT_EQ(failureOf(NoteFolders::move(QStringLiteral("B 2"), QStringLiteral("B 2/Sub"), repo)),
              Failure::intoItself);
    EXPECT_EQ(NoteFolders::move(QStringLiteral("B 2/Sub"), QStringLiteral("B 2"), repo).valueOr({}),
              QStringLiteral("B 2/Sub"));
    EXPECT_EQ(NoteFolders::move(QStringLiteral("B"), std::nullopt, repo).valueOr({}),
              QStringLiteral("B"));
    EXPECT_EQ(NoteFolders::move(QStringLiteral("B 2/Sub"), std::nullopt, repo).valueOr({}),
              QStringLiteral("Sub"));
    EXPECT_EQ(failureOf(NoteFolders::move(QStringLiteral("Gone"), QStringLiteral("B"), repo)),
              Failure::missing);
    EXPECT_EQ(failureOf(NoteFolders::rename(QStringLiteral("Gone"), QStringLiteral("X"), repo)),
              Failure::missing);
}

TEST_F(NoteFoldersTest, RelocationNeverLandsOnAnExistingFolder)
{
    makeFolder(QStringLiteral("A"));
    makeFolder(QStringLiteral("B")); // empty, and still not to be replaced
    const auto result = NoteFolders::relocate(QStringLiteral("A"), QStringLiteral("B"), *m_repository);
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(result.error().failure());
    EXPECT_TRUE(QFileInfo(notes(QStringLiteral("A"))).isDir());
}

TEST_F(NoteFoldersTest, DeleteLiftsMemosAndKeepsFoldersWithForeignFiles)
{
    const Source older = memo(QStringLiteral("Idea"), QStringLiteral("Work/Sub"), 1);
    const Source newer = memo(QStringLiteral("Idea"), QStringLiteral("Work"), 2);
    const Source clash = memo(QStringLiteral("Idea"), std::nullopt, 3);
    writeText(notes(QStringLiteral("Work/Sub/.DS_Store")), "x");

    EXPECT_TRUE(NoteFolders::deleteFolder(QStringLiteral("Work"), *m_repository).isRemoved());
    EXPECT_FALSE(QFileInfo::exists(notes(QStringLiteral("Work"))));
    EXPECT_FALSE(stored(newer.id)->folder);
    EXPECT_EQ(stored(newer.id)->markdownPath, QStringLiteral("notes/Idea (2).md"));
    EXPECT_EQ(stored(older.id)->markdownPath, QStringLiteral("notes/Idea (3).md"));
    EXPECT_EQ(stored(clash.id)->markdownPath, QStringLiteral("notes/Idea.md"));

    const Source kept = memo(QStringLiteral("Kept"), QStringLiteral("Mine"));
    writeText(notes(QStringLiteral("Mine/.my-own")), "user file");
    const FolderDeletion mine = NoteFolders::deleteFolder(QStringLiteral("Mine"), *m_repository);
    EXPECT_EQ(mine.outcome(), FolderDeletion::Outcome::foreignFiles);
    EXPECT_EQ(mine.description(), QStringLiteral(
        "메모는 위 폴더로 꺼냈지만, 앱이 모르는 파일이 남아 있어 폴더는 지우지 않았어요."));
    EXPECT_TRUE(QFileInfo::exists(notes(QStringLiteral("Mine/.my-own"))));
    EXPECT_FALSE(stored(kept.id)->folder);
    EXPECT_TRUE(QFileInfo::exists(notes(QStringLiteral("Kept.md"))));

    EXPECT_FALSE(NoteFolders::deleteFolder(QString(), *m_repository).isRemoved());
    EXPECT_TRUE(QFileInfo(notes()).isDir());
}

// A memo that could not be lifted is named as such, not as a file the program does not know,
// and keeps its folder even when it has no note file there yet.
TEST_F(NoteFoldersTest, DeleteNamesMemosThatCouldNotBeLifted)
{
    const Source filed = memo(QStringLiteral("Idea"), QStringLiteral("Work"));
    const Source pending = makeSource(QStringLiteral("P"), at(2));
    insert(pending);
    makeFolder(QStringLiteral("Plans"));
    ASSERT_TRUE(m_queue->write([&](SqlConnection &db) {
        SourceRepository::setFolder(db, pending.id, QStringLiteral("Plans"));
        db.execute(QStringLiteral("CREATE TRIGGER no_moves BEFORE UPDATE ON source "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }).ok());

    struct Case {
        QString folder;
        QString id;
    };
    for (const Case &c : {Case{QStringLiteral("Work"), filed.id}, Case{QStringLiteral("Plans"), pending.id}}) {
        SCOPED_TRACE(c.folder.toStdString());
        const FolderDeletion deletion = NoteFolders::deleteFolder(c.folder, *m_repository);
        EXPECT_EQ(deletion.outcome(), FolderDeletion::Outcome::memosLeft);
        EXPECT_EQ(deletion.memosLeftCount(), 1);
        EXPECT_EQ(deletion.description(),
                  QStringLiteral("메모 1개를 위 폴더로 꺼내지 못해 폴더는 지우지 않았어요."));
        EXPECT_TRUE(QFileInfo(notes(c.folder)).isDir());
        EXPECT_EQ(stored(c.id)->folder, c.folder);
    }
}

TEST_F(NoteFoldersTest, AFolderWhoseMemosCannotBeReadStays)
{
    // A memo filed in the folder with no note yet: only its row says it is there.
    const Source pending = makeSource(QStringLiteral("P"), at(1));
    insert(pending);
    makeFolder(QStringLiteral("Work"));
    ASSERT_TRUE(m_queue->write([&](SqlConnection &db) {
        SourceRepository::setFolder(db, pending.id, QStringLiteral("Work"));
        db.execute(QStringLiteral("ALTER TABLE source RENAME TO source_away"));
    }).ok());
    quorlin::test::LogCapture log;

    const FolderDeletion deletion = NoteFolders::deleteFolder(QStringLiteral("Work"), *m_repository);
    EXPECT_EQ(deletion.outcome(), FolderDeletion::Outcome::failed);
    EXPECT_FALSE(deletion.description().isEmpty());

    EXPECT_TRUE(QFileInfo(notes(QStringLiteral("Work"))).isDir());
    const QString line = QStringLiteral("[Quorlin] Reading the memos of folder Work failed: ");
    EXPECT_EQ(log.countStartingWith(line), 1);
}

TEST_F(NoteFoldersTest, NotesFolderThatCannotBeReadListsNothingAndReportsMissingNotes)
{
    const Source source = memo(QStringLiteral("N"), std::nullopt);
    ASSERT_TRUE(QDir(notes()).removeRecursively());
    writeText(notes(), "not a folder");

    EXPECT_TRUE(NoteFolders::listFolders(locations()).isEmpty());
    const NoteReconciliation result = reconcileNoteFiles(*m_repository);
    EXPECT_EQ(result.missing, QStringList{source.id});
    EXPECT_EQ(result.relinked, 0);
    const auto created = NoteFolders::create(locations(), QStringLiteral("Work"), std::nullopt);
    ASSERT_FALSE(created.ok());
    EXPECT_FALSE(created.error().failure()); // the file error, not a folder failure
}

} // namespace
} // namespace quorlin::storage
