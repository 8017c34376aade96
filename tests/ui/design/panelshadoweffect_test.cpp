#include "ui/design/panelshadoweffect.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// The shadow of a rounded panel: solid under its middle, fading over the blur radius on every
// side, none beyond it, and made once per size.
TEST(PanelShadowEffectTest, ShadowFadesOverTheBlurAndIsMadeOncePerSize)
{
    const int blur = 30;
    PanelShadowEffect effect(14, QColor(0, 0, 0, 51), blur, QPointF(0, 8));
    // The panel and its shadow, moved down by the offset and wider by the blur on each side.
    EXPECT_EQ(effect.boundingRectFor(QRectF(0, 0, 200, 100)), QRectF(-blur, 8 - blur, 200 + 2 * blur, 100 + 2 * blur));

    const QImage shadow = effect.shadowFor(QSize(200, 100));
    ASSERT_EQ(shadow.size(), QSize(200 + 2 * blur, 100 + 2 * blur));
    const int middleY = shadow.height() / 2;
    const int middle = alphaAt(shadow, shadow.width() / 2, middleY);
    EXPECT_NEAR(middle, 51, 2);
    // Across the left edge: rising from nothing, half way at the panel's edge, full inside.
    EXPECT_EQ(alphaAt(shadow, 0, middleY), 0);
    EXPECT_GT(alphaAt(shadow, blur, middleY), 10);
    EXPECT_LT(alphaAt(shadow, blur, middleY), middle);
    EXPECT_LT(alphaAt(shadow, blur / 2, middleY), alphaAt(shadow, blur, middleY));
    EXPECT_LT(alphaAt(shadow, blur, middleY), alphaAt(shadow, 2 * blur, middleY));
    // The same on every side.
    EXPECT_NEAR(alphaAt(shadow, shadow.width() - 1 - blur, middleY), alphaAt(shadow, blur, middleY), 2);
    EXPECT_NEAR(alphaAt(shadow, shadow.width() / 2, blur), alphaAt(shadow, blur, middleY), 2);

    EXPECT_EQ(effect.shadowFor(QSize(200, 100)).cacheKey(), shadow.cacheKey());
    EXPECT_EQ(effect.shadowFor(QSize(200, 140)).size(), QSize(200 + 2 * blur, 140 + 2 * blur));
}

// A widget with the effect paints itself as it is, over its shadow.
TEST(PanelShadowEffectTest, TheWidgetIsPaintedOverItsShadow)
{
    QWidget parent;
    parent.resize(300, 200);
    parent.setAutoFillBackground(true);
    QPalette colours = parent.palette();
    colours.setColor(QPalette::Window, Qt::white);
    parent.setPalette(colours);
    auto *panel = new QWidget(&parent);
    panel->setGeometry(75, 50, 150, 80);
    panel->setAutoFillBackground(true);
    colours.setColor(QPalette::Window, Qt::blue);
    panel->setPalette(colours);
    panel->setGraphicsEffect(new PanelShadowEffect(0, QColor(0, 0, 0, 128), 12, QPointF(0, 8), panel));
    const QImage shot = parent.grab().toImage();
    EXPECT_EQ(shot.pixelColor(150, 90), QColor(Qt::blue));
    // Under the panel's bottom edge, where the offset shadow shows: darker than the white around.
    EXPECT_LT(shot.pixelColor(150, 134).lightness(), 250);
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::white));
}

} // namespace
} // namespace quorlin::ui::design
