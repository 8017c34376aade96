/*
 * Checks how the accent dialog, the accent store and the saved setting stay in step. The tests
 * drive the dialog that AccentColorPanel owns, then read the result from platform::Settings and
 * from AccentColorStore, so a colour travels from dialog to setting to store. Opening runs the
 * other way: the stored accent is loaded into the dialog. Both objects are shared instances that
 * outlive a single test, so the dialog has to be closed after each one.
 */
#include "ui/design/controls/accentcolorpanel.h"

#include "designfixture.h"
#include "platform/settings.h"

#include <QColorDialog>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

TEST(AccentColorPanelHexTest, RoundsHalvesUpClampsAndDropsOpacity)
{
    const struct {
        const char *name;
        // Channels are scaled to 0–255 and rounded: 0.5 × 255 = 127.5 becomes 128 (0x80), 0.0019 ×
        // 255 = 0.48 becomes 0 and 0.0021 × 255 = 0.54 becomes 1. Values outside 0–1 are clamped
        // first, so 1.3 gives 0xFF and -0.2 gives 0x00.
        QColor color;
        std::optional<quint32> expected;
    } cases[] = {
        {"bytes", QColor(0xE8, 0x48, 0x1F), 0xE8481F},
        {"half", QColor::fromRgbF(0.5f, 0.5f, 0.5f), 0x808080},
        {"just below half a step", QColor::fromRgbF(0.0019f, 0.0f, 1.0f), 0x0000FF},
        {"just above half a step", QColor::fromRgbF(0.0021f, 0.0f, 1.0f), 0x0100FF},
        {"with opacity", QColor(0x12, 0x34, 0x56, 40), 0x123456},
        {"wide gamut", QColor::fromRgbF(1.3f, -0.2f, 0.5f).toExtendedRgb(), 0xFF0080},
        {"grey of another spec", QColor::fromHsvF(0, 0, 0.5f), 0x808080},
        {"invalid", QColor(), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AccentColorPanel::hexValue(c.color), c.expected);
    }
}

class AccentColorPanelTest : public test::DesignFixture {
protected:
    void TearDown() override
    {
        // The panel is shared, so a dialog left open here would still be open when the next test
        // starts. dialog() may be null, hence the check.
        if (QColorDialog *dialog = AccentColorPanel::shared().dialog())
            dialog->reject();
        test::DesignFixture::TearDown();
    }
};

TEST_F(AccentColorPanelTest, OpensWithTheStoredAccentAndNoOpacityControl)
{
    platform::Settings::setValue(AccentColorStore::settingsKey, 0x2255AA);
    AccentColorPanel &panel = AccentColorPanel::shared();
    panel.open();

    ASSERT_NE(panel.dialog(), nullptr);
    EXPECT_TRUE(panel.isOpen());
    EXPECT_TRUE(panel.dialog()->isVisible());
    EXPECT_FALSE(panel.dialog()->isModal());
    EXPECT_FALSE(panel.dialog()->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_TRUE(panel.dialog()->testOption(QColorDialog::DontUseNativeDialog));
    EXPECT_EQ(panel.dialog()->currentColor(), QColor(0x22, 0x55, 0xAA));
    // Showing the stored accent writes nothing back.
    EXPECT_EQ(platform::Settings::value(AccentColorStore::settingsKey).toInt(), 0x2255AA);
}

TEST_F(AccentColorPanelTest, EachChangeWhileOpenIsStoredAndTheStoreFollows)
{
    AccentColorPanel &panel = AccentColorPanel::shared();
    panel.open();
    QSignalSpy spy(&AccentColorStore::shared(), &AccentColorStore::hexChanged);

    for (QColor color : {QColor(0x10, 0x20, 0x30), QColor(0x40, 0x50, 0x60),
                         QColor(0x70, 0x80, 0x90, 77)}) {
        panel.dialog()->setCurrentColor(color);
        // rgb() carries 0xFF in its top byte, so the mask is needed before comparing: 0xFF708090
        // becomes 0x708090. The third colour's alpha of 77 must not reach the setting either.
        const quint32 rgb = quint32(color.rgb()) & 0xFFFFFF;
        EXPECT_EQ(platform::Settings::value(AccentColorStore::settingsKey).toUInt(), rgb);
        EXPECT_EQ(AccentColorStore::shared().hex(), rgb);
    }
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(AccentColorPanelTest, ChangesWhileHiddenOrClosedAreIgnoredAndReopeningStartsAfresh)
{
    AccentColorPanel &panel = AccentColorPanel::shared();
    panel.open();
    panel.dialog()->setCurrentColor(QColor(0x11, 0x22, 0x33));
    ASSERT_EQ(AccentColorStore::shared().hex(), 0x112233u);

    // hide() does not finish the dialog as reject() does, so this covers a panel that is out of
    // sight without having been dismissed.
    panel.dialog()->hide();
    panel.dialog()->setCurrentColor(QColor(0x44, 0x55, 0x66));
    EXPECT_EQ(AccentColorStore::shared().hex(), 0x112233u);

    // The dialog still holds 0x445566 from the ignored change, so open() has to load the stored
    // accent again.
    panel.open();
    EXPECT_EQ(panel.dialog()->currentColor(), QColor(0x11, 0x22, 0x33)); // the stored accent
    panel.dialog()->reject();
    EXPECT_FALSE(panel.isOpen());
    panel.dialog()->show(); // visible, but the bridge is closed
    panel.dialog()->setCurrentColor(QColor(0x77, 0x88, 0x99));
    EXPECT_EQ(AccentColorStore::shared().hex(), 0x112233u);

    panel.open();
    EXPECT_TRUE(panel.isOpen());
    panel.dialog()->setCurrentColor(QColor(0xAA, 0xBB, 0xCC));
    EXPECT_EQ(AccentColorStore::shared().hex(), 0xAABBCCu);
}

} // namespace
} // namespace quorlin::ui::design
