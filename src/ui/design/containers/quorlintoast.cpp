/*
 * Measures and paints a wrapping message in a capsule. Sizing and painting share one sum,
 * leadingWidth() plus twice the paddings, so the two size hints, heightForWidth() and paintEvent()
 * must change together or the text no longer fits its box. Opacity lives in the shadow effect
 * rather than in the widget, and the getter and setter go straight to it. The first paint event
 * sets a flag for good and emits firstDrawn().
 */
#include "ui/design/containers/quorlintoast.h"

#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/fadingshadow.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/labels/textmetrics.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorlin::ui::design {

namespace {

constexpr qreal paddingX = 16;
constexpr qreal paddingY = 10;
constexpr qreal toastSymbolSize = 12;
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
    // Maximum keeps a layout from stretching the capsule past its one-line width; narrower is
    // allowed, and the height then follows from heightForWidth().
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const AppTheme::Shadow shadow = AppTheme::floatingShadow;
    m_shadow = new FadingShadow(this);
    m_shadow->setColor(shadow.color.toColor());
    // Qt's blur radius spans the whole fade, about twice the Gaussian radius the token gives.
    m_shadow->setBlurRadius(2 * shadow.radius);
    m_shadow->setOffset(shadow.x, shadow.y);
    setGraphicsEffect(m_shadow);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this,
            qOverload<>(&QWidget::update));
}

QuorlinToast::~QuorlinToast()
{
    // Hidden while still whole: deleted while shown, the toast left its shadow drawn over a text
    // view beneath it, an empty box that stayed until the view was rebuilt.
    hide();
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

qreal QuorlinToast::opacity() const
{
    return m_shadow->opacity;
}

void QuorlinToast::setOpacity(qreal opacity)
{
    // Clamped before the comparison, so 1.3 on an opaque toast becomes 1 and causes no redraw.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_shadow->opacity)
        return;
    m_shadow->opacity = opacity;
    m_shadow->update();
}

// Width taken before the message: 0 without the symbol, 12 for a symbol alone, 12 + 8 = 20 with
// both.
qreal QuorlinToast::leadingWidth() const
{
    if (!m_showsCheck)
        return 0;
    return m_message.isEmpty() ? toastSymbolSize : toastSymbolSize + spacing;
}

QSize QuorlinToast::sizeHint() const
{
    const QSizeF text = textmetrics::naturalSize(messageFont(), m_message);
    return QSize(int(std::ceil(text.width() + leadingWidth() + 2 * paddingX)),
                 int(std::ceil(std::max(text.height(), toastSymbolSize) + 2 * paddingY)));
}

// The width leaves no room for text: 20 + 32 = 52 with symbol and message. The height is measured
// on an empty string, so it does not grow with the message.
QSize QuorlinToast::minimumSizeHint() const
{
    const qreal line = textmetrics::naturalSize(messageFont(), QString()).height();
    return QSize(int(std::ceil(leadingWidth() + 2 * paddingX)),
                 int(std::ceil(std::max(line, toastSymbolSize) + 2 * paddingY)));
}

int QuorlinToast::heightForWidth(int width) const
{
    // A width of 200 with the symbol leaves 200 - 20 - 32 = 148 points for the text.
    const qreal text = textmetrics::wrappedHeight(messageFont(), m_message,
                                                  width - leadingWidth() - 2 * paddingX);
    return int(std::ceil(std::max(text, toastSymbolSize) + 2 * paddingY));
}

void QuorlinToast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF box(rect());
    fillCapsule(painter, box, AppTheme::toastBackground.current());

    const QRectF content = box.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    if (m_showsCheck)
        SymbolIcons::paint(painter,
                           QRectF(content.left(), content.top(), toastSymbolSize, content.height()),
                           toastSymbolSize, symbolName(m_kind), symbolColor(m_kind));
    painter.setFont(messageFont());
    painter.setPen(Qt::white);
    painter.drawText(content.adjusted(leadingWidth(), 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | textmetrics::wrapFlags(), m_message);
    if (!m_drawn) {
        // Set before the signal, so a slot that asks hasBeenDrawn() gets true. The painter is
        // still open here, so a directly connected slot must not delete the toast.
        m_drawn = true;
        Q_EMIT firstDrawn();
    }
}

} // namespace quorlin::ui::design
