#include "ui/design/painted/panelshadoweffect.h"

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

// A large panel's shadow is a small one's stretched along its straight edges: across any edge,
// away from the corners, it fades as across every other, and the corners are the small one's.
TEST(PanelShadowEffectTest, ALargeShadowFadesAlikeAlongEachEdge)
{
    const int blur = 20;
    PanelShadowEffect effect(14, QColor(0, 0, 0, 200), blur, QPointF(0, 0));
    const QImage large = effect.shadowFor(QSize(700, 500));
    ASSERT_EQ(large.size(), QSize(740, 540));
    const auto across = [&](int y) {
        QList<int> alphas;
        for (int x = 0; x < 3 * blur; ++x)
            alphas.append(alphaAt(large, x, y));
        return alphas;
    };
    const QList<int> middle = across(270);
    for (const int y : {100, 200, 400, 440})
        EXPECT_EQ(across(y), middle) << y;
    EXPECT_EQ(middle.first(), 0);
    EXPECT_NEAR(middle.last(), 200, 2);
    for (qsizetype x = 1; x < middle.size(); ++x)
        EXPECT_GE(middle.at(x), middle.at(x - 1));
    // The top edge fades as the left one does, and the corners fade from both.
    QList<int> down;
    for (int y = 0; y < 3 * blur; ++y)
        down.append(alphaAt(large, 370, y));
    EXPECT_EQ(down, middle);
    EXPECT_LT(alphaAt(large, blur + 2, blur + 2), alphaAt(large, blur + 2, 270));
    EXPECT_EQ(alphaAt(large, blur + 2, blur + 2), alphaAt(large, 739 - blur - 2, 539 - blur - 2));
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
