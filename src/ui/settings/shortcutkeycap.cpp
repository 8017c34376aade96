#include "ui/settings/shortcutkeycap.h"

#include "app/shortcutcatalogue.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/theme/themedwidgets.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::settings {

using design::AppTheme;

namespace {

constexpr int padX = 6;
constexpr int padY = 2;

QFont capFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(design::designFont(11.5).pointSizeF());
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

ShortcutKeycap::ShortcutKeycap(const QString &text, QWidget *parent)
    : QWidget(parent), m_text(text), m_caps(app::ShortcutCatalogue::keycaps(text))
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    design::followTheme(this);
}

QList<QRect> ShortcutKeycap::capRects() const
{
    const QFontMetrics metrics(capFont());
    QList<QRect> rects;
    int x = 0;
    const int height = metrics.height() + 2 * padY;
    for (const QString &cap : m_caps) {
        // At least square, so a one-letter cap still reads as a key.
        const int width = std::max(height, metrics.horizontalAdvance(cap) + 2 * padX);
        rects.append(QRect(x, 0, width, height));
        x += width + spacing;
    }
    return rects;
}

QSize ShortcutKeycap::sizeHint() const
{
    const QList<QRect> rects = capRects();
    if (rects.isEmpty())
        return {0, QFontMetrics(capFont()).height() + 2 * padY};
    return {rects.last().right() + 1, rects.last().height()};
}

void ShortcutKeycap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(capFont());
    const QList<QRect> rects = capRects();
    const int top = (height() - sizeHint().height()) / 2;
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QRectF cap = QRectF(rects[i].translated(0, top)).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(cap, 6, 6);
        painter.fillPath(path, AppTheme::raisedSurface.current());
        painter.setPen(QPen(AppTheme::hairline.current(), 1));
        painter.drawPath(path);
        painter.setPen(AppTheme::textSecondary.current());
        painter.drawText(cap, Qt::AlignCenter, m_caps[i]);
    }
}

} // namespace quorlin::ui::settings
