// The shortcut settings against a real X server: the live grabs of the program, and another
// client holding a combination so that the grab of it is refused (BadAccess).
#include "platform/globalshortcuts.h"
#include "support/datarootfixture.h"
#include "ui/design/paddedlabel.h"
#include "support/x11testclient.h"
#include "ui/settings/globalshortcutrecorder.h"
#include "ui/settings/globalshortcutrules.h"
#include "ui/settings/shortcutsettingssection.h"

#include <QApplication>
#include <QLabel>

#include <X11/keysym.h>
#include <xcb/xproto.h>

#include <gtest/gtest.h>

namespace quorlin::ui::settings {
namespace {

namespace shortcuts = platform::shortcuts;
using platform::GlobalShortcuts;

using ShortcutRecorderX11Test = quorlin::test::DataRootFixture;

TEST_F(ShortcutRecorderX11Test, ACombinationAnotherProgramHoldsIsRefusedAndTheOldOneKept)
{
    quorlin::test::X11TestClient other;
    other.grabKey(XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT, XK_q);
    other.sync();
    GlobalShortcuts live;
    for (const platform::GlobalShortcutName &name : shortcuts::all())
        live.onKeyUp(name, [] {});
    ASSERT_TRUE(live.isGrabbed(shortcuts::quickMemory().name));

    EXPECT_TRUE(ShortcutSettingsSection::displayAllowsGrabs());
    ShortcutSettingsSection section(&live, ShortcutSettingsSection::displayAllowsGrabs());
    section.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(section.recorders()[1]->isEnabled());
    EXPECT_FALSE(section.messageLabel()->isVisible());

    section.recorders()[1]->apply(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Q));
    EXPECT_EQ(GlobalShortcuts::keys(shortcuts::quickMemory()), shortcuts::quickMemory().defaultKeys);
    EXPECT_TRUE(live.isGrabbed(shortcuts::quickMemory().name));
    EXPECT_EQ(section.recorders()[1]->keySequence(), shortcuts::quickMemory().defaultKeys);
    EXPECT_EQ(section.messageLabel()->text(), globalshortcutmessages::grabRefused);
    EXPECT_EQ(section.messageLabel()->text(), QStringLiteral("다른 프로그램이 이미 쓰는 조합이라 원래 조합으로 두었어요."));

    // A free combination is stored and grabbed at once.
    section.recorders()[1]->apply(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_W));
    EXPECT_EQ(GlobalShortcuts::keys(shortcuts::quickMemory()), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_W));
    EXPECT_TRUE(live.isGrabbed(shortcuts::quickMemory().name));
    EXPECT_FALSE(section.messageLabel()->isVisible());
}

} // namespace
} // namespace quorlin::ui::settings
