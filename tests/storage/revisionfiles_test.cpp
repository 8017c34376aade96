// Revisions whose snapshot file is gone, as a process stopped between removing a snapshot file
// and its row leaves them: the listings skip them and the start-up sweep removes their rows,
// for note revisions and page revisions alike.

#include "storage/appdatabase.h"
#include "storage/revisionfiles.h"
#include "storage/sourcenotefiles.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"
#include "support/casenames.h"
#include "support/datarootfixture.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(NotesAndPages, RevisionFilesTest, ::testing::Values(Kind::note, Kind::page),
                         quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::storage
