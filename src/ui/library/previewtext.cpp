/*
 * Wraps a text into at most two lines and draws them at a fixed pitch. Measuring and painting both
 * go through lines(), so the reserved height matches what is drawn at the same width.
 */
#include "ui/library/previewtext.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace quorlin::ui::library {

PreviewText::PreviewText(const QString &text, qreal lineHeight)
    : m_text(text), m_lineHeight(lineHeight)
{
    setFont(design::designFont(12.5));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(text);
}

int PreviewText::heightForWidth(int width) const
{
    // Rounded up so the last line is not cut: two lines at 19.375 make 38.75, hence 39.
    return int(std::ceil(lines(width).size() * m_lineHeight));
}

QSize PreviewText::sizeHint() const
{
    return {QFontMetrics(font()).horizontalAdvance(m_text), int(std::ceil(m_lineHeight))};
}

QSize PreviewText::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout squeeze the text below its full one-line width, so it
    // wraps.
    return {0, int(std::ceil(m_lineHeight))};
}

void PreviewText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(design::AppTheme::textSecondary.current());
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    // Centres the glyphs in the line: a font 15 high in a 19.375 line starts 2.1875 down.
    const qreal inset = (m_lineHeight - metrics.height()) / 2;
    qreal y = 0;
    for (const QString &line : lines(width())) {
        painter.drawText(QPointF(0, y + inset + metrics.ascent()), line);
        y += m_lineHeight;
    }
}

QStringList PreviewText::lines(int width) const
{
    if (width <= 0)
        return {m_text};
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList out;
    while (out.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (out.size() == 1) {
            // Takes everything from the second line's start, not just what fits, so elidedText()
            // can tell that text is left over.
            const QString rest = m_text.mid(line.textStart());
            out.append(QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        out.append(m_text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return out;
}

} // namespace quorlin::ui::library
