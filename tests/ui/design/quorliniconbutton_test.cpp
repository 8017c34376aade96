/*
 * Checks a square icon button and the menu label that shares its sizes and colours, along with the
 * hover highlight behind them. The tests grab a widget to an image and read either a point away
 * from the glyph, for the hover fill, or the glyph's most opaque pixel, for its colour. Hover is
 * simulated, and most checks read the fill straight after it, so they need the highlight to change
 * at once; the last test turns the fade on instead. The fixture keeps one host at a time, and a
 * new button replaces the previous one.
 */
#include "ui/design/controls/quorliniconbutton.h"

#include "controlsfixture.h"
#include "platform/settings.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/behaviour/quorlinhoverhighlight.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

class QuorlinIconButtonTest : public test::ControlsFixture {
protected:
    // Leaving out help is different from passing a string: without it the tooltip comes from the
    // button's name.
    QuorlinIconButton &make(IconButtonSize size, IconButtonTint tint = IconButtonTint::secondary,
                            bool active = false, std::optional<QString> help = std::nullopt)
    {
        // The old host goes here together with its button, so a test must finish with one button
        // before it asks for the next.
        m_host = std::make_unique<QWidget>();
        auto *button = new QuorlinIconButton(QStringLiteral("plus"), QStringLiteral("새 탭"), size,
                                             tint, active, help, m_host.get());
        m_host->resize(100, 100);
        m_host->show();
        return *button;
    }
    // The strongest (most opaque) pixel of the symbol, at full alpha.
    static QColor symbolColourOf(QWidget &widget)
    {
        // Stroke edges are blended and so have less alpha, which makes the most opaque pixel the
        // nearest to the true symbol colour. Ties keep the first one found. A grab with nothing
        // drawn would come back as opaque black, since the starting colour is transparent black.
        const QImage drawn = image(widget);
        QColor best(Qt::transparent);
        for (int x = 0; x < drawn.width(); ++x)
            for (int y = 0; y < drawn.height(); ++y)
                if (drawn.pixelColor(x, y).alpha() > best.alpha())
                    best = drawn.pixelColor(x, y);
        // Alpha is set to full so that the comparison with the expected colour is about the hue,
        // not about how well one pixel was covered.
        best.setAlpha(255);
        return best;
    }

    std::unique_ptr<QWidget> m_host;
};

TEST_F(QuorlinIconButtonTest, SizesAndRadii)
{
    const struct {
        IconButtonSize size;
        qreal symbol;
        int tile;
        qreal radius;
    } cases[] = {{IconButtonSize::small, 12, 24, 6}, {IconButtonSize::regular, 13, 28, 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tile);
        const IconButtonMetrics metrics = IconButtonMetrics::of(c.size);
        EXPECT_EQ(metrics.symbolSize, c.symbol);
        EXPECT_EQ(metrics.tile, c.tile);
        EXPECT_EQ(metrics.radius, c.radius);
        QuorlinIconButton &button = make(c.size);
        EXPECT_EQ(button.size(), QSize(c.tile, c.tile));
        EXPECT_EQ(button.highlight().radius(), c.radius);
        EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
        // The menu label is built with no parent and not shown, so it must take its size and
        // highlight radius from the same metrics at construction.
        QuorlinIconMenuLabel label(QStringLiteral("ellipsis"), c.size, IconButtonTint::secondary,
                                   false);
        EXPECT_EQ(label.size(), QSize(c.tile, c.tile));
        EXPECT_EQ(label.highlight().radius(), c.radius);
    }
}

TEST_F(QuorlinIconButtonTest, TintAndActiveColours)
{
    const QColor accent = AppTheme::accent().toColor();
    const QColor secondary = AppTheme::textSecondary.current();
    EXPECT_EQ(QuorlinIconMenuLabel::symbolColor(IconButtonTint::accent, false), accent);
    // Being active wins over the secondary tint, so an active button has the accent colour
    // whichever of the two tints it was given.
    EXPECT_EQ(QuorlinIconMenuLabel::symbolColor(IconButtonTint::secondary, true), accent);
    EXPECT_EQ(QuorlinIconMenuLabel::symbolColor(IconButtonTint::secondary, false), secondary);
    EXPECT_TRUE(near(symbolColourOf(make(IconButtonSize::regular)), secondary, 6));
    QuorlinIconButton &accented = make(IconButtonSize::regular, IconButtonTint::accent);
    EXPECT_TRUE(near(symbolColourOf(accented), accent, 6));
    QuorlinIconButton &active = make(IconButtonSize::small, IconButtonTint::secondary, true);
    EXPECT_TRUE(near(symbolColourOf(active), accent, 6));
    // A new accent redraws it.
    platform::Settings::setValue(AccentColorStore::settingsKey, qint64(0x2255AA));
    // The button from before the change is grabbed again, so the symbol has to follow the new
    // accent without being rebuilt.
    QCoreApplication::processEvents();
    EXPECT_TRUE(near(symbolColourOf(active), QColor(0x2255AA), 6));
}

TEST_F(QuorlinIconButtonTest, TooltipAndAccessibleName)
{
    QuorlinIconButton &plain = make(IconButtonSize::small);
    EXPECT_EQ(plain.toolTip(), QStringLiteral("새 탭"));
    EXPECT_EQ(plain.accessibleName(), QStringLiteral("새 탭"));
    QuorlinIconButton &helped =
        make(IconButtonSize::small, IconButtonTint::secondary, false,
             QStringLiteral("새 탭 (Ctrl+T)"));
    EXPECT_EQ(helped.toolTip(), QStringLiteral("새 탭 (Ctrl+T)"));
    // The help text, with its shortcut, replaces the tooltip alone. The accessible name stays the
    // plain one.
    EXPECT_EQ(helped.accessibleName(), QStringLiteral("새 탭"));
}

TEST_F(QuorlinIconButtonTest, WholeTileTakesHoverAndClicks)
{
    QuorlinIconButton &button = make(IconButtonSize::regular);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    const QImage before = image(button);
    EXPECT_EQ(before.pixelColor(3, 14).alpha(), 0); // away from the glyph: nothing drawn
    hover(button, true);
    EXPECT_TRUE(button.highlight().isHovering());
    EXPECT_TRUE(near(image(button).pixelColor(3, 14), AppTheme::hoverFill.current(), 2));
    EXPECT_EQ(image(button).pixelColor(0, 0).alpha(), 0); // rounded corner
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(3, 14));
    // This point is outside the painted tile: with radius 8 the corner's centre is (20, 20), and
    // the pixel's centre is about 9.2 from it. The click still counts, as the whole square takes
    // the pointer.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(26, 26));
    EXPECT_EQ(clicked.count(), 2);
    hover(button, false);
    EXPECT_FALSE(button.highlight().isHovering());
    EXPECT_EQ(image(button).pixelColor(3, 14).alpha(), 0);
}

TEST_F(QuorlinIconButtonTest, HighlightOnAnyWidgetAndTransparentFill)
{
    // The highlight paints behind a plain widget's drawing; a clear fill shows nothing but
    // still tracks the pointer over the whole widget.
    QWidget row;
    row.resize(120, 30);
    auto *highlight =
        new QuorlinHoverHighlight(&row, 6, [] { return AppTheme::rowHoverFill.current(); });
    // This widget has no parent, so the test deletes it itself at the end, and its highlight is
    // not used after that.
    auto *clear = new QWidget;
    clear->resize(40, 20);
    auto *clearHighlight =
        new QuorlinHoverHighlight(clear, 6, [] { return QColor(Qt::transparent); });
    hover(row, true);
    hover(*clear, true);
    EXPECT_TRUE(highlight->isHovering());
    EXPECT_TRUE(clearHighlight->isHovering());
    EXPECT_TRUE(near(image(row).pixelColor(60, 15), AppTheme::rowHoverFill.current(), 2));
    // The hover is on, as checked above, but a transparent fill leaves no trace in the grab.
    EXPECT_EQ(image(*clear).pixelColor(20, 10).alpha(), 0);
    delete clear;
}

TEST_F(QuorlinIconButtonTest, HoverFadesOverTheQuickAnimation)
{
    // This has to come before the hover, or the highlight could jump to its end value and leave no
    // fade to see.
    AppTheme::setInstantAnimations(false);
    QuorlinIconButton &button = make(IconButtonSize::regular);
    hover(button, true);
    // Read before any events run, so the animation has had no chance to finish.
    EXPECT_LT(button.highlight().progress(), 1.0); // not at once
    // qWaitFor keeps the event loop going, which lets the animation advance. The 2000 ms is the
    // longest wait allowed, not the length of the fade. Comparing with exactly 1.0 means the fade
    // must land on its end value, and the way back must land on 0.0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button.highlight().progress() == 1.0; }, 2000));
    hover(button, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return button.highlight().progress() == 0.0; }, 2000));
}

} // namespace
} // namespace quorlin::ui::design
