#include "palettefixtures.h"

#include "app/undoabledeletion.h"
#include "platform/workpool.h"
#include "storage/conversationrepository.h"
#include "support/eventpolls.h"
#include "support/heldpalettereads.h"
#include "support/keyscript.h"
#include "support/manualdelayedcalls.h"
#include "support/testdatabase.h"
#include "ui/palette/commandpaletteview.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorlin::ui::palette {
namespace {

// Types text as key presses carrying it (QTest's key names cover ASCII only).
void type(QWidget *field, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

class CommandPaletteViewTest : public ::testing::Test {
protected:
    CommandPaletteView &view(const PaletteIndexStore::Snapshot &data)
    {
        m_data = data;
        PaletteIndexStore::Reads reads;
        reads.wikis = [this] { return std::optional(m_data.wikis); };
        reads.sources = [this](int) { return std::optional(quorlin::ui::palette::test::memoRowsOf(m_data)); };
        reads.conversations = [this] { return std::optional(m_data.conversations); };
        PaletteModel::Setup setup;
        setup.store = &m_store;
        setup.reads = reads;
        setup.calls = &m_calls;
        m_model = std::make_unique<PaletteModel>(std::move(setup));
        m_view = std::make_unique<CommandPaletteView>(*m_model);
        m_model->appear();
        m_view->show();
        // The store's rows come from its worker.
        EXPECT_TRUE(quorlin::test::processEventsUntil([this] { return m_store.snapshot().has_value(); }));
        QTest::qWait(0);
        return *m_view;
    }
    void TearDown() override
    {
        // The store's build runs on the work pool and reads m_data: it ends before the fixture.
        platform::workPool().waitForDone();
    }

    quorlin::test::ManualDelayedCalls m_calls;
    PaletteIndexStore m_store{m_calls};
    PaletteIndexStore::Snapshot m_data;
    std::unique_ptr<PaletteModel> m_model;
    std::unique_ptr<CommandPaletteView> m_view;
};

TEST_F(CommandPaletteViewTest, KeysDriveTheListFromTheField)
{
    CommandPaletteView &palette = view(test::snapshotOf(2, 2, 1));
    EXPECT_EQ(palette.field()->placeholderText(), QStringLiteral("메모·위키·대화 검색…"));
    EXPECT_TRUE(palette.field()->hasFocus() || !palette.isActiveWindow());
    EXPECT_TRUE(palette.list()->isVisible());
    EXPECT_LE(palette.height(), CommandPaletteView::maximumPanelHeight);
    QSignalSpy chosen(m_model.get(), &PaletteModel::chosen);
    QSignalSpy dismissed(m_model.get(), &PaletteModel::dismissed);

    QTest::keyClick(palette.field(), Qt::Key_Up);
    EXPECT_EQ(m_model->highlighted(), m_model->rowCount() - 1);
    QTest::keyClick(palette.field(), Qt::Key_Down);
    QTest::keyClick(palette.field(), Qt::Key_Down);
    QTest::keyClick(palette.field(), Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].value<PaletteItem>().id, QStringLiteral("wiki:w1"));

    // Typed and chosen before the list settles: the first result of what was typed.
    type(palette.field(), QStringLiteral("대화 0"));
    QTest::keyClick(palette.field(), Qt::Key_Return);
    EXPECT_EQ(chosen.last()[0].value<PaletteItem>().id, QStringLiteral("chat:c0"));

    // Nothing matches: the empty text instead of the list.
    palette.field()->clear();
    type(palette.field(), QStringLiteral("없는 말"));
    m_calls.advance(PaletteModel::settleDelay);
    EXPECT_FALSE(palette.list()->isVisible());
    EXPECT_TRUE(palette.emptyLabel()->isVisible());
    EXPECT_EQ(palette.emptyLabel()->text(), QStringLiteral("결과가 없어요"));
    QCoreApplication::processEvents();
    // Padded 30 above and below, and the panel fits it.
    EXPECT_GE(palette.emptyLabel()->height(), 60 + palette.emptyLabel()->fontMetrics().height());
    EXPECT_GE(palette.height(), palette.emptyLabel()->geometry().bottom());

    QTest::keyClick(palette.field(), Qt::Key_Escape);
    EXPECT_EQ(dismissed.count(), 1);
}

TEST_F(CommandPaletteViewTest, TheListScrollsToAHighlightMovedByKeys)
{
    CommandPaletteView &palette = view(test::snapshotOf(5, 5, 5));
    EXPECT_EQ(palette.height(), CommandPaletteView::maximumPanelHeight);
    QScrollBar *bar = palette.list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QTest::keyClick(palette.field(), Qt::Key_Up); // to the last row, far below
    EXPECT_TRUE(quorlin::test::processEventsUntil([bar] { return bar->value() == bar->maximum(); }));
    QTest::keyClick(palette.field(), Qt::Key_Down); // wraps to the first
    EXPECT_TRUE(quorlin::test::processEventsUntil([bar] { return bar->value() == 0; }));
}

TEST_F(CommandPaletteViewTest, ClickChoosesTheRowUnderThePointer)
{
    CommandPaletteView &palette = view(test::snapshotOf(1, 0, 0));
    QSignalSpy chosen(m_model.get(), &PaletteModel::chosen);
    const QRect second = palette.list()->visualRect(m_model->index(1));
    QTest::mouseClick(palette.list()->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].value<PaletteItem>().id, QStringLiteral("cmd:newChat"));
}

// The palette opened at start over a real library while its index is still being built: the
// newest 50 memos are in, the wider partial and the full index come when the test lets them.
// Seventy memos, the newest last: m65 (among the newest 50) holds "회의" in its body, m10 holds
// it in its title, m5 alone holds "예산표" (its title), m8 alone holds "계약서" (in its body
// only), and nobody holds "없는 말".
class PaletteAtStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_queue);
        const QDateTime noon(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc());
        ASSERT_TRUE(m_queue->write([&](storage::SqlConnection &db) {
                        for (int i = 0; i < 70; ++i) {
                            storage::Source made = test::memo(QStringLiteral("m%1").arg(i),
                                                              QStringLiteral("기록 %1").arg(i),
                                                              QStringLiteral("평범한 하루"));
                            if (i == 65)
                                made.content = QStringLiteral("주간 회의 안건을 적었다");
                            if (i == 10)
                                made.title = QStringLiteral("회의록 10");
                            if (i == 5)
                                made.title = QStringLiteral("예산표 5");
                            if (i == 8)
                                made.content = QStringLiteral("계약서 초안을 보냈다");
                            made.capturedAt = made.createdAt = noon.addSecs(60 * i);
                            made.save(db);
                        }
                    }).ok());
    }
    void TearDown() override { platform::workPool().waitForDone(); }

    QTemporaryDir m_folder;
    std::unique_ptr<storage::DatabaseQueue> m_queue = quorlin::test::openMigratedTestDatabase(m_folder.path());
    quorlin::test::ManualDelayedCalls m_calls;
    app::UndoableDeletion m_deletion{m_calls};
    storage::ConversationRepository m_conversations{*m_queue};
};

// One start: a window holding the palette and the text of the screen a choice opens, which
// takes the focus when something is chosen.
struct Start {
    Start(storage::DatabaseQueue &queue, const storage::ConversationRepository &chats,
          app::UndoableDeletion &deletion, quorlin::test::ManualDelayedCalls &calls)
        : store(calls), held(PaletteIndexStore::applicationReads(queue, chats, deletion))
    {
        PaletteModel::Setup setup;
        setup.store = &store;
        setup.reads = held.reads();
        setup.calls = &calls;
        model = new PaletteModel(std::move(setup), &window);
        auto *column = new QVBoxLayout(&window);
        view = new CommandPaletteView(*model, &window);
        screen = new QPlainTextEdit(&window);
        column->addWidget(view);
        column->addWidget(screen);
        QObject::connect(model, &PaletteModel::chosen, screen, [this] { screen->setFocus(); });
        model->appear();
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        view->setFocus();
    }
    ~Start()
    {
        // The builds go before the store waits for them.
        held.openWider();
        held.openFull();
        quorlin::test::processEventsUntil([this] { return !store.isBuilding(); });
    }

    PaletteIndexStore store;
    quorlin::test::HeldPaletteReads held;
    QWidget window;
    PaletteModel *model = nullptr;
    CommandPaletteView *view = nullptr;
    QPlainTextEdit *screen = nullptr;
};

// Typed while only the newest memos are indexed: the palette shows what it has and says it is
// still looking, never that there is nothing; Return opens a row it has at once, and else waits,
// saying so, and opens the first row found as soon as there is one, before the rest of the index
// is in. Meanwhile Return, Enter and the arrows act on the palette (with no row to open or move
// to, it keeps waiting) and only the text typed is held for the screen it opens, never a line
// break; Escape cancels, and when nothing is found the text goes back to the field.
TEST_F(PaletteAtStartTest, ThePaletteSearchesOnWhileItsIndexIsBuilt)
{
    enum class Return { none, settled, atOnce };
    enum class Gate { none, wider, full };
    const struct {
        const char *name;
        QString query;
        QStringList rowsBefore; // the memos shown before Return
        Return press;
        QString after;        // keys after Return (quorlin::test::sendKeyScript)
        QString chosenAtOnce; // chosen on Return
        Gate opened;          // the index let in afterwards
        QString chosenLater;  // chosen then
        QString field;        // the palette's field in the end
        QString screen;       // the chosen screen's text in the end
    } cases[] = {
        {"no Return: rows come with the index", QStringLiteral("예산표"), {}, Return::none, {}, {}, Gate::wider, {},
         QStringLiteral("예산표"), {}},
        {"a shown row opens at once", QStringLiteral("회의"), {"memo:m65"}, Return::settled, QStringLiteral("zqx"),
         QStringLiteral("memo:m65"), Gate::none, {}, QStringLiteral("회의"), QStringLiteral("zqx")},
        {"unseen rows: the first opens at once", QStringLiteral("회의"), {}, Return::atOnce, QStringLiteral("zqx"),
         QStringLiteral("memo:m65"), Gate::none, {}, QStringLiteral("회의"), QStringLiteral("zqx")},
        {"no row yet waits, text held", QStringLiteral("예산표"), {}, Return::settled, QStringLiteral("zqx"), {},
         Gate::wider, QStringLiteral("memo:m5"), QStringLiteral("예산표"), QStringLiteral("zqx")},
        {"found only in an older body: opens once found", QStringLiteral("계약서"), {}, Return::settled,
         QStringLiteral("zqx"), {}, Gate::wider, QStringLiteral("memo:m8"), QStringLiteral("계약서"),
         QStringLiteral("zqx")},
        {"a second Return waits on", QStringLiteral("예산표"), {}, Return::settled, QStringLiteral("zq↵x"), {},
         Gate::wider, QStringLiteral("memo:m5"), QStringLiteral("예산표"), QStringLiteral("zqx")},
        {"Up and Return wait on", QStringLiteral("계약서"), {}, Return::settled, QStringLiteral("z↑↵q↓x"), {},
         Gate::wider, QStringLiteral("memo:m8"), QStringLiteral("계약서"), QStringLiteral("zqx")},
        {"Enter waits on", QStringLiteral("예산표"), {}, Return::settled, QStringLiteral("⌤zqx⌤"), {}, Gate::wider,
         QStringLiteral("memo:m5"), QStringLiteral("예산표"), QStringLiteral("zqx")},
        {"Escape cancels the wait", QStringLiteral("예산표"), {}, Return::settled, QStringLiteral("z⎋"), {},
         Gate::wider, {}, QStringLiteral("예산표"), {}},
        {"found nowhere: the text goes back", QStringLiteral("없는 말"), {}, Return::settled, QStringLiteral("zq↵x"),
         {}, Gate::full, {}, QStringLiteral("없는 말zqx"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Start start(*m_queue, m_conversations, m_deletion, m_calls);
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return start.store.partial().has_value(); }));
        CommandPaletteView &palette = *start.view;
        QLabel *label = palette.emptyLabel();
        QSignalSpy chosen(start.model, &PaletteModel::chosen);
        QSignalSpy dismissed(start.model, &PaletteModel::dismissed);
        const auto chosenId = [&] { return chosen.isEmpty() ? QString() : chosen.last()[0].value<PaletteItem>().id; };
        const auto memoRows = [&] {
            QStringList made;
            for (const PaletteItem &item : start.model->items())
                made.append(item.id);
            return made;
        };

        type(palette.field(), c.query);
        if (c.press != Return::atOnce) {
            m_calls.advance(PaletteModel::settleDelay);
            EXPECT_EQ(memoRows(), c.rowsBefore);
            EXPECT_TRUE(start.model->isSearching());
            EXPECT_TRUE(label->isVisible());
            EXPECT_EQ(label->text(), CommandPaletteView::searchingText);
        }
        if (c.press != Return::none)
            QTest::keyClick(palette.field(), Qt::Key_Return);
        EXPECT_EQ(chosenId(), c.chosenAtOnce);
        if (c.press != Return::none && c.chosenAtOnce.isEmpty()) {
            EXPECT_TRUE(start.model->choosesWhenIndexed());
            EXPECT_TRUE(label->isVisible());
            EXPECT_EQ(label->text(), CommandPaletteView::finishingText);
        }
        ASSERT_TRUE(QApplication::focusWidget());
        const bool escapes = c.after.contains(u'⎋');
        quorlin::test::sendKeyScript(c.after);
        EXPECT_EQ(dismissed.count(), escapes ? 1 : 0);
        if (c.press != Return::none && c.chosenAtOnce.isEmpty() && !escapes) {
            EXPECT_TRUE(start.model->choosesWhenIndexed());
            EXPECT_TRUE(chosen.isEmpty());
        }

        if (c.opened != Gate::none) {
            start.held.openWider();
            ASSERT_TRUE(quorlin::test::processEventsUntil(
                [&] { return start.store.partial() && start.store.partial()->sources.size() == 70; }));
            // The wider index found it: chosen with it, the rest of the index still held.
            if (c.opened == Gate::wider) {
                EXPECT_FALSE(start.store.snapshot().has_value());
                EXPECT_EQ(chosenId(), c.chosenLater.isEmpty() ? c.chosenAtOnce : c.chosenLater);
            }
            if (c.opened == Gate::full) {
                EXPECT_TRUE(start.model->isSearching());
                EXPECT_NE(label->text(), CommandPaletteView::emptyText);
                start.held.openFull();
                ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return start.store.snapshot().has_value(); }));
            }
        }
        // Keys handed on arrive through the event loop.
        quorlin::test::processEventsUntil([&] { return start.screen->toPlainText() == c.screen; });
        EXPECT_EQ(chosenId(), c.chosenLater.isEmpty() ? c.chosenAtOnce : c.chosenLater);
        EXPECT_FALSE(start.model->choosesWhenIndexed());
        EXPECT_EQ(palette.field()->text(), c.field);
        EXPECT_EQ(start.screen->toPlainText(), c.screen);
        if (c.opened == Gate::full) {
            EXPECT_FALSE(start.model->isSearching());
            EXPECT_EQ(label->text(), CommandPaletteView::emptyText);
        }
        if (c.press == Return::none) {
            EXPECT_EQ(memoRows(), QStringList{QStringLiteral("memo:m5")});
            EXPECT_TRUE(label->isVisible());
            EXPECT_EQ(label->text(), CommandPaletteView::searchingText);
        }
    }
}

} // namespace
} // namespace quorlin::ui::palette
