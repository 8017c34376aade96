#pragma once

#include <QAbstractButton>
#include <QString>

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

} // namespace quorlin::ui::settings
