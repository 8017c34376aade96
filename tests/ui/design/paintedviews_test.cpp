// The small painted views the screens share: the 1-point rule, the symbol tile, the colour fill
// and the symbol view with a colour asked at paint time.
#include "controlsfixture.h"
#include "platform/settings.h"
#include "support/eventpolls.h"
#include "support/screenshots.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/containers/colorfill.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/painted/symboltile.h"
#include "ui/design/painted/symbolview.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace quorlin::ui::design {
namespace {

// place() and expectOnlyLine() serve the tests below; m_host keeps the view under test alive
// between them.
class PaintedViewsTest : public test::ControlsFixture {
protected:
    // view alone in a host of hostSize, stretched along the layout's direction as a screen
    // stretches it; the host owns it.
    QWidget &place(QWidget *view, Qt::Orientation along, QSize hostSize)
    {
        // Destroys the previous host and its view, so the reference returned by an earlier call is
        // no longer valid.
        m_host = std::make_unique<QWidget>();
        // A column gives its widget the full width and a row the full height, so the layout's
        // direction is the opposite of the stretch. The cast gives both branches one common
        // pointer type.
        QBoxLayout *layout = along == Qt::Horizontal ? static_cast<QBoxLayout *>(new QVBoxLayout)
                                                     : new QHBoxLayout;
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        m_host->setLayout(layout);
        m_host->resize(hostSize);
        m_host->show();
        // Runs the pending layout events, so the view has its final size when the caller reads it.
        QCoreApplication::processEvents();
        return *view;
    }

    // Every pixel of drawn inside line is color; every other one is untouched.
    static void expectOnlyLine(const QImage &drawn, const QRect &line, const QColor &color)
    {
        int wrong = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                // Adds 1 for a line pixel of the wrong colour or for any paint outside the line.
                // An empty rectangle contains no point, so then every painted pixel counts as
                // wrong.
                wrong += line.contains(x, y) ? !near(pixel, color, 1) : pixel.alpha() != 0;
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    std::unique_ptr<QWidget> m_host;
};

TEST_F(PaintedViewsTest, ARuleIsItsOnePointLineWhereverItsShapePutsIt)
{
    struct Case {
        const char *name;
        // A factory and not a widget, because each scheme needs a new rule: the host of the
        // previous one is destroyed along with it.
        std::function<QuorlinHairline *()> make;
        Qt::Orientation along;
        QSize host;
        QSize size;
        QRect line; // empty: nothing drawn
        AdaptiveColor color;
    };
    // The third rule argument sets the margins around the line, and a length of 0 takes all the
    // room: an indent of 60 in 200 leaves 140, and in a host only 40 wide nothing is left to draw.
    const Case cases[] = {
        {"between rows", [] { return new QuorlinHairline; }, Qt::Horizontal, {200, 40}, {200, 1},
         {0, 0, 200, 1}, AppTheme::hairline},
        {"indented past an icon",
         [] { return new QuorlinHairline(Qt::Horizontal, 0, QMargins(60, 0, 0, 0)); },
         Qt::Horizontal, {200, 40}, {200, 1}, {60, 0, 140, 1}, AppTheme::hairline},
        {"narrower than its indent",
         [] { return new QuorlinHairline(Qt::Horizontal, 0, QMargins(60, 0, 0, 0)); },
         Qt::Horizontal, {40, 40}, {40, 1}, {}, AppTheme::hairline},
        {"beside a find field", [] { return new QuorlinHairline(Qt::Vertical, 16); },
         Qt::Vertical, {40, 40}, {1, 16}, {0, 0, 1, 16}, AppTheme::hairline},
        {"between toolbar groups",
         [] {
             // The margins count towards the size: 6 + 1 + 6 = 13 wide and 5 + 14 + 5 = 24 high,
             // with the line starting at (6, 5).
             return new QuorlinHairline(Qt::Vertical, 14, QMargins(6, 5, 6, 5), AppTheme::border);
         },
         Qt::Vertical, {40, 40}, {13, 24}, {6, 5, 1, 14}, AppTheme::border},
        {"between columns",
         [] { return new QuorlinHairline(Qt::Vertical, 0, {}, AppTheme::border); },
         Qt::Vertical, {40, 50}, {1, 50}, {0, 0, 1, 50}, AppTheme::border},
    };
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode == AppearanceMode::dark ? ", dark" : ", light"));
            QWidget &rule = place(c.make(), c.along, c.host);
            EXPECT_EQ(rule.size(), c.size);
            // A rule must let clicks through to whatever lies beneath it.
            EXPECT_TRUE(rule.testAttribute(Qt::WA_TransparentForMouseEvents));
            expectOnlyLine(image(rule), c.line, c.color.current());
        }
    }
}

// The tile puts its symbol where a layout centres a symbol view of the symbol's whole-point
// size, the odd point of room after it, so the symbol lands on whole pixels.
TEST_F(PaintedViewsTest, ATileDrawsItsSymbolWhereACentredSymbolViewWould)
{
    struct Case {
        int side;
        qreal radius;
        qreal symbolSize;
    };
    // The last row has a fractional symbol size, which must be brought to whole points in the same
    // way by tile and view.
    const Case cases[] = {{38, 11, 21}, {20, 6, 12}, {56, 16, 22}, {26, 7, 12}, {24, 6, 11.5}};
    const auto ink = [] { return AppTheme::accent().toColor(); };
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.side << " / " << c.symbolSize
                                            << (mode == AppearanceMode::dark ? ", dark" : ", light"));
            SymbolTile tile(
                SymbolTile::accentLook(c.side, c.radius, QStringLiteral("sparkles"), c.symbolSize));
            EXPECT_EQ(tile.size(), QSize(c.side, c.side));

            // Builds the reference picture: a box of the tile's size in which an ordinary layout
            // centres the symbol view.
            QWidget centring;
            centring.setFixedSize(c.side, c.side);
            auto *column = new QVBoxLayout(&centring);
            column->setContentsMargins(0, 0, 0, 0);
            auto *symbol = new SymbolView(QStringLiteral("sparkles"), c.symbolSize, ink);
            column->addWidget(symbol, 0, Qt::AlignCenter);
            centring.show();
            QCoreApplication::processEvents();
            // Has the same pixel format as image() returns, so the raw pixels can be compared
            // exactly below.
            QImage expected(tile.size(), QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::transparent);
            {
                // The inner scope ends this painter before render() starts its own on the same
                // image; a paint device takes one painter at a time.
                QPainter painter(&expected);
                fillRoundedRect(painter, QRectF(expected.rect()), c.radius,
                                AppTheme::accentSoftFill().current());
            }
            // Empty flags leave out the window background, which would otherwise cover the tile
            // fill already drawn. pos() is the offset the layout chose.
            symbol->render(&expected, symbol->pos(), QRegion(), QWidget::RenderFlags());

            const QImage drawn = image(tile);
            int differing = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    differing += drawn.pixel(x, y) != expected.pixel(x, y);
            EXPECT_EQ(differing, 0);
        }
    }
}

// Colours asked at paint time: a view made with the live accent shows the next accent without
// being made again, and asks to be painted when it changes.
TEST_F(PaintedViewsTest, ViewsOfTheLiveAccentRepaintInTheNewAccent)
{
    // Captures no colour, only the way to ask for it; a captured colour would stay at the accent
    // of the moment the view was made.
    const auto accent = [] { return AppTheme::accent().toColor(); };
    const std::pair<const char *, std::function<QWidget *()>> cases[] = {
        {"fill", [accent] { return new ColorFill(accent); }},
        {"tile", [accent] {
             return new SymbolTile({.side = 20, .radius = 6, .fill = accent,
                                    .symbol = QStringLiteral("sparkles"), .symbolSize = 12,
                                    .symbolColor = accent});
         }},
        {"symbol", [accent] { return new SymbolView(QStringLiteral("sparkles"), 12, accent); }},
    };
    // One matching pixel is enough, since a symbol covers only part of its view. near() compares
    // alpha too, so faint edge pixels do not match an opaque accent.
    const auto shows = [](const QImage &drawn, const QColor &color) {
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (near(drawn.pixelColor(x, y), color, 2))
                    return true;
        return false;
    };
    class PaintCounter : public QObject {
    public:
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            // Only counts; returning false lets the event go on to the view, which still has to
            // paint.
            return false;
        }
    };
    const int beforeHex = 0x0A84FF;
    const int afterHex = 0x30D158;
    // fromRgb ignores the alpha byte, which is zero in these values, and gives an opaque colour.
    const QColor before = QColor::fromRgb(QRgb(beforeHex));
    const QColor after = QColor::fromRgb(QRgb(afterHex));
    for (const auto &[name, make] : cases) {
        SCOPED_TRACE(name);
        // Set anew for each view, because the round before left the second accent in the settings
        // and in the store.
        platform::Settings::setValue(AccentColorStore::settingsKey, beforeHex);
        AccentColorStore::shared().reload();
        QWidget &view = place(make(), Qt::Horizontal, {20, 20});
        ASSERT_TRUE(shows(image(view), before));

        PaintCounter counter;
        // Installed after the first image, so the paints that led to it are not counted.
        view.installEventFilter(&counter);
        platform::Settings::setValue(AccentColorStore::settingsKey, afterHex);
        // Writing the setting alone is not enough for the test: reload() makes the shared store
        // read it.
        AccentColorStore::shared().reload();
        // A repaint request is only posted, so the queue must be emptied before the count means
        // anything.
        EXPECT_TRUE(quorlin::test::drainPostedEvents());
        // Checked before the next image(), because rendering a widget sends it a paint event as
        // well and would raise the count by itself.
        EXPECT_GE(counter.paints, 1);
        const QImage drawn = image(view);
        EXPECT_TRUE(shows(drawn, after));
        EXPECT_FALSE(shows(drawn, before));
        // The counter ends with this round, while the view lives on in m_host until the next
        // place().
        view.removeEventFilter(&counter);
    }
}

// Pictures for looking at: every rule, tile and fill as the screens use them.
TEST_F(PaintedViewsTest, PicturesInBothSchemes)
{
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme = mode == AppearanceMode::light ? QStringLiteral("light")
                                                             : QStringLiteral("dark");
        // The page is a local that owns all it holds, so each scheme starts from newly made views.
        QWidget page;
        page.setPalette(Appearance::palette(Appearance::shared().scheme()));
        page.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&page);
        column->setSpacing(12);
        column->addWidget(new QuorlinHairline);
        column->addWidget(new QuorlinHairline(Qt::Horizontal, 0, QMargins(60, 0, 0, 0)));
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new QuorlinHairline(Qt::Vertical, 16));
        row->addWidget(new QuorlinHairline(Qt::Vertical, 14, QMargins(6, 5, 6, 5), AppTheme::border));
        row->addWidget(new SymbolTile(SymbolTile::accentLook(38, 11, QStringLiteral("sparkles"), 21)));
        // The colours are lambdas because the tile asks for them when it paints, in whichever
        // scheme is then applied.
        row->addWidget(new SymbolTile({.side = 26, .radius = 7,
                                       .fill = [] { return AppTheme::warningFill.toColor(); },
                                       .symbol = QStringLiteral("leaf"), .symbolSize = 12,
                                       .symbolColor = [] { return AppTheme::warning.toColor(); }}));
        auto *chrome = new ColorFill(AppTheme::chrome);
        chrome->setFixedSize(40, 40);
        row->addWidget(chrome);
        auto *bar = new ColorFill([] { return AppTheme::accentOutline().current(); });
        // A 2-point strip, so the picture also shows the fill used as a thin bar.
        bar->setFixedSize(2, 40);
        row->addWidget(bar);
        // Takes the spare width, which keeps the views together on the left.
        row->addStretch();
        column->addLayout(row);
        page.resize(320, 120);
        page.show();
        // The page has to be shown and laid out before its picture is taken.
        QCoreApplication::processEvents();
        quorlin::test::checkAndSaveShot(page, QStringLiteral("design-painted-views"), scheme);
    }
}

} // namespace
} // namespace quorlin::ui::design
