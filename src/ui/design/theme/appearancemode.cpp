/*
 * Maps the modes to their stored names and back through one table, so both directions agree.
 */
#include "ui/design/theme/appearancemode.h"

#include "platform/enumnames.h"

namespace quorlin::ui::design {

namespace {

// These texts are what the settings hold; changing one makes values already stored under it
// unreadable.
const platform::EnumName<AppearanceMode> appearanceModeNames[]{
    {AppearanceMode::system, QLatin1String("system")},
    {AppearanceMode::light, QLatin1String("light")},
    {AppearanceMode::dark, QLatin1String("dark")},
};

} // namespace

QString appearanceModeName(AppearanceMode mode)
{
    return platform::enumName(appearanceModeNames, mode);
}

std::optional<AppearanceMode> appearanceModeFromName(const QString &name)
{
    return platform::enumFromName(appearanceModeNames, name);
}

const QList<AppearanceMode> &allAppearanceModes()
{
    // Kept apart from the name table, so a new mode has to be added to both.
    static const QList<AppearanceMode> modes{AppearanceMode::system, AppearanceMode::light,
                                             AppearanceMode::dark};
    return modes;
}

} // namespace quorlin::ui::design
