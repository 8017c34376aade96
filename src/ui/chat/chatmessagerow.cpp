/*
 * Shows one stored message in two stages. Until build() runs, the row has no children and
 * heightForWidth() estimates from font metrics; afterwards the layout that build() installs gives
 * the height. Each path of build() that makes parts ends in finishBuild(), which shows them and
 * has the parent layout ask for the size again. Only a user's row has a bubble, so paintEvent()
 * draws nothing for an answer.
 */
#include "ui/chat/chatmessagerow.h"

#include "ui/chat/streaminganswerview.h"
#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"
#include "ui/design/quorlinbutton.h"
#include "ui/design/themedwidgets.h"
#include "ui/editors/markdowntextview.h"

#include <QFontMetrics>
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
    : QWidget(parent), m_message(message), m_references(references), m_dataRoot(dataRoot)
{
    setObjectName(QStringLiteral("message:") + message.id);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ChatMessageRow::heightForWidth(int width) const
{
    if (m_built)
        return QWidget::heightForWidth(width);
    // Until built: the text's wrapped height at the body's line height, with the header and the
    // reference row of an answer, so the list's length is close before any row is drawn.
    const bool user = m_message.role == storage::MessageRole::user;
    const QFontMetrics metrics(design::designFont(user ? 14 : StreamingAnswerView::bodySize));
    // A bubble is at most 600 wide with 12 of padding on both sides, so at a width of 800 a
    // question wraps at 576. The floor of 1 keeps a very narrow row from giving a negative width.
    const int textWidth = qMax(1, user ? qMin(width, 600) - 2 * bubblePadding : width);
    const QRect bounds = metrics.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap, m_message.content);
    // At least one line, so an empty message still takes up space.
    const int lines = qMax(1, bounds.height() / qMax(1, metrics.lineSpacing()));
    if (user)
        return lines * metrics.lineSpacing() + 2 * (bubblePadding - 2);
    const int body = int(lines * StreamingAnswerView::bodySize * StreamingAnswerView::lineHeightMultiple);
    // The tens match the column's spacing in build(). A body of 100 gives 130, or 168 with
    // references.
    return 20 + 10 + body + (m_references.isEmpty() ? 0 : 10 + 28);
}

QSize ChatMessageRow::sizeHint() const
{
    return m_built ? QWidget::sizeHint() : QSize(400, heightForWidth(400));
}

void ChatMessageRow::build()
{
    // A widget takes only one layout, so a second call must stop here.
    if (m_built)
        return;
    m_built = true;
    const storage::Message &message = m_message;
    const QList<quorlin::chat::ChatReference> &references = m_references;
    const QString &dataRoot = m_dataRoot;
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
        finishBuild();
        return;
    }
    content.bodySize = StreamingAnswerView::bodySize;
    content.lineHeightMultiple = StreamingAnswerView::lineHeightMultiple;
    text->setContent(content);
    column->addWidget(makeAnswerHeader());
    column->addWidget(text);
    if (references.isEmpty()) {
        finishBuild();
        return;
    }
    auto *sources = new QHBoxLayout;
    sources->setSpacing(8);
    // mid() stops at the end of the list, so fewer than four references need no check.
    for (const quorlin::chat::ChatReference &reference : references.mid(0, maxVisibleSources)) {
        auto *button = new design::QuorlinButton(reference.title,
                                                 design::QuorlinButtonStyle::outline(11.5));
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        // The lambda keeps its own copy of the reference, because the loop's is gone by the time
        // of a click.
        connect(button, &QAbstractButton::clicked, this, [this, reference] { Q_EMIT referenceOpened(reference); });
        sources->addWidget(button);
    }
    sources->addStretch(1);
    column->addLayout(sources);
    finishBuild();
}

void ChatMessageRow::finishBuild()
{
    // Children made after the row was shown stay hidden unless shown.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->show();
    updateGeometry();
}

void ChatMessageRow::paintEvent(QPaintEvent *)
{
    if (!m_bubble)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::chipFill.current());
    // The bubble is a direct child of the row although it sits in an inner layout, so its geometry
    // is already in the row's coordinates.
    painter.drawRoundedRect(QRectF(m_bubble->geometry()), bubbleRadius, bubbleRadius);
}

} // namespace quorlin::ui::chat
