#include "ui/settings/appshortcutsettingssection.h"
#include "ui/settings/shortcutsettingssection.h"

#include "platform/globalshortcuts.h"
#include "platform/settings.h"
#include "settingsfixture.h"
#include "support/casenames.h"
#include "support/eventpolls.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/settings/globalshortcutrecorder.h"
#include "ui/settings/globalshortcutrules.h"
#include "ui/settings/shortcutkeycap.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quorlin::ui::settings {
namespace {

namespace shortcuts = platform::shortcuts;
using platform::GlobalShortcuts;

class ShortcutSettingsTest : public test::SettingsFixture {
protected:
    std::unique_ptr<ShortcutSettingsSection> shown(bool available = true)
    {
        auto section = std::make_unique<ShortcutSettingsSection>(nullptr, available);
        section->resize(640, 400);
        section->show();
        QCoreApplication::processEvents();
        return section;
    }
    static QStringList shownKeys(const ShortcutSettingsSection &section)
    {
        QStringList keys;
        for (GlobalShortcutRecorder *recorder : section.recorders())
            keys.append(recorder->keySequence().toString());
        return keys;
    }
};

TEST_F(ShortcutSettingsTest, RecordersShowTheStoredCombinationsAndResetRestoresTheDefaults)
{
    auto section = shown();
    EXPECT_EQ(shownKeys(*section), (QStringList{"Alt+Shift+C", "Alt+Shift+M", ""}));
    EXPECT_EQ(ShortcutSettingsSection::resetCaption(), QStringLiteral("바꾼 조합은 안내(Ctrl+/)에도 바로 반영돼요."));
    EXPECT_EQ(section->resetButton()->text(), QStringLiteral("기본값 복원"));
    EXPECT_FALSE(section->messageLabel()->isVisible());
    EXPECT_EQ(section->recorders()[2]->findChild<QLineEdit *>()->placeholderText(), QStringLiteral("단축키 없음"));

    section->recorders()[0]->apply(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    section->recorders()[1]->clear();
    section->recorders()[2]->apply(QKeySequence(QStringLiteral("Ctrl+Alt+O, Ctrl+X")));
    EXPECT_EQ(GlobalShortcuts::keys(shortcuts::rememberContext()), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    EXPECT_TRUE(GlobalShortcuts::keys(shortcuts::quickMemory()).isEmpty());
    // Only the first combination of a recording counts.
    EXPECT_EQ(GlobalShortcuts::keys(shortcuts::openMemory()), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O));
    EXPECT_EQ(shownKeys(*section), (QStringList{"Ctrl+Alt+D", "", "Ctrl+Alt+O"}));

    click(section->resetButton());
    EXPECT_EQ(shownKeys(*section), (QStringList{"Alt+Shift+C", "Alt+Shift+M", ""}));
    EXPECT_EQ(GlobalShortcuts::keys(shortcuts::openMemory()), QKeySequence());
    EXPECT_EQ(section->revision(), 1);
}

TEST_F(ShortcutSettingsTest, RefusesBareKeysShiftAloneAndACombinationAnotherNameHolds)
{
    auto section = shown();
    const struct {
        QKeySequence keys;
        QString message;
    } cases[] = {
        {QKeySequence(Qt::Key_A), QStringLiteral("Ctrl, Alt, Meta 중 하나를 함께 눌러 주세요.")},
        {QKeySequence(Qt::SHIFT | Qt::Key_A), QStringLiteral("Ctrl, Alt, Meta 중 하나를 함께 눌러 주세요.")},
        {QKeySequence(Qt::KeypadModifier | Qt::Key_5), QStringLiteral("Ctrl, Alt, Meta 중 하나를 함께 눌러 주세요.")},
        {QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_M), QStringLiteral("이미 ‘빠른 메모’에 쓰는 조합이에요.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys.toString().toStdString());
        section->recorders()[2]->apply(c.keys);
        EXPECT_TRUE(GlobalShortcuts::keys(shortcuts::openMemory()).isEmpty());
        EXPECT_EQ(section->recorders()[2]->keySequence(), QKeySequence());
        EXPECT_TRUE(section->messageLabel()->isVisible());
        EXPECT_EQ(section->messageLabel()->text(), c.message);
    }
    // A stored change clears the message.
    section->recorders()[2]->apply(QKeySequence(Qt::META | Qt::Key_Q));
    EXPECT_FALSE(section->messageLabel()->isVisible());
    // Its own combination again is no clash.
    section->recorders()[2]->apply(QKeySequence(Qt::META | Qt::Key_Q));
    EXPECT_FALSE(section->messageLabel()->isVisible());
}

struct RecorderKeysCase {
    const char *name;
    QList<QKeyCombination> keys;
    // Whether the keys make a recording that ends by itself (Escape cancels it at once).
    bool finishes;
    QString message;
    friend void PrintTo(const RecorderKeysCase &c, std::ostream *out) { *out << c.name; }
};

class RecorderKeysTest : public test::SettingsFixture, public ::testing::WithParamInterface<RecorderKeysCase> {};

// Keys typed into the "빠른 메모" recorder that may not become its shortcut leave the stored
// Alt+Shift+M in place and in the field: the recording's own empty start and a recording of
// modifiers alone are no clearing, Escape cancels, and the program's own commands keep their keys.
TEST_P(RecorderKeysTest, RefusedKeysKeepTheStoredShortcut)
{
    const RecorderKeysCase &c = GetParam();
    const QKeySequence stored = shortcuts::quickMemory().defaultKeys;
    ASSERT_EQ(stored, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_M));
    ShortcutSettingsSection section(nullptr, true, {{QStringLiteral("Quorlin 종료"), QKeySequence(Qt::CTRL | Qt::Key_Q)}});
    section.show();
    GlobalShortcutRecorder *recorder = section.recorders()[1];
    recorder->setFocus();
    QCoreApplication::processEvents();
    QSignalSpy finished(recorder, &QKeySequenceEdit::editingFinished);

    for (const QKeyCombination &keys : c.keys)
        QTest::keyClick(recorder, keys.key(), keys.keyboardModifiers());
    if (c.finishes) {
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return finished.count() > 0; }));
    }
    QCoreApplication::processEvents();

    EXPECT_EQ(GlobalShortcuts::keys(shortcuts::quickMemory()), stored);
    EXPECT_EQ(recorder->keySequence(), stored);
    EXPECT_EQ(recorder->findChild<QLineEdit *>()->text(), stored.toString(QKeySequence::NativeText));
    EXPECT_EQ(section.messageLabel()->text(), c.message);
    EXPECT_EQ(section.messageLabel()->isVisible(), !c.message.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderKeysTest,
    ::testing::Values(
        RecorderKeysCase{"LetterAlone", {Qt::Key_K}, true, QStringLiteral("Ctrl, Alt, Meta 중 하나를 함께 눌러 주세요.")},
        RecorderKeysCase{"Escape", {Qt::Key_Escape}, false, QString()},
        RecorderKeysCase{"EscapeAfterALetter", {Qt::Key_K, Qt::Key_Escape}, false, QString()},
        RecorderKeysCase{"ShiftAlone", {Qt::Key_Shift}, true, QString()},
        RecorderKeysCase{"UsedByTheScreenshot", {Qt::ALT | Qt::SHIFT | Qt::Key_C}, true,
                         QStringLiteral("이미 ‘스크린샷’에 쓰는 조합이에요.")},
        RecorderKeysCase{"QuitOfTheMenu", {Qt::CTRL | Qt::Key_Q}, true,
                         QStringLiteral("이미 ‘Quorlin 종료’에 쓰는 조합이에요.")},
        RecorderKeysCase{"NewChatOfTheCatalogue", {Qt::CTRL | Qt::Key_N}, true,
                         QStringLiteral("이미 ‘새 대화’에 쓰는 조합이에요.")}),
    quorlin::test::CaseNames());

TEST_F(ShortcutSettingsTest, AFreeCombinationTypedIntoTheRecorderIsStored)
{
    auto section = shown();
    GlobalShortcutRecorder *recorder = section->recorders()[1];
    QSignalSpy finished(recorder, &QKeySequenceEdit::editingFinished);
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return finished.count() > 0; }));
    EXPECT_EQ(GlobalShortcuts::keys(shortcuts::quickMemory()), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
    EXPECT_EQ(recorder->keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
    EXPECT_FALSE(section->messageLabel()->isVisible());

    // The clear button is the one way to remove it.
    auto *clearButton = recorder->findChild<QLineEdit *>()->findChild<QToolButton *>();
    ASSERT_TRUE(clearButton);
    QTest::mouseClick(clearButton, Qt::LeftButton);
    EXPECT_TRUE(GlobalShortcuts::keys(shortcuts::quickMemory()).isEmpty());
    EXPECT_TRUE(recorder->keySequence().isEmpty());
}

TEST_F(ShortcutSettingsTest, WithoutAnX11DisplayTheRecordersSayShortcutsAreUnavailable)
{
    EXPECT_FALSE(ShortcutSettingsSection::displayAllowsGrabs()); // offscreen
    auto section = shown(false);
    for (GlobalShortcutRecorder *recorder : section->recorders())
        EXPECT_FALSE(recorder->isEnabled());
    EXPECT_FALSE(section->resetButton()->isEnabled());
    EXPECT_TRUE(section->messageLabel()->isVisible());
    EXPECT_EQ(section->messageLabel()->text(), QStringLiteral("이 화면에서는 전역 단축키를 쓸 수 없어요."));
}

TEST_F(ShortcutSettingsTest, ACorruptStoredCombinationShowsTheDefault)
{
    platform::Settings::setValue(GlobalShortcuts::settingsKey(shortcuts::rememberContext()), QStringLiteral("Ctrl+Nonsense+"));
    auto section = shown();
    EXPECT_EQ(section->recorders()[0]->keySequence(), shortcuts::rememberContext().defaultKeys);
}

using AppShortcutSettingsTest = test::SettingsFixture;

TEST_F(AppShortcutSettingsTest, GroupsStartExpandedAndCollapseOneByOne)
{
    AppShortcutSettingsSection section;
    section.resize(640, 1600);
    section.show();
    QCoreApplication::processEvents();
    QStringList names;
    QList<int> counts;
    for (qsizetype i = 0; i < section.headers().size(); ++i) {
        ShortcutGroupHeader *header = section.headers()[i];
        names.append(header->accessibleName());
        counts.append(int(section.entryRows(int(i)).size()));
        EXPECT_TRUE(header->isExpanded());
        EXPECT_EQ(header->accessibleDescription(), QStringLiteral("펼쳐짐"));
        for (auto *row : section.entryRows(int(i)))
            EXPECT_TRUE(row->isVisible());
    }
    EXPECT_EQ(names, (QStringList{"창과 탭, 10개", "만들기와 찾기, 4개", "보고 있는 화면에서, 3개", "메모 서식, 11개"}));
    EXPECT_EQ(counts, (QList<int>{10, 4, 3, 11}));
    EXPECT_EQ(section.entryRows(3)[7]->titleLabel()->text(), QStringLiteral("구분점 목록"));
    EXPECT_EQ(static_cast<ShortcutKeycap *>(section.entryRows(3)[7]->trailing())->text(), QStringLiteral("Ctrl+Shift+7"));
    EXPECT_EQ(AppShortcutSettingsSection::footerCaption(),
              QStringLiteral("Ctrl+/ 로 어디서든 한눈에 볼 수 있어요. Esc 는 열린 창·팝업을 닫아요. 쓰던 글이 있으면 먼저 물어봐요."));

    ShortcutGroupHeader *format = section.headers()[3];
    click(format);
    EXPECT_FALSE(format->isExpanded());
    EXPECT_EQ(format->accessibleDescription(), QStringLiteral("접힘"));
    EXPECT_EQ(format->toolTip(), QStringLiteral("누르면 펼쳐요"));
    EXPECT_FALSE(section.expanded().contains(QStringLiteral("메모 서식")));
    for (auto *row : section.entryRows(3))
        EXPECT_FALSE(row->isVisible());
    EXPECT_TRUE(section.entryRows(0).first()->isVisible());
    click(format);
    EXPECT_TRUE(format->isExpanded());
    for (auto *row : section.entryRows(3))
        EXPECT_TRUE(row->isVisible());
}

} // namespace
} // namespace quorlin::ui::settings
