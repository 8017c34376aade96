/*
 * Draws symbols as tinted pixmaps and checks them pixel by pixel, with inkOf() counting the
 * visible pixels and comparing their colour with the tint. The known names must all resolve to a
 * theme icon without a warning, while unknown ones must still draw something in the tint. The
 * warning count outlives a single call, so the tests compare it with a value read beforehand
 * instead of with zero.
 */
#include "ui/design/painted/symbolicons.h"

#include "controlsfixture.h"

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

// Visible pixels of a tinted symbol: how many, and whether every one has the tint's colour.
struct Ink {
    int visible = 0;
    // Stays true for a picture with nothing visible, so callers check the visible count as well.
    bool allTint = true;
};

Ink inkOf(const QPixmap &pixmap, const QColor &tint)
{
    Ink ink;
    const QImage image = pixmap.toImage();
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 40) // antialiased edges lose precision when unpremultiplied
                continue;
            ++ink.visible;
            // Each channel may be off by 3, which absorbs rounding in pixels that are partly
            // transparent.
            if (std::abs(c.red() - tint.red()) > 3 || std::abs(c.green() - tint.green()) > 3 ||
                std::abs(c.blue() - tint.blue()) > 3)
                ink.allTint = false;
        }
    return ink;
}

using SymbolIconsTest = test::ControlsFixture;

TEST_F(SymbolIconsTest, EveryNamedSymbolHasAThemeIconDrawnInTheTint)
{
    const QStringList names = SymbolIcons::symbolNames();
    for (const char *required : {"magnifyingglass", "xmark.circle.fill", "text.quote", "photo",
                                 "note.text", "mic", "doc", "chevron.left", "plus",
                                 "arrow.down.doc", "checkmark.circle.fill"})
        EXPECT_TRUE(names.contains(QLatin1String(required))) << required;
    const int warningsBefore = SymbolIcons::warningCount();
    const QColor tint(0x3F8A4C);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(SymbolIcons::themeIconName(name).isEmpty());
        EXPECT_TRUE(SymbolIcons::isAvailable(name));
        const QPixmap pixmap = SymbolIcons::pixmap(name, 22, tint, 2.0);
        // The size is in device pixels: 22 points at a ratio of 2.0 make 44.
        EXPECT_EQ(pixmap.size(), QSize(44, 44));
        const Ink ink = inkOf(pixmap, tint);
        EXPECT_GT(ink.visible, 10);
        EXPECT_TRUE(ink.allTint);
    }
    EXPECT_EQ(SymbolIcons::warningCount(), warningsBefore);
}

TEST_F(SymbolIconsTest, UnknownSymbolDrawsFallbackAndWarnsOncePerName)
{
    // Read before the two lookups below, so they and the three draws together may add just one
    // warning. This relies on no earlier test in the process having asked for the same missing
    // names.
    const int before = SymbolIcons::warningCount();
    const QColor red(0xD03A3A);
    EXPECT_TRUE(SymbolIcons::themeIconName(QStringLiteral("no.such.symbol")).isEmpty());
    EXPECT_FALSE(SymbolIcons::isAvailable(QStringLiteral("no.such.symbol")));
    for (int i = 0; i < 3; ++i) {
        const Ink ink = inkOf(SymbolIcons::pixmap(QStringLiteral("no.such.symbol"), 16, red), red);
        EXPECT_GT(ink.visible, 10);
        EXPECT_TRUE(ink.allTint);
    }
    EXPECT_EQ(SymbolIcons::warningCount(), before + 1);
    SymbolIcons::pixmap(QStringLiteral("another.missing"), 16, red);
    SymbolIcons::pixmap(QString(), 16, red);
    // One warning each for the first name, the second name and the null string, which counts as a
    // name of its own.
    EXPECT_EQ(SymbolIcons::warningCount(), before + 3);
}

TEST_F(SymbolIconsTest, FilledCircleSymbolsCutTheirGlyphOutOfADisc)
{
    const QColor tint(0x5BD97A);
    for (const char *name : {"checkmark.circle.fill", "xmark.circle.fill", "plus.circle.fill",
                             "arrow.down.circle.fill"}) {
        SCOPED_TRACE(name);
        const QImage image = SymbolIcons::pixmap(QLatin1String(name), 40, tint).toImage();
        // Solid tint between the rim and the glyph, the background showing through the glyph.
        EXPECT_EQ(image.pixelColor(20, 3).rgba(), tint.rgba());
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        int cutOut = 0;
        // The glyph is looked for in the middle 16 by 16 pixels. Below an alpha of 200 a pixel
        // counts as cut out, and more than 4 of the 256 must be, so a plain disc fails.
        for (int x = 12; x < 28; ++x)
            for (int y = 12; y < 28; ++y)
                cutOut += image.pixelColor(x, y).alpha() < 200 ? 1 : 0;
        EXPECT_GT(cutOut, 4);
    }
}

} // namespace
} // namespace quorlin::ui::design
