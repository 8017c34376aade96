/*
 * Takes the accent at construction and again on each hexChanged of the shared store, using one
 * colour for both halves of the adaptive pair.
 */
#include "ui/onboarding/onboardingaccentsymbol.h"

#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/apptheme.h"

namespace quorlin::ui::onboarding {

namespace {

design::AdaptiveColor currentAccentColor()
{
    const design::ThemeColor accent = design::AppTheme::accent();
    return {accent, accent};
}

} // namespace

OnboardingAccentSymbol::OnboardingAccentSymbol(const QString &symbol, qreal size)
    : SymbolView(symbol, size, currentAccentColor())
{
    // Passing this as the context ends the connection when the symbol is destroyed.
    connect(&design::AccentColorStore::shared(), &design::AccentColorStore::hexChanged, this,
            [this] { setColor(currentAccentColor()); });
}

} // namespace quorlin::ui::onboarding
