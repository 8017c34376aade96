/*
 * Builds the texts, headers, bullets and stacks that the onboarding pages are put together from.
 * Each function returns a new widget without a parent, and the layout it is added to takes
 * ownership. The wrapped pieces go through wrappedText(), which also registers them with the
 * theme, and the composed ones are assembled by column().
 */
#include "ui/onboarding/onboardingparts.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/dotview.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/design/theme/themedwidgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorlin::ui::onboarding {

using design::AppTheme;

design::SpacedText *wrappedText(const QString &text, qreal points, QFont::Weight weight,
                                design::AdaptiveColor color, qreal lineHeight, Qt::Alignment alignment)
{
    // The lambda keeps the adaptive colour, not the colour it has now, so the text asks again for
    // the one that fits the current appearance.
    auto *made = new design::SpacedText(text, design::designFont(points, weight), lineHeight,
                                        [color] { return color.current(); }, alignment);
    design::followTheme(made);
    return made;
}

QWidget *lineText(const QString &text, qreal points, QFont::Weight weight, design::AdaptiveColor color,
                  qreal tracking)
{
    return new design::PaddedLabel(text, design::PaddedLabel::oneLine(points, weight, color, tracking));
}

QWidget *pageHeader(const QString &title, const QString &body)
{
    design::PaddedLabel::Look titleLook =
        design::PaddedLabel::oneLine(22, AppTheme::titleWeight, AppTheme::textPrimary, -0.396);
    // oneLine() supplies the font, colour and tracking; only its single-line rule is lifted, so
    // that a long title wraps.
    titleLook.singleLine = false;
    auto *titleLabel = new design::PaddedLabel(title, titleLook);
    titleLabel->setObjectName(QStringLiteral("pageTitle"));
    auto *bodyText = wrappedText(body, 13.5, QFont::Normal, AppTheme::textSecondary, 20.925);
    bodyText->setObjectName(QStringLiteral("pageBody"));
    return column({titleLabel, bodyText}, 8);
}

design::SpacedText *noteText(const QString &text)
{
    return wrappedText(text, 11, QFont::Normal, AppTheme::textTertiary, 17.05);
}

QWidget *bulletRow(const QString &text)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *bodyText = wrappedText(text, 11.5, QFont::Normal, AppTheme::textSecondary, 17.825);
    // The dot's bottom edge 3 points above the first line's baseline.
    const QFontMetricsF metrics(design::designFont(11.5));
    // Half the extra line height lies above the glyphs. With a font height of 14 and an ascent of
    // 11, the gap is (17.825 - 14) / 2 = 1.91 and dotTop is 1.91 + 11 - 3 - 4 = 5.91, rounded to
    // 6. Both max calls keep a font taller than the line from giving a negative offset.
    const qreal firstLineGap = std::max(0.0, (17.825 - metrics.height()) / 2);
    const int dotTop = int(std::lround(firstLineGap + metrics.ascent() - 3 - 4));
    auto *dotHolder = new QWidget;
    dotHolder->setFixedWidth(4);
    auto *dotColumn = new QVBoxLayout(dotHolder);
    dotColumn->setContentsMargins(0, std::max(0, dotTop), 0, 0);
    dotColumn->addWidget(new design::DotView([] { return AppTheme::textTertiary.current(); }, 4));
    // Holds the dot at the top when the text wraps to several lines.
    dotColumn->addStretch();
    line->addWidget(dotHolder);
    line->addWidget(bodyText, 1);
    return row;
}

// An empty list is allowed: it gives a bare stack that the caller can fill through layout().
QWidget *column(const QList<QWidget *> &widgets, int spacing)
{
    auto *made = new QWidget;
    auto *stack = new QVBoxLayout(made);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    for (QWidget *widget : widgets)
        stack->addWidget(widget);
    return made;
}

} // namespace quorlin::ui::onboarding
