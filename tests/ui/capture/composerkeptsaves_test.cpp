// A new-memo tab's save that another program's lock keeps out (a second real connection in
// BEGIN IMMEDIATE) is not lost when the tab goes or the program quits, is tried again at the
// next keystroke, and becomes exactly one memo, even when its kept text is stored twice.
#include "ui/capture/memocomposermodel.h"

#include "app/memosaves.h"
#include "capture/capturefixture.h"
#include "capture/composerdrafts.h"
#include "support/eventpolls.h"
#include "support/heldlock.h"
#include "support/manualdelayedcalls.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quorlin;
using namespace quorlin::test;
using capture::ComposerDrafts;
using ui::captureui::ComposerChrome;
using ui::captureui::MemoComposerModel;

namespace {

const QString keptTabDraft = QStringLiteral("D4A7C0DE-0000-4000-8000-0000000000B7");
const QString keptTyped = QStringLiteral("잠긴 동안 쓴 새 메모");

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
    std::unique_ptr<MemoComposerModel> tab()
    {
        MemoComposerModel::Setup setup;
        setup.chrome = ComposerChrome::tab;
        setup.draftId = keptTabDraft;
        setup.repository = m_repository.get();
        setup.onSaved = [this](const std::optional<storage::Source> &memo) { m_saved.append(memo); };
        setup.drafts = &m_drafts;
        setup.delayedCalls = &m_clock;
        setup.saves = m_saves.get();
        auto model = std::make_unique<MemoComposerModel>(std::move(setup));
        model->restoreDraft();
        m_model = model.get();
        return model;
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

} // namespace
