/*
 * Checks a layout that fills rows from left to right and wraps when the next item does not fit.
 * The first test feeds sizes to the static arrange() and compares origins and total size, with no
 * widgets involved. The second puts real widgets in the layout and follows the same arithmetic
 * through size hints, geometry, margins, hidden children and removal.
 */
#include "ui/design/containers/flowlayout.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace quorlin::ui::design {
namespace {

TEST(FlowLayoutTest, ArrangesAsTabled)
{
    // With gaps of 6, two chips take 50 + 6 + 50 = 106, so a width of 106 holds both and 105 does
    // not.
    const QSizeF chip(50, 20);
    const struct {
        const char *name;
        QList<QSizeF> sizes;
        std::optional<qreal> maxWidth;
        QList<QPointF> origins;
        QSizeF size;
    } cases[] = {
        {"no items", {}, 300, {}, {0, 0}},
        {"no width: one row", {chip, chip, chip}, std::nullopt, {{0, 0}, {56, 0}, {112, 0}},
         {162, 20}},
        {"ending exactly at the width stays", {chip, chip, chip}, 106, {{0, 0}, {56, 0}, {0, 26}},
         {106, 46}},
        {"one point short wraps", {chip, chip, chip}, 105, {{0, 0}, {0, 26}, {0, 52}}, {50, 72}},
        {"wider than the width starts its row", {{200, 20}, chip}, 100, {{0, 0}, {0, 26}},
         {100, 46}},
        {"width 0: a row each", {chip, chip, chip}, 0, {{0, 0}, {0, 26}, {0, 52}}, {0, 72}},
        {"rows as high as their highest", {{50, 20}, {50, 30}, {50, 10}, {50, 10}}, 106,
         {{0, 0}, {56, 0}, {0, 36}, {56, 36}}, {106, 46}},
        {"rows top-aligned, widest row counts", {{30, 10}, {90, 12}, {20, 10}}, 100,
         {{0, 0}, {0, 16}, {0, 34}}, {90, 44}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FlowLayout::Arrangement got = FlowLayout::arrange(c.sizes, c.maxWidth, 6, 6);
        EXPECT_EQ(got.origins, c.origins);
        EXPECT_EQ(QSizeF(got.width, got.height), c.size);
    }
}

// Fixed-size children in a real widget: the layout places them at its geometry's origin, sizes
// itself from the arrangement and leaves hidden children out.
TEST(FlowLayoutTest, PlacesWidgetsWithinItsGeometry)
{
    QWidget host;
    auto *layout = new FlowLayout(6, 6, &host);
    QList<QWidget *> chips;
    for (int i = 0; i < 4; ++i) {
        auto *chip = new QWidget(&host);
        chip->setFixedSize(50, i == 1 ? 30 : 20);
        layout->addWidget(chip);
        chips.append(chip);
    }
    chips.at(3)->hide();

    // Three chips count, the fourth being hidden: 3 × 50 + 2 × 6 = 162 wide, and 30 high from the
    // tallest.
    EXPECT_EQ(layout->sizeHint(), QSize(162, 30));
    // Two chips fit in the first row, which is 30 high; the gap of 6 and a second row of 20 make
    // 56.
    EXPECT_EQ(layout->heightForWidth(106), 56);
    EXPECT_EQ(layout->minimumSize(), QSize(0, 30));

    layout->setGeometry(QRect(10, 20, 106, 56));
    EXPECT_EQ(chips.at(0)->geometry(), QRect(10, 20, 50, 20));
    EXPECT_EQ(chips.at(1)->geometry(), QRect(66, 20, 50, 30));
    EXPECT_EQ(chips.at(2)->geometry(), QRect(10, 56, 50, 20));

    // Margins go around the arrangement.
    layout->setContentsMargins(4, 3, 4, 3);
    // The side margins take 8 of the 114, leaving 106 and the same rows as before; top and bottom
    // add 6 to 56.
    EXPECT_EQ(layout->heightForWidth(114), 62);
    layout->setGeometry(QRect(0, 0, 114, 62));
    EXPECT_EQ(chips.at(1)->geometry().topLeft(), QPoint(60, 3));

    // A shown child takes its place again; one taken out is no longer the layout's.
    chips.at(3)->show();
    EXPECT_EQ(layout->sizeHint(), QSize(218 + 8, 36));
    QLayoutItem *taken = layout->takeAt(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->widget(), chips.at(0));
    // takeAt hands the item to the caller; deleting it leaves the chip itself alive as a child of
    // host.
    delete taken;
    EXPECT_EQ(layout->count(), 3);
    EXPECT_EQ(layout->takeAt(3), nullptr);
}

} // namespace
} // namespace quorlin::ui::design
