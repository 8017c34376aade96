#include "ui/chat/streamingtextview.h"

#include "platform/threading.h"
#include "ui/design/accentcolorstore.h"
#include "ui/design/appearance.h"
#include "ui/editors/markdownrenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QTextDocument>

#include <cmath>
#include <memory>

namespace quorlin::ui::chat {

StreamingTextView::StreamingTextView(QString dataRoot, qreal bodySize, qreal lineHeightMultiple, QWidget *parent)
    : QTextEdit(parent), m_bodySize(bodySize), m_lineHeightMultiple(lineHeightMultiple),
      m_stream(*document(), {bodySize, lineHeightMultiple, std::move(dataRoot)})
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    document()->setDocumentMargin(0);
    // Colours are baked into the document: draw everything again in the new scheme or accent.
    const auto redrawAll = [this] {
        m_stream.reset();
        redraw();
    };
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this, redrawAll);
    connect(&design::AccentColorStore::shared(), &design::AccentColorStore::hexChanged, this, redrawAll);
}

void StreamingTextView::setMarkdown(const QString &text)
{
    Q_ASSERT(isGuiThread());
    if (text == m_text && m_renderCount > 0)
        return;
    m_text = text;
    redraw();
}

void StreamingTextView::redraw()
{
    ++m_renderCount;
    m_stream.show(m_text);
    updateGeometry();
}

int StreamingTextView::heightForWidth(int width) const
{
    if (width <= 0)
        return 20;
    qreal used = 0;
    if (std::abs(document()->textWidth() - width) < 0.5) {
        // The shown layout, which an update extends rather than redoes.
        used = document()->documentLayout()->documentSize().height();
    } else {
        std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setDocumentMargin(0);
        copy->setTextWidth(width);
        used = copy->documentLayout()->documentSize().height();
    }
    return std::max(20, int(std::ceil(used)) + 2);
}

QSize StreamingTextView::sizeHint() const
{
    const int offered = width() > 0 ? width() : 400;
    return {offered, heightForWidth(offered)};
}

void StreamingTextView::paintEvent(QPaintEvent *event)
{
    ++m_paintCount;
    QTextEdit::paintEvent(event);
}

void StreamingTextView::mousePressEvent(QMouseEvent *event)
{
    m_pressedAnchor = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    QTextEdit::mousePressEvent(event);
}

void StreamingTextView::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    const QString pressed = std::exchange(m_pressedAnchor, QString());
    if (event->button() != Qt::LeftButton || pressed.isEmpty() || anchorAt(event->position().toPoint()) != pressed)
        return;
    const QUrl url(pressed, QUrl::StrictMode);
    if (url.isValid() && editors::MarkdownRenderer::isOpenableLink(url))
        QDesktopServices::openUrl(url);
}

} // namespace quorlin::ui::chat
