/*
 * Exercises SourceNoteFiles against a real data folder and database, checking that a note's
 * Markdown file, its row and its revision snapshots stay in step. Most tests insert a source,
 * write it through the fixture's helper, then compare three views: the caller's Source value, the
 * stored row and the bytes on disk. A write updates the caller's value on success, so later calls
 * in a test depend on the path and version left by earlier ones. The failure tests break the
 * database part of a write and expect file and row to stay as they were. Tests about file
 * ownership rely on the source id kept as a file attribute.
 */
#include "storage/sourcenotefiles.h"
#include "sourcefixture.h"

#include "storage/notereconciliation.h"
#include "storage/sourceidattribute.h"
#include "storage/sqlconnection.h"

#include "support/testfiles.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace quorlin::storage {
namespace {

// Adds shorthand for listing revisions, writing a note and making row updates fail. The queue, the
// repository and the data locations come from the base fixture, so the helpers and the code under
// test work on the same database and folder.
class NoteFilesTest : public quorlin::test::SourceFixture {
protected:
    // Lists the revision rows newest first: the tests below rely on index 0 being the text
    // replaced last. A failed read is recorded as a test failure and yields an empty list, so
    // callers that index into the result assert its size first.
    QList<SourceRevision> revisionsOf(const QString &id)
    {
        auto listed = m_queue->read([&](SqlConnection &db) { return SourceRepository::revisions(db, id, locations().dataRoot()); });
        EXPECT_TRUE(listed.ok());
        return listed.valueOr({});
    }

    // Writes with automatic version and time, and changes the passed source in place: its path,
    // version, reason and folder may differ afterwards. The check is an EXPECT because gtest's
    // fatal assertions cannot be used in a function that returns a value, so a test goes on after
    // a failed write.
    Source write(Source &source, const QString &text,
                 SourceRevisionReason reason = SourceRevisionReason::generation)
    {
        auto written = SourceNoteFiles(*m_repository).writeMarkdown(text, source, reason);
        EXPECT_TRUE(written.ok()) << (written.ok() ? "" : written.error().reason().toStdString());
        return source;
    }

    // Lets inserts, reads and file operations succeed while an UPDATE of a source row aborts,
    // which isolates the last step of a write. Nothing drops the trigger again, so a test must
    // finish its normal writes before calling this.
    void failSourceUpdates()
    {
        exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON source "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
};

TEST_F(NoteFilesTest, FirstWriteIsVersionOneTaggedAndWithoutRevision)
{
    // The colon and the question mark cannot stay in the file name: "Weekly: plan?" becomes
    // "Weekly plan.md". The title itself is not what gets cleaned, just the name derived from it.
    Source source = makeSource(QStringLiteral("Weekly: plan?"));
    insert(source);
    write(source, QStringLiteral("# 계획\n"));

    EXPECT_EQ(source.markdownPath, QStringLiteral("notes/Weekly plan.md"));
    EXPECT_EQ(source.markdownVersion, 1);
    EXPECT_EQ(source.markdownStatus, MarkdownStatus::completed);
    EXPECT_TRUE(source.markdownUpdatedAt.has_value());
    // Comparing the whole value, not single columns, shows that the fields set on the caller's
    // source are the ones that reached the row.
    EXPECT_EQ(stored(source.id), source);
    EXPECT_EQ(readText(dataPath(*source.markdownPath)), QStringLiteral("# 계획\n"));
    EXPECT_EQ(source.loadMarkdown(locations()), QStringLiteral("# 계획\n"));
    // A revision holds replaced text, and a first write replaces nothing.
    EXPECT_TRUE(revisionsOf(source.id).isEmpty());
    if (attributesWork()) {
        EXPECT_EQ(sourceIdAttribute(dataPath(*source.markdownPath)), source.id);
    }
}

TEST_F(NoteFilesTest, EqualTextWritesNothingAndOnlyStoresTheReason)
{
    Source source = makeSource(QStringLiteral("T"));
    insert(source);
    // Here the last letter is one code point, U+00E9. The second write spells it as "e" plus the
    // combining accent U+0301, so the two strings differ code unit by code unit though they show
    // the same text.
    write(source, QStringLiteral("caf\u00e9"));
    const QString path = dataPath(*source.markdownPath);
    const QDateTime modified = QFileInfo(path).lastModified();

    // The decomposed form of the same text counts as equal.
    write(source, QStringLiteral("cafe\u0301"), SourceRevisionReason::edit);
    EXPECT_EQ(readText(path), QStringLiteral("caf\u00e9"));
    // The unchanged modification time tells a skipped write apart from one that put the same bytes
    // back. Content alone could not show the difference.
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    EXPECT_TRUE(revisionsOf(source.id).isEmpty());
    // The row is still updated when the text is equal: the reason moves from generation to edit
    // while the version stays 1.
    EXPECT_EQ(stored(source.id)->markdownReason, SourceRevisionReason::edit);
    EXPECT_EQ(stored(source.id)->markdownVersion, 1);
}

TEST_F(NoteFilesTest, ChangedTextSnapshotsTheOldTextWithItsVersionAndReason)
{
    Source source = makeSource(QStringLiteral("T"));
    insert(source);
    write(source, QStringLiteral("first"));
    const QDateTime firstTime = *source.markdownUpdatedAt;
    // The edited flag belongs to the caller: it is set before the write and stored along with the
    // new text, as the check on the row further down shows.
    source.markdownEdited = true;
    write(source, QStringLiteral("second"), SourceRevisionReason::edit);

    EXPECT_EQ(source.markdownVersion, 2);
    EXPECT_EQ(source.markdownReason, SourceRevisionReason::edit);
    const auto revisions = revisionsOf(source.id);
    ASSERT_EQ(revisions.size(), 1);
    // The revision describes the old text, not the write that displaced it: version 1, reason
    // generation and the time of the first write, although the current note is now version 2 with
    // reason edit.
    EXPECT_EQ(revisions[0].version, 1);
    EXPECT_EQ(revisions[0].reason, SourceRevisionReason::generation);
    EXPECT_EQ(revisions[0].createdAt, firstTime);
    EXPECT_EQ(revisions[0].title, QStringLiteral("T"));
    EXPECT_EQ(revisions[0].snapshotPath,
              QStringLiteral(".revisions/notes/%1/%2.md").arg(source.id, revisions[0].id));
    EXPECT_EQ(readDataFile(revisions[0], locations()), QStringLiteral("first"));
    EXPECT_EQ(stored(source.id)->markdownEdited, true);

    // Restoring writes the snapshot back with its own number, reason and time; the replaced
    // text becomes a revision in turn.
    ASSERT_TRUE(SourceNoteFiles(*m_repository).writeMarkdown(*readDataFile(revisions[0], locations()), source,
                                            revisions[0].reason, revisions[0].version,
                                            revisions[0].createdAt).ok());
    // The snapshot has to be read before this call, since deleting a revision removes its file as
    // well as its row. Without the deletion, version 1 would exist both as the current note and as
    // a revision.
    ASSERT_TRUE(SourceNoteFiles(*m_repository).deleteRevision(revisions[0]).ok());
    EXPECT_FALSE(QFileInfo::exists(dataPath(revisions[0].snapshotPath)));
    EXPECT_EQ(source.markdownVersion, 1);
    EXPECT_EQ(source.markdownUpdatedAt, firstTime);
    const auto after = revisionsOf(source.id);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].version, 2);
    EXPECT_EQ(readDataFile(after[0], locations()), QStringLiteral("second"));
    // The next new text numbers past every revision.
    write(source, QStringLiteral("third"));
    // At this point the note is version 1 and its one revision is version 2. Counting on from the
    // note alone would give 2 again and clash with that revision, so the number comes from the
    // highest of both: 2 + 1 = 3.
    EXPECT_EQ(source.markdownVersion, 3);
}

// An empty note leaves nothing to keep; a note another editor saved in a legacy encoding (here
// Latin-1, then EUC-KR Korean) is kept byte for byte as a revision before it is replaced.
TEST_F(NoteFilesTest, EmptyNoteMakesNoRevisionAndALegacyEncodedNoteIsKeptAsItsBytes)
{
    Source source = makeSource(QStringLiteral("T"));
    insert(source);
    // The empty text still counts as a write and takes version 1, so the next text is version 2
    // even though no revision records the step between them.
    write(source, QString());
    write(source, QStringLiteral("now text"));
    EXPECT_TRUE(revisionsOf(source.id).isEmpty());
    EXPECT_EQ(source.markdownVersion, 2);

    // A note file that someone saved in another encoding reads as no text.
    writeText(dataPath(*source.markdownPath), QByteArray("caf\xe9 - [ ] x", 12));
    EXPECT_FALSE(source.loadMarkdown(locations()).has_value());
    // With no readable stored text there is nothing to compare the ticked box against. The toggle
    // is declined with a false value, not an error, and the file keeps its bytes for the next
    // write to snapshot.
    auto toggled = SourceNoteFiles(*m_repository).applyCheckboxToggle(QStringLiteral("caf\u00e9 - [x] x"), source);
    ASSERT_TRUE(toggled.ok());
    EXPECT_FALSE(toggled.value());
    write(source, QStringLiteral("replaced"));
    QList<SourceRevision> revisions = revisionsOf(source.id);
    ASSERT_EQ(revisions.size(), 1);
    // Compares raw bytes, because reading the snapshot as text would fail just as reading the note
    // did. The revision has version 2, the number the row held when the file was changed from
    // outside.
    EXPECT_EQ(quorlin::test::readFile(dataPath(revisions[0].snapshotPath)), QByteArray("caf\xe9 - [ ] x", 12));
    EXPECT_TRUE(revisions[0].snapshotPath.endsWith(".md"));
    EXPECT_EQ(revisions[0].version, 2);
    EXPECT_EQ(source.loadMarkdown(locations()), QStringLiteral("replaced"));

    const QByteArray eucKr("\xc7\xd1\xb1\xdb \xb8\xde\xb8\xf0", 9); // "한글 메모"
    writeText(dataPath(*source.markdownPath), eucKr);
    write(source, QStringLiteral("다시"));
    revisions = revisionsOf(source.id);
    ASSERT_EQ(revisions.size(), 2);
    // The newest revision comes first, so index 0 is the Korean note and the Latin-1 one has moved
    // to index 1.
    EXPECT_EQ(quorlin::test::readFile(dataPath(revisions[0].snapshotPath)), eucKr);
    EXPECT_EQ(source.loadMarkdown(locations()), QStringLiteral("다시"));
}

TEST_F(NoteFilesTest, FileNamesFollowTheFreeNameRuleAndTheTitle)
{
    Source first = makeSource(QStringLiteral("T"));
    Source second = makeSource(QStringLiteral("T"));
    // Nothing usable is left of this title once spaces and forbidden characters are gone, so the
    // file name falls back to the source's id.
    Source nameless = makeSource(QStringLiteral(" ?* "));
    insert(first);
    insert(second);
    insert(nameless);
    write(first, QStringLiteral("1"));
    write(second, QStringLiteral("2"));
    write(nameless, QStringLiteral("3"));
    EXPECT_EQ(first.markdownPath, QStringLiteral("notes/T.md"));
    EXPECT_EQ(second.markdownPath, QStringLiteral("notes/T (2).md"));
    EXPECT_EQ(nameless.markdownPath, QStringLiteral("notes/%1.md").arg(nameless.id));

    // The source's own file does not count as a collision. "T.md" is still taken, so the note
    // keeps "T (2).md" and does not move on to "T (3).md".
    write(second, QStringLiteral("2b"));
    EXPECT_EQ(second.markdownPath, QStringLiteral("notes/T (2).md"));
    // Frees the plain name on disk while the first source's row still records it. The next write
    // of the second source takes "T.md", so a name is free when no file holds it, whatever other
    // rows say.
    QFile::remove(dataPath(*first.markdownPath));
    write(second, QStringLiteral("2c"));
    EXPECT_EQ(second.markdownPath, QStringLiteral("notes/T.md"));
    EXPECT_FALSE(QFileInfo::exists(dataPath(QStringLiteral("notes/T (2).md"))));

    // A new title moves the note; the old file goes.
    second.title = QStringLiteral("Renamed");
    write(second, QStringLiteral("2d"));
    EXPECT_EQ(second.markdownPath, QStringLiteral("notes/Renamed.md"));
    EXPECT_FALSE(QFileInfo::exists(dataPath(QStringLiteral("notes/T.md"))));
    EXPECT_EQ(stored(second.id)->markdownPath, QStringLiteral("notes/Renamed.md"));
}

TEST_F(NoteFilesTest, TheStoredFolderWinsOverTheCallersValue)
{
    Source source = makeSource(QStringLiteral("T"));
    insert(source);
    write(source, QStringLiteral("1"));
    // Changes the folder in the row alone; the file stays at "notes/T.md" until the next write
    // moves it.
    ASSERT_TRUE(m_queue->write([&](SqlConnection &db) {
        SourceRepository::setFolder(db, source.id, QStringLiteral("Work/2026"));
    }).ok());
    // A stale or wrong folder in the caller's copy must not undo a move made elsewhere. The write
    // takes the folder from the row, builds the path from it and corrects the caller's value. The
    // title works the other way round: there the caller's new value decides the name.
    source.folder = QStringLiteral("Elsewhere");
    write(source, QStringLiteral("2"));
    EXPECT_EQ(source.folder, QStringLiteral("Work/2026"));
    EXPECT_EQ(source.markdownPath, QStringLiteral("notes/Work/2026/T.md"));
    EXPECT_EQ(stored(source.id)->markdownPath, QStringLiteral("notes/Work/2026/T.md"));
    EXPECT_FALSE(QFileInfo::exists(dataPath(QStringLiteral("notes/T.md"))));
}

TEST_F(NoteFilesTest, OnlyTheTenNewestRevisionsAreKept)
{
    Source source = makeSource(QStringLiteral("T"));
    insert(source);
    // Twelve writes replace eleven texts, "0" to "10". With ten revisions kept, "0" is dropped,
    // the list runs from "10" down to "1", and "11" is the current note. The version argument is
    // left empty so that numbering goes on by itself, reaching 12.
    for (int i = 0; i <= 11; ++i)
        ASSERT_TRUE(SourceNoteFiles(*m_repository).writeMarkdown(QString::number(i), source,
                                                SourceRevisionReason::edit, std::nullopt,
                                                at(10, 0, i)).ok());
    const auto revisions = revisionsOf(source.id);
    ASSERT_EQ(revisions.size(), 10);
    EXPECT_EQ(readDataFile(revisions.first(), locations()), QStringLiteral("10"));
    EXPECT_EQ(readDataFile(revisions.last(), locations()), QStringLiteral("1"));
    // Pruning has to cover the snapshot files too; a leftover file would have no row pointing to
    // it.
    const QDir snapshots(dataPath(QStringLiteral(".revisions/notes/") + source.id));
    EXPECT_EQ(snapshots.entryList(QDir::Files).size(), 10);
    EXPECT_EQ(source.markdownVersion, 12);
}

TEST_F(NoteFilesTest, CheckboxToggleRewritesInPlaceWithoutANewVersion)
{
    Source source = makeSource(QStringLiteral("Tasks"));
    insert(source);
    write(source, QStringLiteral("# Tasks\n- [ ] one\n- [ ] two"));
    const auto before = stored(source.id);

    // An extra line makes this more than a change of checkbox state, so it is declined with a
    // false value and must go through a normal write, which would snapshot the old text.
    auto added = SourceNoteFiles(*m_repository).applyCheckboxToggle(QStringLiteral("# Tasks\n- [ ] one\n- [ ] two\n- [ ] three"), source);
    ASSERT_TRUE(added.ok());
    EXPECT_FALSE(added.value());

    auto toggled = SourceNoteFiles(*m_repository).applyCheckboxToggle(QStringLiteral("# Tasks\n- [x] one\n- [ ] two"), source);
    ASSERT_TRUE(toggled.ok());
    EXPECT_TRUE(toggled.value());
    EXPECT_EQ(source.loadMarkdown(locations()), QStringLiteral("# Tasks\n- [x] one\n- [ ] two"));
    EXPECT_TRUE(revisionsOf(source.id).isEmpty());
    const auto after = stored(source.id);
    EXPECT_EQ(after->markdownVersion, before->markdownVersion);
    EXPECT_EQ(after->markdownPath, before->markdownPath);
    // The caller's value was updated together with the row, so it can be used for a further write
    // without reloading.
    EXPECT_EQ(after, source);

    // This source was neither inserted nor written, so it has no note to toggle. That also counts
    // as declined, not as an error.
    Source noFile = makeSource(QStringLiteral("none"));
    auto refused = SourceNoteFiles(*m_repository).applyCheckboxToggle(QStringLiteral("- [x] a"), noFile);
    ASSERT_TRUE(refused.ok());
    EXPECT_FALSE(refused.value());
}

TEST_F(NoteFilesTest, FailedRowUpdateLeavesOldFileAndRowAsTheyWere)
{
    Source source = makeSource(QStringLiteral("Old"));
    insert(source);
    write(source, QStringLiteral("old text"));
    // Taken before the trigger is installed, as the reference for both failed writes below.
    const Source before = *stored(source.id);
    failSourceUpdates();

    // A new title would move the note: the new file is removed again.
    Source renamed = source;
    renamed.title = QStringLiteral("New");
    auto moved = SourceNoteFiles(*m_repository).writeMarkdown(QStringLiteral("new text"), renamed,
                                             SourceRevisionReason::edit);
    ASSERT_FALSE(moved.ok());
    EXPECT_TRUE(moved.error().isDatabase());
    EXPECT_EQ(renamed.title, QStringLiteral("New"));
    EXPECT_EQ(renamed.markdownPath, before.markdownPath); // the value is left as it was
    EXPECT_FALSE(QFileInfo::exists(dataPath(QStringLiteral("notes/New.md"))));
    EXPECT_EQ(readText(dataPath(QStringLiteral("notes/Old.md"))), QStringLiteral("old text"));
    EXPECT_EQ(stored(source.id), before);

    // Same name: the file was rewritten in place and gets its old text back.
    auto inPlace = SourceNoteFiles(*m_repository).writeMarkdown(QStringLiteral("other text"), source,
                                               SourceRevisionReason::edit);
    ASSERT_FALSE(inPlace.ok());
    EXPECT_EQ(readText(dataPath(QStringLiteral("notes/Old.md"))), QStringLiteral("old text"));
    EXPECT_EQ(stored(source.id), before);
    // Putting the old text back must also leave the file tagged with its source id, or later
    // ownership checks would no longer recognise it.
    if (attributesWork()) {
        EXPECT_EQ(sourceIdAttribute(dataPath(QStringLiteral("notes/Old.md"))), source.id);
    }
}

// A note the program made is not written over one that must stay (the user's, edited since the
// note was asked for), whether that shows before anything is written or only in the write that
// would store the new row: the file, the row and the revisions stay as they were.
TEST_F(NoteFilesTest, AProgramsNoteIsRefusedWhileTheStoredNoteMustStay)
{
    // Each case combines the check at which the stored note is declared kept with a title and a
    // text. Together they cover stopping early, undoing a rewrite in place, removing a newly named
    // file, and the path where the text is equal and no file is written.
    const struct {
        const char *name;
        int keptFromCheck; // the first check that says the stored note stays (1: before any write)
        QString title;     // the new row's title: the same name rewrites the file in place
        QString text;
    } cases[] = {
        {"kept before anything is written", 1, QStringLiteral("Mine"), QStringLiteral("generated")},
        {"kept in the store, file rewritten in place", 2, QStringLiteral("Mine"), QStringLiteral("generated")},
        {"kept in the store, file under a new name", 2, QStringLiteral("Other"), QStringLiteral("generated")},
        {"kept in the store of an equal text", 2, QStringLiteral("Mine"), QStringLiteral("my text")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Source source = makeSource(QStringLiteral("Mine"));
        insert(source);
        write(source, QStringLiteral("first"));
        source.markdownEdited = true;
        // Leaves an edited note at version 2 with one revision, "first", which is the state every
        // refusal has to preserve.
        write(source, QStringLiteral("my text"), SourceRevisionReason::edit);
        const Source before = *stored(source.id);
        const qsizetype revisions = revisionsOf(source.id).size();

        Source generated = before;
        generated.markdownEdited = false;
        generated.title = c.title;
        int checks = 0;
        auto written = SourceNoteFiles(*m_repository)
                           .writeMarkdownUnless(c.text, generated, SourceRevisionReason::generation,
                                                [&](SqlConnection &) { return ++checks >= c.keptFromCheck; });

        ASSERT_TRUE(written.ok()) << written.error().reason().toStdString();
        // A refusal is a successful result holding false, so callers can tell it from a failed
        // write.
        EXPECT_FALSE(written.value());
        // Once the predicate has said the note stays, it is not asked again; and a write that
        // passes the first check does ask a second time.
        EXPECT_EQ(checks, c.keptFromCheck);
        EXPECT_EQ(generated.title, c.title); // the caller's value is left as it was
        EXPECT_EQ(generated.markdownPath, before.markdownPath);
        EXPECT_EQ(stored(source.id), before);
        EXPECT_EQ(readText(dataPath(*before.markdownPath)), QStringLiteral("my text"));
        EXPECT_FALSE(QFileInfo::exists(dataPath(QStringLiteral("notes/Other.md"))));
        // Refused in the store, the snapshot of the kept text stays, as after any failed store.
        const bool snapshotted = c.keptFromCheck == 2 && c.text != QStringLiteral("my text");
        // The count starts at 1. The second and third cases replace the text and end with 2; the
        // first stops before the snapshot, and the fourth has equal text and so nothing to
        // snapshot, which leaves both at 1.
        EXPECT_EQ(revisionsOf(source.id).size(), revisions + (snapshotted ? 1 : 0));
        // Removes row and file so that the next case can use the name "Mine.md" again instead of a
        // numbered one.
        exec(QStringLiteral("DELETE FROM source WHERE id = ?"), {source.id});
        QFile::remove(dataPath(*before.markdownPath));
    }

    // Nothing to keep: written as any note.
    Source source = makeSource(QStringLiteral("Free"));
    insert(source);
    auto written = SourceNoteFiles(*m_repository)
                       .writeMarkdownUnless(QStringLiteral("note"), source, SourceRevisionReason::generation,
                                            [](SqlConnection &) { return false; });
    ASSERT_TRUE(written.ok());
    EXPECT_TRUE(written.value());
    EXPECT_EQ(source.loadMarkdown(locations()), QStringLiteral("note"));
}

TEST_F(NoteFilesTest, CheckboxToggleWithFailedRowUpdatePutsTheOldTextBack)
{
    Source source = makeSource(QStringLiteral("Tasks"));
    insert(source);
    write(source, QStringLiteral("- [ ] a"));
    failSourceUpdates();
    auto toggled = SourceNoteFiles(*m_repository).applyCheckboxToggle(QStringLiteral("- [x] a"), source);
    // This is an error, unlike a declined toggle, which returns false: the text did qualify, and
    // the file was put back after the row could not be updated.
    ASSERT_FALSE(toggled.ok());
    EXPECT_EQ(source.loadMarkdown(locations()), QStringLiteral("- [ ] a"));
}

TEST_F(NoteFilesTest, WritingForADeletedSourceReportsNotFoundAndLeavesNoFile)
{
    // The source is built but not inserted, which to the writer looks the same as one deleted
    // while its note was being made.
    Source source = makeSource(QStringLiteral("Gone"));
    auto written = SourceNoteFiles(*m_repository).writeMarkdown(QStringLiteral("text"), source,
                                               SourceRevisionReason::generation);
    ASSERT_FALSE(written.ok());
    ASSERT_TRUE(written.error().isDatabase());
    EXPECT_TRUE(written.error().databaseError().isNotFound());
    EXPECT_FALSE(QFileInfo::exists(dataPath(QStringLiteral("notes/Gone.md"))));
    EXPECT_FALSE(stored(source.id));
}

TEST_F(NoteFilesTest, RemovingFilesKeepsRevisionSnapshots)
{
    Source source = makeSource(QStringLiteral("T"));
    source.type = SourceType::screenshot;
    source.screenshotPath = QStringLiteral("raw/screenshots/s.png");
    source.filePath = QStringLiteral("raw/files/f.pdf");
    writeText(dataPath(*source.screenshotPath), "png");
    writeText(dataPath(*source.filePath), "pdf");
    insert(source);
    write(source, QStringLiteral("1"));
    write(source, QStringLiteral("2"));
    // Read before the row is deleted, because the revision rows go with it and the snapshot path
    // could not be looked up afterwards.
    const auto revisions = revisionsOf(source.id);
    ASSERT_EQ(revisions.size(), 1);

    ASSERT_TRUE(m_queue->write([&](SqlConnection &db) { SourceRepository::deleteRow(db, source.id); }).ok());
    // Works from the paths in the passed value, since the row no longer exists by now. It clears
    // the screenshot, the attached file and the note, and leaves the snapshot on disk.
    SourceNoteFiles(*m_repository).removeFiles(source);
    EXPECT_FALSE(QFileInfo::exists(dataPath(*source.screenshotPath)));
    EXPECT_FALSE(QFileInfo::exists(dataPath(*source.filePath)));
    EXPECT_FALSE(QFileInfo::exists(dataPath(*source.markdownPath)));
    EXPECT_TRUE(QFileInfo::exists(dataPath(revisions[0].snapshotPath)));
    EXPECT_TRUE(revisionsOf(source.id).isEmpty()); // rows went with the source
}

TEST_F(NoteFilesTest, AnotherMemosNoteAtTheRecordedPlaceIsNeverOverwritten)
{
    // Whose note a file holds is told by the id attribute. Without attributes the writer cannot
    // make the distinction this test is about, so it is skipped.
    if (!attributesWork())
        GTEST_SKIP() << "the file system keeps no user attributes";
    Source a = makeSource(QStringLiteral("A"), at(2));
    Source b = makeSource(QStringLiteral("B"), at(1));
    insert(a);
    insert(b);
    write(a, QStringLiteral("- [ ] A's only copy"));
    write(b, QStringLiteral("B's text"));
    moveNoteOnto(a, b);
    // After the move, "notes/B.md" carries a's text and a's id. Reconciliation hands the file to a
    // and reports b as having no note, although b's row still records that path.
    EXPECT_EQ(reconcileNoteFiles(*m_repository).missing, QStringList{b.id});
    const QString shared = dataPath(QStringLiteral("notes/B.md"));

    // Ticking a box in what b's row points at is not b's toggle to store in place.
    Source toggling = *stored(b.id);
    auto toggled = SourceNoteFiles(*m_repository).applyCheckboxToggle(QStringLiteral("- [x] A's only copy"), toggling);
    ASSERT_TRUE(toggled.ok());
    EXPECT_FALSE(toggled.value());

    // Generating b's note again gives b a file of its own.
    Source regenerated = *stored(b.id);
    write(regenerated, QStringLiteral("B regenerated"));
    // The file at b's recorded path belongs to a, so it counts as taken and the numbering rule
    // gives the next name.
    EXPECT_EQ(regenerated.markdownPath, QStringLiteral("notes/B (2).md"));
    EXPECT_EQ(readText(dataPath(*regenerated.markdownPath)), QStringLiteral("B regenerated"));
    EXPECT_TRUE(revisionsOf(b.id).isEmpty()); // a's text is no revision of b

    // Deleting b afterwards, even with its old value, leaves a's note alone.
    Source staleB = b;
    SourceNoteFiles(*m_repository).removeFiles(staleB);

    EXPECT_EQ(readText(shared), QStringLiteral("- [ ] A's only copy"));
    EXPECT_EQ(sourceIdAttribute(shared), a.id);
    EXPECT_EQ(stored(a.id)->loadMarkdown(locations()), QStringLiteral("- [ ] A's only copy"));
}

TEST_F(NoteFilesTest, AnotherMemosNoteAtAnUntitledMemosIdNameIsNeverOverwritten)
{
    if (!attributesWork())
        GTEST_SKIP() << "the file system keeps no user attributes";
    Source a = makeSource(QStringLiteral("A"), at(2));
    Source untitled = makeSource(QString(), at(1));
    insert(a);
    insert(untitled);
    write(a, QStringLiteral("A's only copy"));
    write(untitled, QStringLiteral("untitled text"));
    ASSERT_EQ(untitled.markdownPath, QStringLiteral("notes/%1.md").arg(untitled.id));
    moveNoteOnto(a, untitled);
    reconcileNoteFiles(*m_repository);

    Source regenerated = *stored(untitled.id);
    write(regenerated, QStringLiteral("regenerated"));
    // The id fallback gets the same treatment as a title: being unique to the source does not make
    // the name free, so a number is added here too.
    EXPECT_EQ(regenerated.markdownPath, QStringLiteral("notes/%1 (2).md").arg(untitled.id));
    // The old value still holds the path from the first write, where a's note now lies.
    const QString shared = dataPath(*untitled.markdownPath);
    EXPECT_EQ(readText(shared), QStringLiteral("A's only copy"));
    EXPECT_EQ(sourceIdAttribute(shared), a.id);
}

// A read of the stored row that fails is no "row missing": writing on would save the caller's
// old copy over what others changed. The write fails, the file and the row stay as they were.
TEST_F(NoteFilesTest, FailedReadOfTheStoredRowFailsTheWriteAndTouchesNothing)
{
    Source source = makeSource(QStringLiteral("Read"));
    insert(source);
    write(source, QStringLiteral("kept"));
    const QString file = dataPath(*source.markdownPath);
    const auto notesListing = [&] {
        QStringList names;
        // Hidden entries are included because snapshots live under ".revisions"; a snapshot left
        // by the failed write would otherwise go unnoticed. The names are sorted since the
        // iterator promises no order.
        QDirIterator it(locations().dataRoot(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << it.next();
        names.sort();
        return names;
    };
    const QStringList before = notesListing();

    // Another writer renamed the memo, and a column of its row no longer decodes.
    exec(QStringLiteral("UPDATE source SET title = 'Other', captured_at = 'no time' WHERE id = ?"),
         {source.id});
    Source copy = source;
    auto written = SourceNoteFiles(*m_repository).writeMarkdown(QStringLiteral("new"), copy,
                                               SourceRevisionReason::edit);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(copy, source);
    EXPECT_EQ(readText(file), QStringLiteral("kept"));
    EXPECT_EQ(notesListing(), before);
    // Queries the one column directly, because loading the whole row would fail on the broken
    // time.
    const QVariant title = m_queue->read([&](SqlConnection &db) {
        return db.queryValue(QStringLiteral("SELECT title FROM source WHERE id = ?"), {source.id});
    }).valueOr(QVariant());
    EXPECT_EQ(title.toString(), QStringLiteral("Other"));

    // A closed queue: the same, with the closed kind.
    m_queue->close();
    written = SourceNoteFiles(*m_repository).writeMarkdown(QStringLiteral("new"), copy, SourceRevisionReason::edit);
    ASSERT_FALSE(written.ok());
    ASSERT_TRUE(written.error().isDatabase());
    EXPECT_TRUE(written.error().databaseError().isClosed());
    EXPECT_EQ(readText(file), QStringLiteral("kept"));
    EXPECT_EQ(notesListing(), before);
}

} // namespace
} // namespace quorlin::storage
