#include "ui/wiki/lintsuggestioncard.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/painted/symboltile.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorlin::ui::wiki {

using design::AppTheme;
using design::PaddedLabel;
using design::QuorlinButton;
using design::QuorlinButtonStyle;
using quorlin::wiki::LintKind;
using quorlin::wiki::LintSuggestion;

LintSuggestionCard::LintSuggestionCard(const LintSuggestion &suggestion, Callbacks callbacks,
                                       QWidget *parent)
    : QWidget(parent), m_suggestion(suggestion), m_callbacks(std::move(callbacks))
{
    const bool duplicate = m_suggestion.kind == LintKind::duplicate;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new design::SymbolTile(
                       {.side = 26, .radius = 7, .fill = [] { return AppTheme::warningFill.toColor(); },
                        .symbol = duplicate ? QStringLiteral("arrow.triangle.merge") : QStringLiteral("leaf"),
                        .symbolSize = 12, .symbolColor = [] { return AppTheme::warning.toColor(); }}),
                   0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_title = new PaddedLabel(m_suggestion.title, PaddedLabel::oneLine(13.5, AppTheme::emphasisWeight,
                                                                       AppTheme::textPrimary));
    texts->addWidget(m_title);
    PaddedLabel::Look messageLook = PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textSecondary);
    messageLook.singleLine = false;
    m_message = new PaddedLabel(m_suggestion.message, messageLook);
    texts->addWidget(m_message);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_action = duplicate ? new QuorlinButton(mergeText, QuorlinButtonStyle::solid(12.5))
                         : new QuorlinButton(deleteText, QuorlinButtonStyle::outline(12.5));
    m_ignore = new QuorlinButton(ignoreText, QuorlinButtonStyle::outline(12.5));
    actions->addWidget(m_action);
    actions->addWidget(m_ignore);
    actions->addStretch(1);
    texts->addSpacing(2);
    texts->addLayout(actions);
    row->addLayout(texts, 1);
    row->addSpacing(8);

    m_close = new QToolButton;
    m_close->setAutoRaise(true);
    m_close->setIcon(QIcon(design::SymbolIcons::pixmap(QStringLiteral("xmark"), 10,
                                                       AppTheme::textTertiary.current(),
                                                       devicePixelRatioF())));
    m_close->setAccessibleName(closeName);
    m_close->setToolTip(closeName);
    row->addWidget(m_close, 0, Qt::AlignTop);

    connect(m_action, &QuorlinButton::clicked, this, [this, duplicate] {
        const auto &call = duplicate ? m_callbacks.merge : m_callbacks.deleteOrphan;
        if (call)
            call(m_suggestion);
    });
    const auto dismiss = [this] {
        if (m_callbacks.dismiss)
            m_callbacks.dismiss(m_suggestion);
    };
    connect(m_ignore, &QuorlinButton::clicked, this, dismiss);
    connect(m_close, &QToolButton::clicked, this, dismiss);
    design::followTheme(this);
}

void LintSuggestionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    design::paintCard(painter, rect(), 12, AppTheme::hairline.current());
}

} // namespace quorlin::ui::wiki
