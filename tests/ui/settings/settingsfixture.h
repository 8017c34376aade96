#pragma once

#include "support/datarootfixture.h"
#include "ui/design/accentcolorstore.h"
#include "ui/design/appearance.h"
#include "ui/design/apptheme.h"

#include <QAbstractButton>
#include <QTest>
#include <QWidget>

namespace quorlin::ui::settings::test {

// A fresh settings file per test, the accent and appearance reloaded from it (the desktop
// reported light), and no animations.
class SettingsFixture : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        design::AppTheme::setInstantAnimations(true);
        design::AccentColorStore::shared().reload();
        design::Appearance::shared().setPlatformProbe([] { return design::ColorScheme::light; });
        design::Appearance::shared().apply(design::AppearanceMode::light);
    }
    void TearDown() override
    {
        design::Appearance::shared().setPlatformProbe({});
        design::AppTheme::setInstantAnimations(false);
        DataRootFixture::TearDown();
    }

    static void click(QAbstractButton *button)
    {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }

    // No two visible children of parent overlap.
    static void expectNoOverlap(const QList<QWidget *> &widgets)
    {
        for (qsizetype i = 0; i < widgets.size(); ++i)
            for (qsizetype j = i + 1; j < widgets.size(); ++j) {
                const QRect a(widgets[i]->mapTo(widgets[i]->window(), QPoint()), widgets[i]->size());
                const QRect b(widgets[j]->mapTo(widgets[j]->window(), QPoint()), widgets[j]->size());
                EXPECT_FALSE(a.intersects(b)) << i << " and " << j;
            }
    }
};

} // namespace quorlin::ui::settings::test
