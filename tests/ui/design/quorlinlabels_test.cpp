/*
 * Checks the painted labels and the source icons by reading their style values, their size hints
 * and single pixels of a rendered image. Most label tests size a widget by hand from its own size
 * hint and then sample a point in the padding or on the border, where no glyph can change the
 * colour. Wrapping and elision are checked through the shown text and relative heights rather than
 * exact font measurements. The icon test walks a table of source kinds at three sizes and searches
 * each drawn symbol for its tint.
 */
#include "ui/design/painted/quorlinlabels.h"

#include "controlsfixture.h"
#include "ui/design/painted/symbolicons.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

using QuorlinLabelsTest = test::ControlsFixture;

TEST_F(QuorlinLabelsTest, LooksAsTabled)
{
    // Both entries of each colour are equal, so the expected pixel is the same whichever entry the
    // badge paints with.
    const AdaptiveColor white{{0xFFFFFF, 1}, {0xFFFFFF, 1}};
    const AdaptiveColor green{{0x2FB350, 1}, {0x2FB350, 1}};
    QuorlinBadge badge(QStringLiteral("NEW"), white, green, 10);
    QuorlinTagChip chip(QStringLiteral("독서"), 11);
    QuorlinKeycap keycap(QStringLiteral("Ctrl+K"));
    const struct {
        const char *name;
        const PaddedLabel &label;
        qreal fontSize;
        QFont::Weight weight;
        QSizeF padding;
        qreal radius;
        bool singleLine;
    } cases[] = {
        {"badge", badge, 10, QFont::Bold, {5, 2}, 4, false},
        {"chip", chip, 11, QFont::Normal, {6, 2}, 5, true},
        {"keycap", keycap, 11.5, QFont::DemiBold, {6, 2}, 5, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.label.look().fontSize, c.fontSize);
        EXPECT_EQ(c.label.look().weight, c.weight);
        EXPECT_EQ(c.label.look().padding, c.padding);
        EXPECT_EQ(c.label.look().radius, c.radius);
        EXPECT_EQ(c.label.look().singleLine, c.singleLine);
        EXPECT_TRUE(c.label.testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    badge.resize(badge.sizeHint());
    chip.resize(chip.sizeHint());
    keycap.resize(keycap.sizeHint());
    const int midY = badge.height() / 2;
    // Column 2 lies inside the side padding (5 for the badge, 6 for the chip) and half the height
    // is clear of the rounded corners, so the sample meets the fill and no text.
    EXPECT_TRUE(near(image(badge).pixelColor(2, midY), QColor(0x2FB350)));
    EXPECT_TRUE(near(image(chip).pixelColor(2, chip.height() / 2), AppTheme::chipFill.current()));
    // The keycap has a border and no fill.
    EXPECT_TRUE(near(image(keycap).pixelColor(0, keycap.height() / 2), AppTheme::border.current()));
    // Column 2 is past the border sampled at column 0 and still within the padding of 6, so zero
    // alpha here means the inside is left unpainted.
    EXPECT_EQ(image(keycap).pixelColor(2, keycap.height() / 2).alpha(), 0);
}

TEST_F(QuorlinLabelsTest, EmptyLabelsKeepTheirPaddedShape)
{
    QuorlinBadge badge(QString(), AppTheme::textPrimary, AppTheme::chipFill, 10);
    QuorlinTagChip chip(QString(), 11);
    // The braces matter: with parentheses, C++ would read this line as the declaration of a
    // function.
    QuorlinKeycap keycap{QString()};
    for (PaddedLabel *label : {static_cast<PaddedLabel *>(&badge),
                               static_cast<PaddedLabel *>(&chip),
                               static_cast<PaddedLabel *>(&keycap)}) {
        const QSize size = label->sizeHint();
        // Without text only the padding is left: 2 * 5 = 10 for the badge, 2 * 6 = 12 for the
        // others. The height must still exceed 2 * 2 + 8 = 12, so an empty label keeps room for a
        // line of text.
        EXPECT_EQ(size.width(), int(2 * label->look().padding.width()));
        EXPECT_GT(size.height(), int(2 * label->look().padding.height()) + 8);
        label->resize(size);
        EXPECT_GT(image(*label).pixelColor(0, size.height() / 2).alpha(), 0);
    }
}

TEST_F(QuorlinLabelsTest, ChipElidesOnOneLineWhileBadgeAndKeycapWrap)
{
    const QString text = QStringLiteral("아주 긴 태그 이름이 이어지는 라벨입니다");
    QuorlinTagChip chip(text, 11);
    chip.resize(70, chip.sizeHint().height());
    EXPECT_FALSE(chip.hasHeightForWidth());
    EXPECT_NE(chip.shownText(), text);
    EXPECT_TRUE(chip.shownText().endsWith(QChar(0x2026)));
    // Elision follows the current width and the full text is kept, so widening the chip brings the
    // whole text back.
    chip.resize(chip.sizeHint());
    EXPECT_EQ(chip.shownText(), text);

    QuorlinBadge badge(text, AppTheme::textPrimary, AppTheme::chipFill, 10);
    QuorlinKeycap keycap(text);
    for (PaddedLabel *label : {static_cast<PaddedLabel *>(&badge),
                               static_cast<PaddedLabel *>(&keycap)}) {
        EXPECT_TRUE(label->hasHeightForWidth());
        EXPECT_EQ(label->heightForWidth(5000), label->sizeHint().height());
        // The vertical padding of 2 + 2 counts once however many lines there are. If one line
        // gives a hint of 16, two lines need 12 + 12 + 4 = 28, which passes the limit of 2 * 16 -
        // 8 = 24, while an unwrapped 16 fails.
        EXPECT_GT(label->heightForWidth(70), 2 * label->sizeHint().height() - 8);
    }
}

// Keys have nowhere to wrap: in a row too narrow for everything, the keycap keeps its full size
// and the row's other text gives way.
TEST_F(QuorlinLabelsTest, KeycapKeepsItsFullSizeInANarrowRow)
{
    QWidget row;
    auto *line = new QHBoxLayout(&row);
    auto *keycap = new QuorlinKeycap(QStringLiteral("Alt+Shift+C"));
    line->addWidget(keycap);
    line->addWidget(new PaddedLabel(QStringLiteral("스크린샷을 찍어 메모로 남겨요"),
                                    PaddedLabel::oneLine(12, QFont::Normal, AppTheme::textSecondary)));
    // The extra 40 also has to cover the layout's margins and spacing, so the neighbouring text
    // cannot have its natural width and something in the row must shrink.
    row.resize(keycap->sizeHint().width() + 40, 40);
    row.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(keycap->size(), keycap->sizeHint());
}

TEST_F(QuorlinLabelsTest, SourceIconsMapTheFiveKindsAndKeepRadiusEight)
{
    using storage::SourceType;
    const struct {
        SourceType type;
        const char *symbol;
        ThemeColor tint;
        ThemeColor background;
    } cases[] = {
        {SourceType::selectedText, "text.quote", AppTheme::tintBlue, AppTheme::tintBlueBackground},
        {SourceType::screenshot, "photo", AppTheme::tintPurple, AppTheme::tintPurpleBackground},
        {SourceType::note, "note.text", AppTheme::tintOrange, AppTheme::tintOrangeBackground},
        {SourceType::voice, "mic", AppTheme::tintGreen, AppTheme::tintGreenBackground},
        {SourceType::file, "doc", AppTheme::tintGrey, AppTheme::tintGreyBackground},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(QuorlinSourceIcon::symbolName(c.type), QLatin1String(c.symbol));
        EXPECT_TRUE(SymbolIcons::isAvailable(QLatin1String(c.symbol)));
        for (const int side : {24, 40, 64}) {
            QuorlinSourceIcon icon(c.type, side);
            icon.resize(icon.sizeHint());
            // The pixel positions below are derived from the side, so a wrong size ends the test
            // here.
            ASSERT_EQ(icon.size(), QSize(side, side));
            const QImage drawn = image(icon);
            // The radius is 8 at every side: the corner pixel is outside the rounded
            // rectangle, one 8 points in along the edge is inside.
            EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0);
            EXPECT_TRUE(near(drawn.pixelColor(8, 1), c.background.toColor()));
            EXPECT_TRUE(near(drawn.pixelColor(1, 8), c.background.toColor()));
            // The symbol's strongest pixel in the middle is the tint.
            QColor strongest = drawn.pixelColor(side / 2, side / 2);
            int strongestDistance = -1;
            const QColor background = c.background.toColor();
            // Only the middle half is searched, for example columns and rows 6 to 17 at side 24,
            // which keeps the transparent corners out.
            for (int x = side / 4; x < 3 * side / 4; ++x)
                for (int y = side / 4; y < 3 * side / 4; ++y) {
                    const QColor p = drawn.pixelColor(x, y);
                    // Strength is the alpha gained over the background, so the most fully covered
                    // pixel of the symbol wins and a tie keeps the first one found.
                    const int distance = p.alpha() - background.alpha();
                    if (distance > strongestDistance) {
                        strongestDistance = distance;
                        strongest = p;
                    }
                }
            // (Thin strokes of a small symbol are antialiased, so only its colour is exact.)
            EXPECT_GT(strongest.alpha(), 0xB0) << side;
            // Coverage was judged just above; making the pixel opaque leaves only its colour to
            // compare with the tint.
            strongest.setAlpha(255);
            EXPECT_TRUE(near(strongest, c.tint.toColor(), 4))
                << side << " " << qPrintable(strongest.name(QColor::HexArgb));
        }
    }
}

} // namespace
} // namespace quorlin::ui::design
