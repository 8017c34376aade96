/*
 * Renders toasts to images and reads pixels, sizes and effect settings back to pin the toast's
 * look and behaviour. make() puts a toast into the shared m_host with its shadow switched off, and
 * drawsInLead() then searches the left end of the picture for a status colour. Some size checks
 * need no drawing and use temporary toasts without a host. The click test builds its own host,
 * because it needs a button beneath the toast and a shown window to send the click to.
 */
#include "ui/design/containers/quorlintoast.h"

#include "controlsfixture.h"

#include <QGraphicsDropShadowEffect>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

using Kind = QuorlinToast::Kind;

class QuorlinToastTest : public test::ControlsFixture {
protected:
    // A toast in a host widget, as hosts show it (its shadow effect needs a parent).
    QuorlinToast &make(const QString &message, bool showsCheck, Kind kind)
    {
        // m_host owns the toast and deletes it when the fixture goes, so a test that calls make()
        // in a loop gathers several toasts in one host.
        auto *toast = new QuorlinToast(message, showsCheck, kind, &m_host);
        // The shadow is looked at on its own; without it the toast renders as it paints.
        toast->graphicsEffect()->setEnabled(false);
        toast->resize(toast->sizeHint());
        m_host.resize(600, 200);
        m_host.show();
        return *toast;
    }

    // Whether a pixel close to `color` is drawn in the leading 40 points.
    static bool drawsInLead(QuorlinToast &toast, const QColor &color)
    {
        toast.resize(toast.sizeHint());
        const QImage drawn = image(toast);
        // A toast can be narrower than 40, so the scan stops at the picture's own width.
        for (int x = 0; x < std::min(40, drawn.width()); ++x)
            for (int y = 0; y < drawn.height(); ++y) {
                QColor p = drawn.pixelColor(x, y);
                if (p.alpha() < 250)
                    continue;
                if (near(p, color, 12))
                    return true;
            }
        return false;
    }

    QWidget m_host;
};

TEST_F(QuorlinToastTest, StatusSymbolByKindOnlyWhenShown)
{
    const QString message = QStringLiteral("복사했습니다");
    const struct {
        bool showsCheck;
        Kind kind;
        bool check;
        bool cross;
    } cases[] = {
        {true, Kind::success, true, false},
        {true, Kind::failure, false, true},
        {false, Kind::success, false, false},
        {false, Kind::failure, false, false},
    };
    const QColor checkColor(0x5BD97A);
    const QColor crossColor = AppTheme::danger.toColor();
    EXPECT_EQ(QuorlinToast::symbolColor(Kind::success), checkColor);
    EXPECT_EQ(QuorlinToast::symbolName(Kind::failure), QStringLiteral("xmark.circle.fill"));
    // The same message without a symbol gives the base width, which keeps the width check below
    // independent of the font.
    const int plainWidth = QuorlinToast(message, false, Kind::success).sizeHint().width();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.showsCheck << int(c.kind));
        QuorlinToast &toast = make(message, c.showsCheck, c.kind);
        EXPECT_EQ(drawsInLead(toast, checkColor), c.check);
        EXPECT_EQ(drawsInLead(toast, crossColor), c.cross);
        // The symbol and its 8-point gap widen the toast.
        EXPECT_EQ(toast.sizeHint().width(), plainWidth + (c.showsCheck ? 20 : 0));
        EXPECT_TRUE(toast.testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

TEST_F(QuorlinToastTest, WrapsAsACapsuleAndEmptyKeepsPadding)
{
    QuorlinToast &toast = make(QStringLiteral("가져오기에 실패했습니다: 파일을 읽을 수 없거나 형식을 알 수 "
                                      "없습니다. 다른 파일을 골라 다시 시도하세요."),
                       true, Kind::failure);
    const int oneLine = toast.sizeHint().height();
    // sizeHint() measures the message on one line, while heightForWidth() wraps it. The bound
    // below comes to 2 * oneLine - 10, so a one-line height of 36 would call for at least 62.
    const int wrapped = toast.heightForWidth(220);
    EXPECT_GE(wrapped, 2 * oneLine - 20 + 10);
    toast.resize(220, wrapped);
    const QImage drawn = image(toast);
    // Fully rounded ends: the corners are clear, the middle of the left end is filled.
    EXPECT_EQ(drawn.pixelColor(2, 2).alpha(), 0);
    EXPECT_EQ(drawn.pixelColor(2, wrapped - 3).alpha(), 0);
    EXPECT_TRUE(near(drawn.pixelColor(1, wrapped / 2), AppTheme::toastBackground.current(), 40));
    // With ends rounded by half the height, the straight top edge starts at x = wrapped / 2. At a
    // height of 80 the two filled points are (1, 40) and (40, 1).
    EXPECT_TRUE(near(drawn.pixelColor(wrapped / 2, 1), AppTheme::toastBackground.current(), 40));

    // Empty: 16 + 16 across (plus the symbol when shown) and one line high.
    EXPECT_EQ(QuorlinToast(QString(), false, Kind::success).sizeHint().width(), 32);
    // Only 12 more than the plain empty toast, not 20: without text there is no 8-point gap after
    // the symbol.
    EXPECT_EQ(QuorlinToast(QString(), true, Kind::success).sizeHint().width(), 44);
    EXPECT_EQ(QuorlinToast(QString(), false, Kind::success).sizeHint().height(), oneLine);
}

TEST_F(QuorlinToastTest, FloatingShadow)
{
    QuorlinToast &toast = make(QStringLiteral("저장했습니다"), false, Kind::success);
    // make() has disabled the effect, but its settings can still be read.
    const auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(toast.graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->offset(), QPointF(0, 8));
    // 0.24 * 255 is 61.2, which rounds to an alpha of 61.
    EXPECT_EQ(shadow->color().alpha(), qRound(0.24 * 255));
    EXPECT_EQ(shadow->blurRadius(), 26);
}

TEST_F(QuorlinToastTest, ClicksPassThroughToTheControlBeneath)
{
    QWidget host;
    host.resize(300, 100);
    auto *button = new QPushButton(QStringLiteral("아래"), &host);
    button->setGeometry(0, 0, 300, 100);
    auto *toast = new QuorlinToast(QStringLiteral("저장했습니다"), true, Kind::success, &host);
    toast->setGeometry(50, 30, 200, 40);
    toast->raise();
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QSignalSpy clicked(button, &QPushButton::clicked);
    // The click goes to the window, not to the button, so Qt itself picks the widget under the
    // point. (150, 50) lies inside the toast, which covers x 50 to 249 and y 30 to 69.
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, QPoint(150, 50));
    EXPECT_EQ(clicked.count(), 1);
}

} // namespace
} // namespace quorlin::ui::design
