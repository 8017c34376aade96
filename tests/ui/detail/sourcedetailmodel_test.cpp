// The memo page's state without widgets: opening tab, polling, notices, autosave and remake
// timing, the edits, the overwrite question, the history and the kept edits.
#include "detailfixture.h"

#include "ui/design/containers/destructivequestion.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "storage/revisionfiles.h"
#include "support/heldqueue.h"
#include "support/storagefailure.h"

#include <QSignalSpy>
#include <QUuid>

#include <utility>

using namespace std::chrono_literals;

namespace quorlin::ui::detail::test {
namespace {

using storage::MarkdownStatus;
using storage::Source;
using storage::SourceRevisionReason;
using storage::SourceType;

// Checks the memo page's model by its own state, by the rows it leaves in the database and by the
// requests a recording queue receives. A test usually stores a memo, makes a model from it, calls
// appear and delivers events to load the page, then edits or changes rows by SQL. Advancing the
// test clock fires the polls (2 s), the autosave (600 ms after typing) and the remake (30 s after
// a save). A remake stays under way until the test finishes it, which lets a test place edits,
// saves and closing inside it.
const QString modelMemoId = QStringLiteral("7B0E1D2C-0000-4000-8000-000000000001");

class SourceDetailModelTest : public DetailFixture {
protected:
    // Acts as the part of the program that announces a change: the memo's id travels in the
    // payload, and events are delivered before returning, so a check can follow at once.
    void post(const QString &name, const QString &id)
    {
        platform::EventBus::instance().post(name, {{QStringLiteral("id"), id}});
        deliverEvents();
    }
    // The page of a stored written memo holding content, shown and loaded.
    std::unique_ptr<SourceDetailModel> shownWrittenMemo(const QString &content)
    {
        auto model = makeModel(addMemo(modelMemoId, SourceType::note, content));
        model->appear();
        deliverEvents();
        return model;
    }
};

// A given tab wins over the rest. Otherwise a written memo opens on its text and a captured one on
// its note, or on its original while there is no note. The later switch to the note is promised
// only while one is still to come: pending and processing give true, failed gives false, and so
// does a pending memo whose tab was given.
TEST_F(SourceDetailModelTest, OpensOnTheTabOfItsKind)
{
    const struct {
        const char *name;
        SourceType type;
        bool hasNote;
        MarkdownStatus status;
        std::optional<SourceDetailTab> given;
        SourceDetailTab expected;
        bool opensNoteWhenReady;
    } cases[] = {
        {"written memo", SourceType::note, true, MarkdownStatus::completed, {}, SourceDetailTab::original, false},
        {"captured with note", SourceType::selectedText, true, MarkdownStatus::completed, {}, SourceDetailTab::markdown, false},
        {"captured, note pending", SourceType::screenshot, false, MarkdownStatus::pending, {}, SourceDetailTab::original, true},
        {"captured, note processing", SourceType::file, false, MarkdownStatus::processing, {}, SourceDetailTab::original, true},
        {"captured, note failed", SourceType::file, false, MarkdownStatus::failed, {}, SourceDetailTab::original, false},
        {"given tab", SourceType::screenshot, false, MarkdownStatus::pending, SourceDetailTab::markdown, SourceDetailTab::markdown, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Source source;
        source.id = modelMemoId;
        source.type = c.type;
        source.markdownStatus = c.status;
        if (c.hasNote)
            source.markdownPath = QStringLiteral("note.md");
        // The model is neither shown nor backed by a stored row, so both answers come from the
        // constructor and the source passed to it.
        SourceDetailModel model(source, setup(), c.given);
        EXPECT_EQ(model.selectedTab(), c.expected);
        EXPECT_EQ(model.opensNoteWhenReady(), c.opensNoteWhenReady);
    }
}

// The heading must be the first line that is not blank, and its # needs a space after it. Leading
// blank lines and tabs are skipped, so the first case counts, while "#장보기" and a heading below a
// plain line do not. A captured memo is refused whatever its text.
TEST_F(SourceDetailModelTest, TitleLivesInTheMemoOnlyForAWrittenMemoWithAHeading)
{
    const struct {
        SourceType type;
        const char *content;
        bool expected;
    } cases[] = {
        {SourceType::note, "\n  \t# 장보기\n- 우유", true},
        {SourceType::note, "#장보기", false},
        {SourceType::note, "장보기\n# 제목", false},
        {SourceType::selectedText, "# 제목", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        Source source;
        source.id = modelMemoId;
        source.type = c.type;
        source.content = QString::fromUtf8(c.content);
        EXPECT_EQ(SourceDetailModel(source, setup()).titleLivesInMemo(), c.expected);
    }
}

TEST_F(SourceDetailModelTest, PollingSwitchesToTheNoteOnceItIsMade)
{
    const Source source = addMemo(modelMemoId, SourceType::selectedText, QStringLiteral("원문"),
                                  [](Source &s) { s.markdownStatus = MarkdownStatus::processing; });
    auto model = makeModel(source);
    // The spy is connected before the page appears, so a switch made during loading would be
    // counted too.
    QSignalSpy switched(model.get(), &SourceDetailModel::noteOpenedByItself);
    model->appear();
    deliverEvents();
    ASSERT_TRUE(model->isPolling());
    // No event is posted for this change, so the progress of 2 of 5 can reach the model only
    // through the poll two seconds later. Progress alone leaves the tab on the original.
    execute(QStringLiteral("UPDATE source_state SET markdown_progress_done = 2, markdown_progress_total = 5"));
    advance(2s);
    EXPECT_TRUE(model->isPolling());
    EXPECT_EQ(model->markdownProgress(), std::make_pair(qint64(2), qint64(5)));
    EXPECT_EQ(model->selectedTab(), SourceDetailTab::original);

    // The next poll finds the finished note, loads its text, moves to its tab and stops. The
    // signal must come exactly once, as it stands for a switch the user did not ask for.
    writeNote(modelMemoId, QStringLiteral("# 정리\n\n본문"));
    advance(2s);
    EXPECT_FALSE(model->isPolling());
    EXPECT_EQ(model->selectedTab(), SourceDetailTab::markdown);
    EXPECT_EQ(model->markdownText(), QStringLiteral("# 정리\n\n본문"));
    EXPECT_EQ(switched.count(), 1);
}

TEST_F(SourceDetailModelTest, PollingEnds)
{
    const struct {
        const char *name;
        // Runs once polling has begun. The fixture is passed in so that a step can change the
        // database behind the model's back.
        std::function<void(SourceDetailModelTest &, SourceDetailModel &)> step;
        bool switchesTab;
    } cases[] = {
        {"note failed", [](SourceDetailModelTest &t, SourceDetailModel &) {
             t.execute(QStringLiteral("UPDATE source_state SET markdown_status = 'failed', markdown_error = '실패'"));
         }, false},
        {"error text while processing", [](SourceDetailModelTest &t, SourceDetailModel &) {
             t.execute(QStringLiteral("UPDATE source_state SET markdown_error = '연결이 끊겼어요'"));
         }, false},
        {"row gone", [](SourceDetailModelTest &t, SourceDetailModel &) {
             t.execute(QStringLiteral("DELETE FROM source"));
         }, false},
        {"page left", [](SourceDetailModelTest &, SourceDetailModel &model) { model.leave(); }, false},
        {"user picked a tab", [](SourceDetailModelTest &t, SourceDetailModel &model) {
             // The original is the open tab already, yet choosing it counts as the user's
             // decision: the note written next must not pull the page away from it.
             model.selectTab(SourceDetailTab::original);
             t.writeNote(modelMemoId, QStringLiteral("노트"));
         }, false},
        {"edit opened", [](SourceDetailModelTest &t, SourceDetailModel &model) {
             // An open editor also withdraws the automatic switch, or the finished note would take
             // the user out of the text being changed.
             model.startEditingOriginal();
             t.writeNote(modelMemoId, QStringLiteral("노트"));
         }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one id, so the row of the case before has to go before the memo is added
        // again.
        execute(QStringLiteral("DELETE FROM source"));
        const Source source = addMemo(modelMemoId, SourceType::selectedText, QStringLiteral("원문"),
                                      [](Source &s) { s.markdownStatus = MarkdownStatus::pending; });
        auto model = makeModel(source);
        model->appear();
        deliverEvents();
        c.step(*this, *model);
        advance(2s);
        // The first two seconds let a poll see the change; the second two show that no other poll
        // follows. The clock must then hold no waiting timer at all.
        advance(2s);
        EXPECT_FALSE(model->isPolling());
        EXPECT_EQ(m_clock.waitingCount(), 0);
        EXPECT_EQ(model->selectedTab() == SourceDetailTab::markdown, c.switchesTab);
        if (std::string(c.name) == "error text while processing") {
            EXPECT_EQ(model->markdownError(), QStringLiteral("연결이 끊겼어요"));
        }
        model->leave();
    }
}

TEST_F(SourceDetailModelTest, ProcessedNoticesOfThisMemoRefreshAndRenamesRewriteTheHeading)
{
    const Source source = addMemo(modelMemoId, SourceType::note, QStringLiteral("# 옛 제목\n본문"),
                                  [](Source &s) { s.title = QStringLiteral("옛 제목"); });
    auto model = makeModel(source);
    model->appear();
    deliverEvents();

    execute(QStringLiteral("UPDATE source SET content = '바뀐 원문'"));
    // The row has changed already, so a model that reread on any memo's notice would show the new
    // text here. Only a notice with this memo's id may refresh the page.
    post(events::sourceProcessed, QStringLiteral("OTHER"));
    EXPECT_EQ(model->displayContent(), QStringLiteral("# 옛 제목\n본문"));
    post(events::sourceReprocessed, modelMemoId);
    EXPECT_EQ(model->displayContent(), QStringLiteral("바뀐 원문"));

    execute(QStringLiteral("UPDATE source SET title = '새 제목', title_edited = 1"));
    // The refresh before left the draft alone, so it still begins with the old heading. The rename
    // swaps that first line and keeps "본문" below it, which gives "# 새 제목\n본문".
    post(events::sourceRenamed, modelMemoId);
    EXPECT_EQ(model->live().title, QStringLiteral("새 제목"));
    EXPECT_TRUE(model->live().titleEdited);
    EXPECT_EQ(model->noteDraft(), QStringLiteral("# 새 제목\n본문"));
    // The new heading follows the autosave.
    advance(600ms);
    EXPECT_EQ(row(modelMemoId)->content, QStringLiteral("# 새 제목\n본문"));
}

TEST_F(SourceDetailModelTest, WrittenMemoSavesAfterTypingPausesAndRemakesThirtySecondsLater)
{
    const Source source = addMemo(modelMemoId, SourceType::note, QStringLiteral("처음"));
    auto model = makeModel(source);
    model->appear();
    deliverEvents();

    // Each change restarts the 600 ms wait. The second comes at 400 ms, so at 800 ms nothing is
    // stored yet, and at 1,000 ms the save writes the second text; the half-typed first one never
    // reaches the row.
    model->setNoteDraft(QStringLiteral("처음 ㄱ"));
    advance(400ms);
    model->setNoteDraft(QStringLiteral("처음 고"));
    advance(400ms);
    EXPECT_EQ(row(modelMemoId)->content, QStringLiteral("처음"));
    advance(200ms);
    const Source saved = row(modelMemoId).value();
    EXPECT_EQ(saved.content, QStringLiteral("처음 고"));
    // Only the content column: no note, no version, no revision.
    EXPECT_FALSE(saved.markdownPath.has_value());
    EXPECT_EQ(saved.markdownVersion, source.markdownVersion);

    advance(20s);
    model->setNoteDraft(QStringLiteral("처음 고침"));
    advance(600ms); // a save 20 s in restarts the wait
    advance(29s);
    // By now 49.6 s have passed since the first save, so a remake counted from that one would have
    // been asked for. The wait runs from the second save and has one second left.
    EXPECT_TRUE(m_queue.made.isEmpty());
    advance(1s);
    ASSERT_EQ(m_queue.operations(), QStringList{QStringLiteral("reprocess")});
    EXPECT_EQ(m_queue.made[0].content, QStringLiteral("처음 고침"));
    // The page counts as refreshing from the request until the queue reports its end, not just
    // until the request is made.
    EXPECT_TRUE(model->isRefreshingNote());
    m_queue.finish(0);
    EXPECT_FALSE(model->isRefreshingNote());
}

TEST_F(SourceDetailModelTest, RemakeWaitsForABusyQueueAndNeverRunsForAHandEditedNote)
{
    const Source source = addMemo(modelMemoId, SourceType::note, QStringLiteral("메모"));
    auto model = makeModel(source);
    model->appear();
    deliverEvents();
    // The remake reads the row again when it falls due. It finds the note in processing, asks for
    // nothing and waits another 30 s, which is why the request comes only after the status changes
    // and the second wait is over.
    execute(QStringLiteral("UPDATE source_state SET markdown_status = 'processing'"));
    model->setNoteDraft(QStringLiteral("메모 더"));
    advance(600ms + 30s);
    EXPECT_TRUE(m_queue.made.isEmpty());
    execute(QStringLiteral("UPDATE source_state SET markdown_status = 'completed'"));
    advance(30s);
    EXPECT_EQ(m_queue.operations(), QStringList{QStringLiteral("reprocess")});

    // A hand-edited note: saves go on, remakes do not.
    const Source edited = addMemo(QStringLiteral("EDITED"), SourceType::note, QStringLiteral("메모"),
                                  [](Source &s) { s.markdownEdited = true; });
    auto handModel = makeModel(edited);
    handModel->appear();
    deliverEvents();
    handModel->setNoteDraft(QStringLiteral("메모 고침"));
    // Long enough for the save and two remake waits. The text is stored, but the count stays at
    // the one request made for the first memo.
    advance(600ms + 60s);
    EXPECT_EQ(row(QStringLiteral("EDITED"))->content, QStringLiteral("메모 고침"));
    EXPECT_EQ(m_queue.made.size(), 1);
    // "다시 만들기" clears the mark and remakes at once.
    handModel->regenerateNow();
    deliverEvents();
    EXPECT_TRUE(handModel->showsOverwriteConfirm());
    // Confirming clears the hand-edit mark and sends the request without the 30 s wait, with the
    // text saved last.
    handModel->confirmOverwrite();
    deliverEvents();
    EXPECT_FALSE(handModel->noteManuallyEdited());
    ASSERT_EQ(m_queue.made.size(), 2);
    EXPECT_EQ(m_queue.made[1].content, QStringLiteral("메모 고침"));
}

// The title follows the first line if the user gave the title and the line is a heading with text.
// The first two cases differ in the flag alone. "#새 제목" lacks the space and "#   " has no text, so
// both leave the old title in place.
TEST_F(SourceDetailModelTest, RetitlesFromTheFirstLineOnlyWhenTheUserGaveTheTitle)
{
    const struct {
        const char *text;
        bool titleEdited;
        const char *expected;
    } cases[] = {
        {"# 새 제목\n본문", true, "새 제목"},
        {"# 새 제목\n본문", false, "옛 제목"},
        {"#새 제목", true, "옛 제목"},
        {"#   \n본문", true, "옛 제목"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        execute(QStringLiteral("DELETE FROM source"));
        const Source source = addMemo(modelMemoId, SourceType::note, QStringLiteral("# 옛 제목"), [&](Source &s) {
            s.title = QStringLiteral("옛 제목");
            s.titleEdited = c.titleEdited;
        });
        auto model = makeModel(source);
        model->appear();
        deliverEvents();
        model->setNoteDraft(QString::fromUtf8(c.text));
        advance(600ms);
        // The rename is stored off the GUI thread.
        EXPECT_TRUE(quorlin::test::processEventsUntil(
            [&] { return row(modelMemoId)->title == QString::fromUtf8(c.expected); }));
        // Leaving ends the page's work on this row before the next case deletes it and stores
        // another under the same id.
        model->leave();
    }
}

TEST_F(SourceDetailModelTest, SavesAtOnceOnTabSwitchLeavingAndQuitting)
{
    const struct {
        const char *name;
        std::function<void(SourceDetailModel &)> act;
    } cases[] = {
        {"tab switch", [](SourceDetailModel &m) { m.selectTab(SourceDetailTab::markdown); }},
        {"promotion", [](SourceDetailModel &m) { m.saveMemo(); }},
        {"leaving", [](SourceDetailModel &m) { m.leave(); }},
        {"quitting", [](SourceDetailModel &) {
             // Emits the signal by name through the meta-object, since aboutToQuit cannot be
             // emitted from outside its class. A direct connection runs the handlers before the
             // call returns, and the application does not actually quit.
             QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        execute(QStringLiteral("DELETE FROM source"));
        const Source source = addMemo(modelMemoId, SourceType::note, QStringLiteral("처음"));
        auto model = makeModel(source);
        model->appear();
        deliverEvents();
        model->setNoteDraft(QStringLiteral("바로 저장"));
        // The clock is not moved after typing, so the 600 ms autosave cannot have run; the stored
        // text comes from the act itself.
        c.act(*model);
        deliverEvents();
        EXPECT_EQ(row(modelMemoId)->content, QStringLiteral("바로 저장"));
        model->leave();
    }
}

// Neither the remake nor the page at its end stores a text: the text saved while the remake ran
// stays, and so does the one typed after it, which reaches the database while the page's end
// of the remake still waits for it (the page's own copy of the saved text is older by then).
TEST_F(SourceDetailModelTest, RemakeDoesNotOverwriteANewerAutosave)
{
    auto model = shownWrittenMemo(QStringLiteral("v0"));
    model->setNoteDraft(QStringLiteral("v1"));
    advance(600ms + 30s);
    ASSERT_EQ(m_queue.made.size(), 1);
    EXPECT_EQ(m_queue.made[0].content, QStringLiteral("v1"));
    model->setNoteDraft(QStringLiteral("v2"));
    advance(600ms);
    // This save lands while the first remake is still open. Its text has to survive the end of
    // that remake, which was started from "v1".
    EXPECT_EQ(row(modelMemoId)->content, QStringLiteral("v2"));
    {
        const auto storedText = std::exchange(m_queue.storedText, {});
        // While the queue is held, database calls pile up in the order asked. The end of the
        // remake puts in the first call and the autosave of "v3" the second, so the page still
        // works with its older copy when the newer text is already on its way.
        quorlin::test::HeldDatabaseQueue held(*m_db);
        m_queue.made[0].promise->finish();
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return m_db->waitingCalls() >= 1; }));
        model->setNoteDraft(QStringLiteral("v3"));
        // Moves the clock alone. The results cannot arrive while the database is held, so the test
        // watches for the waiting call instead.
        m_clock.advance(600ms);
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return m_db->waitingCalls() >= 2; }));
        held.release();
        EXPECT_FALSE(held.outlastedTheLimit());
        m_queue.storedText = storedText;
    }
    deliverEvents();
    EXPECT_EQ(row(modelMemoId)->content, QStringLiteral("v3"));
    // The newer text gets its own remake.
    advance(30s);
    // "v2" and "v3" share one further request: the wait starts again with the newer save, and the
    // queue gets the text stored last.
    ASSERT_EQ(m_queue.made.size(), 2);
    EXPECT_EQ(m_queue.made[1].content, QStringLiteral("v3"));
}

TEST_F(SourceDetailModelTest, TimersAndQueueCompletionsDieWithTheModel)
{
    const Source source = addMemo(modelMemoId, SourceType::note, QStringLiteral("v0"));
    auto model = makeModel(source);
    model->appear();
    deliverEvents();
    model->setNoteDraft(QStringLiteral("v1"));
    advance(600ms + 30s);
    ASSERT_EQ(m_queue.made.size(), 1);
    model->setNoteDraft(QStringLiteral("v2")); // a waiting save
    model.reset();                             // leaving saves it, then everything dies
    deliverEvents();                           // the program's store writes it
    EXPECT_EQ(row(modelMemoId)->content, QStringLiteral("v2"));
    // Destroying the model must take its timers off the clock, which lives on in the fixture. One
    // left behind would later call into a model that is gone.
    EXPECT_EQ(m_clock.waitingCount(), 0);
    // The store asked for the remake of the text it stored; the queue runs it after the first.
    ASSERT_EQ(m_queue.made.size(), 2);
    EXPECT_EQ(m_queue.made[1].content, QStringLiteral("v2"));
    m_queue.finish(0); // the queue's work completes; nothing is touched
    advance(60s);
    EXPECT_EQ(m_queue.made.size(), 2);
}

// A page that goes while its remake runs cannot ask again once that one ends: it asks at once,
// whether the text saved meanwhile is stored already or its save is still under way, and the
// queue makes that remake after the one under way.
TEST_F(SourceDetailModelTest, LeavingDuringARemakeAsksForTheNextOneAtOnce)
{
    const struct {
        const char *name;
        // If true, "v2" is in the row and only its remake is outstanding; if false, its autosave
        // is still waiting and leaving has to start the save as well.
        bool savedBeforeLeaving;
        bool closed; // the page is destroyed, not only left
    } cases[] = {
        {"stored, left", true, false},
        {"stored, closed", true, true},
        {"still saving, left", false, false},
        {"still saving, closed", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        execute(QStringLiteral("DELETE FROM source"));
        // The recorded requests outlive a case. They are cleared with the rows, so that index 0 is
        // this case's first remake and index 1 the one asked for on leaving.
        m_queue.made.clear();
        auto model = shownWrittenMemo(QStringLiteral("v0"));
        model->setNoteDraft(QStringLiteral("v1"));
        advance(600ms + 30s);
        ASSERT_EQ(m_queue.made.size(), 1);
        model->setNoteDraft(QStringLiteral("v2"));
        if (c.savedBeforeLeaving)
            advance(600ms);
        // Destroying the page and merely leaving it must come to the same result: "v2" stored and
        // one more remake asked for while the first is still open.
        if (c.closed)
            model.reset();
        else
            model->leave();
        deliverEvents();
        EXPECT_EQ(row(modelMemoId)->content, QStringLiteral("v2"));
        ASSERT_EQ(m_queue.operations(), (QStringList{QStringLiteral("reprocess"), QStringLiteral("reprocess")}));
        EXPECT_EQ(m_queue.made[1].content, QStringLiteral("v2"));
        m_queue.finish(0);
        m_queue.finish(1);
        // Both remakes are done. Another minute shows that the page, left or destroyed, does not
        // ask a third time for the same text.
        advance(60s);
        EXPECT_EQ(m_queue.made.size(), 2);
    }
}

// The remake due waits for a read of the memo's row before it asks the queue; a page closed
// meanwhile never gets that read back, so the page hands the remake over as it goes.
TEST_F(SourceDetailModelTest, ClosingThePageWhileItsRemakeReadsTheRowStillAsksForIt)
{
    auto model = shownWrittenMemo(QStringLiteral("v0"));
    model->setNoteDraft(QStringLiteral("v1"));
    // Stops one second before the remake is due, so that it can fall due with the database held.
    advance(600ms + 29s);
    {
        const auto storedText = std::exchange(m_queue.storedText, {});
        quorlin::test::HeldDatabaseQueue held(*m_db);
        m_clock.advance(1s);
        // The page counts as refreshing although the queue has no request yet: the row's read is
        // stuck in the held database. This confirms that the model is destroyed within that gap.
        ASSERT_TRUE(model->isRefreshingNote());
        model.reset();
        held.release();
        EXPECT_FALSE(held.outlastedTheLimit());
        m_queue.storedText = storedText;
    }
    deliverEvents();
    EXPECT_EQ(m_queue.operations(), QStringList{QStringLiteral("reprocess")});
}

// The page's destructor hands its text to the program's store: the text typed last is stored,
// and the remake that follows that save still starts, though neither came back before the page
// was gone.
TEST_F(SourceDetailModelTest, ClosingThePageStoresTheTypedTextAndStillStartsItsRemake)
{
    auto model = shownWrittenMemo(QStringLiteral("처음"));
    model->setNoteDraft(QStringLiteral("닫기 전에 쓴 글")); // its autosave still waiting
    model.reset();
    deliverEvents();
    EXPECT_EQ(row(modelMemoId)->content, QStringLiteral("닫기 전에 쓴 글"));
    // The clock has not moved since typing, so this request does not come from the page's 30 s
    // wait. It follows directly from the save made on closing.
    ASSERT_EQ(m_queue.operations(), QStringList{QStringLiteral("reprocess")});
    EXPECT_EQ(m_queue.made[0].content, QStringLiteral("닫기 전에 쓴 글"));
    EXPECT_EQ(m_clock.waitingCount(), 0);
    m_queue.finish(0); // nothing of the page is touched
    EXPECT_EQ(m_queue.made.size(), 1);
}

// The quit's save is stored after the page's saves asked before it, so the text typed last is
// the one kept, also once the earlier save comes back.
TEST_F(SourceDetailModelTest, QuitStoresTheLastTextAfterTheSaveUnderWay)
{
    auto model = shownWrittenMemo(QStringLiteral("처음"));
    model->setNoteDraft(QStringLiteral("먼저 쓴 글"));
    model->saveMemo(); // asked of the storage thread, not back yet
    model->setNoteDraft(QStringLiteral("마지막 글"));
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    // Checked without delivering events: the quit's save must be finished when the signal returns,
    // because no event loop may run after it.
    EXPECT_EQ(row(modelMemoId)->content, QStringLiteral("마지막 글"));
    // Now the answer to the earlier save arrives. It must neither bring back its own text nor mark
    // the page as saved in a way that makes leaving write it again.
    deliverEvents();
    EXPECT_EQ(row(modelMemoId)->content, QStringLiteral("마지막 글"));
    model->leave();
    deliverEvents();
    EXPECT_EQ(row(modelMemoId)->content, QStringLiteral("마지막 글"));
}

TEST_F(SourceDetailModelTest, FailedAutosaveKeepsTheText)
{
    const Source source = addMemo(modelMemoId, SourceType::note, QStringLiteral("처음"));
    auto model = makeModel(source);
    model->appear();
    deliverEvents();
    // Installs the trigger fail_updates, under which updates of the row fail until it is dropped
    // below.
    failUpdates();
    model->setNoteDraft(QStringLiteral("못 저장"));
    advance(600ms);
    EXPECT_EQ(model->memoSaveStatus(), QStringLiteral("저장 못 함"));
    EXPECT_TRUE(model->noteSaveError().has_value());
    EXPECT_EQ(model->noteDraft(), QStringLiteral("못 저장"));
    // The saved text follows what the database accepted, not what was sent. The draft keeps the
    // new text, so the two differ and the page still knows that it has something to save.
    EXPECT_EQ(model->savedContent(), QStringLiteral("처음"));
    execute(QStringLiteral("DROP TRIGGER fail_updates"));
    // Saving by hand succeeds without waiting for a retry, and clears the failure message with it.
    model->saveMemo();
    deliverEvents();
    EXPECT_FALSE(model->memoSaveStatus().has_value());
    EXPECT_EQ(row(modelMemoId)->content, QStringLiteral("못 저장"));
}

// Typed back to the stored text while a failed save is kept: that older text must not be
// written once saving works again, whether the user stays, leaves, or the store retries.
TEST_F(SourceDetailModelTest, TypingBackToTheStoredTextWhileASaveFailsKeepsTheStoredText)
{
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "page left" : "page stays");
        // A failed text is kept in the store by memo id, so each round takes a new id and cannot
        // meet what the other round left there.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        auto model = makeModel(addMemo(id, SourceType::note, QStringLiteral("처음")));
        model->appear();
        deliverEvents();
        failUpdates();
        model->setNoteDraft(QStringLiteral("처음 그리고 지울 글"));
        advance(600ms);
        ASSERT_EQ(model->memoSaveStatus(), QStringLiteral("저장 못 함"));
        // The draft now equals the row, so there is nothing new to write, but the store may still
        // hold the failed text. It has to be dropped, or the retry would put a text in the row
        // that the user has removed.
        model->setNoteDraft(QStringLiteral("처음"));
        advance(600ms);
        if (leave)
            model->leave();
        execute(QStringLiteral("DROP TRIGGER fail_updates"));
        // Saving works again at this point, and the store's own retry time passes. This is the
        // moment when a text still kept would be written.
        advance(app::MemoSaves::retryDelay);
        deliverEvents();
        EXPECT_EQ(row(id)->content, QStringLiteral("처음"));
        EXPECT_FALSE(m_saves->pendingText(id).has_value());
        if (!leave) {
            EXPECT_EQ(model->noteDraft(), QStringLiteral("처음"));
            EXPECT_FALSE(model->memoSaveStatus() == QStringLiteral("저장 못 함"));
        }
    }
}

// The page's "저장 못 함" tooltip names what the user can do: make room, or wait for the other
// program; never SQLite's English. The text stays and is saved once the failure is gone.
TEST_F(SourceDetailModelTest, AFailedAutosaveIsToldInKorean)
{
    using Failure = quorlin::test::StorageFailure;
    for (const Failure::Kind kind : {Failure::Kind::full, Failure::Kind::locked}) {
        SCOPED_TRACE(Failure::name(kind));
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        auto model = makeModel(addMemo(id, SourceType::note, QStringLiteral("처음")));
        model->appear();
        deliverEvents();
        {
            // The failure lasts as long as this object, so the save after the block meets a
            // working database.
            const Failure failure(*m_db, kind);
            model->setNoteDraft(Failure::bigText());
            advance(600ms);
            EXPECT_EQ(model->memoSaveStatus(), QStringLiteral("저장 못 함"));
            EXPECT_EQ(model->noteSaveError(), Failure::shownText(kind));
        }
        // The model kept the whole text through the failure; nothing is typed again before this
        // save.
        model->saveMemo();
        deliverEvents();
        EXPECT_FALSE(model->noteSaveError().has_value());
        EXPECT_EQ(row(id)->content, Failure::bigText());
        model->leave();
        deliverEvents();
    }
}

TEST_F(SourceDetailModelTest, PolishSaveWritesATrimmedHandEditAndKeepsTheOldNote)
{
    addMemo(modelMemoId, SourceType::selectedText, QStringLiteral("원문"));
    const Source stored = writeNote(modelMemoId, QStringLiteral("# 정리\n\n처음 노트"));
    auto model = makeModel(stored);
    model->appear();
    deliverEvents();
    model->startEditing();
    EXPECT_EQ(model->draft(), QStringLiteral("# 정리\n\n처음 노트"));
    model->setDraft(QStringLiteral(" \n\t"));
    // A draft of white space alone counts as empty, so saving is not offered.
    EXPECT_FALSE(model->canSaveEdit());
    // The blank lines at both ends are removed on saving, while the one between heading and body
    // stays. The page, the row's note and the expected text then agree.
    model->setDraft(QStringLiteral("\n\n# 정리\n\n다듬은 노트\n\n"));
    model->saveEdit();
    deliverEvents();
    EXPECT_FALSE(model->isEditing());
    EXPECT_EQ(model->markdownText(), QStringLiteral("# 정리\n\n다듬은 노트"));
    EXPECT_TRUE(model->noteManuallyEdited());
    const Source after = row(modelMemoId).value();
    EXPECT_TRUE(after.markdownEdited);
    EXPECT_EQ(after.markdownReason, SourceRevisionReason::edit);
    EXPECT_EQ(after.loadMarkdown(locations()), QStringLiteral("# 정리\n\n다듬은 노트"));
    // The list holds older versions only. The generated note moved there when the edit took its
    // place, and the edit itself is the present note.
    ASSERT_EQ(model->revisions().size(), 1);
    EXPECT_EQ(model->revisions()[0].reason, SourceRevisionReason::generation);
    // A hand edit asks for a new index only. A reprocess would make the note anew and replace what
    // the user has just written.
    EXPECT_EQ(m_queue.operations(), QStringList{QStringLiteral("reindex")});
}

TEST_F(SourceDetailModelTest, PolishSaveOfADeletedMemoWritesNothing)
{
    addMemo(modelMemoId, SourceType::selectedText, QStringLiteral("원문"));
    const Source stored = writeNote(modelMemoId, QStringLiteral("노트"));
    auto model = makeModel(stored);
    model->appear();
    deliverEvents();
    model->startEditing();
    model->setDraft(QStringLiteral("고친 노트"));
    // Taken before the row goes, because the path is needed to check that the save does not write
    // the file again.
    const QString notePath = QDir(locations().dataRoot()).filePath(*stored.markdownPath);
    // The model still holds its own copy of the memo. The save has to read the row again and stop
    // when it is gone, or it would leave a note file that belongs to no memo.
    execute(QStringLiteral("DELETE FROM source"));
    QFile::remove(notePath);
    model->saveEdit();
    deliverEvents();
    EXPECT_EQ(model->saveError(), QStringLiteral("메모를 다시 읽지 못해 저장하지 않았어요."));
    EXPECT_TRUE(model->isEditing());
    EXPECT_EQ(model->draft(), QStringLiteral("고친 노트"));
    EXPECT_FALSE(QFile::exists(notePath));
    EXPECT_TRUE(m_queue.made.isEmpty());
}

TEST_F(SourceDetailModelTest, OriginalSaveStoresTheTextFirstThenRemakes)
{
    addMemo(modelMemoId, SourceType::selectedText, QStringLiteral("원문"));
    const Source stored = writeNote(modelMemoId, QStringLiteral("노트"));
    auto model = makeModel(stored);
    model->appear();
    deliverEvents();
    model->startEditingOriginal();
    EXPECT_EQ(model->selectedTab(), SourceDetailTab::original);
    // The spaces in front and the line break at the end are trimmed, so the row and the queue both
    // get "고친 원문".
    model->setOriginalDraft(QStringLiteral("  고친 원문\n"));
    model->saveOriginalEdit();
    deliverEvents();
    EXPECT_EQ(row(modelMemoId)->content, QStringLiteral("고친 원문"));
    ASSERT_EQ(m_queue.operations(), QStringList{QStringLiteral("reprocess")});
    EXPECT_EQ(m_queue.made[0].content, QStringLiteral("고친 원문"));
    EXPECT_TRUE(model->isRegenerating());
    EXPECT_FALSE(model->isEditingOriginal());
    EXPECT_EQ(model->selectedTab(), SourceDetailTab::markdown);
    // The old note was made from the old original, so the page shows none while the new one is
    // being made.
    EXPECT_FALSE(model->markdownText().has_value());
    // The recording queue makes no note, so the test writes one in its place. It must be stored
    // before the remake is finished, as the page reads the note at that point.
    writeNote(modelMemoId, QStringLiteral("새 노트"));
    m_queue.finish(0);
    EXPECT_FALSE(model->isRegenerating());
    EXPECT_EQ(model->markdownText(), QStringLiteral("새 노트"));
}

TEST_F(SourceDetailModelTest, OriginalSaveFailuresKeepTheEditorOpen)
{
    addMemo(modelMemoId, SourceType::selectedText, QStringLiteral("원문"));
    const Source stored = writeNote(modelMemoId, QStringLiteral("노트"));
    const struct {
        const char *name;
        bool queue;
        bool failWrite;
        std::optional<QString> error; // none: the storage's own description
    } cases[] = {
        {"no queue", false, false, QStringLiteral("처리 엔진을 사용할 수 없어요.")},
        {"failed store", true, true, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hasQueue = c.queue;
        // This case has to stay last: the trigger is not dropped in the loop, so updates in a case
        // after it would fail as well.
        if (c.failWrite)
            failUpdates();
        auto model = makeModel(stored);
        model->appear();
        deliverEvents();
        model->startEditingOriginal();
        model->setOriginalDraft(QStringLiteral("고친 원문"));
        model->saveOriginalEdit();
        deliverEvents();
        EXPECT_TRUE(model->isEditingOriginal());
        EXPECT_EQ(model->originalDraft(), QStringLiteral("고친 원문"));
        ASSERT_TRUE(model->originalSaveError().has_value());
        if (c.error) {
            EXPECT_EQ(model->originalSaveError(), c.error);
        }
        EXPECT_TRUE(m_queue.made.isEmpty());
        // Without a queue the database would take the text, yet it is not stored: the original
        // must not change when no new note can follow it.
        EXPECT_EQ(row(modelMemoId)->content, QStringLiteral("원문"));
        model->leave();
    }
}

TEST_F(SourceDetailModelTest, OverwriteQuestionGuardsAHandEditedNote)
{
    addMemo(modelMemoId, SourceType::file, QStringLiteral("원문"));
    writeNote(modelMemoId, QStringLiteral("손본 노트"), SourceRevisionReason::edit);
    // The question depends on this mark, which is a column apart from the reason given to the
    // note's version.
    execute(QStringLiteral("UPDATE source SET markdown_edited = 1"));
    auto model = makeModel(row(modelMemoId).value());
    model->appear();
    deliverEvents();
    model->startEditingOriginal();
    model->setOriginalDraft(QStringLiteral("새 원문"));
    model->saveOriginalEdit();
    deliverEvents();
    EXPECT_TRUE(model->showsOverwriteConfirm());
    // Until the user answers, the save is only held. Cancelling drops it and returns to the editor
    // with its draft, and the queue has been asked for nothing.
    model->cancelOverwrite();
    EXPECT_TRUE(model->isEditingOriginal());
    EXPECT_EQ(model->originalDraft(), QStringLiteral("새 원문"));
    EXPECT_TRUE(m_queue.made.isEmpty());

    model->saveOriginalEdit();

    deliverEvents();
    // Confirming carries on with the save that waited, so the queue gets the draft without another
    // press of save.
    model->confirmOverwrite();
    deliverEvents();
    EXPECT_FALSE(model->showsOverwriteConfirm());
    EXPECT_FALSE(model->isEditingOriginal());
    ASSERT_EQ(m_queue.operations(), QStringList{QStringLiteral("reprocess")});
    EXPECT_EQ(m_queue.made[0].content, QStringLiteral("새 원문"));
}

TEST_F(SourceDetailModelTest, HistoryListsVersionsHighestFirstWithThePresentNoteBelowItsTwin)
{
    addMemo(modelMemoId, SourceType::selectedText, QStringLiteral("원문"));
    writeNote(modelMemoId, QStringLiteral("v1"));
    writeNote(modelMemoId, QStringLiteral("v2"), SourceRevisionReason::edit);
    auto model = makeModel(row(modelMemoId).value());
    model->appear();
    deliverEvents();
    auto entries = model->historyEntries();
    // One entry is the revision kept from the first write, the other is the present note, which is
    // not in the list of revisions and is added to the history.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].version, 2);
    EXPECT_TRUE(entries[0].isCurrent);
    EXPECT_EQ(entries[0].label, QStringLiteral("직접 편집"));
    EXPECT_EQ(entries[1].version, 1);
    EXPECT_EQ(entries[1].label, QStringLiteral("자동 생성"));

    // A revision carrying the present version stands above the present note.
    execute(QStringLiteral("UPDATE source_revision SET version = 2"));
    model->leave();
    // A new model is made because the version was changed directly in the database, and loading
    // the page is what reads the history.
    model = makeModel(row(modelMemoId).value());
    model->appear();
    deliverEvents();
    entries = model->historyEntries();
    // Both entries now carry version 2, so the number no longer decides their order. The kept
    // revision comes first and the present note second.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_FALSE(entries[0].isCurrent);
    EXPECT_TRUE(entries[1].isCurrent);
    EXPECT_EQ(design::revisionDeleteMessage(12), QStringLiteral("v12을 지워요. 되돌릴 수 없어요."));
}

TEST_F(SourceDetailModelTest, RestoreBringsBackTheRevisionsOwnVersionAndNeverReusesOne)
{
    addMemo(modelMemoId, SourceType::selectedText, QStringLiteral("원문"));
    writeNote(modelMemoId, QStringLiteral("두 번째"));                                // v1 (first note)
    writeNote(modelMemoId, QStringLiteral("세 번째"), SourceRevisionReason::edit);     // v2
    writeNote(modelMemoId, QStringLiteral("네 번째"));                                // v3
    auto model = makeModel(row(modelMemoId).value());
    model->appear();
    deliverEvents();
    ASSERT_EQ(model->currentVersion(), 3);
    const auto first = std::find_if(model->revisions().begin(), model->revisions().end(),
                                    [](const auto &r) { return r.version == 1; });
    ASSERT_NE(first, model->revisions().end());
    // Copied, since the restore changes the list that the iterator points into, and the checks
    // below still need the id and the reason.
    const storage::SourceRevision restored = *first;
    model->restore(restored);
    deliverEvents();
    EXPECT_FALSE(model->restoreError().has_value());
    EXPECT_EQ(model->markdownText(), QStringLiteral("두 번째"));
    EXPECT_TRUE(model->noteManuallyEdited());
    // The note takes back version 1 and does not become version 4. Version 3, present until now,
    // joins version 2 among the revisions, so the history still has three entries, with the
    // present one at the bottom.
    EXPECT_EQ(model->currentVersion(), 1);
    EXPECT_EQ(model->currentReason(), restored.reason);
    const auto entries = model->historyEntries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].version, 3);
    EXPECT_EQ(entries[1].version, 2);
    EXPECT_EQ(entries[2].version, 1);
    EXPECT_TRUE(entries[2].isCurrent);
    for (const auto &revision : model->revisions())
        EXPECT_NE(revision.id, restored.id);
    EXPECT_TRUE(row(modelMemoId)->markdownEdited);
    // Like a hand edit, a restored note is only indexed again. It is also marked as edited, so an
    // automatic remake does not replace it.
    EXPECT_EQ(m_queue.operations(), QStringList{QStringLiteral("reindex")});

    // The next write takes a version above every one ever given.
    const Source next = writeNote(modelMemoId, QStringLiteral("다섯 번째"));
    // Counting on from the present version would give 2, which a kept revision already has. The
    // highest version given so far is 3, so the next is 4.
    EXPECT_EQ(next.markdownVersion, 4);
}

TEST_F(SourceDetailModelTest, RestoreOfAMissingSnapshotLeavesTheNote)
{
    addMemo(modelMemoId, SourceType::selectedText, QStringLiteral("원문"));
    writeNote(modelMemoId, QStringLiteral("처음"));
    writeNote(modelMemoId, QStringLiteral("지금"));
    auto model = makeModel(row(modelMemoId).value());
    model->appear();
    deliverEvents();
    ASSERT_EQ(model->revisions().size(), 1);
    const storage::SourceRevision revision = model->revisions()[0];
    // The revision's row stays and only its file goes, so the restore finds out when it reads the
    // snapshot. It must fail before it touches the present note.
    QFile::remove(QDir(locations().dataRoot()).filePath(revision.snapshotPath));
    model->restore(revision);
    deliverEvents();
    EXPECT_EQ(model->restoreError(), QStringLiteral("스냅샷 파일을 찾을 수 없어요."));
    EXPECT_EQ(row(modelMemoId)->loadMarkdown(locations()), QStringLiteral("지금"));
    EXPECT_EQ(model->markdownText(), QStringLiteral("지금"));
    EXPECT_TRUE(m_queue.made.isEmpty());
}

TEST_F(SourceDetailModelTest, DeleteAsksThenRemovesTheRevision)
{
    addMemo(modelMemoId, SourceType::selectedText, QStringLiteral("원문"));
    writeNote(modelMemoId, QStringLiteral("처음"));
    writeNote(modelMemoId, QStringLiteral("지금"));
    auto model = makeModel(row(modelMemoId).value());
    model->appear();
    deliverEvents();
    const storage::SourceRevision revision = model->revisions().at(0);
    // Asking only remembers the revision for the question. The list stays as it is until the
    // deletion is confirmed, and cancelling forgets the choice.
    model->askDelete(revision);
    EXPECT_EQ(model->pendingDelete(), revision);
    model->cancelDelete();
    EXPECT_FALSE(model->pendingDelete().has_value());
    EXPECT_EQ(model->revisions().size(), 1);
    model->askDelete(revision);
    model->deletePendingRevision();
    deliverEvents();
    EXPECT_TRUE(model->revisions().isEmpty());
    EXPECT_FALSE(model->pendingDelete().has_value());
}

TEST_F(SourceDetailModelTest, KeptEditsReturnOnceUnderTheirOwnKey)
{
    addMemo(modelMemoId, SourceType::file, QStringLiteral("원문"));
    const Source stored = writeNote(modelMemoId, QStringLiteral("노트"));
    const struct {
        const char *name;
        std::function<void(SourceDetailModel &)> edit;
        // Whether leaving the page puts the edit aside. An editor opened without a change leaves
        // nothing behind, so the next visit opens without a message.
        bool kept;
        bool reopensNote;
        const char *text;
    } cases[] = {
        {"unchanged note edit", [](SourceDetailModel &m) { m.startEditing(); }, false, false, ""},
        {"changed note edit", [](SourceDetailModel &m) { m.startEditing(); m.setDraft(QStringLiteral("고친 노트")); },
         true, true, "고친 노트"},
        {"unchanged note edit hides no changed original",
         [](SourceDetailModel &m) {
             // Opening the note's editor second must not hide the changed original. The unchanged
             // note edit is passed over, and the original is what is kept and opened again.
             m.startEditingOriginal();
             m.setOriginalDraft(QStringLiteral("고친 원문"));
             m.startEditing();
         },
         true, false, "고친 원문"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto model = makeModel(stored);
            model->appear();
            deliverEvents();
            c.edit(*model);
            model->leave();
        }
        EXPECT_EQ(m_edits.contains(modelMemoId), c.kept);
        // The wiki page of the same id has its own key, so a memo's kept edit must not appear
        // there.
        EXPECT_FALSE(m_edits.contains(app::UnsavedEdits::wikiKey(modelMemoId)));
        auto again = makeModel(stored);
        // Connected before the page appears, because the kept edit is taken and announced while it
        // loads.
        QSignalSpy toasts(again.get(), &SourceDetailModel::toastRequested);
        again->appear();
        deliverEvents();
        if (c.kept) {
            EXPECT_EQ(toasts.count(), 1);
            EXPECT_EQ(again->toastMessage(), QStringLiteral("고치던 글을 이어서 보여 드려요. 아직 저장 전이에요."));
            EXPECT_EQ(again->isEditing(), c.reopensNote);
            EXPECT_EQ(again->isEditingOriginal(), !c.reopensNote);
            EXPECT_EQ(c.reopensNote ? again->draft() : again->originalDraft(), QString::fromUtf8(c.text));
            EXPECT_EQ(again->selectedTab(), c.reopensNote ? SourceDetailTab::markdown : SourceDetailTab::original);
        } else {
            EXPECT_EQ(toasts.count(), 0);
            EXPECT_FALSE(again->isEditing());
        }
        // Both editors are closed before leaving, so nothing is put aside a second time. If the
        // key were still there, the first visit would not have taken the edit out.
        again->cancelEditing();
        again->cancelEditingOriginal();
        again->leave();
        EXPECT_FALSE(m_edits.contains(modelMemoId)); // taken once
    }
}

TEST_F(SourceDetailModelTest, EditorFocusFollowsTheSidebarSuppressionAndPreviews)
{
    Source source;
    source.id = modelMemoId;
    source.type = SourceType::note;
    // Checked before the suppression is set, so the false here comes from the last argument alone.
    // The next model leaves that argument out, and there the suppression gives the same answer.
    EXPECT_FALSE(SourceDetailModel(source, setup(), std::nullopt, true).focusesEditor());
    app::EditorFocusSuppression::suppressNow();
    EXPECT_TRUE(app::EditorFocusSuppression::isSuppressed());
    EXPECT_FALSE(SourceDetailModel(source, setup()).focusesEditor());
}

TEST(UnsavedEditsTest, TakesAnEditOnceAndKeepsWikiPagesApart)
{
    app::UnsavedEdits edits;
    using Kind = app::UnsavedEdits::Edit::Kind;
    // The second edit under the same key replaces the first, so taking "A" gives the note and not
    // the original. Taking empties the key, while the edit under "wiki:A" stays until it is taken
    // itself.
    edits.store(QStringLiteral("A"), {Kind::original, QStringLiteral("원문")});
    edits.store(QStringLiteral("A"), {Kind::markdown, QStringLiteral("노트")});
    edits.store(app::UnsavedEdits::wikiKey(QStringLiteral("A")), {Kind::markdown, QStringLiteral("위키")});
    EXPECT_EQ(app::UnsavedEdits::wikiKey(QStringLiteral("A")), QStringLiteral("wiki:A"));
    EXPECT_EQ(edits.take(QStringLiteral("A")), (app::UnsavedEdits::Edit{Kind::markdown, QStringLiteral("노트")}));
    EXPECT_FALSE(edits.take(QStringLiteral("A")).has_value());
    EXPECT_EQ(edits.take(QStringLiteral("wiki:A"))->text, QStringLiteral("위키"));
}

} // namespace
} // namespace quorlin::ui::detail::test
