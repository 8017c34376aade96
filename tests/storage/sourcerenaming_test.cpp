/*
 * Checks what a rename does to a stored source: its title and title-edited flag, the leading
 * heading in its content, and the name and recorded path of its note file. A test stores a row,
 * often with a note file beside it, renames through SourceRenaming, then compares the row read
 * back with what lies on disk. One test holds the database queue to fix the order in which threads
 * get their turn, and others run the pass that renames files after titles changed behind their
 * back. Qt's log output is collected in one shared list, since some outcomes show there as well.
 */
#include "storage/sourcenotefiles.h"
#include "storage/sourcerenaming.h"
#include "sourcefixture.h"

#include "platform/workpriority.h"
#include "storage/databasequeue.h"
#include "storage/sourceidattribute.h"
#include "storage/sqlconnection.h"
#include "support/eventpolls.h"
#include "support/heldqueue.h"

#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace quorlin::storage {
namespace {

// Lives outside the fixture because a Qt message handler is a plain function pointer and can carry
// no state of its own. SetUp empties it for each test.
QStringList capturedLog;

// Keeps the bare text, without severity or context, so tests can compare whole lines. Nothing is
// passed on to the previous handler.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLog.append(message);
}

// Adds log capture to the shared fixture, with helpers that store a source together with its note
// and that rename it.
class SourceRenamingTest : public test::SourceFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs before the handler is installed, so what it logs does not end up in
        // the captured list.
        SourceFixture::SetUp();
        capturedLog.clear();
        m_previousHandler = qInstallMessageHandler(captureMessage);
    }
    void TearDown() override
    {
        // The handler is process-wide, so it goes back before the base tears down; otherwise later
        // tests would keep writing into this list.
        qInstallMessageHandler(m_previousHandler);
        SourceFixture::TearDown();
    }

    // Inserts the row first, then writes the note for it. The write fills in markdownPath on the
    // local source, so the returned value knows where its file lies; the startup test below relies
    // on that.
    Source withNote(const QString &title, const QString &text, SourceType type = SourceType::note,
                    int day = 1)
    {
        Source source = makeSource(title, at(day));
        source.type = type;
        insert(source);
        EXPECT_TRUE(SourceNoteFiles(*m_repository).writeMarkdown(text, source, SourceRevisionReason::generation).ok());
        return source;
    }

    // A rename can succeed and still give no source, which means there was nothing to rename. A
    // failed one also comes back empty here, but has already been recorded as a test failure.
    std::optional<Source> rename(const QString &id, const QString &title)
    {
        auto renamed = SourceRenaming(*m_repository).rename(id, title);
        EXPECT_TRUE(renamed.ok());
        return renamed.valueOr(std::nullopt);
    }

    QtMessageHandler m_previousHandler = nullptr;
};

TEST_F(SourceRenamingTest, BlankTitleOrUnknownIdChangesNothing)
{
    const Source source = withNote(QStringLiteral("Keep"), QStringLiteral("text"));
    // Taken from the database after the note was written, so the later comparison covers the
    // recorded path as well as the title.
    const Source before = *stored(source.id);
    EXPECT_FALSE(rename(source.id, QStringLiteral("  \n\t ")));
    EXPECT_FALSE(rename(QStringLiteral("NO-SUCH-ID"), QStringLiteral("Title")));
    EXPECT_EQ(stored(source.id), before);
    EXPECT_TRUE(QFileInfo::exists(dataPath(QStringLiteral("notes/Keep.md"))));
}

// The rename runs after a save that changed a memo's first line, from a worker, while the queue
// may be busy: held behind another call (a processing write waiting on another program's lock)
// while the user's next save arrives, which the queue lets go first. That newer text stays; the
// rename changes no more of it than its heading line.
TEST_F(SourceRenamingTest, ARenameHeldBehindAnotherCallKeepsTheNewerSave)
{
    // The cases differ in what a rename may do to the text. The first starts with a heading the
    // rename could replace, but the newer save already has the new one; the second has no heading;
    // the third has one, yet a file source keeps it, so its old heading outlives the new title.
    const struct {
        const char *name;
        SourceType type;
        bool titleEdited;
        QString text;     // stored before the rename
        QString newer;    // the save that arrives while the rename waits
        QString expected; // stored in the end
    } cases[] = {
        {"title-edited memo", SourceType::note, true, QStringLiteral("# 옛 제목\n\n본문"),
         QStringLiteral("# 새 제목\n\n본문에 더 쓴 줄"), QStringLiteral("# 새 제목\n\n본문에 더 쓴 줄")},
        {"plain memo", SourceType::note, false, QStringLiteral("첫 줄\n본문"), QStringLiteral("첫 줄\n본문에 더 쓴 줄"),
         QStringLiteral("첫 줄\n본문에 더 쓴 줄")},
        {"file memo", SourceType::file, false, QStringLiteral("# 옛 제목\n읽어 낸 글"),
         QStringLiteral("# 옛 제목\n다시 읽어 낸 글"), QStringLiteral("# 옛 제목\n다시 읽어 낸 글")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Source memo = makeSource(QStringLiteral("옛 제목"));
        memo.type = c.type;
        memo.titleEdited = c.titleEdited;
        memo.content = c.text;
        insert(memo);
        DatabaseQueue &queue = m_repository->dbQueue();

        std::optional<quorlin::test::HeldDatabaseQueue> held(std::in_place, queue);
        // Set on the renaming thread and polled from the test's thread, hence atomic.
        std::atomic<bool> renamed = false;
        std::thread renaming([&] {
            const platform::WorkPriorityScope background(platform::WorkPriority::background);
            EXPECT_TRUE(SourceRenaming(*m_repository).rename(memo.id, QStringLiteral("새 제목")).ok());
            renamed = true;
        });
        // The rename must be in line before the next background call is made, or the two could run
        // in the other order.
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return queue.waitingCalls() == 1; }));
        // Another background call, asked after the rename's first one: it holds the queue until
        // let go.
        std::mutex mutex;
        std::condition_variable changed;
        bool inside = false;
        bool letGo = false;
        std::thread other([&] {
            const platform::WorkPriorityScope background(platform::WorkPriority::background);
            EXPECT_TRUE(queue.write([&](SqlConnection &) {
                // The wait gives up the mutex while it sleeps, so the test can set the flag, but
                // the write itself goes on occupying the queue. The predicate covers spurious
                // wake-ups and a flag set early.
                std::unique_lock lock(mutex);
                inside = true;
                changed.notify_all();
                changed.wait(lock, [&] { return letGo; });
            }).ok());
        });
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return queue.waitingCalls() == 2; }));
        held->release();
        {
            std::unique_lock lock(mutex);
            // Once the other write reports itself inside, the rename's first call, which was asked
            // earlier, has had its turn.
            changed.wait(lock, [&] { return inside; });
        }
        // The rename's first call has run; whatever else it asks for waits behind the other call.
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return renamed || queue.waitingCalls() == 1; }));
        // Is 0 if the rename needed just one call and has finished, or 1 if a further call is
        // waiting. Counting from here lets the test hold for either: the save below is in line
        // once the count reaches 1 or 2.
        const int waiting = queue.waitingCalls();
        std::thread saving([&] {
            const platform::WorkPriorityScope user(platform::WorkPriority::interactive);
            EXPECT_TRUE(queue.write([&](SqlConnection &db) { SourceRepository::setContent(db, memo.id, c.newer); }).ok());
        });
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return queue.waitingCalls() == waiting + 1; }));
        {
            // Changed under the mutex the waiter tests it with, so the notification cannot fall
            // between its check and its sleep.
            std::lock_guard lock(mutex);
            letGo = true;
        }
        changed.notify_all();
        // All three threads use this iteration's locals by reference, so they have to end before
        // it does, and before the final row is read.
        saving.join();
        other.join();
        renaming.join();

        const std::optional<Source> after = stored(memo.id);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->content, c.expected);
        EXPECT_EQ(after->title, QStringLiteral("새 제목"));
        // Holds for the cases that began with the flag off too: a rename makes the title the
        // user's.
        EXPECT_TRUE(after->titleEdited);
    }
}

TEST_F(SourceRenamingTest, RenameStoresTheUsersTitleAndMovesTheFile)
{
    Source memo = makeSource(QStringLiteral("Old"));
    // The heading is found past blank lines and an indent. The blank lines stay and the indent
    // goes: "\n\n  # Old\nbody" becomes "\n\n# New\nbody".
    memo.content = QStringLiteral("\n\n  # Old\nbody");
    insert(memo);
    ASSERT_TRUE(SourceNoteFiles(*m_repository).writeMarkdown(QStringLiteral("# Old\nnote"), memo,
                                            SourceRevisionReason::generation).ok());

    // The spaces around the title are trimmed before it reaches the row, the heading and the file
    // name.
    const auto renamed = rename(memo.id, QStringLiteral("  New  "));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->title, QStringLiteral("New"));
    EXPECT_TRUE(renamed->titleEdited);
    EXPECT_EQ(renamed->content, QStringLiteral("\n\n# New\nbody"));
    EXPECT_EQ(renamed->markdownPath, QStringLiteral("notes/New.md"));
    EXPECT_EQ(stored(memo.id), renamed);
    // The file keeps its text (the heading inside stays until the next write).
    EXPECT_EQ(readText(dataPath(QStringLiteral("notes/New.md"))), QStringLiteral("# Old\nnote"));
    EXPECT_FALSE(QFileInfo::exists(dataPath(QStringLiteral("notes/Old.md"))));
}

TEST_F(SourceRenamingTest, OnlyAQuickMemosLeadingFirstLevelHeadingChanges)
{
    // Three ways to be left alone: a second-level heading, a first-level one that is not the first
    // line of text, and a matching heading in a source that is not a note.
    struct Case {
        SourceType type;
        const char *content;
        const char *expected;
    } cases[] = {
        {SourceType::note, "## Sub\nx", "## Sub\nx"},
        {SourceType::note, "plain\n# Old", "plain\n# Old"},
        {SourceType::selectedText, "# Old\nx", "# Old\nx"},
    };
    for (const Case &c : cases) {
        Source source = makeSource(QStringLiteral("Old"));
        source.type = c.type;
        source.content = QString::fromUtf8(c.content);
        insert(source);
        const auto renamed = rename(source.id, QStringLiteral("New"));
        ASSERT_TRUE(renamed);
        EXPECT_EQ(stored(source.id)->content, QString::fromUtf8(c.expected)) << c.content;
        EXPECT_FALSE(renamed->markdownPath.has_value()); // no note file: the row only
    }
}

TEST_F(SourceRenamingTest, CollidingTitlesGetTheNextFreeName)
{
    withNote(QStringLiteral("T"), QStringLiteral("a"));
    const Source other = withNote(QStringLiteral("U"), QStringLiteral("b"));
    // T.md is taken by the first note, so U.md moves to "T (2).md". Asking again with "T " trims
    // to the same title, and the file's own numbered name counts as a match instead of moving on
    // to "T (3).md".
    const auto renamed = rename(other.id, QStringLiteral("T"));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->markdownPath, QStringLiteral("notes/T (2).md"));

    // A title that cleans to the current name leaves the file alone.
    const auto same = rename(other.id, QStringLiteral("T "));
    EXPECT_EQ(same->markdownPath, QStringLiteral("notes/T (2).md"));
    EXPECT_TRUE(QFileInfo::exists(dataPath(QStringLiteral("notes/T (2).md"))));
}

TEST_F(SourceRenamingTest, FailedPlacementUpdateKeepsTheOldFileAndPath)
{
    const Source source = withNote(QStringLiteral("Old"), QStringLiteral("text"));
    // Fires just for updates that set markdown_path, so the title goes through while the new path
    // is refused.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF markdown_path ON source "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const auto renamed = rename(source.id, QStringLiteral("New"));
    ASSERT_TRUE(renamed);
    // The title is stored; the file and the path the caller sees stay the old ones.
    EXPECT_EQ(renamed->title, QStringLiteral("New"));
    // The returned source has to name a file that exists, so it must not carry the path that was
    // refused.
    EXPECT_EQ(renamed->markdownPath, QStringLiteral("notes/Old.md"));
    EXPECT_EQ(stored(source.id)->markdownPath, QStringLiteral("notes/Old.md"));
    EXPECT_TRUE(QFileInfo::exists(dataPath(QStringLiteral("notes/Old.md"))));
    EXPECT_FALSE(QFileInfo::exists(dataPath(QStringLiteral("notes/New.md"))));
    // The rename still reports success, which leaves the log as the place where the failed move
    // shows: one line, naming the source.
    EXPECT_TRUE(capturedLog.filter(QStringLiteral("[Quorlin] Rename file failed for ") + source.id)
                    .size() == 1);
}

TEST_F(SourceRenamingTest, StartupPassRenamesFilesAfterTheirTitles)
{
    const Source stale = withNote(QStringLiteral("Before"), QStringLiteral("x"), SourceType::note, 2);
    const Source fine = withNote(QStringLiteral("Fine"), QStringLiteral("y"), SourceType::note, 1);
    const Source latin = withNote(QStringLiteral("Latin"), QStringLiteral("z"), SourceType::note, 3);
    // Changing titles by SQL leaves the files behind under their old names, which is the state the
    // pass has to put right.
    exec(QStringLiteral("UPDATE source SET title = 'After' WHERE id = ?"), {stale.id});
    exec(QStringLiteral("UPDATE source SET title = 'Other' WHERE id = ?"), {latin.id});
    // The byte e9 opens a multi-byte UTF-8 sequence that never continues, so the text cannot be
    // decoded.
    writeText(dataPath(*latin.markdownPath), QByteArray("caf\xe9", 4)); // unreadable: skipped

    capturedLog.clear();
    SourceRenaming(*m_repository).renameFilesByTitle();
    EXPECT_EQ(stored(stale.id)->markdownPath, QStringLiteral("notes/After.md"));
    EXPECT_EQ(readText(dataPath(QStringLiteral("notes/After.md"))), QStringLiteral("x"));
    EXPECT_FALSE(QFileInfo::exists(dataPath(QStringLiteral("notes/Before.md"))));
    EXPECT_EQ(stored(fine.id)->markdownPath, QStringLiteral("notes/Fine.md"));
    EXPECT_EQ(stored(latin.id)->markdownPath, QStringLiteral("notes/Latin.md"));
    // Comparing the whole list also shows that the skipped file and the one already named right
    // add no line and are not counted.
    EXPECT_EQ(capturedLog, QStringList{QStringLiteral("[Quorlin] Renamed 1 note file(s) by title")});

    // A second pass finds nothing to move and stays silent, even though the unreadable file still
    // differs from its title.
    capturedLog.clear();
    SourceRenaming(*m_repository).renameFilesByTitle();
    EXPECT_TRUE(capturedLog.isEmpty());
}

TEST_F(SourceRenamingTest, AnotherMemosNoteAtTheRecordedPlaceKeepsItsNameAndTag)
{
    // Whose note a file is gets recorded in a user attribute, so without those the case cannot be
    // set up.
    if (!attributesWork())
        GTEST_SKIP() << "the file system keeps no user attributes";
    const Source a = withNote(QStringLiteral("A"), QStringLiteral("A's only copy"), SourceType::note, 2);
    const Source b = withNote(QStringLiteral("B"), QStringLiteral("B's text"));
    // Leaves A's note, tagged with A's id, at the path B's row records.
    moveNoteOnto(a, b);
    const QString shared = dataPath(QStringLiteral("notes/B.md"));

    const auto renamed = rename(b.id, QStringLiteral("New"));
    ASSERT_TRUE(renamed);
    // B's title changes but its path does not: the file there carries A's id, so moving it would
    // take A's text along under B's name.
    EXPECT_EQ(renamed->markdownPath, QStringLiteral("notes/B.md"));
    // Makes title and file name differ once more, so the startup pass meets the same foreign file.
    exec(QStringLiteral("UPDATE source SET title = 'Other' WHERE id = ?"), {b.id});
    SourceRenaming(*m_repository).renameFilesByTitle();

    EXPECT_FALSE(QFileInfo::exists(dataPath(QStringLiteral("notes/New.md"))));
    EXPECT_FALSE(QFileInfo::exists(dataPath(QStringLiteral("notes/Other.md"))));
    EXPECT_EQ(readText(shared), QStringLiteral("A's only copy"));
    EXPECT_EQ(sourceIdAttribute(shared), a.id);
    EXPECT_EQ(stored(b.id)->markdownPath, QStringLiteral("notes/B.md"));
}

} // namespace
} // namespace quorlin::storage
