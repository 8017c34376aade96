/*
 * Checks the block a screen shows when it has nothing to list: a tile, a title, a message and an
 * optional action, stacked with equal gaps and centred above a bottom padding. The fixture places
 * the block in a host of a chosen size, and the tests then read the geometry of its parts. Some
 * tests measure one block and use the result to choose or judge the next. They keep those
 * measurements as plain values, because building another block destroys the one before.
 */
#include "ui/design/containers/quorlinemptystate.h"

#include "controlsfixture.h"
#include "ui/design/controls/quorlinbutton.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>

namespace quorlin::ui::design {
namespace {

// Long enough to take about three lines or more at the 320-point limit, which the line-height and
// narrow-area checks depend on.
const QString longMessage = QStringLiteral(
    "아직 저장한 메모가 없습니다. 텍스트를 선택해 단축키를 누르거나 파일을 끌어다 놓으면 "
    "여기에 메모가 쌓이고, 위키와 대화에서 그 내용을 찾아 쓸 수 있습니다.");

class QuorlinEmptyStateTest : public test::ControlsFixture {
protected:
    QuorlinEmptyState &make(QSize area, QWidget *actions = nullptr,
                            const QString &title = QStringLiteral("메모가 없습니다"))
    {
        // A child filling a host's area, as a screen places it.
        m_host = std::make_unique<QWidget>();
        auto *state = new QuorlinEmptyState(QStringLiteral("note.text"), title, longMessage,
                                            actions, m_host.get());
        m_host->resize(area);
        // The host has no layout, so the block is given the whole area by hand. The geometry the
        // tests read is relative to the block, whose origin is also the host's.
        state->setGeometry(QRect(QPoint(0, 0), area));
        m_host->show();
        QCoreApplication::processEvents();
        return *state;
    }
    std::unique_ptr<QWidget> m_host;
};

TEST_F(QuorlinEmptyStateTest, TileTitleAndMessageLook)
{
    QuorlinEmptyState &state = make({800, 600});
    QWidget *tile = state.tile();
    EXPECT_EQ(tile->size(), QSize(56, 56));
    const QImage drawn = image(*tile);
    EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0); // radius 16
    // With radius 16 the centre of this pixel is about 17.7 from the corner's centre at (16, 16),
    // so it stays clear. A radius of 8 would already cover it.
    EXPECT_EQ(drawn.pixelColor(3, 3).alpha(), 0);
    // Column 16 is where the top edge becomes straight, and row 28 is halfway down the left edge,
    // so both points are filled despite the large corners.
    EXPECT_TRUE(near(drawn.pixelColor(16, 1), AppTheme::subtleFill.current(), 2));
    EXPECT_TRUE(near(drawn.pixelColor(2, 28), AppTheme::subtleFill.current(), 2));
    const QFont title = state.titleLabel()->font();
    EXPECT_EQ(title.weight(), AppTheme::emphasisWeight);
    EXPECT_EQ(state.titleLabel()->palette().color(QPalette::WindowText),
              AppTheme::textPrimary.current());
    // Centred horizontally.
    EXPECT_EQ(tile->geometry().center().x(), state.rect().center().x());
    const int messageCentre = state.messageView()->geometry().center().x();
    EXPECT_LE(std::abs(messageCentre - state.rect().center().x()), 1);
}

TEST_F(QuorlinEmptyStateTest, MessageWrapsWithinThreeTwentyAtTwentyPointFifteenLines)
{
    QuorlinEmptyState &state = make({800, 600});
    QWidget *message = state.messageView();
    EXPECT_EQ(message->width(), 320);
    const int height = message->height();
    const double lines = height / 20.15;
    EXPECT_GE(lines, 2.5);
    // Widget heights are whole pixels, so the message can be off a multiple of 20.15 by less than
    // one. Three lines come to 60.45, and a height of 61 is 0.55 away, which passes.
    EXPECT_LT(std::abs(lines - std::round(lines)) * 20.15, 1.0) << height;

    // An area narrower than 320 wraps the message at its own width.
    QuorlinEmptyState &narrow = make({200, 600});
    EXPECT_LE(narrow.messageView()->width(), 200);
    EXPECT_GT(narrow.messageView()->height(), height);
}

TEST_F(QuorlinEmptyStateTest, GapsAndBottomPadding)
{
    const QSize area(800, 700);
    QuorlinEmptyState &bare = make(area);
    const QRect tile = bare.tile()->geometry();
    const QRect title = bare.titleLabel()->geometry();
    const QRect message = bare.messageView()->geometry();
    // bottom() is the last row inside the tile. With a tile on rows 100 to 155 and a title
    // starting at 168, the gap is 168 − 155 − 1 = 12.
    EXPECT_EQ(title.top() - tile.bottom() - 1, 12);
    EXPECT_EQ(message.top() - title.bottom() - 1, 12);
    // No actions: the block ends with the message, centred above the 60-point padding.
    const int block = message.bottom() + 1 - tile.top();
    // The padding is taken off before centring: in a height of 700 the block's middle is at (700 −
    // 60) / 2 = 320. One point is allowed for rounding.
    EXPECT_LE(std::abs((tile.top() + block / 2) - (area.height() - 60) / 2), 1);

    auto *actions = new QuorlinButton(QStringLiteral("메모 만들기"), QuorlinButtonStyle::solid(12.5));
    QuorlinEmptyState &withActions = make(area, actions);
    EXPECT_EQ(actions->geometry().top() - withActions.messageView()->geometry().bottom() - 1, 12);

    // An area only as tall as the block and the padding: the block touches the top.
    QuorlinEmptyState &tight = make({800, block + 60});
    EXPECT_EQ(tight.tile()->geometry().top(), 0);
    EXPECT_EQ(tight.messageView()->geometry().bottom() + 1, block);

    // Shorter still: the padding gives way, and the parts keep their gaps instead of sliding
    // over each other.
    QuorlinEmptyState &shorter = make({800, block + 20});
    EXPECT_EQ(shorter.tile()->geometry().top(), 0);
    EXPECT_EQ(shorter.titleLabel()->geometry().top() - shorter.tile()->geometry().bottom() - 1, 12);
    EXPECT_EQ(shorter.messageView()->geometry().bottom() + 1, block);
}

TEST_F(QuorlinEmptyStateTest, LongTitleWrapsAtTheFullWidth)
{
    const QString title = QStringLiteral(
        "이 폴더에는 아직 아무것도 없습니다. 메모나 파일을 가져오면 여기에 나타납니다. "
        "제목이 아주 길어도 잘리지 않고 여러 줄로 이어집니다.");
    QuorlinEmptyState &state = make({500, 600}, nullptr, title);
    // The 320 limit belongs to the message alone. The title may use the area's width before it
    // wraps.
    EXPECT_GT(state.titleLabel()->width(), 320);
    const int line = QFontMetrics(state.titleLabel()->font()).height();
    EXPECT_GT(state.titleLabel()->height(), 2 * line - 2);
}

} // namespace
} // namespace quorlin::ui::design
