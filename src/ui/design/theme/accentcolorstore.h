#pragma once

#include <QColor>
#include <QLatin1String>
#include <QObject>

namespace quorlin::ui::design {

// The accent colour every screen draws with, as 0xRRGGBB. It follows the "accentHex" setting:
// every settings change reloads it, and hexChanged is emitted only when the value differs, so
// writing the same accent again or changing an unrelated key redraws nothing.
//
// Threads: GUI thread only. One instance per process (shared()), created on first use and never
// released; settings written on another thread reach it queued.
class AccentColorStore : public QObject {
    Q_OBJECT

public:
    static constexpr quint32 defaultHex = 0xE8481F;
    static constexpr QLatin1String settingsKey{"accentHex"};

    static AccentColorStore &shared();

    quint32 hex() const { return m_hex; }
    // The accent at full opacity.
    QColor color() const;

    // The stored accent: the value under "accentHex" when it is an integer in 0…0xFFFFFF, or a
    // text of decimal digits only with such a value (the INI file gives integers back as text);
    // defaultHex for anything else (absent, negative, too large, fractional, other text). Never
    // changes the stored value. Any thread.
    static quint32 storedHex();

    // Reads storedHex() and takes it when it differs from hex().
    void reload();

Q_SIGNALS:
    void hexChanged(quint32 hex);

private:
    AccentColorStore();

    quint32 m_hex = defaultHex;
};

} // namespace quorlin::ui::design
