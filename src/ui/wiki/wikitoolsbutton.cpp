/*
 * Draws a tool button whose face is either a symbol or a spinner laid over it. setRelinking() is
 * the one switch: it shows or hides the spinner and has applyIcon() clear or restore the symbol,
 * so the two are not shown together.
 */
#include "ui/wiki/wikitoolsbutton.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/wiki/smallspinner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace quorlin::ui::wiki {

using design::AppTheme;

WikiToolsButton::WikiToolsButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFixedSize(28, 28);
    setPopupMode(QToolButton::InstantPopup);
    setAccessibleName(accessibleText);
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new SmallSpinner(AppTheme::textSecondary.current(), 12);
    // The spinner covers the middle of the button; clicks must pass through it, or the menu would
    // not open there.
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);
    applyIcon();
}

void WikiToolsButton::setRelinking(bool relinking)
{
    if (m_relinking == relinking)
        return;
    m_relinking = relinking;
    m_spinner->setVisible(relinking);
    applyIcon();
}

void WikiToolsButton::applyIcon()
{
    // The symbol is a pixmap with its colour and pixel ratio fixed when it is made, so it has to
    // be built again to change either.
    setIcon(m_relinking ? QIcon()
                        : QIcon(design::SymbolIcons::pixmap(QStringLiteral("arrow.up.arrow.down"), 12,
                                                            AppTheme::textSecondary.current(),
                                                            devicePixelRatioF())));
    setIconSize(QSize(12, 12));
}

void WikiToolsButton::paintEvent(QPaintEvent *)
{
    // No menu arrow: the button shows its symbol alone.
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Only this local copy loses the menu flags: the style draws no arrow, while the button still
    // opens its menu at once.
    option.features &= ~QStyleOptionToolButton::HasMenu;
    option.features &= ~QStyleOptionToolButton::MenuButtonPopup;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

void WikiToolsButton::changeEvent(QEvent *event)
{
    // The colour in the icon may be out of date after these changes; while relinking, this just
    // leaves the icon empty.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyIcon();
    QToolButton::changeEvent(event);
}

} // namespace quorlin::ui::wiki
