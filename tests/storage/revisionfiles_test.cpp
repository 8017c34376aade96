// Revisions whose snapshot file is gone, as a process stopped between removing a snapshot file
// and its row leaves them: the listings skip them and the start-up sweep removes their rows,
// for note revisions and page revisions alike. The other way round, a snapshot file no row names
// is never left by a refused write, and the housekeeping removes those an earlier run left.

#include "storage/appdatabase.h"
#include "storage/revisionfiles.h"
#include "storage/sourcenotefiles.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"
#include "support/casenames.h"
#include "support/datarootfixture.h"
#include "support/storagefailure.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <ostream>

namespace quorlin::storage {
namespace {

enum class Kind { note, page };

const char *caseLabel(Kind kind)
{
    return kind == Kind::note ? "note" : "page";
}

void PrintTo(Kind kind, std::ostream *out)
{
    *out << caseLabel(kind);
}

class RevisionFilesTest : public test::DataRootFixture, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        ASSERT_TRUE(locations().ensureFolders().ok());
        m_queue = test::openMigratedTestDatabase(tempPath());
        ASSERT_NE(m_queue, nullptr);
    }

    bool isNote() const { return GetParam() == Kind::note; }
    QLatin1String table() const { return isNote() ? SourceRevision::tableName : WikiRevision::tableName; }
    RevisionTable revisionTable() const { return isNote() ? noteRevisionTable : pageRevisionTable; }

    // A note or page whose three texts left two revisions; returns its id.
    QString makeRecordWithTwoRevisions()
    {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QStringList texts{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
        if (isNote()) {
            Source source;
            source.id = id;
            source.type = SourceType::note;
            source.title = QStringLiteral("Note ") + id;
            source.capturedAt = now;
            source.createdAt = now;
            EXPECT_TRUE(m_queue->write([&](SqlConnection &db) { source.save(db); }).ok());
            for (const QString &text : texts)
                EXPECT_TRUE(SourceNoteFiles(SourceRepository(*m_queue, locations())).writeMarkdown(text, source, SourceRevisionReason::edit).ok());
        } else {
            Wiki page;
            page.id = id;
            page.title = QStringLiteral("Page ") + id;
            page.topicSlug = page.title.toLower();
            page.createdAt = now;
            page.updatedAt = now;
            for (const QString &text : texts)
                EXPECT_TRUE(WikiRepository(*m_queue, locations()).writeMarkdown(text, page, WikiRevisionReason::edit).ok());
        }
        return id;
    }

    // Every stored row's snapshot path, newest first, whether its file is there or not.
    QStringList storedSnapshots(const QString &id)
    {
        const QString owner = isNote() ? QStringLiteral("source_id") : QStringLiteral("wiki_id");
        return m_queue
            ->read([&](SqlConnection &db) {
                QStringList paths;
                for (const QVariantMap &row : db.queryAll(
                         QStringLiteral("SELECT snapshot_path FROM %1 WHERE %2 = ? ORDER BY created_at DESC")
                             .arg(table(), owner),
                         {id}))
                    paths.append(row.value(QStringLiteral("snapshot_path")).toString());
                return paths;
            })
            .valueOr({});
    }

    // The snapshot paths of the revisions the history lists.
    QStringList listedSnapshots(const QString &id)
    {
        return m_queue
            ->read([&](SqlConnection &db) {
                QStringList paths;
                if (isNote()) {
                    for (const SourceRevision &revision : SourceRepository::revisions(db, id, locations().dataRoot()))
                        paths.append(revision.snapshotPath);
                } else {
                    for (const WikiRevision &revision : WikiRepository::revisions(db, id, locations().dataRoot()))
                        paths.append(revision.snapshotPath);
                }
                return paths;
            })
            .valueOr({QStringLiteral("<read failed>")});
    }

    QString dataPath(const QString &relative) const
    {
        return locations().resolve(relative);
    }

    // The folder of the record's snapshots.
    QString revisionFolder(const QString &id) const
    {
        return QDir(isNote() ? locations().noteRevisionsDirectory() : locations().wikiRevisionsDirectory())
            .filePath(id);
    }
    // The names of the files in the record's snapshot folder, sorted.
    QStringList filesIn(const QString &id) const
    {
        return QDir(revisionFolder(id)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The snapshot files the record's rows name, sorted by name.
    QStringList namedFiles(const QString &id)
    {
        QStringList names;
        for (const QString &path : storedSnapshots(id))
            names.append(QFileInfo(path).fileName());
        names.sort();
        return names;
    }
    // A file at path holding text, last written at when.
    static void plant(const QString &path, const QByteArray &text, const QDateTime &when)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        const qint64 msecs = when.toMSecsSinceEpoch();
        const timespec times[2] = {{msecs / 1000, (msecs % 1000) * 1000000}, {msecs / 1000, (msecs % 1000) * 1000000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    static QString snapshotName()
    {
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".md");
    }
    // Writes the record's next text, as the repositories do.
    bool writeText(const QString &id, const QString &text)
    {
        if (isNote()) {
            auto source = m_queue->read([&](SqlConnection &db) { return SourceRepository::source(db, id); });
            return source.ok() && source.value()
                && SourceNoteFiles(SourceRepository(*m_queue, locations()))
                       .writeMarkdown(text, *source.value(), SourceRevisionReason::edit)
                       .ok();
        }
        auto page = m_queue->read([&](SqlConnection &db) { return WikiRepository::wiki(db, id); });
        return page.ok() && page.value()
            && WikiRepository(*m_queue, locations()).writeMarkdown(text, *page.value(), WikiRevisionReason::edit).ok();
    }

    std::unique_ptr<DatabaseQueue> m_queue;
};

TEST_P(RevisionFilesTest, ListingLeavesOutARevisionWhoseSnapshotIsGone)
{
    const QString id = makeRecordWithTwoRevisions();
    const QStringList stored = storedSnapshots(id);
    ASSERT_EQ(stored.size(), 2);
    ASSERT_EQ(listedSnapshots(id), stored);

    ASSERT_TRUE(QFile::remove(dataPath(stored[0])));
    EXPECT_EQ(listedSnapshots(id), QStringList{stored[1]});
    EXPECT_EQ(storedSnapshots(id), stored) << "listing removes nothing";
}

TEST_P(RevisionFilesTest, StartUpSweepRemovesOnlyRowsWhoseSnapshotIsGone)
{
    const QString damaged = makeRecordWithTwoRevisions();
    const QString intact = makeRecordWithTwoRevisions();
    const QStringList damagedBefore = storedSnapshots(damaged);
    const QStringList intactBefore = storedSnapshots(intact);
    ASSERT_EQ(damagedBefore.size(), 2);
    ASSERT_TRUE(QFile::remove(dataPath(damagedBefore[1])));

    // A data root out of reach (an unmounted drive) is no reason to forget any history.
    const auto unreachable = removeRevisionsWithoutSnapshots(*m_queue, table(), tempPath() + "/gone");
    ASSERT_TRUE(unreachable.ok());
    EXPECT_EQ(unreachable.value(), 0);
    EXPECT_EQ(storedSnapshots(damaged), damagedBefore);

    const auto swept = removeRevisionsWithoutSnapshots(*m_queue, table(), locations().dataRoot());
    ASSERT_TRUE(swept.ok());
    EXPECT_EQ(swept.value(), 1);
    EXPECT_EQ(storedSnapshots(damaged), QStringList{damagedBefore[0]});
    EXPECT_EQ(storedSnapshots(intact), intactBefore);

    const auto again = removeRevisionsWithoutSnapshots(*m_queue, table(), locations().dataRoot());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), 0);
}

// Another program holding the database refuses every write: each refused write of a new text,
// however often it is tried again, leaves the snapshots as they were, every one named by its row.
TEST_P(RevisionFilesTest, AWriteRefusedByALockLeavesNoSnapshotWithoutItsRow)
{
    using quorlin::test::StorageFailure;
    const QString id = makeRecordWithTwoRevisions();
    const QStringList before = namedFiles(id);
    ASSERT_EQ(before.size(), 2);
    ASSERT_EQ(filesIn(id), before);
    {
        const StorageFailure locked(*m_queue, StorageFailure::Kind::locked);
        for (int attempt = 0; attempt < 3; ++attempt)
            EXPECT_FALSE(writeText(id, QStringLiteral("four %1").arg(attempt)));
    }
    EXPECT_EQ(namedFiles(id).join(' ').toStdString(), before.join(' ').toStdString());
    EXPECT_EQ(filesIn(id).join(' ').toStdString(), before.join(' ').toStdString())
        << "a snapshot was left without its row";

    // Once the lock goes, the snapshot comes with its row.
    ASSERT_TRUE(writeText(id, QStringLiteral("five")));
    EXPECT_EQ(namedFiles(id).size(), 3);
    EXPECT_EQ(filesIn(id).join(' ').toStdString(), namedFiles(id).join(' ').toStdString());
}

// The housekeeping removes the snapshot files no row names of a record still there, and keeps
// every snapshot a row names, the snapshots of a record gone (deleting it leaves them on disk),
// a snapshot written since the launch (its row may be on its way) and whatever else lies in the
// folders.
TEST_P(RevisionFilesTest, HousekeepingRemovesOnlySnapshotsNoRowNames)
{
    const QString id = makeRecordWithTwoRevisions();
    const QStringList named = namedFiles(id);
    ASSERT_EQ(named.size(), 2);
    const QDateTime launchedAt = QDateTime::currentDateTime();
    const QDateTime earlier = launchedAt.addSecs(-3600);
    // Rows' snapshots written before the launch too, as an earlier run wrote them.
    for (const QString &name : named)
        plant(QDir(revisionFolder(id)).filePath(name), "kept", earlier);

    const QString orphan = snapshotName();
    const QString goneRecordOrphan = QDir(revisionFolder(QStringLiteral("GONE-RECORD"))).filePath(snapshotName());
    const QString sinceLaunch = snapshotName();
    const QStringList usersFiles{QStringLiteral("readme.md"), QStringLiteral("notes.txt"),
                                 snapshotName() + QStringLiteral(".bak")};
    plant(QDir(revisionFolder(id)).filePath(orphan), "left by a refused write", earlier);
    plant(goneRecordOrphan, "kept after its record was deleted", earlier);
    plant(QDir(revisionFolder(id)).filePath(sinceLaunch), "its row is on its way", launchedAt.addSecs(1));
    for (const QString &name : usersFiles)
        plant(QDir(revisionFolder(id)).filePath(name), "the user's", earlier);
    const QString folder = isNote() ? locations().noteRevisionsDirectory() : locations().wikiRevisionsDirectory();

    const auto swept = removeSnapshotsWithoutRevisions(*m_queue, locations(), revisionTable(), folder, launchedAt);
    ASSERT_TRUE(swept.ok()) << swept.error().description().toStdString();
    EXPECT_EQ(swept.value(), 1);
    EXPECT_TRUE(QFileInfo::exists(goneRecordOrphan)) << "a deleted record's snapshot went";
    QStringList left = named + usersFiles + QStringList{sinceLaunch};
    left.sort();
    EXPECT_EQ(filesIn(id).join(' ').toStdString(), left.join(' ').toStdString());
    EXPECT_EQ(listedSnapshots(id), storedSnapshots(id)) << "a snapshot a row names went";

    const auto again = removeSnapshotsWithoutRevisions(*m_queue, locations(), revisionTable(), folder, launchedAt);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), 0);
}

INSTANTIATE_TEST_SUITE_P(NotesAndPages, RevisionFilesTest, ::testing::Values(Kind::note, Kind::page),
                         quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::storage
