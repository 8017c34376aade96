/*
 * Checks how a saved setting becomes the accent colour and when the change is announced.
 * storedHex() interprets the raw setting, falling back to 0xE8481F when it is absent or unusable,
 * while the shared store holds the resulting value and emits hexChanged. Writes go through
 * platform::Settings, and the store is expected to follow without being told to reload.
 */
#include "ui/design/theme/accentcolorstore.h"

#include "designfixture.h"
#include "platform/settings.h"
#include "support/testfiles.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

using AccentColorStoreTest = test::DesignFixture;

// Accepted values are integers from 0 to 0xFFFFFF, or text made of plain decimal digits in that
// range. Text counts because an INI file gives numbers back as strings. So "16777215" is 0xFFFFFF,
// while "16777216", one more, falls back to the default, as do a sign, a space, a double or a
// boolean.
TEST_F(AccentColorStoreTest, StoredHexTakesOnlyIntegersInRange)
{
    const QString key = AccentColorStore::settingsKey;
    const struct {
        const char *name;
        QVariant stored; // invalid: the key is absent
        quint32 expected;
    } cases[] = {
        {"absent", QVariant(), 0xE8481F},
        {"white", QVariant(0xFFFFFF), 0xFFFFFF},
        {"black", QVariant(0), 0x000000},
        {"64-bit in range", QVariant(qint64(0x123456)), 0x123456},
        {"one above the range", QVariant(0x1000000), 0xE8481F},
        {"negative", QVariant(-1), 0xE8481F},
        {"hex text", QVariant(QStringLiteral("E8481F")), 0xE8481F},
        {"fraction text", QVariant(QStringLiteral("1.5")), 0xE8481F},
        {"empty text", QVariant(QStringLiteral("")), 0xE8481F},
        {"decimal text", QVariant(QStringLiteral("2245034")), 2245034},
        {"decimal text of white", QVariant(QStringLiteral("16777215")), 0xFFFFFF},
        {"decimal text above the range", QVariant(QStringLiteral("16777216")), 0xE8481F},
        {"negative text", QVariant(QStringLiteral("-1")), 0xE8481F},
        {"signed text", QVariant(QStringLiteral("+12")), 0xE8481F},
        {"spaced text", QVariant(QStringLiteral(" 12")), 0xE8481F},
        {"overlong digits", QVariant(QStringLiteral("99999999999999999999999")), 0xE8481F},
        {"double", QVariant(1.5), 0xE8481F},
        {"boolean", QVariant(true), 0xE8481F},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An invalid QVariant stands for an absent key, which has to be removed because an earlier
        // case may have left a value there.
        if (c.stored.isValid())
            platform::Settings::setValue(key, c.stored);
        else
            platform::Settings::remove(key);
        EXPECT_EQ(AccentColorStore::storedHex(), c.expected);
        // The live store must agree with a fresh read after every write. The cases share one
        // store, so after 0x123456 the next, out-of-range value has to bring it back to the
        // default.
        EXPECT_EQ(AccentColorStore::shared().hex(), c.expected);
        // An invalid value is never rewritten.
        EXPECT_EQ(platform::Settings::value(key).toString(), c.stored.toString());
    }
}

TEST_F(AccentColorStoreTest, IntegerReadBackFromTheIniFileAsTextCounts)
{
    quorlin::test::writeFile(platform::Settings::filePath(), "[General]\naccentHex=2245034\n");

    const QVariant raw = platform::Settings::value(AccentColorStore::settingsKey);
    // Confirms the premise of the test: the value arrives as a QString, so the next check really
    // exercises the text path.
    EXPECT_EQ(raw.metaType().id(), QMetaType::QString);
    EXPECT_EQ(AccentColorStore::storedHex(), 2245034u);
}

TEST_F(AccentColorStoreTest, NotifiesOnlyWhenTheAccentDiffers)
{
    AccentColorStore &store = AccentColorStore::shared();
    QSignalSpy spy(&store, &AccentColorStore::hexChanged);

    platform::Settings::setValue(AccentColorStore::settingsKey, 0x336699);
    // An assertion that stops the test, because takeFirst() on an empty list would be invalid.
    // Taking the entry also resets the count to 0 for the checks below.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).value<quint32>(), 0x336699u);
    EXPECT_EQ(store.hex(), 0x336699u);
    EXPECT_EQ(store.color(), QColor(0x33, 0x66, 0x99));

    platform::Settings::setValue(AccentColorStore::settingsKey, 0x336699); // same again
    platform::Settings::setValue(QStringLiteral("appearanceMode"), QStringLiteral("dark"));
    platform::Settings::remove(QStringLiteral("somethingElse"));
    EXPECT_EQ(spy.count(), 0);

    // An invalid value falls back to the default: a change the screens must see.
    platform::Settings::setValue(AccentColorStore::settingsKey, -5);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(store.hex(), AccentColorStore::defaultHex);
    // The accent is already the default after -5, so removing the key changes the setting but not
    // the colour, and the count stays at 1.
    platform::Settings::remove(AccentColorStore::settingsKey);
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
} // namespace quorlin::ui::design
