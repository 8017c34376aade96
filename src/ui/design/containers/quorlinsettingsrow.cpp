/*
 * Lays out one row entirely in the constructor: a vertical column with no margins holds the
 * optional hairline and, below it, a padded horizontal line with the texts and the control. The
 * members only keep the parts for the accessors, so a part that was not asked for stays null
 * there.
 */
#include "ui/design/containers/quorlinsettingsrow.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/labels/spacedtext.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorlin::ui::design {

QuorlinSettingsRow::QuorlinSettingsRow(const std::optional<QString> &title,
                                       const std::optional<QString> &caption, bool isFirst,
                                       QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_trailing(trailing)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!isFirst) {
        // Goes into the outer column, outside the padded line, so it spans the row from edge to
        // edge.
        m_hairline = new QuorlinHairline;
        column->addWidget(m_hairline);
    }

    auto *line = new QHBoxLayout;
    line->setContentsMargins(padding);
    line->setSpacing(0);
    // Tests presence, not content: an empty string still gets a label, only std::nullopt leaves
    // one out.
    if (title || caption) {
        auto *text = new QVBoxLayout;
        text->setContentsMargins(0, 0, 0, 0);
        text->setSpacing(3);
        if (title) {
            m_title = new PaddedLabel(*title, PaddedLabel::oneLine(13.5, AppTheme::rowTitleWeight,
                                                                   AppTheme::textPrimary, 0));
            text->addWidget(m_title);
        }
        if (caption) {
            m_caption = new SpacedText(*caption, designFont(12), captionLineHeight,
                                       [] { return AppTheme::textSecondary.current(); });
            text->addWidget(m_caption);
        }
        line->addLayout(text, 1);
        if (m_trailing) {
            // The gap is fixed at 8 + 12 = 20 points; the text column's stretch of 1 takes the
            // rest and pushes the control to the trailing end.
            line->addSpacing(minimumSpacer + spacing);
            line->addWidget(m_trailing, 0, Qt::AlignVCenter);
        }
    } else if (m_trailing) {
        // The control alone is centred, unless it asks for the whole width.
        const bool fills = m_trailing->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
        // Without alignment flags the layout gives the control its whole cell; a horizontal flag
        // would hold it at its preferred width.
        line->addWidget(m_trailing, fills ? 1 : 0, fills ? Qt::Alignment() : Qt::AlignCenter);
    }
    column->addLayout(line);
}

} // namespace quorlin::ui::design
