#pragma once

#include "support/datarootfixture.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/appearance.h"

namespace quorlin::ui::design::test {

// A fresh settings file per test; the process-wide accent store and appearance start from it,
// with the desktop reported light unless a test says otherwise.
class DesignFixture : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        AccentColorStore::shared().reload();
        Appearance::shared().setPlatformProbe([] { return ColorScheme::light; });
        Appearance::shared().apply(AppearanceMode::light);
    }
    void TearDown() override
    {
        Appearance::shared().setPlatformProbe({});
        DataRootFixture::TearDown();
    }
};

} // namespace quorlin::ui::design::test
