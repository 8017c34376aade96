#include "ui/design/quorlintoast.h"

#include "ui/design/appearance.h"
#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"
#include "ui/design/symbolicons.h"
#include "ui/design/textmetrics.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorlin::ui::design {

namespace {

constexpr qreal paddingX = 16;
constexpr qreal paddingY = 10;
constexpr qreal symbolSize = 12;
constexpr qreal spacing = 8;

QFont messageFont()
{
    return designFont(13, AppTheme::buttonWeight);
}

} // namespace

QuorlinToast::QuorlinToast(const QString &message, bool showsCheck, Kind kind, QWidget *parent)
    : QWidget(parent), m_message(message), m_showsCheck(showsCheck), m_kind(kind)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const AppTheme::Shadow shadow = AppTheme::floatingShadow;
    auto *effect = new QGraphicsDropShadowEffect(this);
    effect->setColor(shadow.color.toColor());
    // Qt's blur radius spans the whole fade, about twice the Gaussian radius the token gives.
    effect->setBlurRadius(2 * shadow.radius);
    effect->setOffset(shadow.x, shadow.y);
    setGraphicsEffect(effect);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this,
            qOverload<>(&QWidget::update));
}

QString QuorlinToast::symbolName(Kind kind)
{
    return kind == Kind::success ? QStringLiteral("checkmark.circle.fill")
                                 : QStringLiteral("xmark.circle.fill");
}

QColor QuorlinToast::symbolColor(Kind kind)
{
    return kind == Kind::success ? AppTheme::toastSuccess.toColor() : AppTheme::danger.toColor();
}

qreal QuorlinToast::leadingWidth() const
{
    if (!m_showsCheck)
        return 0;
    return m_message.isEmpty() ? symbolSize : symbolSize + spacing;
}

QSize QuorlinToast::sizeHint() const
{
    const QSizeF text = textmetrics::naturalSize(messageFont(), m_message);
    return QSize(int(std::ceil(text.width() + leadingWidth() + 2 * paddingX)),
                 int(std::ceil(std::max(text.height(), symbolSize) + 2 * paddingY)));
}

QSize QuorlinToast::minimumSizeHint() const
{
    const qreal line = textmetrics::naturalSize(messageFont(), QString()).height();
    return QSize(int(std::ceil(leadingWidth() + 2 * paddingX)),
                 int(std::ceil(std::max(line, symbolSize) + 2 * paddingY)));
}

int QuorlinToast::heightForWidth(int width) const
{
    const qreal text = textmetrics::wrappedHeight(messageFont(), m_message,
                                                  width - leadingWidth() - 2 * paddingX);
    return int(std::ceil(std::max(text, symbolSize) + 2 * paddingY));
}

void QuorlinToast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const qreal radius = box.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(box, radius, radius);
    painter.fillPath(capsule, AppTheme::toastBackground.current());

    const QRectF content = box.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    if (m_showsCheck)
        SymbolIcons::paint(painter,
                           QRectF(content.left(), content.top(), symbolSize, content.height()),
                           symbolSize, symbolName(m_kind), symbolColor(m_kind));
    painter.setFont(messageFont());
    painter.setPen(Qt::white);
    painter.drawText(content.adjusted(leadingWidth(), 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | textmetrics::wrapFlags(), m_message);
}

} // namespace quorlin::ui::design
