/*
 * Drives a NoteFolderStore over real folders, note files, database rows and saved settings, and
 * checks its own state, the stored rows and files, and the names posted on the event bus. The
 * fixture records posted events until takeEvents() empties the record, so a test empties it before
 * the action whose notices it asserts. Work the store does on a worker comes back through the
 * event loop, so the tests pump events until isRefreshing() falls, a notice is recorded or a
 * completion callback has run. Rows are read again with stored() after such work, because a Source
 * held by a test is a copy from before it.
 */
#include "app/notefolderstore.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "storage/guithreadstorage.h"
#include "storage/notefolders.h"
#include "storage/sourcefixture.h"
#include "storage/sourcenotefiles.h"
#include "storage/wikirepository.h"
#include "support/eventpolls.h"
#include "support/heldqueue.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorlin::test {
namespace {

using app::NoteFolderStore;

// A QSet has no fixed iteration order, so sets are compared as sorted lists.
QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

// A fresh data root with a real notes folder, database and settings file, the real event bus,
// and memos with real note files.
class NoteFolderStoreTest : public SourceFixture {
protected:
    void SetUp() override
    {
        SourceFixture::SetUp();
        // The bus outlives each test. With m_context as the receiver, the connection ends when the
        // fixture goes, and no later event reaches a dead fixture.
        QObject::connect(&platform::EventBus::instance(), &platform::EventBus::posted, &m_context,
                         [this](const QString &name, const QVariantMap &userInfo, const QVariant &) {
                             m_events.append(name);
                             m_userInfos.append(userInfo);
                         });
    }

    QDir notes() const { return QDir(locations().notesDirectory()); }
    // mkpath() also makes the parents, so "a/b/c" alone yields the folders a, a/b and a/b/c. A
    // failed assertion here returns from this helper only; the calling test goes on, marked as
    // failed.
    void makeFolders(const QStringList &paths)
    {
        for (const QString &path : paths)
            ASSERT_TRUE(notes().mkpath(path));
    }
    // Delivers what was posted and returns the names, emptying the record.
    QStringList takeEvents()
    {
        QCoreApplication::processEvents();
        // Only the names are emptied. m_userInfos keeps growing, so after the first call the two
        // lists no longer match index for index.
        return std::exchange(m_events, {});
    }
    // A memo with its note file written (and tagged) in folder.
    storage::Source memoWithNote(const QString &title, const std::optional<QString> &folder = std::nullopt)
    {
        storage::Source source = makeSource(title);
        source.folder = folder;
        insert(source);
        EXPECT_TRUE(storage::SourceNoteFiles(*m_repository)
                        .writeMarkdown(QStringLiteral("# ") + title, source, storage::SourceRevisionReason::edit)
                        .ok());
        // Read back from the database, so that the returned memo carries the markdownPath that
        // noteFile() needs.
        return *stored(source.id);
    }
    // Uses the path in the copy it is given. After a move or a relink, pass a fresh stored(id), or
    // this names the old place.
    QString noteFile(const storage::Source &source) const
    {
        return locations().resolve(source.markdownPath.value_or(QString()));
    }
    // Waits for a store's work on its worker to be back, which ends with its notice.
    bool noticed()
    {
        // Looks at the record without emptying it. A notice left from earlier work would end the
        // wait at once, so call takeEvents() before starting the work.
        return processEventsUntil([&] { return m_events.contains(events::noteFoldersChanged); });
    }
    // Moves memos as the store does, and waits for the move to be back.
    static bool moved(NoteFolderStore &store, const QStringList &ids, const std::optional<QString> &target)
    {
        // Shared with the callback rather than a plain local: if the wait gives up first, a late
        // callback still writes to living memory.
        const auto back = std::make_shared<bool>(false);
        store.moveSources(ids, target, [back](const NoteFolderStore::MovedMemos &) { *back = true; });
        // True means that the callback ran, not that the memos were moved; failures are read from
        // lastError().
        return processEventsUntil([&] { return *back; });
    }
    bool refreshed(NoteFolderStore &store)
    {
        store.refresh();
        // Relies on refresh() having raised isRefreshing() before it returns; otherwise the wait
        // would end before the work did.
        return processEventsUntil([&] { return !store.isRefreshing(); });
    }

    QStringList m_events;
    QList<QVariantMap> m_userInfos;
    // Declared last and so destroyed first, which cuts the bus connection while the two lists its
    // lambda appends to still exist.
    QObject m_context;
};

TEST_F(NoteFolderStoreTest, ChildrenFollowThePathRules)
{
    makeFolders({QStringLiteral("a/b/c"), QStringLiteral("c")});
    NoteFolderStore store(*m_repository);
    // Constructing a store does not list the disk; the folders stay empty until a reload, a
    // refresh or a background listing.
    EXPECT_TRUE(store.folders().isEmpty());
    store.reload(false);
    EXPECT_EQ(store.folders(), (QStringList{"a", "a/b", "a/b/c", "c"}));
    // Posted although reload() was passed false, because the list went from empty to four folders.
    EXPECT_EQ(takeEvents(), QStringList{events::noteFoldersChanged});

    // Children are direct ones only, given by full path: "a/b/c" shows under "a/b" but not under
    // "a".
    EXPECT_EQ(store.children(std::nullopt), (QStringList{"a", "c"}));
    EXPECT_EQ(store.children(QStringLiteral("a")), QStringList{"a/b"});
    EXPECT_EQ(store.children(QStringLiteral("a/b")), QStringList{"a/b/c"});
    EXPECT_TRUE(store.hasChildren(QStringLiteral("a/b")));
    EXPECT_FALSE(store.hasChildren(QStringLiteral("c")));

    // An unchanged list posts only when asked to.
    store.reload(false);
    EXPECT_TRUE(takeEvents().isEmpty());
    store.reload(true);
    EXPECT_EQ(takeEvents(), QStringList{events::noteFoldersChanged});
}

TEST_F(NoteFolderStoreTest, ExpandedSetIsSavedFollowsRenamesAndIsPruned)
{
    // "ab" begins with the same letter as "a" without lying inside it, so it shows whether a
    // rename compares whole path parts or mere text.
    makeFolders({QStringLiteral("a/b/c"), QStringLiteral("a/x"), QStringLiteral("ab")});
    NoteFolderStore store(*m_repository);
    store.reload(false);
    store.reveal(QStringLiteral("a/b/c"));
    EXPECT_EQ(sorted(store.expanded()), (QStringList{"a", "a/b", "a/b/c"}));
    EXPECT_EQ(platform::Settings::value(NoteFolderStore::expandedKey).toStringList(),
              (QStringList{"a", "a/b", "a/b/c"}));

    // Revealing no folder, or renaming one that is not in the set, changes nothing and must not
    // signal.
    QSignalSpy changed(&store, &NoteFolderStore::expandedChanged);
    store.reveal(std::nullopt);
    store.renameExpanded(QStringLiteral("q"), QStringLiteral("z"));
    EXPECT_EQ(changed.count(), 0);

    // From {a, a/b, a/b/c}, the first toggle takes out a/b alone and leaves its child; the second
    // adds ab. Renaming a to z then turns a into z and a/b/c into z/b/c, while ab stays.
    store.toggle(QStringLiteral("a/b"));
    store.toggle(QStringLiteral("ab"));
    store.renameExpanded(QStringLiteral("a"), QStringLiteral("z"));
    EXPECT_EQ(sorted(store.expanded()), (QStringList{"ab", "z", "z/b/c"}));

    // A folder removed on disk leaves the set at the next reload, which posts although not asked.
    NoteFolderStore fresh(*m_repository);
    // The set is loaded from the settings by the constructor, so it is there before any reload.
    EXPECT_EQ(sorted(fresh.expanded()), (QStringList{"ab", "z", "z/b/c"}));
    ASSERT_TRUE(QDir(notes().filePath(QStringLiteral("ab"))).removeRecursively());
    takeEvents();
    fresh.reload(false);
    EXPECT_TRUE(fresh.expanded().isEmpty()); // z and z/b/c never existed on disk
    EXPECT_EQ(takeEvents(), QStringList{events::noteFoldersChanged});
    // The pruned set is saved as well, so the next store does not load the dead paths again.
    EXPECT_TRUE(platform::Settings::value(NoteFolderStore::expandedKey).toStringList().isEmpty());
}

TEST_F(NoteFolderStoreTest, BadSettingsAndAMissingNotesFolderGiveEmptyState)
{
    // A number, a map, and a list with one element that is no string. In the last case the whole
    // list is refused: the valid "a" is not kept either.
    const QVariant garbage[] = {
        QVariant(42),
        QVariant(QVariantMap{{QStringLiteral("a"), 1}}),
        QVariant(QVariantList{QStringLiteral("a"), QVariantMap{}}),
    };
    for (const QVariant &value : garbage) {
        SCOPED_TRACE(value.typeName());
        platform::Settings::setValue(NoteFolderStore::expandedKey, value);
        EXPECT_TRUE(NoteFolderStore(*m_repository).expanded().isEmpty());
    }

    ASSERT_TRUE(notes().removeRecursively());
    NoteFolderStore store(*m_repository);
    store.reload(true);
    EXPECT_TRUE(store.folders().isEmpty());
    // The worker's path has to cope with the missing folder as well: the refresh must still end,
    // not only give an empty list.
    ASSERT_TRUE(refreshed(store));
    EXPECT_TRUE(store.folders().isEmpty());
    EXPECT_TRUE(store.missingSourceIds().isEmpty());
}

TEST_F(NoteFolderStoreTest, WatchedNoteFilesVanishAndComeBack)
{
    const storage::Source first = memoWithNote(QStringLiteral("첫째"));
    const storage::Source second = memoWithNote(QStringLiteral("둘째"));
    NoteFolderStore store(*m_repository);
    store.start();
    ASSERT_TRUE(processEventsUntil([&] { return !store.isRefreshing(); }));
    EXPECT_TRUE(store.missingSourceIds().isEmpty());

    // Coming back to the foreground refreshes; other state changes do not.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    // Checked without pumping events in between: a refresh shows in isRefreshing() as soon as the
    // signal has been handled.
    EXPECT_FALSE(store.isRefreshing());
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(store.isRefreshing());
    ASSERT_TRUE(processEventsUntil([&] { return !store.isRefreshing(); }));

    const QString aside = QDir(tempPath()).filePath(QStringLiteral("aside.md"));
    ASSERT_TRUE(QFile::rename(noteFile(first), aside));
    // Nothing from here on calls refresh(), so each wait passes only if the store notices the
    // change on disk by itself.
    ASSERT_TRUE(processEventsUntil([&] { return store.missingSourceIds() == QStringList{first.id}; }));

    store.snoozeMissing();
    EXPECT_TRUE(store.missingSourceIds().isEmpty());
    ASSERT_TRUE(QFile::remove(noteFile(second)));
    // Snoozing silences the ids missing at that moment, not later ones: the first file is still
    // gone, yet only the second is reported.
    ASSERT_TRUE(processEventsUntil([&] { return store.missingSourceIds() == QStringList{second.id}; }));

    // Put back under another name in a folder: found by its tag and relinked.
    makeFolders({QStringLiteral("back")});
    const QString placedBack = notes().filePath(QStringLiteral("back/다시.md"));
    ASSERT_TRUE(QFile::rename(aside, placedBack));
    ASSERT_TRUE(processEventsUntil([&] { return stored(first.id)->markdownPath
                                                 && noteFile(*stored(first.id)) == placedBack; }));
    EXPECT_EQ(store.missingSourceIds(), QStringList{second.id});
}

// The listing in the background lists the folders for the views before start(), checks no note
// file, and gives way to a refresh that was applied first.
TEST_F(NoteFolderStoreTest, ListingInTheBackgroundListsFoldersAlone)
{
    makeFolders({QStringLiteral("a/b"), QStringLiteral("c")});
    const storage::Source gone = memoWithNote(QStringLiteral("사라짐"));
    // Leaves a missing file for the listing to overlook; the refresh in the second block does
    // report it.
    ASSERT_TRUE(QFile::remove(noteFile(gone)));
    {
        NoteFolderStore store(*m_repository);
        QSignalSpy listed(&store, &NoteFolderStore::foldersChanged);
        store.listInBackground();
        // Still false even if the worker is quick, since its result is taken in only when events
        // are processed.
        EXPECT_FALSE(store.hasListed());
        ASSERT_TRUE(processEventsUntil([&] { return store.hasListed(); }));
        EXPECT_EQ(store.folders(), (QStringList{"a", "a/b", "c"}));
        EXPECT_EQ(listed.count(), 1);
        EXPECT_TRUE(store.missingSourceIds().isEmpty());
        store.listInBackground(); // listed already: nothing more
        EXPECT_TRUE(takeEvents().contains(events::noteFoldersChanged));
        QCoreApplication::processEvents();
        // Events were pumped twice since the repeated call, so a signal queued by a second listing
        // would have been counted.
        EXPECT_EQ(listed.count(), 1);
    }
    {
        NoteFolderStore store(*m_repository);
        store.listInBackground();
        ASSERT_TRUE(refreshed(store));
        ASSERT_TRUE(processEventsUntil([&] { return store.hasListed(); }));
        // The earlier listing knows of no missing files, so applying it over the refresh would
        // have lost this id.
        EXPECT_EQ(store.missingSourceIds(), QStringList{gone.id});
        EXPECT_EQ(store.folders(), (QStringList{"a", "a/b", "c"}));
    }
}

// The vanished list can be old when the user answers: a file put back meanwhile keeps its memo.
TEST_F(NoteFolderStoreTest, DeleteMissingSparesFilesThatCameBack)
{
    const storage::Source kept = memoWithNote(QStringLiteral("돌아옴"));
    const storage::Source gone = memoWithNote(QStringLiteral("사라짐"));
    const QString aside = QDir(tempPath()).filePath(QStringLiteral("aside.md"));
    ASSERT_TRUE(QFile::rename(noteFile(kept), aside));
    ASSERT_TRUE(QFile::remove(noteFile(gone)));
    NoteFolderStore store(*m_repository);
    ASSERT_TRUE(refreshed(store));
    ASSERT_EQ(sorted(QSet<QString>(store.missingSourceIds().begin(), store.missingSourceIds().end())),
              sorted({kept.id, gone.id}));

    ASSERT_TRUE(QFile::rename(aside, noteFile(kept)));
    // Drops the refresh's own notice, so that noticed() below waits for the one that ends the
    // deletion.
    takeEvents();
    const storage::WikiRepository wikis(*m_queue, locations());
    store.deleteMissing(wikis);
    // Emptied during the call itself, before the worker has deleted anything; the rows are checked
    // only after the notice.
    EXPECT_TRUE(store.missingSourceIds().isEmpty());
    ASSERT_TRUE(noticed());
    EXPECT_TRUE(stored(kept.id).has_value());
    EXPECT_FALSE(stored(gone.id).has_value());
    // No page held either memo.
    EXPECT_EQ(takeEvents(), QStringList{events::noteFoldersChanged});
}

TEST_F(NoteFolderStoreTest, RegeneratingClearsTheNotePathAndKeepsTheFolder)
{
    makeFolders({QStringLiteral("회의")});
    const storage::Source memo = memoWithNote(QStringLiteral("회의록"), QStringLiteral("회의"));
    ASSERT_TRUE(QFile::remove(noteFile(memo)));
    NoteFolderStore store(*m_repository);
    ASSERT_TRUE(refreshed(store));
    ASSERT_EQ(store.missingSourceIds(), QStringList{memo.id});

    takeEvents();
    store.regenerateMissing(nullptr);
    EXPECT_TRUE(store.missingSourceIds().isEmpty());
    ASSERT_TRUE(noticed());
    EXPECT_EQ(stored(memo.id)->markdownPath, std::nullopt);
    EXPECT_EQ(stored(memo.id)->folder, QStringLiteral("회의"));
    // The file is still absent, but a memo without a note path has nothing to miss, so a new check
    // does not report it again.
    ASSERT_TRUE(refreshed(store));
    EXPECT_TRUE(store.missingSourceIds().isEmpty());
}

TEST_F(NoteFolderStoreTest, MovesReportFailuresAndNeverOverwrite)
{
    makeFolders({QStringLiteral("회의")});
    // Both notes can be named Idea.md while their folders differ; moving the first into the
    // second's folder makes them collide.
    const storage::Source top = memoWithNote(QStringLiteral("Idea"));
    const storage::Source filed = memoWithNote(QStringLiteral("Idea"), QStringLiteral("회의"));
    const storage::Source blank = makeSource(QStringLiteral("빈 폴더"));
    insert(blank);
    // Written straight into the row to get an empty folder rather than none. No note file was
    // written for this memo, and its move must still succeed by changing the row.
    exec(QStringLiteral("UPDATE source SET folder = '' WHERE id = ?"), {blank.id});
    NoteFolderStore store(*m_repository);

    ASSERT_TRUE(moved(store, {top.id, blank.id}, QStringLiteral("회의")));
    EXPECT_FALSE(store.lastError().has_value());
    // The memo that arrives takes the numbered name; the one already there keeps its file
    // untouched.
    EXPECT_EQ(QFileInfo(noteFile(*stored(top.id))).fileName(), QStringLiteral("Idea (2).md"));
    EXPECT_EQ(QFileInfo(noteFile(*stored(filed.id))).fileName(), QStringLiteral("Idea.md"));
    EXPECT_EQ(stored(blank.id)->folder, QStringLiteral("회의"));

    // "" is the top level, like none.
    ASSERT_TRUE(moved(store, {top.id}, QString()));
    EXPECT_EQ(stored(top.id)->folder, std::nullopt);
    EXPECT_EQ(QFileInfo(noteFile(*stored(top.id))).dir().path(), notes().path());

    // Empty and repeated id lists move nothing twice and report nothing.
    ASSERT_TRUE(moved(store, {}, QStringLiteral("회의")));
    ASSERT_TRUE(moved(store, {top.id, top.id}, QStringLiteral("회의")));
    EXPECT_FALSE(store.lastError().has_value());
    EXPECT_EQ(stored(top.id)->folder, QStringLiteral("회의"));
    // Idea.md and the moved note: the repeated id left no third file behind.
    EXPECT_EQ(QDir(notes().filePath(QStringLiteral("회의"))).entryList(QDir::Files).size(), 2);

    takeEvents();
    // The unknown ids stand on both sides of a good one, showing that a failure does not stop the
    // rest. Of three ids one moves, so the message counts 2, and the whole batch posts one notice.
    ASSERT_TRUE(moved(store, {QStringLiteral("X1"), filed.id, QStringLiteral("X2")}, std::nullopt));
    EXPECT_EQ(store.lastError(),
              QStringLiteral("메모 2개를 옮기지 못했어요. 파일이 열려 있거나 이름이 겹치는지 확인해 주세요."));
    EXPECT_EQ(stored(filed.id)->folder, std::nullopt);
    EXPECT_EQ(takeEvents(), QStringList{events::noteFoldersChanged});
}

// Memos a drag carries are moved on a worker (the GUI thread's check is armed), busy meanwhile;
// an id of no stored memo (gone since the drag began, or made up) is left out, not a failure.
TEST_F(NoteFolderStoreTest, DroppedMemosMoveOffTheGuiThreadLeavingOutWhatIsNotStored)
{
    makeFolders({QStringLiteral("회의")});
    const storage::Source memo = memoWithNote(QStringLiteral("Idea"));
    NoteFolderStore store(*m_repository);
    // Disarms in its destructor, so that an ASSERT that leaves the test early does not leave the
    // check armed for later tests.
    struct Armed {
        Armed() { storage::GuiThreadStorage::arm(); }
        ~Armed() { storage::GuiThreadStorage::disarm(); }
    };
    // The optional tells "not called yet" from an empty result, and the shared pointer keeps it
    // alive for a late callback.
    auto result = std::make_shared<std::optional<NoteFolderStore::MovedMemos>>();
    {
        const Armed armed;
        // Held, so the move is still under way when the call returns.
        HeldDatabaseQueue held(*m_queue);
        store.moveDroppedSources({QStringLiteral("GONE"), memo.id, memo.id}, QStringLiteral("회의"),
                                 [result](const NoteFolderStore::MovedMemos &moved) { *result = moved; });
        // Busy by the time the call returns. Without the held queue the move could already be
        // over, and this check would depend on timing.
        EXPECT_TRUE(store.isMemoBusy(memo.id));
        held.release();
        ASSERT_TRUE(processEventsUntil([&] { return result->has_value(); }));
        EXPECT_FALSE(store.isMemoBusy(memo.id));
    }
    // GONE is in neither list, and the id given twice is reported once. moveSources() differs
    // here: it counts unknown ids as failures.
    EXPECT_EQ((*result)->moved, QStringList{memo.id});
    EXPECT_TRUE((*result)->failed.isEmpty());
    EXPECT_FALSE(store.lastError().has_value());
    // stored() reads the database on this thread, so it stands after the block that arms the
    // check.
    EXPECT_EQ(stored(memo.id)->folder, QStringLiteral("회의"));
    EXPECT_EQ(takeEvents(), QStringList{events::noteFoldersChanged});
}

TEST_F(NoteFolderStoreTest, FolderMovesAreAnnouncedOnlyWhenThePathChanges)
{
    app::postNoteFolderMoved(QStringLiteral("a"), QStringLiteral("a"));
    EXPECT_TRUE(takeEvents().isEmpty());
    app::postNoteFolderMoved(QStringLiteral("a"), QStringLiteral("c/a"));
    EXPECT_EQ(takeEvents(), QStringList{events::noteFolderMoved});
    // The last entry is the one to read, as takeEvents() does not empty this list.
    EXPECT_EQ(m_userInfos.last(), (QVariantMap{{QStringLiteral("from"), QStringLiteral("a")},
                                               {QStringLiteral("to"), QStringLiteral("c/a")}}));
}

} // namespace
} // namespace quorlin::test
