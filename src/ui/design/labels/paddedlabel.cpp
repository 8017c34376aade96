#include "ui/design/labels/paddedlabel.h"

#include "ui/design/theme/appearance.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/textmetrics.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorlin::ui::design {

PaddedLabel::PaddedLabel(const QString &text, Look look, QWidget *parent)
    : QWidget(parent), m_text(text), m_look(std::move(look))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Wrapping labels get their height from the width (a fixed vertical policy would cap it
    // at one line).
    QSizePolicy policy(m_look.singleLine ? QSizePolicy::Preferred : QSizePolicy::Maximum,
                       m_look.singleLine ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    policy.setHeightForWidth(!m_look.singleLine);
    setSizePolicy(policy);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this,
            qOverload<>(&QWidget::update));
}

void PaddedLabel::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

PaddedLabel::Look PaddedLabel::oneLine(qreal fontSize, QFont::Weight weight, AdaptiveColor color,
                                       qreal tracking)
{
    Look look;
    look.fontSize = fontSize;
    look.weight = weight;
    look.singleLine = true;
    look.textColor = [color] { return color.current(); };
    look.tracking = tracking;
    return look;
}

void PaddedLabel::setLook(Look look)
{
    m_look = std::move(look);
    updateGeometry();
    update();
}

QFont PaddedLabel::font() const
{
    QFont font = designFont(m_look.fontSize, m_look.weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, m_look.tracking);
    // Qt 6.4 cannot ask a font for tabular figures; the fixed-pitch face has them.
    if (m_look.monospacedDigits)
        font.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
                          font.family()});
    return font;
}

QString PaddedLabel::shownText() const
{
    if (!m_look.singleLine)
        return m_text;
    const qreal room = width() - 2 * m_look.padding.width();
    return QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, std::max<qreal>(0, room));
}

QSize PaddedLabel::sizeHint() const
{
    const QSizeF text = textmetrics::naturalSize(font(), m_text);
    return QSize(int(std::ceil(text.width() + 2 * m_look.padding.width())),
                 int(std::ceil(text.height() + 2 * m_look.padding.height())));
}

QSize PaddedLabel::minimumSizeHint() const
{
    const qreal line = textmetrics::naturalSize(font(), QString()).height();
    return QSize(int(std::ceil(2 * m_look.padding.width())),
                 int(std::ceil(line + 2 * m_look.padding.height())));
}

int PaddedLabel::heightForWidth(int width) const
{
    if (m_look.singleLine)
        return sizeHint().height();
    const qreal text =
        textmetrics::wrappedHeight(font(), m_text, width - 2 * m_look.padding.width());
    return int(std::ceil(text + 2 * m_look.padding.height()));
}

void PaddedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, m_look.radius, m_look.radius);
    if (m_look.fill)
        painter.fillPath(shape, m_look.fill());

    const QRectF textRect = QRectF(rect()).adjusted(m_look.padding.width(), m_look.padding.height(),
                                                    -m_look.padding.width(),
                                                    -m_look.padding.height());
    painter.setFont(font());
    painter.setPen(m_look.textColor ? m_look.textColor() : QColor(Qt::black));
    if (m_look.singleLine)
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         shownText());
    else
        painter.drawText(textRect, Qt::AlignCenter | textmetrics::wrapFlags(), m_text);

    if (m_look.border) {
        painter.setPen(QPen(m_look.border(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
}

} // namespace quorlin::ui::design
