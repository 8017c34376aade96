#include "ui/design/controls/quorlinsegmentedcontrol.h"

#include "controlsfixture.h"

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

class QuorlinSegmentedControlTest : public test::ControlsFixture {
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        ASSERT_TRUE(m_control.setSegments({{QStringLiteral("memo"), QStringLiteral("메모")},
                                           {QStringLiteral("wiki"), QStringLiteral("위키")},
                                           {QStringLiteral("chat"), QStringLiteral("대화")}}));
        m_control.resize(m_control.sizeHint());
    }
    // The fill colour behind a segment's label, sampled in its left padding.
    QColor fillOf(int index)
    {
        const QRect r = m_control.segmentRect(index);
        return image(m_control).pixelColor(r.left() + 3, r.center().y());
    }

    QuorlinSegmentedControl m_control;
};

TEST_F(QuorlinSegmentedControlTest, SelectsByValueAndEveryPressWritesTheValue)
{
    QSignalSpy chosen(&m_control, &QuorlinSegmentedControl::selectionChosen);
    const QColor selectedFill = AppTheme::segmentSelectedFill.current();
    m_control.setSelection(QStringLiteral("wiki"));
    EXPECT_EQ(m_control.selectedIndex(), 1);
    EXPECT_TRUE(near(fillOf(1), selectedFill));
    EXPECT_FALSE(near(fillOf(0), selectedFill));

    // A value no segment has selects none; a press then selects that segment.
    m_control.setSelection(QStringLiteral("settings"));
    EXPECT_EQ(m_control.selectedIndex(), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(near(fillOf(i), selectedFill)) << i;
    QTest::mouseClick(&m_control, Qt::LeftButton, {},
                      m_control.segmentRect(2).topLeft() + QPoint(1, 1));
    EXPECT_EQ(m_control.selectedIndex(), 2);
    EXPECT_TRUE(near(fillOf(2), selectedFill));

    // Pressing the selected segment writes the same value again.
    QTest::mouseClick(&m_control, Qt::LeftButton, {}, m_control.segmentRect(2).center());
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("chat"));
    EXPECT_EQ(chosen.at(1).at(0).toString(), QStringLiteral("chat"));
    EXPECT_EQ(m_control.selection().toString(), QStringLiteral("chat"));

    // The track padding takes no clicks.
    QTest::mouseClick(&m_control, Qt::LeftButton, {}, QPoint(1, 1)); // (0, 0) means the centre
    EXPECT_EQ(chosen.count(), 2);
}

TEST_F(QuorlinSegmentedControlTest, DuplicateValuesAreRefusedAndLayoutKeepsNaturalWidths)
{
    EXPECT_FALSE(m_control.setSegments({{1, QStringLiteral("하나")}, {1, QStringLiteral("둘")}}));
    ASSERT_EQ(m_control.segments().size(), 3); // the previous segments stay
    EXPECT_EQ(m_control.segments().at(0).value.toString(), QStringLiteral("memo"));

    // Segments touch, the track pads them by 2, and a long label widens its segment.
    QuorlinSegmentedControl wide;
    const QString longLabel = QStringLiteral("아주 긴 세그먼트 이름을 자르지 않습니다");
    ASSERT_TRUE(wide.setSegments({{0, QStringLiteral("짧음")}, {1, longLabel}}));
    EXPECT_EQ(wide.segmentRect(0).topLeft(), QPoint(2, 2));
    EXPECT_EQ(wide.segmentRect(1).left(), wide.segmentRect(0).right() + 1);
    EXPECT_EQ(wide.sizeHint().width(), wide.segmentRect(1).right() + 1 + 2);
    EXPECT_GT(wide.segmentRect(1).width(), 2 * wide.segmentRect(0).width());

    // It does not stretch in a wider row.
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    layout->addWidget(&wide);
    row.resize(1200, 60);
    row.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(wide.width(), wide.sizeHint().width());
    layout->removeWidget(&wide);
    wide.setParent(nullptr);
}

} // namespace
} // namespace quorlin::ui::design
