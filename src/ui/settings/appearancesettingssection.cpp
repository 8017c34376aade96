#include "ui/settings/appearancesettingssection.h"

#include "platform/settings.h"
#include "ui/design/controls/accentcolorpanel.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/appearancemode.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/controls/quorlinsegmentedcontrol.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/settings/colorwheelbutton.h"

#include <QConicalGradient>
#include <QHBoxLayout>
#include <QPainter>

namespace quorlin::ui::settings {

using design::AppTheme;

const QString AppearanceSettingsSection::themeCaption = QStringLiteral("‘시스템’은 데스크톱 테마를 따라가요.");
const QString AppearanceSettingsSection::accentCaption =
    QStringLiteral("단추·배지·링크에 쓰는 색이에요. 바꾸면 바로 반영돼요.");
const QString AppearanceSettingsSection::customText = QStringLiteral("직접 고르기");
const QString AppearanceSettingsSection::defaultText = QStringLiteral("기본값");

const QList<AccentPreset> &AppearanceSettingsSection::presets()
{
    static const QList<AccentPreset> all{
        {0xE8481F, QStringLiteral("코랄")}, {0xE8770F, QStringLiteral("주황")},
        {0xC9412C, QStringLiteral("벽돌")}, {0x3F8A4C, QStringLiteral("초록")},
        {0x2F6FD0, QStringLiteral("파랑")}, {0x7A4FD0, QStringLiteral("보라")},
    };
    return all;
}

QString AppearanceSettingsSection::presetHelp(const QString &name)
{
    bool takesRo = false;
    if (!name.isEmpty()) {
        const char32_t last = name.toUcs4().constLast();
        if (last >= 0xAC00 && last <= 0xD7A3) {
            const char32_t finalConsonant = (last - 0xAC00) % 28;
            takesRo = finalConsonant == 0 || finalConsonant == 8;
        }
    }
    return name + (takesRo ? QStringLiteral("로") : QStringLiteral("으로")) + QStringLiteral(" 바꿔요");
}

AppearanceSettingsSection::AppearanceSettingsSection(QWidget *parent)
    : QuorlinSettingsSection(QStringLiteral("모양"), {}, parent)
{
    m_mode = new design::QuorlinSegmentedControl;
    m_mode->setSegments({{QStringLiteral("system"), QStringLiteral("시스템")},
                         {QStringLiteral("light"), QStringLiteral("라이트")},
                         {QStringLiteral("dark"), QStringLiteral("다크")}});
    connect(m_mode, &design::QuorlinSegmentedControl::selectionChosen, this, [](const QVariant &value) {
        platform::Settings::setValue(QString(design::appearanceModeKey), value.toString());
        design::applyAppearanceMode();
    });
    addRow(new design::QuorlinSettingsRow(QStringLiteral("테마"), themeCaption, true, m_mode));

    auto *accents = new QWidget;
    auto *line = new QHBoxLayout(accents);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    for (const AccentPreset &preset : presets()) {
        auto *swatch = new AccentSwatch(preset, accents);
        connect(swatch, &QAbstractButton::clicked, this, [hex = preset.hex] {
            platform::Settings::setValue(QString(design::AccentColorStore::settingsKey), hex);
        });
        m_swatches.append(swatch);
        line->addWidget(swatch, 0, Qt::AlignVCenter);
    }
    m_custom = new ColorWheelButton(accents);
    m_custom->setToolTip(customText);
    m_custom->setAccessibleName(customText);
    connect(m_custom, &QAbstractButton::clicked, this, [] { design::AccentColorPanel::shared().open(); });
    line->addWidget(m_custom, 0, Qt::AlignVCenter);
    m_default = new design::QuorlinButton(defaultText, design::QuorlinButtonStyle::text(11.5, AppTheme::textSecondary),
                                          accents);
    connect(m_default, &QAbstractButton::clicked, this, [] {
        platform::Settings::setValue(QString(design::AccentColorStore::settingsKey),
                                     design::AccentColorStore::defaultHex);
    });
    line->addWidget(m_default, 0, Qt::AlignVCenter);
    addRow(new design::QuorlinSettingsRow(QStringLiteral("강조색"), accentCaption, false, accents));

    connect(&platform::Settings::notifier(), &platform::SettingsNotifier::changed, this,
            [this](const QString &key) {
                if (key == design::appearanceModeKey || key == design::AccentColorStore::settingsKey)
                    refresh();
            });
    refresh();
}

void AppearanceSettingsSection::refresh()
{
    // An unknown stored mode shows "시스템" and stays stored until a segment is chosen.
    const auto mode = design::appearanceModeFromName(
        platform::Settings::value(QString(design::appearanceModeKey)).toString());
    m_mode->setSelection(design::appearanceModeName(mode.value_or(design::AppearanceMode::system)));
    // storedHex() turns a damaged value into the default, which then shows the default ring.
    const quint32 hex = design::AccentColorStore::storedHex();
    for (AccentSwatch *swatch : std::as_const(m_swatches))
        swatch->setRinged(swatch->hex() == hex);
    m_default->setVisible(hex != design::AccentColorStore::defaultHex);
}

} // namespace quorlin::ui::settings
