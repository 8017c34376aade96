// The shortcut settings against a real X server: the live grabs of the program, and another
// client holding a combination so that the grab of it is refused (BadAccess).
#include "platform/globalshortcuts.h"
#include "support/datarootfixture.h"
#include "support/eventpolls.h"
#include "support/x11roundtrip.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "support/x11testclient.h"
#include "ui/settings/globalshortcutrecorder.h"
#include "ui/settings/globalshortcutrules.h"
#include "ui/settings/shortcutsettingssection.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <X11/keysym.h>
#include <xcb/xproto.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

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


// The settings page with the program's live grabs, whose handlers only count, and another window
// of the program that takes the focus from the recorder as the region picker did.
class RecorderWithLiveGrabsTest : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        for (const platform::GlobalShortcutName &name : shortcuts::all())
            live.onKeyUp(name, [this, name] { fired.append(name.name); });
        section = std::make_unique<ShortcutSettingsSection>(
            &live, true, QList<WindowCommandKeys>{{QStringLiteral("Quorlin 종료"), QKeySequence(Qt::CTRL | Qt::Key_Q)}});
        section->show();
        elsewhere.resize(200, 100);
        elsewhere.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(section.get()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    }
    void TearDown() override
    {
        section.reset();
        DataRootFixture::TearDown();
    }

    void focus(GlobalShortcutRecorder *recorder)
    {
        section->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(section.get()));
        recorder->setFocus();
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return recorder->hasFocus(); }));
    }
    void focusElsewhere()
    {
        elsewhere.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
        QCoreApplication::processEvents();
    }
    bool allGrabbed() const
    {
        return live.isGrabbed(shortcuts::rememberContext().name) && live.isGrabbed(shortcuts::quickMemory().name);
    }

    GlobalShortcuts live;
    QStringList fired;
    std::unique_ptr<ShortcutSettingsSection> section;
    QWidget elsewhere;
};

// Keys typed into either recorder, and then the focus goes to another window before the
// recording ends by itself: what may not become the shortcut leaves the stored one in place, and
// the modifiers that were down when the focus left (the key of a grabbed combination never came)
// clear nothing.
TEST_F(RecorderWithLiveGrabsTest, KeysThenTheFocusLeavingKeepTheStoredShortcuts)
{
    using Step = std::function<void(QWidget *)>;
    const auto click = [](QKeyCombination keys) {
        return Step([keys](QWidget *w) { QTest::keyClick(w, keys.key(), keys.keyboardModifiers()); });
    };
    const Step modifiersHeld = [](QWidget *w) {
        QTest::keyPress(w, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyPress(w, Qt::Key_Shift, Qt::AltModifier | Qt::ShiftModifier);
    };
    const QString taken = QStringLiteral("이미 ‘%1’에 쓰는 조합이에요.");
    const QString bare = QStringLiteral("Ctrl, Alt, Meta 중 하나를 함께 눌러 주세요.");
    const struct {
        const char *name;
        Step step;
        QString messages[2]; // on the recorder of "스크린샷", of "빠른 메모"
    } cases[] = {
        {"AltShiftC", click(Qt::ALT | Qt::SHIFT | Qt::Key_C), {QString(), taken.arg(QStringLiteral("스크린샷"))}},
        {"AltShiftM", click(Qt::ALT | Qt::SHIFT | Qt::Key_M), {taken.arg(QStringLiteral("빠른 메모")), QString()}},
        {"CtrlQ", click(Qt::CTRL | Qt::Key_Q), {taken.arg(QStringLiteral("Quorlin 종료")), taken.arg(QStringLiteral("Quorlin 종료"))}},
        {"LetterAlone", click(QKeyCombination(Qt::Key_K)), {bare, bare}},
        {"Escape", click(QKeyCombination(Qt::Key_Escape)), {QString(), QString()}},
        {"ShiftAlone", click(QKeyCombination(Qt::Key_Shift)), {QString(), QString()}},
        {"AltShiftHeld", modifiersHeld, {QString(), QString()}},
    };
    for (const auto &c : cases) {
        for (int index : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + " on recorder " + std::to_string(index));
            GlobalShortcutRecorder *recorder = section->recorders()[index];
            const QKeySequence stored = recorder->name().defaultKeys;
            ASSERT_NO_FATAL_FAILURE(focus(recorder));
            c.step(recorder);
            ASSERT_NO_FATAL_FAILURE(focusElsewhere());

            EXPECT_EQ(GlobalShortcuts::keys(shortcuts::rememberContext()), shortcuts::rememberContext().defaultKeys);
            EXPECT_EQ(GlobalShortcuts::keys(shortcuts::quickMemory()), shortcuts::quickMemory().defaultKeys);
            EXPECT_EQ(recorder->keySequence(), stored);
            EXPECT_EQ(recorder->findChild<QLineEdit *>()->text(), stored.toString(QKeySequence::NativeText));
            EXPECT_EQ(section->messageLabel()->text(), c.messages[index]);
            EXPECT_TRUE(fired.isEmpty()) << fired.join(' ').toStdString();
            EXPECT_TRUE(allGrabbed());
            section->resetButton()->click(); // clears the message for the next case
        }
    }
}

// The real keys of the program's own combination reach a recorder that has the focus, since the
// grabs are let go meanwhile (another client may take them); they work again once it leaves.
TEST_F(RecorderWithLiveGrabsTest, ARecorderWithTheFocusLetsGoOfTheGrabsUntilItLeaves)
{
    quorlin::test::X11TestClient other;
    const quint16 altShift = XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;
    ASSERT_TRUE(allGrabbed());
    EXPECT_FALSE(other.grabKey(altShift, XK_c));

    GlobalShortcutRecorder *recorder = section->recorders()[1];
    ASSERT_NO_FATAL_FAILURE(focus(recorder));
    EXPECT_TRUE(other.grabKey(altShift, XK_c));
    other.ungrabKey(altShift, XK_c);

    const auto type = [&](quint32 key) {
        other.pressKey(XK_Alt_L);
        other.pressKey(XK_Shift_L);
        other.pressKey(key);
        other.releaseKey(key);
        other.releaseKey(XK_Shift_L);
        other.releaseKey(XK_Alt_L);
        other.sync();
        EXPECT_TRUE(quorlin::test::x11RoundTrip());
    };
    type(XK_c);
    ASSERT_TRUE(quorlin::test::processEventsUntil(
        [&] { return section->messageLabel()->text() == QStringLiteral("이미 ‘스크린샷’에 쓰는 조합이에요."); }));
    EXPECT_TRUE(fired.isEmpty());
    EXPECT_EQ(GlobalShortcuts::keys(shortcuts::quickMemory()), shortcuts::quickMemory().defaultKeys);

    // A combination stored meanwhile is still checked against the other programs' grabs.
    ASSERT_TRUE(other.grabKey(altShift, XK_q));
    recorder->apply(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Q));
    EXPECT_EQ(section->messageLabel()->text(), globalshortcutmessages::grabRefused);
    EXPECT_EQ(GlobalShortcuts::keys(shortcuts::quickMemory()), shortcuts::quickMemory().defaultKeys);
    recorder->apply(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_W));
    EXPECT_EQ(GlobalShortcuts::keys(shortcuts::quickMemory()), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_W));
    EXPECT_TRUE(live.isGrabbed(shortcuts::quickMemory().name));
    EXPECT_TRUE(other.grabKey(altShift, XK_w)) << "held while recording";
    other.ungrabKey(altShift, XK_w);

    ASSERT_NO_FATAL_FAILURE(focusElsewhere());
    EXPECT_TRUE(allGrabbed());
    EXPECT_FALSE(other.grabKey(altShift, XK_c));
    EXPECT_FALSE(other.grabKey(altShift, XK_w));
    type(XK_c);
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !fired.isEmpty(); }));
    EXPECT_EQ(fired, QStringList{shortcuts::rememberContext().name});
}

} // namespace
} // namespace quorlin::ui::settings
