#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>

#include <optional>

namespace quorlin::ui::design {

// The user's choice of look: follow the desktop, always light or always dark. Stored under
// appearanceModeKey as its case name; the cases in this order are all the modes.
enum class AppearanceMode { system, light, dark };

inline constexpr QLatin1String appearanceModeKey{"appearanceMode"};

QString appearanceModeName(AppearanceMode mode);
// Exactly "system", "light" or "dark" (case-sensitive); none for anything else.
std::optional<AppearanceMode> appearanceModeFromName(const QString &name);
const QList<AppearanceMode> &allAppearanceModes();

} // namespace quorlin::ui::design
