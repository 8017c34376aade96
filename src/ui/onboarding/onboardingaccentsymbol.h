#pragma once

#include "ui/design/painted/symbolview.h"

namespace quorlin::ui::onboarding {

// A symbol in the accent colour. It is recoloured when the accent changes, never while
// painting: setColor() asks for a paint, so a paint that set it would ask for the next one, for
// ever.
//
// Threads: GUI thread only.
class OnboardingAccentSymbol : public design::SymbolView {
public:
    OnboardingAccentSymbol(const QString &symbol, qreal size);
};

} // namespace quorlin::ui::onboarding
