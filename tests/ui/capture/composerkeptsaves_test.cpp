// A new-memo tab's or a quick memo's save that another program's lock keeps out (a second real
// connection in BEGIN IMMEDIATE) is not lost when the composer goes or the program quits, is tried
// again on its own and at the next keystroke, and becomes exactly one memo, even when its kept
// text is stored twice.
#include "ui/capture/memocomposermodel.h"

#include "app/memosaves.h"
#include "capture/capturefixture.h"
#include "capture/composerdrafts.h"
#include "support/eventpolls.h"
#include "support/heldlock.h"
#include "support/manualdelayedcalls.h"
#include "support/storagefailure.h"
#include "platform/eventnames.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quorlin;
using namespace quorlin::test;
using capture::CapturedText;
using capture::ComposerDrafts;
using ui::captureui::ComposerChrome;
using ui::captureui::MemoComposerModel;

namespace {

const QString keptTabDraft = QStringLiteral("D4A7C0DE-0000-4000-8000-0000000000B7");
const QString keptTyped = QStringLiteral("잠긴 동안 쓴 새 메모");
const QString keptPopupDraft = QStringLiteral("D4A7C0DE-0000-4000-8000-0000000000C1");
const CapturedText keptQuote{QStringLiteral("인용한 문장"), QStringLiteral("Firefox"),
                             QStringLiteral("기사 제목"), std::nullopt};

// A quick memo as the popup saves it: a note, or the selected text with the typed note on it.
struct QuickMemoCase {
    const char *name;
    std::optional<CapturedText> quote;
    QString toast;
};

const QuickMemoCase quickMemoCases[] = {
    {"note", std::nullopt, QStringLiteral("저장했어요")},
    {"quote", keptQuote, QStringLiteral("저장했어요 · 인용")},
};

class ComposerKeptSavesTest : public CaptureFixture {
protected:
    void SetUp() override
    {
        CaptureFixture::SetUp();
        startStore();
    }
    void TearDown() override
    {
        m_saves.reset();
        CaptureFixture::TearDown();
    }
    void startStore()
    {
        m_saves = std::make_unique<app::MemoSaves>(*m_repository, draftFile(), &m_clock);
        settle();
    }
    QString draftFile() const { return app::MemoSaves::draftFileIn(tempPath()); }
    // A composer on the program's store, shown with its draft restored.
    std::unique_ptr<MemoComposerModel> composer(MemoComposerModel::Setup setup)
    {
        setup.repository = m_repository.get();
        setup.drafts = &m_drafts;
        setup.delayedCalls = &m_clock;
        setup.saves = m_saves.get();
        auto model = std::make_unique<MemoComposerModel>(std::move(setup));
        model->restoreDraft();
        m_model = model.get();
        return model;
    }
    std::unique_ptr<MemoComposerModel> tab()
    {
        MemoComposerModel::Setup setup;
        setup.chrome = ComposerChrome::tab;
        setup.draftId = keptTabDraft;
        setup.onSaved = [this](const std::optional<storage::Source> &memo) { m_saved.append(memo); };
        return composer(std::move(setup));
    }
    void settle()
    {
        const auto idle = [this] {
            return (!m_saves || !m_saves->isWorking()) && (!m_model || !m_model->isSaving());
        };
        do {
            EXPECT_TRUE(processEventsUntil(idle));
            EXPECT_TRUE(drainPostedEvents());
        } while (!idle());
    }
    void advance(std::chrono::milliseconds step)
    {
        m_clock.advanceSettling(step, [this] { settle(); });
    }
    // The quick-memo popup, whose controller removes its draft whenever it closes.
    std::unique_ptr<MemoComposerModel> popup(const std::optional<CapturedText> &quote)
    {
        MemoComposerModel::Setup setup;
        setup.chrome = ComposerChrome::popup;
        setup.draftId = keptPopupDraft;
        setup.quote = quote;
        setup.dismiss = [this] {
            ++m_dismissed;
            m_drafts.removeDraft(keptPopupDraft);
        };
        return composer(std::move(setup));
    }
    // Types the quick memo and saves it while failure holds the database: the popup stays open
    // and tells why.
    std::unique_ptr<MemoComposerModel> failedPopupSave(const QuickMemoCase &memo)
    {
        auto model = popup(memo.quote);
        model->setNoteText(keptTyped);
        static_cast<void>(model->save());
        settle();
        EXPECT_EQ(model->saveError(), StorageFailure::shownText(StorageFailure::Kind::locked));
        EXPECT_EQ(m_dismissed, 0);
        EXPECT_TRUE(rows().isEmpty());
        return model;
    }
    QList<storage::Source> rows()
    {
        auto stored = m_queue->read([](storage::SqlConnection &db) { return storage::SourceRepository::fetchAllNewestFirst(db); });
        return stored.value();
    }
    // The one memo stored is the quick memo as its popup would have saved it, and the user was
    // told once (told: by this run, which knows whom to tell).
    void expectOneQuickMemo(const QuickMemoCase &memo, bool told = true)
    {
        const QList<storage::Source> stored = rows();
        ASSERT_EQ(stored.size(), 1);
        if (memo.quote) {
            EXPECT_EQ(stored[0].type, storage::SourceType::selectedText);
            EXPECT_EQ(stored[0].content, memo.quote->content);
            EXPECT_EQ(stored[0].userNote, keptTyped);
            EXPECT_EQ(stored[0].application, memo.quote->application);
            EXPECT_EQ(stored[0].windowTitle, memo.quote->windowTitle);
        } else {
            EXPECT_EQ(stored[0].type, storage::SourceType::note);
            EXPECT_EQ(stored[0].content, keptTyped);
        }
        QStringList toasts;
        for (const ReceivedEvent &event : m_events)
            if (event.name == events::captureSaved)
                toasts.append(event.userInfo.value(events::keys::message).toString());
        EXPECT_EQ(toasts, told ? QStringList{memo.toast} : QStringList());
    }
    std::unique_ptr<HeldLock> holdWriteLock()
    {
        auto lock = std::make_unique<HeldLock>(m_queue->path(), HeldLock::Kind::write);
        EXPECT_TRUE(lock->isHeld()) << lock->error().toStdString();
        return lock;
    }
    // Types the memo and saves it under the lock: the save fails and the tab stays.
    std::unique_ptr<MemoComposerModel> failedSave()
    {
        auto model = tab();
        model->setNoteText(keptTyped);
        static_cast<void>(model->save());
        settle();
        EXPECT_TRUE(model->saveError().has_value());
        EXPECT_TRUE(m_saved.isEmpty());
        return model;
    }
    QStringList notes()
    {
        auto rows = m_queue->read([](storage::SqlConnection &db) { return storage::SourceRepository::fetchAllNewestFirst(db); });
        QStringList texts;
        for (const storage::Source &memo : rows.value())
            if (memo.type == storage::SourceType::note)
                texts.append(memo.content.value_or(QString()));
        return texts;
    }

    ComposerDrafts m_drafts;
    ManualDelayedCalls m_clock;
    int m_dismissed = 0;
    std::unique_ptr<app::MemoSaves> m_saves;
    QPointer<MemoComposerModel> m_model;
    QList<std::optional<storage::Source>> m_saved;
};

// The tab goes (closed without discarding, or another screen opened in it) while its save fails:
// the text is handed on and stored once the lock goes; the tab's draft is gone, so nothing saves
// it a second time.
TEST_F(ComposerKeptSavesTest, ATabLeftWhileItsSaveFailsIsStoredOnceTheLockGoes)
{
    auto lock = holdWriteLock();
    auto model = failedSave();
    model.reset();
    settle();
    EXPECT_TRUE(notes().isEmpty());
    EXPECT_FALSE(m_drafts.hasContent(keptTabDraft));
    EXPECT_TRUE(QFile::exists(draftFile()));

    lock.reset();
    advance(app::MemoSaves::retryDelay);
    EXPECT_EQ(notes(), QStringList{keptTyped});
    EXPECT_FALSE(QFile::exists(draftFile()));
    // Later tries change nothing.
    advance(app::MemoSaves::retryDelay);
    EXPECT_EQ(notes(), QStringList{keptTyped});
}

// Held until the quit: the next start stores the memo; a start that finds the same kept text
// again (a kill after the store and before the file was rewritten) makes no second memo.
TEST_F(ComposerKeptSavesTest, ASaveFailingAtQuitBecomesOneMemoAtTheNextStart)
{
    QByteArray kept;
    {
        auto lock = holdWriteLock();
        auto model = failedSave();
        m_saves->finishAtQuit(); // the quit, with the tab still open
        model.reset();
        m_saves.reset();
        QFile file(draftFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        kept = file.readAll();
        EXPECT_TRUE(notes().isEmpty());
    }
    startStore();
    EXPECT_EQ(notes(), QStringList{keptTyped});
    EXPECT_FALSE(QFile::exists(draftFile()));

    m_saves.reset();
    QFile file(draftFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(kept), kept.size());
    file.close();
    startStore();
    EXPECT_EQ(notes(), QStringList{keptTyped});
    EXPECT_FALSE(QFile::exists(draftFile()));
}

// The next keystroke after a failed save tries again at once (no timer has to fall due), with
// the text as it is then; the tab moves on to the memo.
TEST_F(ComposerKeptSavesTest, TheNextKeystrokeTriesAFailedSaveAgain)
{
    auto lock = holdWriteLock();
    auto model = failedSave();
    lock.reset();
    const QString more = keptTyped + QStringLiteral(" 그리고 더");
    model->setNoteText(more);
    settle();
    ASSERT_EQ(m_saved.size(), 1);
    EXPECT_EQ(notes(), QStringList{more});
    EXPECT_FALSE(model->saveError().has_value());
}

// The quick-memo popup's save kept out by a lock is tried again on its own while the popup stays
// open; once the lock goes, the memo is stored once, the user is told, and the popup closes.
TEST_F(ComposerKeptSavesTest, AQuickMemoKeptOutByALockIsTriedAgainUntilStored)
{
    for (const QuickMemoCase &memo : quickMemoCases) {
        SCOPED_TRACE(memo.name);
        m_events.clear();
        m_dismissed = 0;
        std::unique_ptr<MemoComposerModel> model;
        {
            const StorageFailure lock(*m_queue, StorageFailure::Kind::locked);
            model = failedPopupSave(memo);
            advance(MemoComposerModel::saveRetryDelay); // still held
            EXPECT_EQ(model->saveError(), StorageFailure::shownText(StorageFailure::Kind::locked));
            EXPECT_EQ(m_dismissed, 0);
        }
        advance(MemoComposerModel::saveRetryDelay);
        EXPECT_EQ(m_dismissed, 1);
        expectOneQuickMemo(memo);
        model.reset();
        advance(app::MemoSaves::retryDelay);
        expectOneQuickMemo(memo);
        ASSERT_TRUE(m_queue->write([](storage::SqlConnection &db) { db.execute(QStringLiteral("DELETE FROM source")); }).ok());
    }
}

// The popup closed while its save fails ("닫기", Escape, or another popup taking its place) asks
// nothing: the memo goes to the program's store and is stored once the lock goes.
TEST_F(ComposerKeptSavesTest, AQuickMemoClosedWhileItsSaveFailsIsStoredOnceTheLockGoes)
{
    for (const QuickMemoCase &memo : quickMemoCases) {
        for (const bool asked : {true, false}) {
            SCOPED_TRACE(std::string(memo.name) + (asked ? " closed by the user" : " replaced"));
            m_events.clear();
            m_dismissed = 0;
            {
                const StorageFailure lock(*m_queue, StorageFailure::Kind::locked);
                auto model = failedPopupSave(memo);
                EXPECT_TRUE(m_drafts.isSaveKept(keptPopupDraft));
                if (asked) {
                    model->requestClose();
                    EXPECT_FALSE(model->showsDiscardConfirm());
                    EXPECT_EQ(m_dismissed, 1);
                } else {
                    m_drafts.removeDraft(keptPopupDraft); // as the controller closes it
                }
                model.reset();
                settle();
                EXPECT_TRUE(rows().isEmpty());
            }
            advance(app::MemoSaves::retryDelay);
            expectOneQuickMemo(memo);
            advance(app::MemoSaves::retryDelay);
            expectOneQuickMemo(memo);
            ASSERT_TRUE(m_queue->write([](storage::SqlConnection &db) { db.execute(QStringLiteral("DELETE FROM source")); }).ok());
        }
    }
}

// Held until the quit: the quoted quick memo is kept with its quote, and the next start stores it
// as the selected text with the typed note.
TEST_F(ComposerKeptSavesTest, AQuotedQuickMemoFailingAtQuitKeepsItsQuoteForTheNextStart)
{
    const QuickMemoCase &quoted = quickMemoCases[1];
    {
        const StorageFailure lock(*m_queue, StorageFailure::Kind::locked);
        auto model = failedPopupSave(quoted);
        m_saves->finishAtQuit();
        model.reset();
        m_saves.reset();
        EXPECT_TRUE(QFile::exists(draftFile()));
    }
    startStore();
    settle();
    expectOneQuickMemo(quoted, false);
    EXPECT_FALSE(QFile::exists(draftFile()));
}

// A tab whose save fails is marked kept, so closing it hands the text on without asking; a tab
// whose text was never saved is not, and asks as before.
TEST_F(ComposerKeptSavesTest, ATabWhoseSaveFailsIsMarkedKept)
{
    auto unsaved = tab();
    unsaved->setNoteText(keptTyped);
    EXPECT_TRUE(m_drafts.hasContent(keptTabDraft));
    EXPECT_FALSE(m_drafts.isSaveKept(keptTabDraft));
    unsaved.reset();

    const StorageFailure lock(*m_queue, StorageFailure::Kind::locked);
    auto model = failedSave();
    EXPECT_TRUE(m_drafts.isSaveKept(keptTabDraft));
    EXPECT_TRUE(model->isSaveKept());
    // Emptied, there is nothing left to keep.
    model->setNoteText(QStringLiteral("  "));
    settle();
    EXPECT_FALSE(m_drafts.isSaveKept(keptTabDraft));
    model->setNoteText(keptTyped);
    static_cast<void>(model->save());
    settle();
    EXPECT_TRUE(m_drafts.isSaveKept(keptTabDraft));
    // Discarded: the mark goes with the draft, and nothing is handed on.
    m_drafts.removeDraft(keptTabDraft);
    EXPECT_FALSE(m_drafts.isSaveKept(keptTabDraft));
    model.reset();
    settle();
    EXPECT_TRUE(rows().isEmpty());
}

// The store writes the composer's memo and keeps trying a failed save; a save the user then
// discarded (the tab's draft removed, the popup's "버리기") is taken back from it, so nothing is
// stored once the lock goes and nothing stays in the draft file.
TEST_F(ComposerKeptSavesTest, ASaveDiscardedAfterItFailedIsNotStoredOnceTheLockGoes)
{
    for (const bool inTab : {true, false}) {
        SCOPED_TRACE(inTab ? "tab" : "popup");
        m_dismissed = 0;
        {
            const StorageFailure lock(*m_queue, StorageFailure::Kind::locked);
            auto model = inTab ? failedSave() : failedPopupSave(quickMemoCases[0]);
            if (inTab)
                m_drafts.removeDraft(keptTabDraft);
            else
                model->confirmDiscard();
            model.reset();
            settle();
        }
        advance(app::MemoSaves::retryDelay);
        advance(app::MemoSaves::retryDelay);
        EXPECT_TRUE(rows().isEmpty());
        EXPECT_FALSE(QFile::exists(draftFile()));
    }
}

} // namespace
