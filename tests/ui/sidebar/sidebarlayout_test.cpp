/*
 * Checks how the sidebar's width is read from the settings, previewed, committed and saved, and
 * what the widgets driving it show. SidebarLayout is the shared centre: the resize handle, the
 * drag preview and the toggle button are built on one and act through it. Stored widths have to be
 * written before a layout is constructed, because that is when it reads them. A drag moves only
 * the preview; the width and its stored value follow on commit.
 */
#include "app/shortcutcatalogue.h"
#include "platform/settings.h"
#include "ui/sidebar/sidebarlayout.h"
#include "ui/sidebar/sidebarresizehandle.h"
#include "ui/sidebar/sidebartabs.h"

#include "sidebarfixture.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace quorlin::ui::sidebar::test {
namespace {

using platform::SidebarDestination;

class SidebarLayoutTest : public SidebarFixture {
protected:
    // An absent optional writes nothing and leaves whatever the key held before, so a caller that
    // needs a missing key has to remove it first.
    static void store(const std::optional<QVariant> &width, const std::optional<QVariant> &panel = {})
    {
        if (width)
            platform::Settings::setValue(SidebarLayout::widthKey, *width);
        if (panel)
            platform::Settings::setValue(SidebarLayout::panelWidthKey, *panel);
    }
    // An invalid or non-numeric QVariant converts to 0 here, the same number a collapsed sidebar
    // stores.
    static double storedWidth(const QString &key)
    {
        return platform::Settings::value(key).toDouble();
    }
};

// What a window starts with for each stored pair; damaged values count as absent (240).
TEST_F(SidebarLayoutTest, StartsFromTheStoredWidthsAndTreatsDamageAsAbsent)
{
    struct Case {
        const char *name;
        std::optional<QVariant> width;
        std::optional<QVariant> panel;
        double expectedWidth;
        // The width to expand to again, kept apart from the current one: a stored pair of 500 and
        // 300 opens at 420 but still remembers 300.
        double expectedRemembered;
    };
    const Case cases[] = {
        {"first launch", {}, {}, 240, 240},
        {"below 120 collapses", 100.0, {}, 0, 240},
        {"150 opens at 180", 150.0, {}, 180, 240},
        {"500 stops at 420", 500.0, 300.0, 420, 300},
        {"0 collapsed, panel 300", 0.0, 300.0, 0, 300},
        {"text", QStringLiteral("wide"), QStringLiteral("narrow"), 240, 240},
        {"stored number as text", QStringLiteral("260"), {}, 260, 240},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), {}, 240, 240},
        {"negative", -50.0, -10.0, 240, 240},
        {"a list", QStringList{QStringLiteral("1")}, {}, 240, 240},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without clearing both keys, a case with no panel width would inherit the previous one's:
        // "stored number as text" would run with "narrow" still in place.
        platform::Settings::remove(SidebarLayout::widthKey);
        platform::Settings::remove(SidebarLayout::panelWidthKey);
        store(c.width, c.panel);
        SidebarLayout layout;
        EXPECT_EQ(layout.width(), c.expectedWidth);
        EXPECT_EQ(layout.rememberedPanelWidth(), c.expectedRemembered);
        EXPECT_FALSE(layout.previewWidth());
    }
}

TEST_F(SidebarLayoutTest, ProposalsCollapseBelow120AndClampBetween180And420)
{
    // No width between 0 and 180 is ever shown: 119.9 collapses, while 120 jumps to 180. A
    // negative proposal collapses too, unlike a negative stored width, which counts as damage and
    // gives 240.
    const std::pair<double, double> cases[] = {
        {119.9, 0}, {120, 180}, {150, 180}, {180, 180}, {300, 300}, {420, 420}, {600, 420}, {-20, 0},
    };
    for (const auto &[proposed, shown] : cases) {
        SCOPED_TRACE(proposed);
        EXPECT_EQ(SidebarLayout::previewFor(proposed), shown);
    }
}

TEST_F(SidebarLayoutTest, ToggleKeepsTheLastExpandedWidthAndCommitSaves)
{
    store(260.0, 260.0);
    SidebarLayout layout;
    QSignalSpy widths(&layout, &SidebarLayout::widthChanged);
    // Collapsing stores 0 as the width but leaves the panel width at 260, which is where the
    // second toggle gets its value.
    layout.toggle();
    EXPECT_EQ(layout.width(), 0);
    EXPECT_EQ(storedWidth(SidebarLayout::widthKey), 0);
    EXPECT_EQ(storedWidth(SidebarLayout::panelWidthKey), 260);
    layout.toggle();
    EXPECT_EQ(layout.width(), 260);
    EXPECT_EQ(widths.count(), 2);

    // A commit without a preview only saves.
    platform::Settings::remove(SidebarLayout::widthKey);
    // The key was removed just before, so the 260 read back must come from this commit.
    layout.commitPreview();
    EXPECT_EQ(widths.count(), 2);
    EXPECT_EQ(storedWidth(SidebarLayout::widthKey), 260);

    // The next window starts from what this one saved last.
    layout.propose(330);
    layout.commitPreview();
    EXPECT_EQ(SidebarLayout().width(), 330);
}

// The handle: the split cursor, a drag that starts after a point of travel, a preview that moves
// while the width stays, the commit on release.
TEST_F(SidebarLayoutTest, TheHandlePreviewsWhileDraggingAndCommitsOnRelease)
{
    // The switch is static and outlives the test, so it is turned off again at the end for the
    // tests that follow.
    design::AppTheme::setInstantAnimations(true);
    store(0.0, 300.0);
    SidebarLayout layout;
    QWidget host;
    host.resize(800, 400);
    // The host owns both widgets and is declared after the layout, so they are destroyed before
    // the layout they refer to.
    auto *handle = new SidebarResizeHandle(layout, &host);
    auto *preview = new SidebarDragPreview(layout, &host);
    handle->setGeometry(0, 0, 10, 400);
    preview->setGeometry(host.rect());
    host.show();
    EXPECT_EQ(handle->cursor().shape(), Qt::SplitHCursor);
    EXPECT_TRUE(preview->testAttribute(Qt::WA_TransparentForMouseEvents));

    const auto send = [&](QEvent::Type type, qreal x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // The handle measures travel in global coordinates.
        QMouseEvent event(type, QPointF(x, 50), QPointF(x + 100, 150), button, buttons, Qt::NoModifier);
        // sendEvent delivers before it returns, so the expectations can follow at once without
        // turning the event loop.
        QCoreApplication::sendEvent(handle, &event);
    };
    const auto moveTo = [&](qreal x) { send(QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton); };
    send(QEvent::MouseButtonPress, 5, Qt::LeftButton, Qt::LeftButton);
    moveTo(5); // a move without travel is no drag yet
    EXPECT_FALSE(handle->isDragging());
    EXPECT_FALSE(layout.previewWidth());
    // The pointer travels 155 - 5 = 150 from a collapsed sidebar, and 150 previews as 180.
    moveTo(155);
    EXPECT_TRUE(handle->isDragging());
    EXPECT_EQ(layout.previewWidth(), 180);
    EXPECT_EQ(layout.width(), 0);
    const QImage drawn = preview->grab().toImage();
    // The preview draws its edge at x = 180, so that pixel differs from one at x = 120 on the same
    // row.
    EXPECT_NE(drawn.pixelColor(180, 200), drawn.pixelColor(120, 200));
    EXPECT_EQ(drawn.pixelColor(180, 10), drawn.pixelColor(120, 10)); // the top 38 points stay free
    send(QEvent::MouseButtonRelease, 155, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(handle->isDragging());
    EXPECT_EQ(layout.width(), 180);
    EXPECT_FALSE(layout.previewWidth());
    EXPECT_EQ(storedWidth(SidebarLayout::widthKey), 180);
    design::AppTheme::setInstantAnimations(false);
}

TEST_F(SidebarLayoutTest, TabsAndTheToggleSpeakInLinuxKeys)
{
    const std::pair<SidebarDestination, const char *> tabs[] = {
        {SidebarDestination::convos, "대화 (Ctrl+1)"},
        {SidebarDestination::memories, "메모 (Ctrl+2)"},
        {SidebarDestination::wiki, "위키 (Ctrl+3)"},
    };
    for (const auto &[destination, tooltip] : tabs) {
        SidebarTabItem tab(destination);
        EXPECT_EQ(tab.toolTip(), QString::fromUtf8(tooltip));
        EXPECT_FALSE(tab.acceptDrops()); // no handlers, no drops
    }
    EXPECT_EQ(app::ShortcutCatalogue::toggleSidebar().display(), QStringLiteral("Ctrl+Alt+S"));

    // Nothing is stored by this test, so the layout is expected to start at the default 240 and
    // return there on the second click.
    SidebarLayout layout;
    SidebarToggleButton toggle(layout);
    EXPECT_EQ(toggle.accessibleName(), QStringLiteral("사이드바 접기·펴기"));
    EXPECT_EQ(toggle.toolTip(), QStringLiteral("사이드바 접기"));
    toggle.click();
    EXPECT_EQ(layout.width(), 0);
    EXPECT_EQ(toggle.toolTip(), QStringLiteral("사이드바 펴기"));
    toggle.click();
    EXPECT_EQ(layout.width(), 240);
}

} // namespace
} // namespace quorlin::ui::sidebar::test
