/*
 * Paints a single symbol whose colour depends on whether a hover tracker exists. Only the capsule
 * look creates one, so m_hover doubles as the sign of the look: isHovered() and symbolColor() test
 * it before use. Each paint event asks symbolColor() afresh, so the colour follows both the scheme
 * and the hover fade.
 */
#include "ui/design/controls/attachmentremovebutton.h"

#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/theme/themecolor.h"

#include <QPainter>

namespace quorlin::ui::design {

namespace {
constexpr qreal removeSymbolSize = 10;
}

AttachmentRemoveButton::AttachmentRemoveButton(Look look, QWidget *parent)
    : QAbstractButton(parent), m_look(look)
{
    if (look == Look::capsule) {
        m_hover = new HoverTracker(this);
        setCursor(Qt::ArrowCursor);
        // Takes no focus by click or Tab, so pressing it leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("첨부 빼기"));
        setToolTip(QStringLiteral("첨부 빼기"));
    }
    connect(&Appearance::shared(), &Appearance::schemeChanged, this,
            qOverload<>(&QWidget::update));
}

bool AttachmentRemoveButton::isHovered() const
{
    return m_hover && m_hover->isOn();
}

QColor AttachmentRemoveButton::symbolColor() const
{
    if (!m_hover)
        return AppTheme::textSecondary.current();
    // The value is the progress of the hover fade: 0 at rest gives tertiary and 1 gives primary.
    return blend(AppTheme::textTertiary.current(), AppTheme::textPrimary.current(),
                 m_hover->value());
}

QSize AttachmentRemoveButton::sizeHint() const
{
    return QSize(int(removeSymbolSize), int(removeSymbolSize));
}

void AttachmentRemoveButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    SymbolIcons::paint(painter, QRectF(rect()), removeSymbolSize, QStringLiteral("xmark"),
                       symbolColor());
}

} // namespace quorlin::ui::design
