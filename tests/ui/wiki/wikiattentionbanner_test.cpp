/*
 * Builds the banner with a fixed count and two reasons, once with the filter off and once with it
 * on, and checks its texts and that a click over its title counts as a click on the whole banner.
 */
#include "ui/wiki/wikiattentionbanner.h"

#include "ui/design/controlsfixture.h"
#include "ui/design/labels/paddedlabel.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::wiki {
namespace {

class WikiAttentionBannerTest : public design::test::ControlsFixture {};

TEST_F(WikiAttentionBannerTest, TextsFollowTheFilterAndAClickAnywhereToggles)
{
    const QStringList reasons{QStringLiteral("정리 실패 1"), QStringLiteral("빈 위키 2")};
    for (const bool active : {false, true}) {
        WikiAttentionBanner banner(3, reasons, active);
        banner.resize(560, banner.sizeHint().height());
        banner.show();
        EXPECT_EQ(banner.titleLabel()->text(), QStringLiteral("확인할 위키 3개"));
        EXPECT_EQ(banner.reasonsLabel()->text(), QStringLiteral("정리 실패 1 · 빈 위키 2"));
        // Only this label depends on the flag; the other expected texts are the same in both
        // passes.
        EXPECT_EQ(banner.actionLabel()->text(), active ? QStringLiteral("모두 보기") : QStringLiteral("보기"));
        EXPECT_EQ(banner.accessibleName(), QStringLiteral("확인할 위키 3개"));
        // U+2026 is the ellipsis, so the title must fit uncut at a width of 560.
        EXPECT_FALSE(banner.titleLabel()->shownText().endsWith(QChar(0x2026)));
        QSignalSpy clicked(&banner, &QAbstractButton::clicked);
        QTest::mouseClick(&banner, Qt::LeftButton, {}, banner.titleLabel()->geometry().center());
        EXPECT_EQ(clicked.size(), 1);
    }
}

} // namespace
} // namespace quorlin::ui::wiki
