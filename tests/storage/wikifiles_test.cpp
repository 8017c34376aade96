#include "storage/revisionfiles.h"
#include "storage/wikifolders.h"
#include "storage/wikipagefiles.h"
#include "wikifixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorlin::storage {
namespace {

class WikiFilesTest : public test::WikiStoreTest {
protected:
    // Writes text as the re-synthesis does (or as an edit), expecting success.
    void write(Wiki &wiki, const QString &text, WikiRevisionReason reason = WikiRevisionReason::resynthesis,
               bool edited = false, std::optional<qint64> version = std::nullopt,
               std::optional<QDateTime> time = std::nullopt)
    {
        auto written = repository().writeMarkdown(text, wiki, reason, edited, version, time);
        ASSERT_TRUE(written.ok()) << written.error().reason().toStdString();
    }

    QList<WikiRevision> revisionsOf(const QString &wikiId)
    {
        return queue().read([&](SqlConnection &db) { return WikiRepository::revisions(db, wikiId, locations().dataRoot()); })
            .valueOr({});
    }

    int snapshotFiles(const QString &wikiId)
    {
        return int(QDir(wikiRevisionFolder(locations(), wikiId)).entryList(QDir::Files).size());
    }
};

TEST_F(WikiFilesTest, FirstWriteMakesTheFileAndVersionOne)
{
    Wiki wiki = storePage(QStringLiteral("w"), QStringLiteral("주제: 개요"));
    write(wiki, QStringLiteral("# 본문\n"));
    EXPECT_EQ(wiki.markdownPath, QStringLiteral("wiki/주제 개요.md"));
    EXPECT_EQ(textAt(*wiki.markdownPath), QStringLiteral("# 본문\n"));
    EXPECT_EQ(wiki.markdownStatus, MarkdownStatus::completed);
    EXPECT_EQ(wiki.markdownVersion, 1);
    EXPECT_TRUE(wiki.markdownUpdatedAt);
    EXPECT_FALSE(wiki.markdownEdited);
    EXPECT_TRUE(revisionsOf(wiki.id).isEmpty());
    EXPECT_EQ(stored(wiki.id), wiki);
}

TEST_F(WikiFilesTest, PageWithoutARowIsInsertedWhole)
{
    Wiki wiki = page(QStringLiteral("fresh"), QStringLiteral("Fresh"));
    write(wiki, QStringLiteral("text"), WikiRevisionReason::resynthesis, false, 4, at(9));
    EXPECT_EQ(stored(wiki.id), wiki);
    EXPECT_EQ(wiki.markdownVersion, 4);
    EXPECT_EQ(wiki.markdownUpdatedAt, at(9));
}

TEST_F(WikiFilesTest, SameTextMakesNoRevisionAndKeepsTheVersion)
{
    Wiki wiki = storePage(QStringLiteral("w"), QStringLiteral("Topic"));
    write(wiki, QStringLiteral("caf\u00e9"));
    const Wiki first = wiki;
    // The same text in decomposed form counts as unchanged.
    write(wiki, QStringLiteral("cafe\u0301"), WikiRevisionReason::edit, true, 7, at(50));
    EXPECT_TRUE(revisionsOf(wiki.id).isEmpty());
    EXPECT_EQ(textAt(*wiki.markdownPath), QStringLiteral("caf\u00e9")) << "no file written";
    EXPECT_EQ(wiki.markdownReason, WikiRevisionReason::edit);
    EXPECT_TRUE(wiki.markdownEdited);
    EXPECT_EQ(wiki.markdownVersion, first.markdownVersion) << "a given version is not used";
    EXPECT_EQ(wiki.markdownUpdatedAt, first.markdownUpdatedAt);
    EXPECT_GE(wiki.updatedAt, first.updatedAt);
    EXPECT_EQ(stored(wiki.id), wiki);
}

TEST_F(WikiFilesTest, ChangedTextKeepsTheOldOneAsARevision)
{
    Wiki wiki = storePage(QStringLiteral("w"), QStringLiteral("Topic"));
    wiki.summary = QStringLiteral("old summary");
    write(wiki, QStringLiteral("first"), WikiRevisionReason::resynthesis, false, std::nullopt, at(10));
    write(wiki, QStringLiteral("second"), WikiRevisionReason::edit, true);

    const QList<WikiRevision> revisions = revisionsOf(wiki.id);
    ASSERT_EQ(revisions.size(), 1);
    const WikiRevision &revision = revisions.first();
    EXPECT_EQ(revision.version, 1);
    EXPECT_EQ(revision.reason, WikiRevisionReason::resynthesis);
    EXPECT_EQ(revision.createdAt, at(10));
    EXPECT_EQ(revision.summary, QStringLiteral("old summary"));
    EXPECT_FALSE(revision.addedSourceIds);
    EXPECT_EQ(revision.snapshotPath, QStringLiteral(".revisions/wiki/w/%1.md").arg(revision.id));
    EXPECT_EQ(textAt(revision.snapshotPath), QStringLiteral("first"));
    EXPECT_EQ(wiki.markdownVersion, 2);
    EXPECT_EQ(wiki.markdownReason, WikiRevisionReason::edit);
    EXPECT_TRUE(wiki.markdownEdited);
    EXPECT_EQ(textAt(*wiki.markdownPath), QStringLiteral("second"));
}

// An empty old file leaves nothing to keep; one that is not UTF-8 is kept as its bytes.
TEST_F(WikiFilesTest, EmptyOldFileMakesNoRevisionAndANonUtf8OneIsKeptAsItsBytes)
{
    for (const QByteArray &old : {QByteArray(), QByteArray("\xff\xfe broken", 9)}) {
        Wiki wiki = page(QStringLiteral("w%1").arg(old.size()), QStringLiteral("T%1").arg(old.size()));
        wiki.markdownPath = QStringLiteral("wiki/T%1.md").arg(old.size());
        save(wiki);
        putFile(*wiki.markdownPath, old);
        write(wiki, QStringLiteral("new"));
        const QList<WikiRevision> revisions = revisionsOf(wiki.id);
        if (old.isEmpty()) {
            EXPECT_TRUE(revisions.isEmpty());
        } else {
            ASSERT_EQ(revisions.size(), 1);
            QFile snapshot(dataPath(revisions[0].snapshotPath));
            ASSERT_TRUE(snapshot.open(QIODevice::ReadOnly));
            EXPECT_EQ(snapshot.readAll(), old);
        }
        EXPECT_EQ(textAt(*wiki.markdownPath), QStringLiteral("new"));
    }
}

TEST_F(WikiFilesTest, OnlyTheTenNewestRevisionsStay)
{
    Wiki wiki = storePage(QStringLiteral("w"), QStringLiteral("Topic"));
    for (int i = 0; i < 12; ++i)
        write(wiki, QStringLiteral("text %1").arg(i), WikiRevisionReason::resynthesis, false,
              std::nullopt, at(i));
    const QList<WikiRevision> revisions = revisionsOf(wiki.id);
    ASSERT_EQ(revisions.size(), 10);
    EXPECT_EQ(revisions.first().createdAt, at(10));
    EXPECT_EQ(revisions.last().createdAt, at(1)) << "the oldest (text 0) is gone";
    EXPECT_EQ(snapshotFiles(wiki.id), 10);
    EXPECT_EQ(wiki.markdownVersion, 12);
}

TEST_F(WikiFilesTest, VersionsFollowRevisionsAndCurrent)
{
    Wiki wiki = storePage(QStringLiteral("w"));
    struct Case {
        qint64 current;
        qint64 expected;
    };
    for (const Case c : {Case{-3, 1}, Case{0, 1}, Case{5, 6}})
        EXPECT_EQ(nextRevisionVersion(queue(), pageRevisionTable, wiki.id, c.current).valueOr(-1), c.expected) << c.current;
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        db.execute(QStringLiteral("INSERT INTO wiki_revision (id, wiki_id, snapshot_path, reason, "
                                  "created_at, version) VALUES ('r', 'w', 'x', 'edit', '2026-01-01 00:00:00.000', 9)"));
    }).ok());
    EXPECT_EQ(nextRevisionVersion(queue(), pageRevisionTable, wiki.id, 5).valueOr(-1), 10);
    EXPECT_EQ(nextRevisionVersion(queue(), pageRevisionTable, wiki.id, 12).valueOr(-1), 13);
}

TEST_F(WikiFilesTest, RestoringARevisionSwapsTexts)
{
    Wiki wiki = storePage(QStringLiteral("w"), QStringLiteral("Topic"));
    write(wiki, QStringLiteral("one"), WikiRevisionReason::resynthesis, false, std::nullopt, at(1));
    write(wiki, QStringLiteral("two"), WikiRevisionReason::resynthesis, false, std::nullopt, at(2));
    const WikiRevision revision = revisionsOf(wiki.id).first();

    write(wiki, textAt(revision.snapshotPath), revision.reason, true, revision.version, revision.createdAt);
    ASSERT_TRUE(repository().deleteRevision(revision).ok());
    EXPECT_FALSE(exists(revision.snapshotPath));

    EXPECT_EQ(textAt(*wiki.markdownPath), QStringLiteral("one"));
    EXPECT_EQ(wiki.markdownVersion, 1);
    EXPECT_EQ(wiki.markdownUpdatedAt, at(1));
    EXPECT_TRUE(wiki.markdownEdited);
    const QList<WikiRevision> revisions = revisionsOf(wiki.id);
    ASSERT_EQ(revisions.size(), 1);
    EXPECT_EQ(textAt(revisions.first().snapshotPath), QStringLiteral("two"));
    EXPECT_EQ(revisions.first().version, 2);
    EXPECT_EQ(revisions.first().createdAt, at(2));

    // The next write goes above every stored revision, not just the restored version.
    write(wiki, QStringLiteral("three"));
    EXPECT_EQ(wiki.markdownVersion, 3);
    EXPECT_EQ(revisionsOf(wiki.id).last().createdAt, at(1)) << "the restored text keeps its old time";
}

TEST_F(WikiFilesTest, FileNamesFollowTitleFolderAndFreeNameRule)
{
    Wiki a = page(QStringLiteral("a"), QStringLiteral("Topic"));
    a.folder = QStringLiteral("Research");
    Wiki b = page(QStringLiteral("b"), QStringLiteral("Topic"));
    b.folder = QStringLiteral("Research");
    save(a);
    save(b);
    write(a, QStringLiteral("A"));
    write(b, QStringLiteral("B"));
    EXPECT_EQ(a.markdownPath, QStringLiteral("wiki/Research/Topic.md"));
    EXPECT_EQ(b.markdownPath, QStringLiteral("wiki/Research/Topic (2).md"));

    ASSERT_TRUE(WikiFolders(repository()).setFolder(std::nullopt, a).ok());
    EXPECT_EQ(a.markdownPath, QStringLiteral("wiki/Topic.md"));
    write(b, QStringLiteral("B2"));
    EXPECT_EQ(b.markdownPath, QStringLiteral("wiki/Research/Topic.md"));
    EXPECT_FALSE(exists(QStringLiteral("wiki/Research/Topic (2).md")));

    b.title = QStringLiteral("Renamed");
    save(b);
    write(b, QStringLiteral("B3"));
    EXPECT_EQ(b.markdownPath, QStringLiteral("wiki/Research/Renamed.md"));
    EXPECT_FALSE(exists(QStringLiteral("wiki/Research/Topic.md")));

    Wiki odd = storePage(QStringLiteral("odd-id"), QStringLiteral("..:/?*.."));
    write(odd, QStringLiteral("x"));
    EXPECT_EQ(odd.markdownPath, QStringLiteral("wiki/odd-id.md"));
}

// A re-synthesis may hold its copy of the page for minutes while the user moves it and other
// work changes the row; its write must follow the stored row and leave other pages' files be.
TEST_F(WikiFilesTest, WriteWithAnOldCopyFollowsTheStoredRow)
{
    Wiki fresh = storePage(QStringLiteral("p"), QStringLiteral("Topic"));
    write(fresh, QStringLiteral("v1"));
    const Wiki oldCopy = fresh;

    ASSERT_TRUE(WikiFolders(repository()).setFolder(QStringLiteral("R"), fresh).ok());
    Wiki other = storePage(QStringLiteral("q"), QStringLiteral("Topic"));
    write(other, QStringLiteral("other page"));
    ASSERT_EQ(other.markdownPath, QStringLiteral("wiki/Topic.md"));
    addSource(QStringLiteral("s"));
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        NoteWikiLink::save(db, QStringLiteral("s"), QStringLiteral("p"), std::nullopt);
        WikiRepository::refreshMemberCount(db, QStringLiteral("p"));
    }).ok());

    Wiki copy = oldCopy;
    write(copy, QStringLiteral("v2"));
    EXPECT_EQ(copy.markdownPath, QStringLiteral("wiki/R/Topic.md"));
    EXPECT_EQ(copy.folder, QStringLiteral("R"));
    EXPECT_EQ(textAt(QStringLiteral("wiki/R/Topic.md")), QStringLiteral("v2"));
    EXPECT_EQ(textAt(QStringLiteral("wiki/Topic.md")), QStringLiteral("other page"));
    const Wiki row = *stored(QStringLiteral("p"));
    EXPECT_EQ(row.folder, QStringLiteral("R"));
    EXPECT_EQ(row.memberCount, 1) << "columns the write does not own stay as stored";
    EXPECT_EQ(row.markdownPath, QStringLiteral("wiki/R/Topic.md"));
    EXPECT_EQ(row.markdownVersion, 2);
}

// The user deletes a page's file in the file manager; another page of the same title then takes
// the free name. The first page's row still names that file, but the file is the other page's.
TEST_F(WikiFilesTest, FileThatAnotherPageNamesIsNeverTakenOver)
{
    struct Case {
        const char *name;
        std::function<void(WikiRepository &, Wiki &)> act;
    };
    const Case cases[] = {
        {"page write",
         [](WikiRepository &repository, Wiki &page) {
             EXPECT_TRUE(repository.writeMarkdown(QStringLiteral("p new"), page,
                                                  WikiRevisionReason::resynthesis).ok());
             EXPECT_EQ(page.markdownPath, QStringLiteral("wiki/Topic (2).md"));
             EXPECT_EQ(readUtf8File(repository.locations().resolve(*page.markdownPath)), QStringLiteral("p new"));
         }},
        {"folder move",
         [](WikiRepository &repository, Wiki &page) {
             EXPECT_TRUE(WikiFolders(repository).setFolder(QStringLiteral("R"), page).ok());
             EXPECT_EQ(page.folder, QStringLiteral("R"));
             EXPECT_FALSE(QFileInfo::exists(repository.locations().resolve(QStringLiteral("wiki/R/Topic.md"))));
         }},
        {"start-up rename",
         [this](WikiRepository &repository, Wiki &page) {
             page.title = QStringLiteral("Other");
             save(page);
             WikiFolders(repository).renameFilesByTitle();
             EXPECT_FALSE(exists(QStringLiteral("wiki/Other.md")));
         }},
        {"page delete",
         [this](WikiRepository &repository, Wiki &page) {
             ASSERT_TRUE(queue().write([&](SqlConnection &db) {
                 return WikiRepository::deleteWiki(db, page);
             }).valueOr(false));
             repository.removeFiles(page);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(queue().write([](SqlConnection &db) { db.execute(QStringLiteral("DELETE FROM wiki")); }).ok());
        QDir(locations().wikiDirectory()).removeRecursively();
        Wiki deleted = storePage(QStringLiteral("p"), QStringLiteral("Topic"));
        write(deleted, QStringLiteral("p text"));
        ASSERT_TRUE(QFile::remove(dataPath(*deleted.markdownPath)));
        Wiki other = storePage(QStringLiteral("z"), QStringLiteral("Topic"));
        write(other, QStringLiteral("z text"));
        ASSERT_EQ(other.markdownPath, deleted.markdownPath);

        c.act(repository(), deleted);

        EXPECT_EQ(textAt(*other.markdownPath), QStringLiteral("z text"));
        EXPECT_EQ(stored(QStringLiteral("z"))->markdownPath, other.markdownPath);
        for (const WikiRevision &revision : revisionsOf(QStringLiteral("p")))
            EXPECT_NE(textAt(revision.snapshotPath), QStringLiteral("z text"));
    }
}

// Page p's file is deleted outside the program and page z of the same title takes the free
// name, while p's row still names it. z writes again, then p is deleted: z's first text must
// survive, in its file or its history. The page-id tag tells the file is z's; a file written
// before pages were tagged (or on a file system without attributes) is kept as z's revision.
TEST_F(WikiFilesTest, TextInAFileAStaleRowAlsoNamesIsNeverLost)
{
    for (const bool untagged : {false, true}) {
        SCOPED_TRACE(untagged ? "untagged file" : "tagged file");
        ASSERT_TRUE(queue().write([](SqlConnection &db) { db.execute(QStringLiteral("DELETE FROM wiki")); }).ok());
        QDir(locations().wikiDirectory()).removeRecursively();
        QDir(locations().wikiRevisionsDirectory()).removeRecursively();
        Wiki stale = storePage(QStringLiteral("p"), QStringLiteral("Topic"));
        write(stale, QStringLiteral("p text"));
        ASSERT_TRUE(QFile::remove(dataPath(*stale.markdownPath)));
        Wiki other = storePage(QStringLiteral("z"), QStringLiteral("Topic"));
        write(other, QStringLiteral("z first"));
        ASSERT_EQ(other.markdownPath, stale.markdownPath);
        if (untagged) {
            // A new file of the same bytes carries no attribute.
            const QString file = dataPath(*other.markdownPath);
            const std::optional<QByteArray> bytes = readFileBytes(file);
            ASSERT_TRUE(bytes && QFile::remove(file));
            ASSERT_TRUE(writeFileAtomically(file, *bytes).ok());
        }

        write(other, QStringLiteral("z second"));
        ASSERT_TRUE(queue().write([&](SqlConnection &db) { return WikiRepository::deleteWiki(db, stale); })
                        .valueOr(false));
        repository().removeFiles(stale);

        const Wiki row = *stored(QStringLiteral("z"));
        EXPECT_EQ(textAt(*row.markdownPath), QStringLiteral("z second"));
        QStringList history;
        for (const WikiRevision &revision : revisionsOf(QStringLiteral("z")))
            history.append(textAt(revision.snapshotPath));
        EXPECT_EQ(history, QStringList{QStringLiteral("z first")});
    }
}

TEST_F(WikiFilesTest, FailedSaveAfterTheFileWasWrittenUndoesTheFile)
{
    Wiki wiki = storePage(QStringLiteral("w"), QStringLiteral("Old"));
    write(wiki, QStringLiteral("old text"));
    const Wiki before = *stored(wiki.id);
    refuse(QStringLiteral("UPDATE"), QStringLiteral("wiki"));

    Wiki renamed = wiki;
    renamed.title = QStringLiteral("New");
    EXPECT_FALSE(repository().writeMarkdown(QStringLiteral("new text"), renamed,
                                            WikiRevisionReason::resynthesis).ok());
    EXPECT_FALSE(exists(QStringLiteral("wiki/New.md")));
    EXPECT_EQ(textAt(QStringLiteral("wiki/Old.md")), QStringLiteral("old text"));
    EXPECT_EQ(renamed.title, QStringLiteral("New")) << "the caller's copy is left as it was";
    EXPECT_EQ(renamed.markdownVersion, before.markdownVersion);

    // Rewritten in place: the old text comes back.
    EXPECT_FALSE(repository().writeMarkdown(QStringLiteral("new text"), wiki,
                                            WikiRevisionReason::resynthesis).ok());
    EXPECT_EQ(textAt(QStringLiteral("wiki/Old.md")), QStringLiteral("old text"));
    EXPECT_EQ(stored(wiki.id), before);
}

TEST_F(WikiFilesTest, RemovingFilesTakesThePageFileAndItsRevisionFolder)
{
    Wiki wiki = storePage(QStringLiteral("w"), QStringLiteral("Topic"));
    write(wiki, QStringLiteral("one"));
    write(wiki, QStringLiteral("two"));
    ASSERT_EQ(snapshotFiles(wiki.id), 1);
    Wiki lone = storePage(QStringLiteral("lone"), QStringLiteral("Lone"));
    write(lone, QStringLiteral("only"));

    repository().removeFiles(wiki);
    repository().removeFiles(lone);
    EXPECT_FALSE(exists(QStringLiteral("wiki/Topic.md")));
    EXPECT_FALSE(exists(QStringLiteral("wiki/Lone.md")));
    EXPECT_FALSE(QFileInfo::exists(wikiRevisionFolder(locations(), wiki.id)));
    EXPECT_TRUE(QFileInfo::exists(locations().wikiRevisionsDirectory()));

    // An id that is not a plain name never reaches outside the page's own folder.
    for (const char *id : {"..", ".", ""}) {
        Wiki odd = page(QLatin1String(id));
        repository().removeFiles(odd);
        EXPECT_TRUE(QFileInfo::exists(locations().wikiRevisionsDirectory())) << id;
    }
}

TEST_F(WikiFilesTest, ProcessingPagesAreListed)
{
    Wiki busy = page(QStringLiteral("busy"));
    busy.markdownStatus = MarkdownStatus::processing;
    save(busy);
    storePage(QStringLiteral("idle"));
    const auto listed = queue().read([](SqlConnection &db) { return WikiRepository::fetchProcessing(db); });
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1);
    EXPECT_EQ(listed->first(), busy);
}

// A read of the stored page that fails is no "page missing": the write would save the caller's
// old copy over columns others changed (or bring a deleted page back). It fails instead, and the
// file and the row stay as they were.
TEST_F(WikiFilesTest, FailedReadOfTheStoredPageFailsTheWriteAndTouchesNothing)
{
    Wiki wiki = storePage(QStringLiteral("w"), QStringLiteral("Topic"));
    write(wiki, QStringLiteral("kept"));
    const QString file = *wiki.markdownPath;

    // The user renamed the page meanwhile, and one column of its row no longer decodes.
    ASSERT_TRUE(queue().write([&](SqlConnection &db) {
        db.execute(QStringLiteral("UPDATE wiki SET title = 'Renamed', summary = 'theirs', "
                                  "created_at = 'no time' WHERE id = 'w'"));
    }).ok());
    Wiki copy = wiki;
    auto written = repository().writeMarkdown(QStringLiteral("new"), copy,
                                              WikiRevisionReason::resynthesis);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(copy, wiki);
    EXPECT_EQ(textAt(file), QStringLiteral("kept"));
    EXPECT_TRUE(revisionsOf(wiki.id).isEmpty());
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM wiki WHERE title = 'Renamed' "
                                       "AND summary = 'theirs'")),
              1);

    queue().close();
    written = repository().writeMarkdown(QStringLiteral("new"), copy, WikiRevisionReason::resynthesis);
    ASSERT_FALSE(written.ok());
    ASSERT_TRUE(written.error().isDatabase());
    EXPECT_TRUE(written.error().databaseError().isClosed());
    EXPECT_EQ(textAt(file), QStringLiteral("kept"));
}

} // namespace
} // namespace quorlin::storage
