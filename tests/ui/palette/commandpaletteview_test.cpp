#include "palettefixtures.h"

#include "platform/workpool.h"
#include "support/eventpolls.h"
#include "support/manualdelayedcalls.h"
#include "ui/palette/commandpaletteview.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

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

} // namespace
} // namespace quorlin::ui::palette
