#pragma once

#include "ui/design/containers/quorlinsettings.h"
#include "ui/settings/accentswatch.h"

#include <QAbstractButton>
#include <QList>

namespace quorlin::ui::design {
class QuorlinButton;
class QuorlinSegmentedControl;
} // namespace quorlin::ui::design

namespace quorlin::ui::settings {

// The appearance page: the theme ("시스템", "라이트", "다크"), stored under "appearanceMode" and
// applied at once; the accent as one of six presets, any colour from the colour dialog
// ("직접 고르기"), or back to the default ("기본값", shown only while the accent differs from it).
// Both follow the stored values: a change made elsewhere (the colour dialog) moves the ring and
// the default button.
//
// Threads: GUI thread only.
class AppearanceSettingsSection : public design::QuorlinSettingsSection {
    Q_OBJECT

public:
    static const QString themeCaption;
    static const QString accentCaption;
    static const QString customText;
    static const QString defaultText;

    explicit AppearanceSettingsSection(QWidget *parent = nullptr);

    // The six presets in order; the first is the default accent.
    static const QList<AccentPreset> &presets();
    // "<name>로 바꿔요" or "<name>으로 바꿔요" by the name's last syllable: no final consonant
    // or ㄹ take 로, anything else (also a last character that is no Hangul syllable) 으로.
    static QString presetHelp(const QString &name);

    design::QuorlinSegmentedControl *modeControl() const { return m_mode; }
    const QList<AccentSwatch *> &swatches() const { return m_swatches; }
    QAbstractButton *customButton() const { return m_custom; }
    design::QuorlinButton *defaultButton() const { return m_default; }

private:
    void refresh();

    design::QuorlinSegmentedControl *m_mode = nullptr;
    QList<AccentSwatch *> m_swatches;
    QAbstractButton *m_custom = nullptr;
    design::QuorlinButton *m_default = nullptr;
};

} // namespace quorlin::ui::settings
