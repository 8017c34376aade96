#include "ui/settings/pathfield.h"

#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"

#include <QFontDatabase>
#include <QPainter>

namespace quorlin::ui::settings {

using design::AppTheme;

PathField::PathField(const QString &path, QWidget *parent) : QLineEdit(path, parent)
{
    setReadOnly(true);
    setFrame(false);
    QFont mono = design::designFont(13);
    mono.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    setFont(mono);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setToolTip(path);
    setAccessibleName(path);
    setCursorPosition(0);
    setMinimumWidth(80);
    auto applyPalette = [this] {
        QPalette colours = palette();
        colours.setColor(QPalette::Base, Qt::transparent);
        colours.setColor(QPalette::Text, AppTheme::textSecondary.current());
        setPalette(colours);
    };
    applyPalette();
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this, applyPalette);
}

QString PathField::shownText() const
{
    if (hasFocus())
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width() - 4);
}

QSize PathField::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 8, QLineEdit::sizeHint().height()};
}

void PathField::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    painter.drawText(contentsRect().adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

} // namespace quorlin::ui::settings
