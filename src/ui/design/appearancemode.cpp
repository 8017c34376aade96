/*
 * Converts appearance modes to and from text names. Reading a name compares it with what the
 * forward conversion gives for each listed mode, so the spellings live in one place.
 */
#include "ui/design/appearancemode.h"

namespace quorlin::ui::design {

QString appearanceModeName(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::system:
        return QStringLiteral("system");
    case AppearanceMode::light:
        return QStringLiteral("light");
    case AppearanceMode::dark:
        return QStringLiteral("dark");
    }
    // Reached only when mode holds none of the three values above, such as a stray cast integer.
    return QStringLiteral("system");
}

std::optional<AppearanceMode> appearanceModeFromName(const QString &name)
{
    for (AppearanceMode mode : allAppearanceModes()) {
        // The match is exact and case-sensitive: "Dark" or an empty name finds nothing.
        if (appearanceModeName(mode) == name)
            return mode;
    }
    return std::nullopt;
}

const QList<AppearanceMode> &allAppearanceModes()
{
    static const QList<AppearanceMode> modes{AppearanceMode::system, AppearanceMode::light,
                                             AppearanceMode::dark};
    return modes;
}

} // namespace quorlin::ui::design
