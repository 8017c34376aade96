#pragma once

#include "ui/design/theme/apptheme.h"
#include "ui/design/designfixture.h"

#include <QAbstractButton>
#include <QTest>
#include <QWidget>

namespace quorlin::ui::settings::test {

// The design fixture (a fresh settings file, accent and appearance reloaded from it, the
// desktop reported light) without animations.
class SettingsFixture : public design::test::DesignFixture {
protected:
    void SetUp() override
    {
        DesignFixture::SetUp();
        design::AppTheme::setInstantAnimations(true);
    }
    void TearDown() override
    {
        design::AppTheme::setInstantAnimations(false);
        DesignFixture::TearDown();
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
