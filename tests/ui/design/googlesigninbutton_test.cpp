/*
 * Checks the Google sign-in button by its size hints and by the pixels it draws. make() puts a
 * button in a host held by the fixture, image() renders it on a transparent ground, and near()
 * compares single pixels with the expected colours. The tests go through the logo, full width, the
 * scheme switch, hover and the disabled state. Each call to make() replaces the host, so a button
 * from an earlier call must not be used afterwards.
 */
#include "ui/design/controls/googlesigninbutton.h"

#include "ui/design/controlsfixture.h"

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {


class GoogleSignInButtonTest : public test::ControlsFixture {
protected:
    // A button in a plain parent, sized as it asks.
    GoogleSignInButton &make(const QString &logo = QStringLiteral(":/missing/GoogleLogo.png"))
    {
        // Destroys the previous host together with the button in it.
        m_host = std::make_unique<QWidget>();
        auto *button = new GoogleSignInButton(QStringLiteral("Google 계정으로 계속"), false,
                                              m_host.get(), logo);
        button->resize(button->sizeHint());
        m_host->resize(400, 100);
        m_host->show();
        return *button;
    }
    // An 18-point logo file: a solid blue square.
    QString logoFile()
    {
        QImage logo(36, 36, QImage::Format_ARGB32);
        logo.fill(QColor(0x42, 0x85, 0xF4));
        const QString path = m_dir.filePath(QStringLiteral("logo.png"));
        logo.save(path);
        return path;
    }
    // A pixel in the left padding, inside the rounded rectangle.
    static QColor paddingPixel(GoogleSignInButton &button)
    {
        // x 6 is halfway through the 12-point padding and y 20 is the middle of the 40-point
        // height, so neither logo, title nor rounded corner is hit.
        return image(button).pixelColor(6, 20);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_host;
};

TEST_F(GoogleSignInButtonTest, HugsLogoSpacingTitleAndPadding)
{
    GoogleSignInButton &bare = make();
    EXPECT_FALSE(bare.hasLogo());
    // Kept as a number because the next make() destroys this button.
    const int bareWidth = bare.sizeHint().width();
    EXPECT_EQ(bare.sizeHint().height(), 40);
    EXPECT_EQ(bare.accessibleName(), QStringLiteral("Google 계정으로 계속"));

    GoogleSignInButton &withLogo = make(logoFile());
    EXPECT_TRUE(withLogo.hasLogo());
    // The logo adds its own 18 points and a gap of 10 before the title.
    EXPECT_EQ(withLogo.sizeHint(), QSize(bareWidth + 18 + 10, 40));
    // The logo is drawn in its 18 × 18 frame after the 12-point padding.
    const QImage drawn = image(withLogo);
    EXPECT_TRUE(near(drawn.pixelColor(12 + 9, 20), QColor(0x42, 0x85, 0xF4)));
    // The 18-point logo is centred on y 20 and so covers 11 to 29; y 10 lies just above it and
    // shows the background.
    EXPECT_TRUE(near(drawn.pixelColor(12 + 9, 20 - 10), QColor(0xF2, 0xF2, 0xF2)));
}

TEST_F(GoogleSignInButtonTest, FillsTheWidthWhenAsked)
{
    QWidget host;
    auto *row = new QHBoxLayout(&host);
    row->setContentsMargins(0, 0, 0, 0);
    auto *button = new GoogleSignInButton(QStringLiteral("Google 계정으로 계속"), true, nullptr,
                                          QStringLiteral(":/missing"));
    row->addWidget(button);
    host.resize(420, 80);
    host.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(button->width(), 420);
    EXPECT_EQ(button->height(), 40);
}

TEST_F(GoogleSignInButtonTest, FixedColoursFollowASchemeSwitchAtOnce)
{
    GoogleSignInButton &button = make();
    EXPECT_TRUE(near(paddingPixel(button), QColor(0xF2, 0xF2, 0xF2)));
    // Even at tolerance 40 the check can see a border: the dark scheme's border red of 142 is 100
    // away from the fill's 242.
    EXPECT_TRUE(near(image(button).pixelColor(0, 20), QColor(0xF2, 0xF2, 0xF2), 40)); // no border

    design::Appearance::shared().apply(AppearanceMode::dark);
    // Drawn with no event processing in between, so the new colours have to be in use as soon as
    // apply() returns.
    QImage drawn = image(button);
    EXPECT_TRUE(near(drawn.pixelColor(6, 20), QColor(0x13, 0x13, 0x14)));
    EXPECT_TRUE(near(drawn.pixelColor(0, 20), QColor(0x8E, 0x91, 0x8F), 40))
        << drawn.pixelColor(0, 20).name(QColor::HexArgb).toStdString();
    EXPECT_EQ(GoogleSignInButton::titleColor(true), QColor(0xE3, 0xE3, 0xE3));
    EXPECT_EQ(GoogleSignInButton::titleColor(false), QColor(0x1F, 0x1F, 0x1F));
}

TEST_F(GoogleSignInButtonTest, HoverTintsEightPercentOfTheTitleColour)
{
    GoogleSignInButton &button = make();
    hover(button, true);
    EXPECT_TRUE(button.isHovered());
    const QColor bg(0xF2, 0xF2, 0xF2);
    const QColor title(0x1F, 0x1F, 0x1F);
    // Moves 8% of the way from background to title colour: 242 + (31 − 242) × 0.08 = 225.12, which
    // rounds to 225 in each channel.
    auto mix = [](int a, int b) { return int(std::lround(a + (b - a) * 0.08)); };
    const QColor tinted(mix(bg.red(), title.red()), mix(bg.green(), title.green()),
                        mix(bg.blue(), title.blue()));
    EXPECT_TRUE(near(paddingPixel(button), tinted, 2));
    hover(button, false);
    EXPECT_TRUE(near(paddingPixel(button), bg, 1));
}

TEST_F(GoogleSignInButtonTest, DisabledIsHalfOpaqueNeverTintsAndIgnoresClicks)
{
    GoogleSignInButton &button = make();
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    button.setEnabled(false);
    hover(button, true);
    EXPECT_FALSE(button.isHovered());
    const QColor pixel = paddingPixel(button);
    // Half of 255 is 127.5, hence 128 with a little room for rounding.
    EXPECT_NEAR(pixel.alpha(), 128, 2);
    EXPECT_TRUE(near(pixel, ControlsFixture::rgba(QColor(0xF2, 0xF2, 0xF2), 0.5), 2));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clicked.count(), 0);

    // Enabled again under the resting pointer: the tint comes back and clicks work.
    button.setEnabled(true);
    // No new enter event was sent, so the button has to remember through the disabled time that
    // the pointer is inside.
    EXPECT_TRUE(button.isHovered());
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clicked.count(), 1);
}

} // namespace
} // namespace quorlin::ui::design
