/*
 * Lays out a dialog's bottom bar as one row of icon, hint and buttons. m_isError is the single
 * state behind the error look: the constructor and setError both go through applyLook, which sets
 * the icon's visibility and the hint's look together. setHint touches only the text, so text and
 * error state can change in either order.
 */
#include "ui/design/containers/quorlindialogfooter.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/containers/quorlindialogshell.h"
#include "ui/design/painted/symbolview.h"

#include <QHBoxLayout>

namespace quorlin::ui::design {

namespace {

PaddedLabel::Look footerHintLook(bool isError)
{
    if (isError)
        return PaddedLabel::oneLine(QuorlinDialogFooter::hintSize, AppTheme::emphasisWeight,
                                    {AppTheme::danger, AppTheme::danger});
    return PaddedLabel::oneLine(QuorlinDialogFooter::hintSize, AppTheme::bodyWeight,
                                AppTheme::textTertiary);
}

} // namespace

QuorlinDialogFooter::QuorlinDialogFooter(const QString &hint, bool isError, QWidget *buttons,
                                         QWidget *parent)
    : QWidget(parent), m_isError(isError), m_buttons(buttons)
{
    m_icon = new SymbolView(QStringLiteral("exclamationmark.circle.fill"), 12,
                            {AppTheme::danger, AppTheme::danger});
    m_hint = new PaddedLabel(hint, footerHintLook(isError));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(QuorlinDialogShell::barPadding);
    row->setSpacing(8);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    // Stretch 1 gives the hint the spare width, which pushes the buttons to the trailing edge.
    row->addWidget(m_hint, 1, Qt::AlignVCenter);
    if (m_buttons) {
        m_buttons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(m_buttons, 0, Qt::AlignVCenter);
    }
    // Needed here because setError returns early for an unchanged value, so it could not apply the
    // initial state.
    applyLook();
}

void QuorlinDialogFooter::setError(bool isError)
{
    if (isError == m_isError)
        return;
    m_isError = isError;
    applyLook();
}

void QuorlinDialogFooter::setHint(const QString &hint)
{
    m_hint->setText(hint);
}

void QuorlinDialogFooter::applyLook()
{
    // A hidden icon takes neither room nor its 8-pixel gap, so a plain hint starts right at the
    // bar's padding.
    m_icon->setVisible(m_isError);
    m_hint->setLook(footerHintLook(m_isError));
}

} // namespace quorlin::ui::design
