/*
 * Checks the appearance settings section from the outside: clicks go to its controls, and the
 * results are read back from the stored settings, the shared appearance and accent objects, and
 * the widgets themselves. The fixture tests build the section through one helper, so they start
 * with a shown, laid-out widget. Mode and accent live in settings that outlast a section, so a
 * test about a stored mode writes it before building one. The preset wording test needs no widget,
 * as it uses static functions.
 */
#include "ui/settings/appearancesettingssection.h"

#include "platform/settings.h"
#include "settingsfixture.h"
#include "ui/design/controls/accentcolorpanel.h"
#include "ui/design/theme/appearancemode.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/controls/quorlinsegmentedcontrol.h"
#include "ui/design/labels/spacedtext.h"

#include <gtest/gtest.h>

namespace quorlin::ui::settings {
namespace {

using namespace design;

class AppearanceSectionTest : public test::SettingsFixture {
protected:
    // Shows the section because isVisible() is false for a child of a hidden parent, which would
    // make the default-button checks meaningless. The caller owns the result, so the section goes
    // away when the test ends.
    std::unique_ptr<AppearanceSettingsSection> shown()
    {
        auto section = std::make_unique<AppearanceSettingsSection>();
        section->resize(640, section->sizeHint().height());
        section->show();
        QCoreApplication::processEvents();
        return section;
    }
    // Returns every ringed index rather than the first, so a comparison with one index also fails
    // if two swatches are ringed at once.
    static QList<int> ringed(const AppearanceSettingsSection &section)
    {
        QList<int> indexes;
        for (qsizetype i = 0; i < section.swatches().size(); ++i)
            if (section.swatches()[i]->isRinged())
                indexes.append(int(i));
        return indexes;
    }
    // Clicks the middle of the segment, so the choice goes through the control's mouse handling.
    // Indexes follow the label order: 0 system, 1 light, 2 dark.
    static void chooseSegment(QuorlinSegmentedControl *control, int index)
    {
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->segmentRect(index).center());
        QCoreApplication::processEvents();
    }
    static QVariant stored(QLatin1String key) { return platform::Settings::value(QString(key)); }
};

// Korean takes "로" after a vowel or a final ㄹ and "으로" after other final consonants: 보라 and 코랄
// give "로", 주황 gives "으로". Names with no Hangul ending, including an empty one, are expected to
// take "으로".
TEST(AccentPresetTest, HelpTextsTakeTheParticleOfTheLastSyllable)
{
    const struct {
        const char *name;
        const char *help;
    } cases[] = {
        {"코랄", "코랄로 바꿔요"},     {"주황", "주황으로 바꿔요"}, {"벽돌", "벽돌로 바꿔요"},
        {"초록", "초록으로 바꿔요"},   {"파랑", "파랑으로 바꿔요"}, {"보라", "보라로 바꿔요"},
        {"이 색", "이 색으로 바꿔요"}, {"Blue", "Blue으로 바꿔요"}, {"", "으로 바꿔요"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppearanceSettingsSection::presetHelp(QString::fromUtf8(c.name)), QString::fromUtf8(c.help))
            << c.name;
    QStringList names;
    for (const AccentPreset &preset : AppearanceSettingsSection::presets())
        names.append(preset.name);
    // The order matters as well as the names, since other tests pick swatches by position, such as
    // 4 for 파랑.
    EXPECT_EQ(names, (QStringList{"코랄", "주황", "벽돌", "초록", "파랑", "보라"}));
    EXPECT_EQ(AppearanceSettingsSection::presets().first().hex, AccentColorStore::defaultHex);
}

TEST_F(AppearanceSectionTest, NothingStoredShowsSystemTheDefaultRingAndNoDefaultButton)
{
    auto section = shown();
    EXPECT_EQ(section->label()->text(), QStringLiteral("모양"));
    EXPECT_EQ(section->modeControl()->selection().toString(), QStringLiteral("system"));
    QStringList labels;
    for (const QuorlinSegment &segment : section->modeControl()->segments())
        labels.append(segment.label);
    EXPECT_EQ(labels, (QStringList{"시스템", "라이트", "다크"}));
    EXPECT_EQ(ringed(*section), QList<int>{0});
    EXPECT_FALSE(section->defaultButton()->isVisible());
    EXPECT_EQ(section->swatches()[4]->toolTip(), QStringLiteral("파랑으로 바꿔요"));
    EXPECT_EQ(section->swatches()[4]->accessibleName(), QStringLiteral("파랑"));
    EXPECT_EQ(section->customButton()->toolTip(), QStringLiteral("직접 고르기"));
    EXPECT_EQ(AppearanceSettingsSection::themeCaption, QStringLiteral("‘시스템’은 데스크톱 테마를 따라가요."));
    EXPECT_EQ(AppearanceSettingsSection::accentCaption,
              QStringLiteral("단추·배지·링크에 쓰는 색이에요. 바꾸면 바로 반영돼요."));
}

TEST_F(AppearanceSectionTest, ChoosingAModeStoresItAndAppliesItAtOnce)
{
    auto section = shown();
    chooseSegment(section->modeControl(), 2);
    EXPECT_EQ(stored(appearanceModeKey), QStringLiteral("dark"));
    EXPECT_TRUE(Appearance::shared().isDark());
    chooseSegment(section->modeControl(), 0);
    EXPECT_EQ(stored(appearanceModeKey), QStringLiteral("system"));
    EXPECT_FALSE(Appearance::shared().isDark()); // the desktop is light
}

TEST_F(AppearanceSectionTest, AnUnknownStoredModeShowsSystemAndStaysUntilChosen)
{
    // Written before the section exists, so this covers what it does with an unknown value already
    // in the settings.
    platform::Settings::setValue(QString(appearanceModeKey), QStringLiteral("sepia"));
    auto section = shown();
    EXPECT_EQ(section->modeControl()->selection().toString(), QStringLiteral("system"));
    // Showing the fallback must not write it back; the unknown value is replaced once the user
    // picks a segment.
    EXPECT_EQ(stored(appearanceModeKey), QStringLiteral("sepia"));
    chooseSegment(section->modeControl(), 1);
    EXPECT_EQ(stored(appearanceModeKey), QStringLiteral("light"));
}

TEST_F(AppearanceSectionTest, SwatchesAndTheDefaultButtonFollowTheStoredAccent)
{
    auto section = shown();
    click(section->swatches()[4]);
    // 3108816 is 0x2F6FD0 in decimal, so the stored number and the shared colour below must be the
    // same.
    EXPECT_EQ(AccentColorStore::storedHex(), 3108816u);
    EXPECT_EQ(AccentColorStore::shared().hex(), 0x2F6FD0u);
    EXPECT_EQ(ringed(*section), QList<int>{4});
    EXPECT_TRUE(section->defaultButton()->isVisible());
    EXPECT_EQ(section->defaultButton()->text(), QStringLiteral("기본값"));

    click(section->defaultButton());
    EXPECT_EQ(AccentColorStore::storedHex(), 0xE8481Fu);
    EXPECT_EQ(ringed(*section), QList<int>{0});
    EXPECT_FALSE(section->defaultButton()->isVisible());

    // A colour from the dialog (or the file) that is no preset: no ring, the default button.
    platform::Settings::setValue(QString(AccentColorStore::settingsKey), 0x123456);
    // No events are processed after the setting is written, so the ring state must already be
    // current when read.
    EXPECT_TRUE(ringed(*section).isEmpty());
    EXPECT_TRUE(section->defaultButton()->isVisible());
    // A damaged value reads as the default and ends nothing.
    platform::Settings::setValue(QString(AccentColorStore::settingsKey), -5);
    EXPECT_EQ(ringed(*section), QList<int>{0});
}

TEST_F(AppearanceSectionTest, CustomColourOpensTheSharedColourDialog)
{
    auto section = shown();
    click(section->customButton());
    EXPECT_TRUE(AccentColorPanel::shared().isOpen());
    // The panel is shared and outlives this section, so it is closed here to keep it from staying
    // open for later tests.
    AccentColorPanel::shared().dialog()->reject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(AccentColorPanel::shared().isOpen());
}

TEST_F(AppearanceSectionTest, ControlsFitTheRowWithoutOverlapping)
{
    auto section = shown();
    QList<QWidget *> line;
    for (AccentSwatch *swatch : section->swatches())
        line.append(swatch);
    line.append(section->customButton());
    // A preset other than the first makes the default button visible, so the row is measured at
    // its fullest.
    click(section->swatches()[3]);
    line.append(section->defaultButton());
    expectNoOverlap(line);
    for (QWidget *widget : line) {
        // A widget's own position is relative to its parent, so its origin is mapped into section
        // coordinates before the bounds check.
        const QRect inSection(widget->mapTo(section.get(), QPoint()), widget->size());
        EXPECT_TRUE(section->rect().contains(inSection));
    }
}

} // namespace
} // namespace quorlin::ui::settings
