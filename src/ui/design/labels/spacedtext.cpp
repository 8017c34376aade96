#include "ui/design/labels/spacedtext.h"

#include "ui/design/theme/appearance.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quorlin::ui::design {

SpacedText::SpacedText(const QString &text, const QFont &font, qreal lineHeight, ColorRole color,
                       Qt::Alignment alignment, int maxWidth, QWidget *parent)
    : QWidget(parent), m_lineHeight(lineHeight), m_color(std::move(color)), m_alignment(alignment),
      m_maxWidth(maxWidth)
{
    m_document.setDocumentMargin(0);
    m_document.setDefaultFont(font);
    setText(text);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMaximumWidth(maxWidth);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void SpacedText::setText(const QString &text)
{
    m_document.clear();
    QTextCursor cursor(&m_document);
    QTextBlockFormat block;
    block.setAlignment(m_alignment);
    block.setLineHeight(m_lineHeight, QTextBlockFormat::MinimumHeight);
    cursor.setBlockFormat(block);
    cursor.insertText(text);
    // The font never changes after construction, so the unwrapped width only moves with the text.
    m_document.setTextWidth(-1);
    m_naturalWidth = int(std::ceil(m_document.idealWidth()));
    updateGeometry();
    update();
}

int SpacedText::lineCount() const
{
    layoutAt(width());
    int lines = 0;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    return lines;
}

int SpacedText::heightForWidth(int width) const
{
    layoutAt(width);
    return int(std::ceil(m_document.size().height()));
}

QSize SpacedText::sizeHint() const
{
    // Unwrapped width, capped at the maximum; the height of that many lines.
    const int width = std::min(m_naturalWidth, m_maxWidth);
    return QSize(width, heightForWidth(width));
}

// Height follows the width (heightForWidth); the minimum is only a floor for layouts.
QSize SpacedText::minimumSizeHint() const
{
    return QSize(std::min(40, m_maxWidth), sizeHint().height());
}

void SpacedText::paintEvent(QPaintEvent *)
{
    layoutAt(width());
    QPainter painter(this);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, m_color ? m_color() : QColor(Qt::black));
    m_document.documentLayout()->draw(&painter, context);
}

void SpacedText::layoutAt(int width) const
{
    const qreal textWidth = std::min(width, m_maxWidth);
    if (m_document.textWidth() != textWidth)
        m_document.setTextWidth(textWidth);
}

} // namespace quorlin::ui::design
