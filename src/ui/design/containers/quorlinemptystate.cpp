#include "ui/design/containers/quorlinemptystate.h"

#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/painted/symboltile.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorlin::ui::design {

QuorlinEmptyState::QuorlinEmptyState(const QString &systemImage, const QString &title,
                                     const QString &message, QWidget *actions, QWidget *parent)
    : QWidget(parent), m_actions(actions)
{
    m_tile = new SymbolTile({.side = tileSide, .radius = tileRadius,
                             .fill = [] { return AppTheme::subtleFill.current(); },
                             .symbol = systemImage, .symbolSize = 22,
                             .symbolColor = [] { return AppTheme::textTertiary.current(); }},
                            this);
    m_title = new QLabel(title, this);
    m_title->setFont(designFont(15, AppTheme::emphasisWeight));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    // Centred lines at least 20.15 points apart, wrapping within 320 points or the width
    // offered when less.
    m_message = new SpacedText(message, designFont(13), messageLineHeight,
                               [] { return AppTheme::textSecondary.current(); },
                               Qt::AlignHCenter, messageMaxWidth, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addStretch(1);
    column->addWidget(m_tile, 0, Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    if (m_actions) {
        m_actions->setParent(this);
        column->addWidget(m_actions, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    // The bottom padding lifts the block while there is room and is the first to give way when
    // there is not, so a short area does not squeeze the block's parts over each other.
    column->addSpacerItem(new QSpacerItem(0, bottomPadding, QSizePolicy::Minimum, QSizePolicy::Preferred));

    auto applyColors = [this] {
        QPalette palette = m_title->palette();
        palette.setColor(QPalette::WindowText, AppTheme::textPrimary.current());
        m_title->setPalette(palette);
        update();
    };
    applyColors();
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, applyColors);
}

QWidget *QuorlinEmptyState::messageView() const
{
    return m_message;
}

} // namespace quorlin::ui::design
