/*
 * Builds a toolbar button from the command table and paints it by hand. The tooltip and accessible
 * name are read once at construction, while the colours are looked up again at each paint. The
 * checked state alone decides between the tinted look and the plain one.
 */
#include "ui/editors/commandbutton.h"

#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/behaviour/quorlinhoverhighlight.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/editors/markdowncommands.h"

#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::editors {

using design::AppTheme;

CommandButton::CommandButton(design::MarkdownCommand command, QWidget *parent)
    : QAbstractButton(parent), m_command(command)
{
    setFixedSize(28, 24);
    setCheckable(true); // "checked" is how an active command reads to assistive tools
    // A click leaves the keyboard focus where it was, so the editor being formatted keeps it.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(MarkdownCommands::tooltip(command));
    setAccessibleName(MarkdownCommands::title(command));
    // Passing a function rather than a colour lets the fill of the scheme in force be read at the
    // time of use.
    new design::QuorlinHoverHighlight(this, 6, [] { return AppTheme::hoverFill.current(); });
}

void CommandButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = isChecked();
    if (active) {
        // The live accent, lighter in the light scheme.
        QColor fill = AppTheme::accent().toColor();
        fill.setAlphaF(design::Appearance::shared().isDark() ? 0.14 : 0.09);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, fill);
    }
    const QColor colour = active ? AppTheme::accent().toColor() : AppTheme::textSecondary.current();
    // Drawn after the fill, so the tint lies behind the symbol.
    design::SymbolIcons::paint(painter, QRectF(rect()), 15, MarkdownCommands::symbolName(m_command),
                               colour);
}

} // namespace quorlin::ui::editors
