// A wiki page's hand save that another program's lock keeps out (a second real connection in
// BEGIN IMMEDIATE) is not lost when the page goes, when the program quits, or when the user edits
// on: the program's store takes it, keeps trying, and the next start stores what it kept.
#include "wikipagefixture.h"

#include "app/memosaves.h"
#include "support/heldlock.h"

#include <QFile>

namespace quorlin::ui::wiki::test {
namespace {

using quorlin::test::HeldLock;

const QString keptPageId = QStringLiteral("W-KEPT-1");
const QString keptStoredText = QStringLiteral("# 제주\n\n처음 글");
const QString keptSavedText = QStringLiteral("# 제주\n\n잠긴 동안 고친 글");

class WikiKeptSavesTest : public WikiPageFixture {
protected:
    void SetUp() override
    {
        WikiPageFixture::SetUp();
        addPage(keptPageId, QStringLiteral("제주"));
        writePage(keptPageId, keptStoredText);
        startStore();
    }
    void TearDown() override
    {
        m_saves.reset();
        WikiPageFixture::TearDown();
    }
    void startStore()
    {
        m_saves = std::make_unique<app::MemoSaves>(*m_sources, m_wikis.get(), draftFile(), &m_clock);
        settle();
    }
    QString draftFile() const { return app::MemoSaves::draftFileIn(tempPath()); }
    std::unique_ptr<WikiPageModel> page()
    {
        WikiPageModel::Setup made = setup();
        made.saves = m_saves.get();
        auto model = std::make_unique<WikiPageModel>(page_(keptPageId), made);
        m_models.append(model.get());
        model->appear();
        settle();
        return model;
    }
    // The pages' reads and writes and the store's tries are back.
    void settle()
    {
        const auto idle = [this] {
            return (!m_saves || !m_saves->isWorking())
                   && std::none_of(m_models.begin(), m_models.end(),
                                   [](const QPointer<WikiPageModel> &model) { return model && model->isWorking(); });
        };
        do {
            EXPECT_TRUE(quorlin::test::processEventsUntil(idle));
            EXPECT_TRUE(quorlin::test::drainPostedEvents());
        } while (!idle());
    }
    void advance(std::chrono::milliseconds step)
    {
        m_clock.advanceSettling(step, [this] { settle(); });
    }
    std::unique_ptr<HeldLock> holdWriteLock()
    {
        auto lock = std::make_unique<HeldLock>(m_db->path(), HeldLock::Kind::write);
        EXPECT_TRUE(lock->isHeld()) << lock->error().toStdString();
        return lock;
    }
    // Opens the editor, types keptSavedText and saves it under the lock: the save fails.
    std::unique_ptr<WikiPageModel> failedSave()
    {
        auto model = page();
        model->beginEditing();
        model->setDraft(keptSavedText);
        model->saveEdit();
        settle();
        EXPECT_TRUE(model->saveError().has_value());
        EXPECT_TRUE(model->isEditing());
        return model;
    }
    QString storedMarkdown() { return page_(keptPageId).loadMarkdown(locations()).value_or(QString()); }
    // The page's stored text, as the page's own hand save leaves it.
    void expectStoredAsHandSave(const QString &text)
    {
        const storage::Wiki stored = page_(keptPageId);
        EXPECT_EQ(stored.loadMarkdown(locations()).value_or(QString()), text);
        EXPECT_TRUE(stored.markdownEdited);
        EXPECT_EQ(stored.markdownReason, storage::WikiRevisionReason::edit);
        const auto revisions = m_db->read([&](storage::SqlConnection &db) {
            return storage::WikiRepository::revisions(db, keptPageId, locations().dataRoot());
        });
        ASSERT_TRUE(revisions.ok());
        // The text it replaced is kept, once: a text stored again makes no second revision.
        ASSERT_EQ(revisions.value().size(), 1);
        EXPECT_EQ(revisions.value().front().reason, storage::WikiRevisionReason::resynthesis);
    }

    std::unique_ptr<app::MemoSaves> m_saves;
};

// Left while its save fails (by Ctrl+K to another screen, or by closing the tab), the page hands
// the saved text on; once the lock goes it is stored as the page's hand edit, and the page opened
// again shows it. While it is not stored, a page opened again shows it in the editor, not stored.
TEST_F(WikiKeptSavesTest, APageLeftWhileItsSaveFailsIsStoredOnceTheLockGoes)
{
    auto lock = holdWriteLock();
    {
        auto model = failedSave();
        model.reset();
    }
    settle();
    EXPECT_TRUE(QFile::exists(draftFile()));
    {
        auto reopened = page();
        EXPECT_TRUE(reopened->isEditing());
        EXPECT_EQ(reopened->draft().trimmed(), keptSavedText);
        EXPECT_TRUE(reopened->saveError().has_value());
        EXPECT_FALSE(reopened->toast().has_value());
        reopened.reset();
    }
    EXPECT_EQ(storedMarkdown(), keptStoredText);

    lock.reset();
    advance(app::MemoSaves::retryDelay);
    expectStoredAsHandSave(keptSavedText);
    EXPECT_FALSE(QFile::exists(draftFile()));
    auto reopened = page();
    EXPECT_FALSE(reopened->isEditing());
    EXPECT_EQ(reopened->markdown(), keptSavedText);
    EXPECT_FALSE(reopened->saveError().has_value());
}

// Held until the quit: the text stays in the draft file, and the next start stores it as the
// page's hand edit.
TEST_F(WikiKeptSavesTest, ASaveFailingAtQuitIsStoredAtTheNextStart)
{
    {
        auto lock = holdWriteLock();
        auto model = failedSave();
        m_saves->finishAtQuit(); // the quit, with the page still open
        model.reset();
        m_saves.reset();
        ASSERT_TRUE(QFile::exists(draftFile()));
        EXPECT_EQ(storedMarkdown(), keptStoredText);
    }
    startStore(); // the next start
    expectStoredAsHandSave(keptSavedText);
    EXPECT_FALSE(QFile::exists(draftFile()));
}

// Editing on after a failed save tries the saved text again at the next keystroke (no timer has
// to fall due): the saved text is stored and said so, and what is typed since stays in the open
// editor, not stored.
TEST_F(WikiKeptSavesTest, TheNextKeystrokeTriesAFailedSaveAgain)
{
    auto lock = holdWriteLock();
    auto model = failedSave();
    lock.reset();
    const QString typedOn = keptSavedText + QStringLiteral("\n\n이어 쓰는 중");
    model->setDraft(typedOn);
    settle();
    expectStoredAsHandSave(keptSavedText);
    EXPECT_FALSE(model->saveError().has_value());
    EXPECT_EQ(model->toast(), WikiPageModel::savedToast);
    EXPECT_TRUE(model->isEditing());
    EXPECT_EQ(model->draft(), typedOn);
}

} // namespace
} // namespace quorlin::ui::wiki::test
