#pragma once

#include "ui/design/quorlinsettings.h"

#include <QAbstractButton>
#include <QList>

namespace quorlin::ui::design {
class QuorlinButton;
class QuorlinSegmentedControl;
} // namespace quorlin::ui::design

namespace quorlin::ui::settings {

// A preset accent and its Korean name.
struct AccentPreset {
    quint32 hex;
    QString name;
};

// One round accent swatch: an 18-point circle in the preset colour, and a 2-point ring 3 points
// outside it while it is the stored accent (a transparent ring otherwise, so nothing shifts).
// Its tooltip is the preset's help text, its accessible name the preset's name.
//
// Threads: GUI thread only.
class AccentSwatch : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr qreal diameter = 18;
    static constexpr qreal ringGap = 3;
    static constexpr qreal ringWidth = 2;

    AccentSwatch(const AccentPreset &preset, QWidget *parent = nullptr);

    quint32 hex() const { return m_hex; }
    bool isRinged() const { return m_ringed; }
    void setRinged(bool ringed);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    quint32 m_hex;
    bool m_ringed = false;
};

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
