#include "ui/chat/chatmessagerow.h"

#include "ui/chat/streaminganswerview.h"
#include "ui/design/apptheme.h"
#include "ui/design/quorlinbutton.h"
#include "ui/design/themedwidgets.h"
#include "ui/editors/markdowntextview.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quorlin::ui::chat {

using design::AppTheme;

namespace {

constexpr qreal bubbleRadius = 14;
constexpr int bubblePadding = 12;

} // namespace

ChatMessageRow::ChatMessageRow(const storage::Message &message, const QList<quorlin::chat::ChatReference> &references,
                               const QString &dataRoot, QWidget *parent)
    : QWidget(parent), m_message(message), m_references(references)
{
    setObjectName(QStringLiteral("message:") + message.id);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *text = new editors::MarkdownTextView(dataRoot);
    editors::MarkdownTextView::Content content;
    content.text = message.content;
    if (message.role == storage::MessageRole::user) {
        content.plain = true;
        content.bodySize = 14;
        content.hugsText = true;
        text->setContent(content);
        m_bubble = new QWidget;
        auto *inside = new QVBoxLayout(m_bubble);
        inside->setContentsMargins(bubblePadding, bubblePadding - 2, bubblePadding, bubblePadding - 2);
        inside->addWidget(text);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(m_bubble, 0);
        m_bubble->setMaximumWidth(600);
        column->addLayout(row);
        design::followTheme(this);
        return;
    }
    content.bodySize = StreamingAnswerView::bodySize;
    content.lineHeightMultiple = StreamingAnswerView::lineHeightMultiple;
    text->setContent(content);
    column->addWidget(makeAnswerHeader());
    column->addWidget(text);
    if (references.isEmpty())
        return;
    auto *sources = new QHBoxLayout;
    sources->setSpacing(8);
    for (const quorlin::chat::ChatReference &reference : references.mid(0, maxVisibleSources)) {
        auto *button = new design::QuorlinButton(reference.title,
                                                 design::QuorlinButtonStyle::outline(11.5));
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        connect(button, &QAbstractButton::clicked, this, [this, reference] { Q_EMIT referenceOpened(reference); });
        sources->addWidget(button);
    }
    sources->addStretch(1);
    column->addLayout(sources);
}

void ChatMessageRow::paintEvent(QPaintEvent *)
{
    if (!m_bubble)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::chipFill.current());
    painter.drawRoundedRect(QRectF(m_bubble->geometry()), bubbleRadius, bubbleRadius);
}

} // namespace quorlin::ui::chat
