// The everyday actions of a window while the program's own database queue is held by a write
// that waits on another program's write lock (as a backup tool or the sqlite3 shell holds one):
// the window never waits on storage (the GUI thread's storage check is armed, and its longest
// absence is bounded) and, once the lock is gone, every text typed meanwhile is stored.
#include "windowfixture.h"

#include "storage/conversation.h"
#include "storage/notefolders.h"
#include "storage/sqlconnection.h"
#include "storage/wiki.h"
#include "support/eventpolls.h"
#include "support/heldlock.h"
#include "support/storagecheckarming.h"
#include "ui/capture/memocomposerview.h"
#include "ui/chat/conversationlistview.h"
#include "ui/detail/sourcedetailmodel.h"
#include "ui/detail/sourcedetailview.h"
#include "ui/editors/richmemoeditor.h"
#include "ui/editors/richmemotextview.h"
#include "ui/library/memorylistview.h"
#include "ui/library/memoryrowview.h"
#include "ui/library/memoriesview.h"
#include "ui/palette/commandpaletteview.h"
#include "ui/palette/paletteindexstore.h"
#include "ui/palette/palettemodel.h"
#include "ui/sidebar/sidebarconversationlist.h"
#include "ui/sidebar/sidebarconversationrow.h"
#include "ui/sidebar/sidebarfolderrow.h"
#include "ui/sidebar/sidebarframe.h"
#include "ui/sidebar/sidebarmemorow.h"
#include "ui/sidebar/sidebarmemotree.h"
#include "ui/sidebar/sidebartreecontext.h"
#include "ui/wiki/wikidetailview.h"
#include "ui/wiki/wikipagemodel.h"
#include "ui/window/panes/panearea.h"
#include "ui/window/panes/paneview.h"
#include "ui/window/routing/routedcontent.h"
#include "ui/window/routing/routeopener.h"
#include "ui/window/tabs/tabbar.h"
#include "ui/window/tabs/tabbaritem.h"
#include "workspace/panetabs.h"
#include "workspace/sessionlaunch.h"
#include "workspace/windowtabs.h"

#include <QAbstractButton>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace quorlin::ui::window {
namespace {

using namespace std::chrono_literals;
using workspace::AppRoute;
using workspace::LibraryItem;

// How long the program's connections wait for another program's lock in this test: short, so
// that a lock held past it costs the table seconds, not minutes.
constexpr auto lockWait = 1500ms;
// The longest the GUI thread may stay away from its event loop. The window is meant to come back
// within 100 ms (the benchmarks measure that); building a screen alone took over 500 ms on two
// cores beside busy loops, so the bound is set below the lock held past the wait instead: a wait
// on the database there fails it, and a loaded machine building screens does not. Any storage
// call of the GUI thread ends the test anyway, since the check is armed.
constexpr auto longestAbsence = 1200ms;

// The longest time the GUI thread stays away from its event loop while measuring: a timer due
// every few milliseconds notes the gap since its last timeout (or the start), which a handler or
// a call made from the test that keeps the thread busy lengthens.
class AbsenceProbe : public QObject {
public:
    // A precise timer keeps to the millisecond, so an idle event loop adds little more than the 2
    // ms interval to the gaps that are measured.
    AbsenceProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2ms);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { note(); });
    }
    // Measures what the GUI thread does in step: the call itself, and the events until done().
    bool measure(const std::function<void()> &step, const std::function<bool()> &done)
    {
        // The clock and the last note start together, just before step, so the first note gives
        // the length of the call. If step takes 300 ms and timeouts then come 2 ms apart,
        // longest() is 300 ms; a handler that later runs for 900 ms raises it to about 900.
        m_clock.start();
        m_last = 0;
        m_timer.start();
        step();
        note();
        // False when done() did not come true before the poll gave up. The measured gaps are kept
        // either way.
        const bool finished = quorlin::test::processEventsUntil(done);
        // Takes in the time since the last timeout, which no further timeout would report once the
        // loop has ended.
        note();
        m_timer.stop();
        return finished;
    }
    // The longest gap over all calls of measure(), since none of them resets it; the test makes a
    // new probe for each action.
    std::chrono::milliseconds longest() const { return std::chrono::milliseconds(m_longest); }

private:
    void note()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    // The time of the last note, in milliseconds on m_clock.
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Which of two ends the program's waiting write meets: the lock goes while it still waits, so that
// it can go through, or the lock outlasts lockWait and the write has to give up. With none, the
// same actions run undisturbed, so a failure there has nothing to do with locking.
enum class Lock { none, releasedAfterASecond, heldPastTheWait };

// The words that stand in the test's trace, after the name of the action.
const char *lockName(Lock lock)
{
    switch (lock) {
    case Lock::none:
        return "no lock";
    case Lock::releasedAfterASecond:
        return "a write lock released after 1 s";
    case Lock::heldPastTheWait:
        return "a write lock held past the wait";
    }
    // Every enumerator has returned by now; this serves a value outside the enumeration and gives
    // all paths a result.
    return "";
}

// Runs the table of actions() once per kind of lock. holdQueue() makes the program's own queue
// busy with the help of two threads, and releaseLock() joins them again; everything the threads
// share is in the private members.
class GuiThreadWaitsTest : public windowtest::WindowFixture, public ::testing::WithParamInterface<Lock> {
public:
    // For the table's rows.
    using WindowFixture::locations;
    using WindowFixture::m_calls;
    using WindowFixture::space;
    using WindowFixture::state;

protected:
    void SetUp() override
    {
        // The wait is a setting shared by all connections, so the old value is kept, and the short
        // one is set before the base fixture starts to build on storage.
        m_wait = storage::SqlConnection::lockWait();
        storage::SqlConnection::setLockWait(lockWait);
        WindowFixture::SetUp();
        signIn();
        seed();
    }
    void TearDown() override
    {
        // First of all, because a test that an ASSERT cut short arrives here with its threads
        // still running. They use the queue that the base fixture is about to take down, and
        // destroying a joinable std::thread ends the process.
        releaseLock();
        WindowFixture::TearDown();
        storage::SqlConnection::setLockWait(m_wait);
    }

    // Memos (one in a folder), a conversation and a wiki page, before any window.
    void seed()
    {
        // Each folder has one action: "모임" is renamed, "버릴 폴더" deleted, and "받은 메모" takes the
        // dropped memo. The actions find them by these names.
        ASSERT_TRUE(storage::NoteFolders::create(locations(), QStringLiteral("모임"), std::nullopt).ok());
        ASSERT_TRUE(storage::NoteFolders::create(locations(), QStringLiteral("버릴 폴더"), std::nullopt).ok());
        // The drop's own target, whatever the rename under a lock came to.
        ASSERT_TRUE(storage::NoteFolders::create(locations(), QStringLiteral("받은 메모"), std::nullopt).ok());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) {
            // Makes "m0" to "m2", titled "메모 0" to "메모 2", each captured a second after the one
            // before. The actions name them by id or title: "m0" is edited, "m1" is dropped on a
            // folder, and "m2" is deleted by the last action.
            for (int i = 0; i < 3; ++i) {
                storage::Source memo;
                memo.id = QStringLiteral("m%1").arg(i);
                memo.type = storage::SourceType::note;
                memo.title = QStringLiteral("메모 %1").arg(i);
                memo.content = QStringLiteral("본문 %1").arg(i);
                memo.processingStatus = storage::ProcessingStatus::completed;
                memo.capturedAt = memo.createdAt = now.addSecs(i);
                memo.save(db);
            }
            storage::Conversation chat;
            chat.id = QStringLiteral("c0");
            chat.title = QStringLiteral("여행 이야기");
            chat.createdAt = chat.updatedAt = now;
            chat.save(db);
            storage::Wiki page;
            page.id = QStringLiteral("w0");
            page.title = QStringLiteral("여행");
            page.topicSlug = page.id;
            page.summary = QStringLiteral("여행 정리");
            page.createdAt = page.updatedAt = now;
            page.save(db);
        }).ok());
        state().noteFolders().reload(true);
    }

    // The program's own queue held by a write that waits on another connection's write lock, as
    // lock says; returns once the write waits.
    void holdQueue(Lock lock)
    {
        // No lock and no threads: releaseLock() then finds nothing to join or release.
        if (lock == Lock::none)
            return;
        // The previous action's work may still be writing on a worker: the lock is taken once it
        // is done.
        ASSERT_TRUE(quorlin::test::processEventsUntil([this] {
            // Each try makes a new HeldLock in place of the one that did not get the lock. Events
            // are handled between the tries, so earlier work that needs the event loop can finish.
            m_lock = std::make_unique<quorlin::test::HeldLock>(locations().databaseFile(),
                                                               quorlin::test::HeldLock::Kind::write);
            return m_lock->isHeld();
        })) << m_lock->error().toStdString();
        // With lockWait at 1500 ms the lock lasts either 1000 ms, within the wait, or 2500 ms, a
        // second longer than a connection will wait for it.
        m_lock->releaseAfter(lock == Lock::releasedAfterASecond ? 1000ms : lockWait + 1000ms);
        // Taken here, on the test's thread, so that the two threads below use the queue alone and
        // do not call state().
        storage::DatabaseQueue &queue = state().database().dbQueue();
        // Cleared before the threads start: the flag is still true from the action before, and the
        // sentinel would otherwise stop at once.
        m_written = false;
        m_writer = std::thread([this, &queue] {
            // An empty write is enough, since it has to wait for the lock like any other. Its
            // result is dropped because under the longer lock it may well fail.
            static_cast<void>(queue.write([](storage::SqlConnection &) {}));
            m_written = true;
        });
        // The write holds the queue once a read asked meanwhile has to wait behind it.
        m_sentinel = std::thread([this, &queue] {
            // One read could slip in ahead of the write and tell nothing, so reads are repeated
            // until the write is over. While the write waits, the current read waits behind it and
            // shows up in waitingCalls().
            while (!m_written)
                static_cast<void>(queue.read([](storage::SqlConnection &) {}));
        });
        // From here on, whatever the program asks of its database has to line up behind the write.
        ASSERT_TRUE(quorlin::test::processEventsUntil([&queue] { return queue.waitingCalls() >= 1; }));
    }

    // Joins before it releases, so the lock runs its full time and is not cut short. The writer
    // ends when the lock goes or its wait runs out, and it then sets the flag that ends the
    // sentinel. A second call finds nothing left to do, so TearDown() can call this after a test
    // that already has.
    void releaseLock()
    {
        if (m_writer.joinable())
            m_writer.join();
        if (m_sentinel.joinable())
            m_sentinel.join();
        if (m_lock)
            m_lock->release();
        m_lock.reset();
    }

public:
    // A stored memo as the test's own read finds it.
    std::optional<storage::Source> storedMemo(const QString &id)
    {
        // The queue is looked up on the calling thread and the read is then made through
        // besideTheWindows(), since a storage call on the GUI thread would trip the armed check.
        // Nullopt stands for an absent row as well as for a failed read.
        storage::DatabaseQueue &queue = state().database().dbQueue();
        return quorlin::test::besideTheWindows([&] {
            auto read = queue.read([&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); });
            return read.ok() ? read.value() : std::nullopt;
        });
    }
    // Whether a memo whose body is text is stored.
    bool memoStoredWith(const QString &text)
    {
        // Compares the whole body, so a memo that has text before or after the wanted one does not
        // count. A failed read gives false, which lets the caller poll again.
        storage::DatabaseQueue &queue = state().database().dbQueue();
        return quorlin::test::besideTheWindows([&] {
            auto read = queue.read([&](storage::SqlConnection &db) {
                return db.queryValue(QStringLiteral("SELECT count(*) FROM source WHERE content = ?"), {text}).toInt();
            });
            return read.ok() && read.value() > 0;
        });
    }

private:
    std::unique_ptr<quorlin::test::HeldLock> m_lock;
    std::thread m_writer;
    std::thread m_sentinel;
    // Atomic because the writer sets it while the sentinel reads it.
    std::atomic<bool> m_written = false;
    // The lock wait from before the test, which TearDown() puts back.
    std::chrono::milliseconds m_wait{};
};

// Types text as key presses carrying it (QTest's key names cover ASCII only).
void type(QWidget *field, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Looked up at each call, since splitting, closing or choosing a pane changes which one is active.
PaneView *activePane(MainWindow &window)
{
    return window.paneTree()->paneView(window.state().windowTabs->activePane());
}

AppRoute currentRoute(MainWindow &window)
{
    return window.routeOpener().currentRoute();
}

bool showsMemo(MainWindow &window, const QString &id)
{
    // Judges by the route and not by the screen: true as soon as the window is on the memo, even
    // if its page is still being read. The kind is checked first, as the record belongs to a
    // memo's route.
    const AppRoute route = currentRoute(window);
    return route.kind() == AppRoute::Kind::source && route.sourceRecord()->id == id;
}

// One everyday action: prepare (untimed, the lock not yet taken), act (timed from the call),
// done (what ends it), then stored (what must be in the database once the lock is gone).
struct Action {
    // Stands in the trace, so that a failure tells which row of the table it came from.
    const char *name;
    // Leaves the window ready for the action, with its own reads finished: anything still to be
    // fetched here would end up behind the lock.
    std::function<void(GuiThreadWaitsTest &, MainWindow &)> prepare;
    std::function<void(GuiThreadWaitsTest &, MainWindow &)> act;
    // Polled on the GUI thread while the lock may still be held, so it looks at routes, models or
    // folders on disk and asks nothing of the database.
    std::function<bool(GuiThreadWaitsTest &, MainWindow &)> done;
    // Called after releaseLock(), so it can read the database without waiting behind the held
    // write.
    std::function<void(GuiThreadWaitsTest &, MainWindow &)> stored;
};

// Null as long as the tree has no such row, which makes it usable as the condition of a wait;
// sidebarFolderRow() works in the same way.
sidebar::SidebarMemoRow *sidebarRow(MainWindow &window, const QString &id)
{
    for (sidebar::SidebarMemoRow *row : window.sidebar()->memoTree()->memoRows())
        if (row->source().id == id)
            return row;
    return nullptr;
}

sidebar::SidebarFolderRow *sidebarFolderRow(MainWindow &window, const QString &path)
{
    for (sidebar::SidebarFolderRow *row : window.sidebar()->memoTree()->folderRows())
        if (row->path() == path)
            return row;
    return nullptr;
}

// Asks for the exact text and for visibility, so that a box which was closed but still exists as a
// child of the window is not taken for the open one.
QMessageBox *boxSaying(MainWindow &window, const QString &text)
{
    for (QMessageBox *box : window.findChildren<QMessageBox *>())
        if (box->text() == text && box->isVisible())
            return box;
    return nullptr;
}

// A box without such a button is left as it is; the action's done then does not come true and the
// test reports it.
void clickButton(QMessageBox &box, const QString &text)
{
    for (QAbstractButton *button : box.buttons())
        if (button->text() == text)
            button->click();
}

// Null unless the active pane shows a memo. Like the two functions after it, this looks the screen
// up anew at every call, because opening another route can replace the screen.
detail::SourceDetailView *memoPage(MainWindow &window)
{
    return qobject_cast<detail::SourceDetailView *>(activePane(window)->routedContent()->screen());
}

wiki::WikiDetailView *wikiPage(MainWindow &window)
{
    return qobject_cast<wiki::WikiDetailView *>(activePane(window)->routedContent()->screen());
}

chat::ConversationListView *conversationList(MainWindow &window)
{
    return qobject_cast<chat::ConversationListView *>(activePane(window)->routedContent()->screen());
}

// The order of the rows matters, since they run one after another on the same window and database.
// The palette opens "m2" early on and the last row deletes it; a new row that needs "m2" has to
// stand before that one.
QList<Action> actions()
{
    const auto nothing = [](GuiThreadWaitsTest &, MainWindow &) {};
    // The content of the pane closed while its memo is read.
    auto closedContent = std::make_shared<QPointer<RoutedContent>>();
    return {
        {"open a memo from the library",
         [](GuiThreadWaitsTest &, MainWindow &window) {
             window.routeOpener().openRoute(AppRoute::memories(LibraryItem::all()));
             // Waits for the row itself, because the click in act uses it without a further check.
             ASSERT_TRUE(quorlin::test::processEventsUntil([&] {
                 auto *library = qobject_cast<library::MemoriesView *>(activePane(window)->routedContent()->screen());
                 return library && library->list()->memoRow(QStringLiteral("m1"));
             }));
         },
         [](GuiThreadWaitsTest &, MainWindow &window) {
             auto *library = qobject_cast<library::MemoriesView *>(activePane(window)->routedContent()->screen());
             QTest::mouseClick(library->list()->memoRow(QStringLiteral("m1")), Qt::LeftButton);
         },
         [](GuiThreadWaitsTest &, MainWindow &window) { return showsMemo(window, QStringLiteral("m1")); },
         nothing},
        {"open a memo from the palette",
         [](GuiThreadWaitsTest &, MainWindow &window) {
             // The index is built before the lock is taken, so that the query has something to
             // search while the queue is held.
             ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return window.paletteIndex().generation() > 0; }));
         },
         [](GuiThreadWaitsTest &test, MainWindow &window) {
             window.setShowPalette(true);
             type(window.commandPalette()->field(), QStringLiteral("메모 2"));
             // Moves the fixture's own delayed calls on by the palette's settle delay instead of
             // waiting in real time. This comes before Return, so that the key acts on the results
             // of the typed text.
             test.m_calls.advance(palette::PaletteModel::settleDelay);
             QTest::keyClick(window.commandPalette()->field(), Qt::Key_Return);
         },
         [](GuiThreadWaitsTest &, MainWindow &window) { return showsMemo(window, QStringLiteral("m2")); },
         nothing},
        {"open a memo from the sidebar",
         [](GuiThreadWaitsTest &, MainWindow &window) {
             window.routeOpener().selectDestination(platform::SidebarDestination::memories);
             ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return sidebarRow(window, QStringLiteral("m0")); }));
         },
         [](GuiThreadWaitsTest &, MainWindow &window) {
             QTest::mouseClick(sidebarRow(window, QStringLiteral("m0")), Qt::LeftButton);
         },
         [](GuiThreadWaitsTest &, MainWindow &window) { return showsMemo(window, QStringLiteral("m0")); },
         nothing},
        {"open a conversation",
         [](GuiThreadWaitsTest &, MainWindow &window) {
             window.routeOpener().selectDestination(platform::SidebarDestination::convos);
             // The list is filled while the queue is still free. One conversation is seeded, so
             // the first row, which act clicks, is "c0".
             ASSERT_TRUE(quorlin::test::processEventsUntil(
                 [&] { return !window.sidebar()->conversationList()->rows().isEmpty(); }));
         },
         [](GuiThreadWaitsTest &, MainWindow &window) {
             QTest::mouseClick(window.sidebar()->conversationList()->rows().first(), Qt::LeftButton);
         },
         [](GuiThreadWaitsTest &, MainWindow &window) {
             return currentRoute(window) == AppRoute::chat(QStringLiteral("c0"));
         },
         nothing},
        {"switch tabs",
         [](GuiThreadWaitsTest &, MainWindow &window) {
             // Puts the wiki in front in a tab of its own, so that a click on the first tab has a
             // visible effect: done waits for the current route to be something other than the
             // wiki.
             window.routeOpener().openInNewTab(AppRoute::wiki());
             // Gives the tab bar the chance to take in the new tab before its items are clicked.
             QCoreApplication::processEvents();
         },
         [](GuiThreadWaitsTest &, MainWindow &window) {
             QTest::mouseClick(activePane(window)->tabBar()->items().value(0), Qt::LeftButton);
         },
         [](GuiThreadWaitsTest &, MainWindow &window) { return currentRoute(window).kind() != AppRoute::Kind::wiki; },
         nothing},
        {"type and leave a memo page",
         [](GuiThreadWaitsTest &test, MainWindow &window) {
             // Read before the lock is taken. The route needs a whole record, and this read would
             // otherwise wait behind the held write.
             const std::optional<storage::Source> memo = test.storedMemo(QStringLiteral("m0"));
             ASSERT_TRUE(memo);
             window.routeOpener().openRoute(AppRoute::source(*memo));
             ASSERT_TRUE(quorlin::test::processEventsUntil([&] {
                 detail::SourceDetailView *page = memoPage(window);
                 return page && page->memoEditor() && page->memoEditor()->isVisible();
             }));
         },
         [](GuiThreadWaitsTest &, MainWindow &window) {
             QWidget *text = memoPage(window)->memoEditor()->textView();
             // Ctrl+End puts the caret after the body, so the typed words come last: "본문 0"
             // becomes "본문 0 덧붙인 말", which is what stored looks for at the end of the content.
             QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
             type(text, QStringLiteral(" 덧붙인 말"));
             // Leaves in the same call as the typing, with no events in between, so the page goes
             // away with an edit not yet stored.
             window.routeOpener().openRoute(AppRoute::convos());
         },
         [](GuiThreadWaitsTest &, MainWindow &window) { return currentRoute(window) == AppRoute::convos(); },
         [](GuiThreadWaitsTest &test, MainWindow &) {
             // Polled, since leaving the page does not wait for the edit to be written: the text
             // may arrive some time after the lock is gone.
             EXPECT_TRUE(quorlin::test::processEventsUntil([&] {
                 const std::optional<storage::Source> memo = test.storedMemo(QStringLiteral("m0"));
                 return memo && memo->content.value_or(QString()).endsWith(QStringLiteral(" 덧붙인 말"));
             }));
         }},
        {"save a quick memo", nothing,
         [](GuiThreadWaitsTest &, MainWindow &window) {
             window.routeOpener().openNewMemoTab();
             // Lets the new tab build its screen, so that the composer exists when it is searched
             // for.
             QCoreApplication::processEvents();
             auto *composer = window.findChild<captureui::MemoComposerView *>();
             ASSERT_TRUE(composer);
             composer->editor()->insertPlainText(QStringLiteral("빠른 메모 한 줄"));
             QTest::keyClick(composer->editor(), Qt::Key_Return, Qt::ControlModifier);
         },
         [](GuiThreadWaitsTest &, MainWindow &window) {
             auto *composer = window.findChild<captureui::MemoComposerView *>();
             // A composer that is already gone counts as finished too. Whether the memo reached
             // the database is left to stored.
             return !composer || !composer->model().isSaving();
         },
         [](GuiThreadWaitsTest &test, MainWindow &) {
             EXPECT_TRUE(quorlin::test::processEventsUntil(
                 [&] { return test.memoStoredWith(QStringLiteral("빠른 메모 한 줄")); }));
         }},
        {"rename a folder",
         [](GuiThreadWaitsTest &, MainWindow &window) {
             window.routeOpener().selectDestination(platform::SidebarDestination::memories);
         },
         [](GuiThreadWaitsTest &, MainWindow &window) {
             sidebar::SidebarMemoTree *tree = window.sidebar()->memoTree();
             // Calls the handler of the tree's context directly, without opening a menu. The
             // prompt it leaves open is then filled in and accepted from here, with no dialog loop
             // holding up the test.
             tree->context().onRename(QStringLiteral("모임"));
             QInputDialog *prompt = tree->folderPrompt();
             ASSERT_TRUE(prompt);
             prompt->setTextValue(QStringLiteral("회의"));
             prompt->accept();
         },
         [](GuiThreadWaitsTest &test, MainWindow &) {
             // Looks for the new folder on disk, which needs no database. Nothing is checked
             // afterwards, and the later drop uses another folder so as not to depend on this one.
             return QDir(test.locations().notesDirectory()).exists(QStringLiteral("회의"));
         },
         nothing},
        {"delete a folder",
         [](GuiThreadWaitsTest &, MainWindow &window) {
             window.routeOpener().selectDestination(platform::SidebarDestination::memories);
         },
         [](GuiThreadWaitsTest &, MainWindow &window) {
             window.sidebar()->memoTree()->context().onDelete(QStringLiteral("버릴 폴더"));
             // Found by its exact question, which contains the folder's name: a box about another
             // folder would not match.
             QMessageBox *confirm = boxSaying(window, QStringLiteral("‘버릴 폴더’ 폴더를 지울까요?"));
             ASSERT_TRUE(confirm);
             clickButton(*confirm, QStringLiteral("폴더 지우기"));
         },
         [](GuiThreadWaitsTest &test, MainWindow &) {
             return !QDir(test.locations().notesDirectory()).exists(QStringLiteral("버릴 폴더"));
         },
         nothing},
        {"open settings", nothing,
         [](GuiThreadWaitsTest &, MainWindow &window) { window.openSettings(); },
         [](GuiThreadWaitsTest &, MainWindow &window) { return window.state().settingsPage.has_value(); },
         [](GuiThreadWaitsTest &, MainWindow &window) { window.closeSettings(); }},
        {"open a wiki page", nothing,
         [](GuiThreadWaitsTest &, MainWindow &window) { window.routeOpener().openWiki(QStringLiteral("w0")); },
         [](GuiThreadWaitsTest &, MainWindow &window) {
             return currentRoute(window).kind() == AppRoute::Kind::wikiDetail;
         },
         nothing},
        {"save a wiki page by hand",
         [](GuiThreadWaitsTest &, MainWindow &window) {
             window.routeOpener().openWiki(QStringLiteral("w0"));
             // The page's view has to be on screen before its model can be used.
             ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return wikiPage(window); }));
             wiki::WikiPageModel &page = wikiPage(window)->model();
             // Editing begins and the draft is set before the lock is taken, so that act consists
             // of the save alone.
             page.beginEditing();
             page.setDraft(QStringLiteral("# 여행\n\n손으로 고친 정리"));
         },
         [](GuiThreadWaitsTest &, MainWindow &window) { wikiPage(window)->model().saveEdit(); },
         [](GuiThreadWaitsTest &, MainWindow &window) {
             // Two outcomes end the action: the save went through and editing is over, or it
             // failed and the page reports an error, as can happen when the lock outlasts the
             // wait. What is timed is the window, not the success of the save.
             const wiki::WikiPageModel &page = wikiPage(window)->model();
             return !page.isEditing() || page.saveError();
         },
         nothing},
        {"go back to a memo",
         [](GuiThreadWaitsTest &test, MainWindow &window) {
             // The records of the history's entries are looked up as the window manager has them.
             window.state().windowTabs->setLookUpRoute(workspace::recordRouteLookup(
                 test.state().sourceRepository(), test.state().wikiRepository(),
                 test.state().conversationRepository(), test.locations().notesDirectory()));
             // Opens "m0" and then "m1", so that one step back from "m1" leads to "m0". Each is
             // waited for until it is the current route, so that both are in the history before
             // the lock is taken.
             for (const QString &id : {QStringLiteral("m0"), QStringLiteral("m1")}) {
                 const std::optional<storage::Source> memo = test.storedMemo(id);
                 ASSERT_TRUE(memo);
                 window.routeOpener().openRoute(AppRoute::source(*memo));
                 ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return showsMemo(window, id); }));
             }
         },
         [](GuiThreadWaitsTest &, MainWindow &window) { window.state().windowTabs->goBack(); },
         [](GuiThreadWaitsTest &, MainWindow &window) { return showsMemo(window, QStringLiteral("m0")); },
         nothing},
        {"drop a memo on a folder",
         [](GuiThreadWaitsTest &, MainWindow &window) {
             window.routeOpener().selectDestination(platform::SidebarDestination::memories);
             ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return sidebarFolderRow(window, QStringLiteral("받은 메모")); }));
         },
         [](GuiThreadWaitsTest &, MainWindow &window) {
             sidebar::SidebarFolderRow *row = sidebarFolderRow(window, QStringLiteral("받은 메모"));
             ASSERT_TRUE(row);
             // Lives on the stack, which is enough because sendEvent() returns after the event has
             // been handled; the events merely point to it.
             QMimeData data;
             // The text a dragged memo carries: a prefix and the memo's id.
             data.setText(QStringLiteral("quorlin-memos:m1"));
             // Sent straight to the row, as no real drag is under way. The enter event comes
             // first, as in a real drag, and has to be accepted before the drop is tried.
             QDragEnterEvent enter(QPoint(20, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(row, &enter);
             ASSERT_TRUE(enter.isAccepted());
             QDropEvent dropped(QPointF(20, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(row, &dropped);
             ASSERT_TRUE(dropped.isAccepted());
         },
         [](GuiThreadWaitsTest &test, MainWindow &) {
             // The memo counts as busy while its move is at work, so stored can read it once,
             // without polling.
             return !test.state().noteFolders().isMemoBusy(QStringLiteral("m1"));
         },
         [](GuiThreadWaitsTest &test, MainWindow &) {
             const std::optional<storage::Source> memo = test.storedMemo(QStringLiteral("m1"));
             ASSERT_TRUE(memo);
             EXPECT_EQ(memo->folder, QStringLiteral("받은 메모"));
         }},
        // The list's read, asked while the queue is held, waits for it as the screen goes.
        {"leave the conversation list while it reads",
         [](GuiThreadWaitsTest &, MainWindow &window) {
             window.routeOpener().openRoute(AppRoute::convos());
             // Waits until the first read is over and no other is running, so that the load in act
             // is a new read that meets the held queue.
             ASSERT_TRUE(quorlin::test::processEventsUntil([&] {
                 chat::ConversationListView *list = conversationList(window);
                 return list && list->model()->hasLoaded() && !list->model()->isReading();
             }));
         },
         [](GuiThreadWaitsTest &, MainWindow &window) {
             // Asks for the read and leaves at once: the list's screen can be taken away while its
             // read is still in line.
             conversationList(window)->model()->load();
             window.routeOpener().openRoute(AppRoute::wiki());
         },
         [](GuiThreadWaitsTest &, MainWindow &window) { return currentRoute(window) == AppRoute::wiki(); },
         nothing},
        // A pane showing a memo reads it again first; closing the pane while the read waits
        // leaves the read behind.
        {"close a pane while its memo is read", nothing,
         [closedContent](GuiThreadWaitsTest &test, MainWindow &window) {
             // Built by hand, with just what the route and the tab need, so that the test makes no
             // read of its own while the queue is held.
             storage::Source memo;
             memo.id = QStringLiteral("m0");
             memo.type = storage::SourceType::note;
             memo.title = QStringLiteral("메모 0");
             const workspace::AppTab tab(QUuid::createUuid(), AppRoute::source(memo), QStringLiteral("메모 0"), {});
             const std::optional<workspace::PaneId> pane = test.space().splitPane(
                 window.state().windowTabs->activePane(), workspace::SplitEdge::trailing,
                 workspace::TabGroup({tab}, tab.id));
             ASSERT_TRUE(pane);
             PaneView *view = window.paneTree()->paneView(*pane);
             ASSERT_TRUE(view);
             *closedContent = view->routedContent();
             // Closed in the same call that opened it, with no events in between, so the read of
             // its memo cannot have been answered yet. The guarded pointer set just before becomes
             // null once the content is destroyed, and done waits for that; it is shared between
             // the two closures because they outlive actions().
             window.state().windowTabs->closePane(*pane);
         },
         [closedContent](GuiThreadWaitsTest &, MainWindow &) { return closedContent->isNull(); },
         nothing},
        {"leave the library with a deletion pending",
         [](GuiThreadWaitsTest &, MainWindow &window) {
             window.routeOpener().openRoute(AppRoute::memories(LibraryItem::all()));
             ASSERT_TRUE(quorlin::test::processEventsUntil([&] {
                 auto *library = qobject_cast<library::MemoriesView *>(activePane(window)->routedContent()->screen());
                 return library && library->list()->memoRow(QStringLiteral("m2"));
             }));
             auto *library = qobject_cast<library::MemoriesView *>(activePane(window)->routedContent()->screen());
             QList<storage::Source> doomed;
             for (const storage::PackedSource &row : library->model().sources())
                 if (row.id == QStringLiteral("m2"))
                     doomed.append(row.source());
             ASSERT_EQ(doomed.size(), 1);
             // The deletion is scheduled, not carried out, before the lock is taken. Leaving the
             // library is then what act times, and stored checks that the deletion still reaches
             // the database.
             library->model().scheduleDeletion(doomed);
         },
         [](GuiThreadWaitsTest &, MainWindow &window) { window.routeOpener().openRoute(AppRoute::convos()); },
         [](GuiThreadWaitsTest &, MainWindow &window) { return currentRoute(window) == AppRoute::convos(); },
         [](GuiThreadWaitsTest &test, MainWindow &) {
             // Polled, because leaving the screen does not wait for the row to be deleted.
             EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return !test.storedMemo(QStringLiteral("m2")); }));
         }},
    };
}

TEST_P(GuiThreadWaitsTest, EverydayActionsNeverWaitOnTheDatabase)
{
    // One window serves the whole table, so an action starts from whatever the one before it left
    // open.
    auto window = shown();
    // Without the armed check, a short storage call on the GUI thread would go unnoticed, so the
    // test does not start unless it is on.
    ASSERT_TRUE(storage::GuiThreadStorage::isArmed());
    for (const Action &action : actions()) {
        SCOPED_TRACE(std::string(action.name) + " with " + lockName(GetParam()));
        // Before holdQueue(), as prepare may wait for reads that could not be answered while the
        // queue is held.
        action.prepare(*this, *window);
        holdQueue(GetParam());
        // A new probe per action, so that a long gap is charged to the action that caused it.
        AbsenceProbe probe;
        const bool finished = probe.measure([&] { action.act(*this, *window); },
                                            [&] { return action.done(*this, *window); });
        EXPECT_TRUE(finished);
        // A GUI thread that waited out the longer lock would be away for 1500 ms and exceed the
        // 1200 ms allowed. A wait for the lock that goes after 1000 ms could stay below the bound;
        // there the armed check is what catches it.
        EXPECT_LT(probe.longest(), longestAbsence);
        // Comes before stored, whose reads would otherwise line up behind the held write.
        releaseLock();
        action.stored(*this, *window);
        // Lets the storage work of this action come to an end, so that it does not run into the
        // next one's preparation.
        settleStorage();
    }
}

// Each value is a test of its own with a new SetUp(), so the folders that were renamed or deleted
// and the memo "m2" are there again for the next kind of lock.
INSTANTIATE_TEST_SUITE_P(Locks, GuiThreadWaitsTest,
                         ::testing::Values(Lock::none, Lock::releasedAfterASecond, Lock::heldPastTheWait));

} // namespace
} // namespace quorlin::ui::window
