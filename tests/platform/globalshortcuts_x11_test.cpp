#include "platform/globalshortcuts.h"
#include "platform/settings.h"

#include "support/datarootfixture.h"
#include "support/eventpolls.h"
#include "support/logcapture.h"
#include "support/x11roundtrip.h"
#include "support/x11testclient.h"

#include <X11/keysym.h>
#include <xcb/xproto.h>

#include <gtest/gtest.h>

#include <initializer_list>

namespace quorlin::platform {
namespace {

using test::X11TestClient;

class GlobalShortcutsTest : public test::DataRootFixture {
protected:
    // Types keys as a user would: modifiers down, the key down and up, modifiers up; then lets
    // the program handle what arrived.
    void type(std::initializer_list<quint32> modifiers, quint32 key)
    {
        for (quint32 modifier : modifiers)
            keyboard.pressKey(modifier);
        keyboard.pressKey(key);
        keyboard.releaseKey(key);
        for (quint32 modifier : modifiers)
            keyboard.releaseKey(modifier);
        settle();
    }

    // The keys typed so far have reached the program and been handled.
    void settle()
    {
        keyboard.sync();
        EXPECT_TRUE(test::x11RoundTrip());
    }

    void listen(GlobalShortcuts &shortcuts)
    {
        for (const GlobalShortcutName &name : shortcuts::all())
            shortcuts.onKeyUp(name, [this, name] { fired.append(name.name); });
    }

    X11TestClient keyboard;
    QStringList fired;
};

TEST_F(GlobalShortcutsTest, DefaultsFireOnReleaseWhateverTheLockKeys)
{
    GlobalShortcuts shortcuts;
    listen(shortcuts);
    EXPECT_TRUE(shortcuts.isGrabbed(QStringLiteral("rememberContext")));
    EXPECT_FALSE(shortcuts.isGrabbed(QStringLiteral("openMemory"))); // no default

    keyboard.pressKey(XK_Alt_L);
    keyboard.pressKey(XK_Shift_L);
    keyboard.pressKey(XK_c);
    settle();
    EXPECT_TRUE(fired.isEmpty()) << "fired on press";
    // Modifiers let go before the key still count.
    keyboard.releaseKey(XK_Shift_L);
    keyboard.releaseKey(XK_Alt_L);
    keyboard.releaseKey(XK_c);
    ASSERT_TRUE(test::processEventsUntil([&] { return !fired.isEmpty(); }));
    EXPECT_EQ(fired, QStringList{QStringLiteral("rememberContext")});

    // NumLock on, then CapsLock on as well.
    type({}, XK_Num_Lock);
    type({XK_Alt_L, XK_Shift_L}, XK_m);
    type({}, XK_Caps_Lock);
    type({XK_Alt_L, XK_Shift_L}, XK_c);
    type({}, XK_Caps_Lock);
    type({}, XK_Num_Lock);
    // Other combinations of the same key are not ours.
    type({XK_Alt_L}, XK_c);
    type({XK_Control_L, XK_Alt_L, XK_Shift_L}, XK_c);
    // The events reach the GUI thread through Qt's reader thread: wait for the expected ones.
    ASSERT_TRUE(test::processEventsUntil([&] { return fired.size() >= 3; }));
    EXPECT_EQ(fired, (QStringList{QStringLiteral("rememberContext"), QStringLiteral("quickMemory"),
                                  QStringLiteral("rememberContext")}));
}

TEST_F(GlobalShortcutsTest, StoringAShortcutRegrabsIt)
{
    GlobalShortcuts shortcuts;
    listen(shortcuts);
    GlobalShortcuts::setKeys(shortcuts::openMemory(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
    GlobalShortcuts::setKeys(shortcuts::rememberContext(), QKeySequence(Qt::META | Qt::Key_F5));
    GlobalShortcuts::setKeys(shortcuts::quickMemory(), QKeySequence());
    EXPECT_EQ(GlobalShortcuts::keys(shortcuts::quickMemory()), QKeySequence());

    type({XK_Alt_L, XK_Shift_L}, XK_c); // the old combination is let go
    type({XK_Alt_L, XK_Shift_L}, XK_m); // removed
    type({XK_Control_L, XK_Alt_L}, XK_k);
    type({XK_Super_L}, XK_F5);
    ASSERT_TRUE(test::processEventsUntil([&] { return fired.size() >= 2; }));
    EXPECT_EQ(fired, (QStringList{QStringLiteral("openMemory"), QStringLiteral("rememberContext")}));

    GlobalShortcuts::reset(shortcuts::quickMemory());
    EXPECT_EQ(GlobalShortcuts::keys(shortcuts::quickMemory()), shortcuts::quickMemory().defaultKeys);
    type({XK_Alt_L, XK_Shift_L}, XK_m);
    ASSERT_TRUE(test::processEventsUntil([&] { return fired.size() >= 3; }));
    EXPECT_EQ(fired.last(), QStringLiteral("quickMemory"));
}

// A damaged stored text used to come back as an unknown key, which grabbed nothing.
TEST_F(GlobalShortcutsTest, AnUnreadableStoredCombinationGivesTheDefault)
{
    const struct {
        const char *stored;
        QKeySequence keys;
    } cases[] = {
        {"Ctrl+Nonsense+", shortcuts::rememberContext().defaultKeys},
        {"Wibble", shortcuts::rememberContext().defaultKeys},
        {"", QKeySequence()},
        {"Ctrl+Alt+K", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K)},
    };
    for (const auto &c : cases) {
        Settings::setValue(GlobalShortcuts::settingsKey(shortcuts::rememberContext()), QString::fromLatin1(c.stored));
        EXPECT_EQ(GlobalShortcuts::keys(shortcuts::rememberContext()), c.keys) << c.stored;
    }
}

TEST_F(GlobalShortcutsTest, AKeyHeldByAnotherProgramIsLoggedOnceAndTheOthersStillWork)
{
    X11TestClient other;
    other.grabKey(XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT, XK_m);
    test::LogCapture log;
    GlobalShortcuts shortcuts;
    listen(shortcuts);

    EXPECT_FALSE(shortcuts.isGrabbed(QStringLiteral("quickMemory")));
    EXPECT_EQ(log.lines().filter(QStringLiteral("quickMemory")).size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral(
                  "[Quorlin] Global shortcut quickMemory: Alt+Shift+M is already taken by another program")),
              1);
    type({XK_Alt_L, XK_Shift_L}, XK_m);
    type({XK_Alt_L, XK_Shift_L}, XK_c);
    ASSERT_TRUE(test::processEventsUntil([&] { return !fired.isEmpty(); }));
    EXPECT_EQ(fired, QStringList{QStringLiteral("rememberContext")});
}

// One X grab per key and client: two names on the same keys used to share it, so moving one away
// disabled the other while both still reported their keys grabbed.
TEST_F(GlobalShortcutsTest, AShortcutOnTheKeysOfAnotherIsRefusedAndMovingItAwayKeepsTheOther)
{
    GlobalShortcuts shortcuts;
    listen(shortcuts);
    test::LogCapture log;
    GlobalShortcuts::setKeys(shortcuts::openMemory(), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_C));

    EXPECT_FALSE(shortcuts.isGrabbed(QStringLiteral("openMemory")));
    EXPECT_TRUE(shortcuts.isGrabbed(QStringLiteral("rememberContext")));
    EXPECT_EQ(log.count(QStringLiteral(
                  "[Quorlin] Global shortcut openMemory: Alt+Shift+C is already used by rememberContext")),
              1);
    type({XK_Alt_L, XK_Shift_L}, XK_c);
    ASSERT_TRUE(test::processEventsUntil([&] { return !fired.isEmpty(); }));
    EXPECT_EQ(fired, QStringList{QStringLiteral("rememberContext")});

    GlobalShortcuts::setKeys(shortcuts::openMemory(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
    EXPECT_TRUE(shortcuts.isGrabbed(QStringLiteral("openMemory")));
    EXPECT_TRUE(shortcuts.isGrabbed(QStringLiteral("rememberContext")));
    type({XK_Alt_L, XK_Shift_L}, XK_c);
    type({XK_Control_L, XK_Alt_L}, XK_k);
    ASSERT_TRUE(test::processEventsUntil([&] { return fired.size() >= 3; }));
    EXPECT_EQ(fired, (QStringList{QStringLiteral("rememberContext"), QStringLiteral("rememberContext"),
                                  QStringLiteral("openMemory")}));
}

TEST_F(GlobalShortcutsTest, AHandlerMayDestroyTheShortcuts)
{
    auto shortcuts = std::make_unique<GlobalShortcuts>();
    shortcuts->onKeyUp(shortcuts::rememberContext(), [&] { shortcuts.reset(); });
    type({XK_Alt_L, XK_Shift_L}, XK_c);
    EXPECT_EQ(shortcuts, nullptr);
    type({XK_Alt_L, XK_Shift_L}, XK_c); // nothing grabbed any more, nothing to crash on
}

} // namespace
} // namespace quorlin::platform
