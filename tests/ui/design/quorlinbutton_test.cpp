/*
 * Grabs a push button to an image and samples single pixels to check how its four styles look, how
 * large they are and what counts as a click. The tests take a button from the fixture, put it
 * through hover, press and disable, and grab it again after a change, so the order of those steps
 * is part of what is checked. The fixture's host widget is the button's parent, and building
 * another button replaces that host. A reference from an earlier call must therefore not be used
 * after a later one.
 */
#include "ui/design/controls/quorlinbutton.h"

#include "controlsfixture.h"
#include "platform/settings.h"
#include "ui/design/theme/accentcolorstore.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

using Kind = QuorlinButtonStyle::Kind;

class QuorlinButtonTest : public test::ControlsFixture {
protected:
    // A button inside a plain parent, so a grab shows only what the button paints.
    QuorlinButton &make(QuorlinButtonStyle style, const QString &text = QStringLiteral("저장"))
    {
        // Assigning the new host deletes the old one along with its child button, which is why
        // loops call this once per case and drop the earlier reference.
        m_host = std::make_unique<QWidget>();
        auto *button = new QuorlinButton(text, style, m_host.get());
        // No layout manages the button here, so it stays at the size hint set by hand. The sample
        // points and the width checks count on that size.
        button->resize(button->sizeHint());
        m_host->resize(400, 200);
        m_host->show();
        return *button;
    }
    // A pixel in the left padding, inside the rounded rectangle.
    static QColor paddingPixel(QuorlinButton &button)
    {
        // Column 4 is inside the left padding of all the styles (6 for text, 12 for the others),
        // so the label does not reach it, and half the height is away from the rounded corners.
        return image(button).pixelColor(4, button.height() / 2);
    }
    static QColor edgePixel(QuorlinButton &button)
    {
        // Column 0 at half the height is on the straight part of the left edge, where an outline's
        // border is drawn.
        return image(button).pixelColor(0, button.height() / 2);
    }

    std::unique_ptr<QWidget> m_host;
};

TEST_F(QuorlinButtonTest, PaddingsAndRadiiByStyle)
{
    // The padding is the amount on one side: width for left and right, height for top and bottom.
    const struct {
        QuorlinButtonStyle style;
        QSizeF padding;
        qreal radius;
    } cases[] = {
        {QuorlinButtonStyle::solid(12.5), {12, 6}, 8},
        {QuorlinButtonStyle::danger(12.5), {12, 6}, 8},
        {QuorlinButtonStyle::outline(11.5), {12, 6}, 8},
        {QuorlinButtonStyle::text(13, AppTheme::textSecondary), {6, 3}, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.style.kind));
        EXPECT_EQ(QuorlinButton::padding(c.style.kind), c.padding);
        EXPECT_EQ(QuorlinButton::cornerRadius(c.style.kind), c.radius);
        QuorlinButton &button = make(c.style);
        QuorlinButton empty(QString(), c.style);
        // The label plus padding on both sides; an empty label keeps its padded shape.
        EXPECT_GE(button.sizeHint().width(), int(2 * c.padding.width()) + 10);
        // With no label the width is exactly the two paddings: 24 for the styles with 12, and 12
        // for the text style. The height still holds a line of text, so an empty button lines up
        // with a labelled one.
        EXPECT_EQ(empty.sizeHint().width(), int(2 * c.padding.width()));
        EXPECT_GT(empty.sizeHint().height(), int(2 * c.padding.height()) + 8);
        EXPECT_EQ(empty.sizeHint().height(), button.sizeHint().height());
    }
}

TEST_F(QuorlinButtonTest, SolidAndDangerFillFactorsPressedBeatsHover)
{
    for (const QuorlinButtonStyle style :
         {QuorlinButtonStyle::solid(12.5), QuorlinButtonStyle::danger(12.5)}) {
        SCOPED_TRACE(int(style.kind));
        QuorlinButton &button = make(style);
        const QColor base = style.kind == Kind::solid ? AppTheme::accent().toColor()
                                                      : AppTheme::danger.toColor();
        EXPECT_TRUE(near(paddingPixel(button), rgba(base, 1.0)));
        hover(button, true);
        EXPECT_TRUE(near(paddingPixel(button), rgba(base, 0.88)));
        // The pointer is still over the button here, so the 0.78 fill shows that the press wins
        // over the hover's 0.88.
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_TRUE(near(paddingPixel(button), rgba(base, 0.78)));
        hover(button, false); // pressed without the pointer: still the press look
        EXPECT_TRUE(near(paddingPixel(button), rgba(base, 0.78)));
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(4, 4));

        // Disabled: a 0.45 fill whatever the pointer does, and opaque white text.
        button.setEnabled(false);
        hover(button, true);
        EXPECT_TRUE(near(paddingPixel(button), rgba(base, 0.45)));
        const QImage drawn = image(button);
        // The scan leaves out the 12 and 6 points of padding and counts pixels that are white at
        // full alpha. Over a 0.45 fill these can only come from label strokes drawn opaque, so the
        // count falls to nothing if the label is dimmed together with the fill. A handful is
        // enough, as stroke edges are blended.
        int whitest = 0;
        for (int x = 12; x < drawn.width() - 12; ++x)
            for (int y = 6; y < drawn.height() - 6; ++y) {
                const QColor c = drawn.pixelColor(x, y);
                if (c.alpha() == 255 && c.red() == 255 && c.green() == 255 && c.blue() == 255)
                    ++whitest;
            }
        EXPECT_GT(whitest, 5);
    }
}

TEST_F(QuorlinButtonTest, OutlineHoverFillBorderAndDisabledOpacity)
{
    QuorlinButton &button = make(QuorlinButtonStyle::outline(12.5));
    const QColor border = AppTheme::border.current();
    const QColor hoverFill = AppTheme::hoverFill.current();
    EXPECT_TRUE(near(edgePixel(button), border));
    EXPECT_EQ(paddingPixel(button).alpha(), 0);

    hover(button, true);
    EXPECT_TRUE(near(edgePixel(button), AppTheme::accentOutline().current()));
    EXPECT_TRUE(near(paddingPixel(button), hoverFill, 2));

    // Pressed without hover: the hover fill with the ordinary border.
    hover(button, false);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(near(edgePixel(button), border));
    EXPECT_TRUE(near(paddingPixel(button), hoverFill, 2));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(4, 4));

    button.setEnabled(false);
    // The disabled opacity multiplies the border's own alpha instead of replacing it, so a border
    // that is already translucent gets fainter still.
    EXPECT_TRUE(near(edgePixel(button), rgba(border, border.alphaF() * 0.45), 2));
}

TEST_F(QuorlinButtonTest, OutlineHoverBorderFollowsAccentAndAppearance)
{
    QuorlinButton &button = make(QuorlinButtonStyle::outline(12.5));
    hover(button, true);
    // The hover stays on from here to the end, so the border has to pick up the new accent, and
    // then the dark appearance's 0.40 in place of 0.32, without another pointer event.
    platform::Settings::setValue(AccentColorStore::settingsKey, qint64(0x2255AA));
    QCoreApplication::processEvents();
    EXPECT_TRUE(near(edgePixel(button), rgba(QColor(0x2255AA), 0.32)));
    Appearance::shared().apply(AppearanceMode::dark);
    EXPECT_TRUE(near(edgePixel(button), rgba(QColor(0x2255AA), 0.40)));
}

TEST_F(QuorlinButtonTest, TextStyleDimsLabelWhilePressedAndFadesWhenDisabled)
{
    // Both entries are the same opaque colour, so the appearance in use does not matter and an
    // undimmed label can reach alpha 255.
    const AdaptiveColor tint{{0x3B7FBF, 1}, {0x3B7FBF, 1}};
    // Block characters cover whole pixels, where thin strokes might be nothing but blended edges
    // and never reach the label's full alpha.
    QuorlinButton &button = make(QuorlinButtonStyle::text(12.5, tint), QStringLiteral("■■■■"));
    // The highest alpha in the grab equals the label's opacity as long as the label is the most
    // opaque thing drawn: 0.6 × 255 = 153 while pressed, and 0.45 × 255 ≈ 115 when disabled.
    auto strongestAlpha = [&] {
        const QImage drawn = image(button);
        int best = 0;
        for (int x = 0; x < drawn.width(); ++x)
            for (int y = 0; y < drawn.height(); ++y)
                best = std::max(best, drawn.pixelColor(x, y).alpha());
        return best;
    };
    EXPECT_EQ(strongestAlpha(), 255);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_NEAR(strongestAlpha(), 153, 2); // 0.6
    EXPECT_EQ(paddingPixel(button).alpha(), 0); // no hover, no fill
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(2, 2));
    hover(button, true);
    EXPECT_TRUE(near(paddingPixel(button), AppTheme::hoverFill.current(), 2));
    button.setEnabled(false);
    hover(button, false);
    EXPECT_NEAR(strongestAlpha(), 115, 2); // 0.45
}

TEST_F(QuorlinButtonTest, ClickInThePaddingCountsAndLongLabelsWrap)
{
    for (const QuorlinButtonStyle style :
         {QuorlinButtonStyle::solid(12.5), QuorlinButtonStyle::outline(12.5),
          QuorlinButtonStyle::danger(12.5),
          QuorlinButtonStyle::text(12.5, AppTheme::textPrimary)}) {
        SCOPED_TRACE(int(style.kind));
        QuorlinButton &button = make(style);
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        // Both points fall outside the rounded shape: with radius 8, the centre of pixel (1, 1) is
        // about 9.2 from the corner's centre at (8, 8). The whole rectangle takes clicks, not just
        // the painted part.
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseClick(&button, Qt::LeftButton, {},
                          QPoint(button.width() - 2, button.height() - 2));
        EXPECT_EQ(clicked.count(), 2);
    }

    // In a narrow column the label takes more lines: the height for the width grows, and a
    // layout gives the button that height.
    m_host = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *button = new QuorlinButton(
        QStringLiteral("이 노트를 위키로 옮기고 원래 노트는 보관함에 남겨 둡니다"),
        QuorlinButtonStyle::solid(12.5));
    layout->addWidget(button);
    // The stretch takes up the spare height of the 300-point host, so the button is left with just
    // the height its width asks for.
    layout->addStretch();
    m_host->resize(120, 300);
    m_host->show();
    QCoreApplication::processEvents();
    const int oneLine = button->heightForWidth(2000);
    EXPECT_EQ(oneLine, button->sizeHint().height());
    EXPECT_LE(button->width(), 120);
    // One line's height includes 12 of vertical padding, so two lines need 2 × oneLine − 12. If
    // oneLine were 30, that would be 48, and the 10 on top asks for at least 58, which takes a
    // third line.
    EXPECT_GE(button->heightForWidth(120), 2 * oneLine - 12 + 10);
    EXPECT_EQ(button->height(), button->heightForWidth(120));
}

} // namespace
} // namespace quorlin::ui::design
