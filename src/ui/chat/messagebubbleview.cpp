/*
 * Shows one stored message as a row that costs only a height estimate until build() lays out
 * either a question's tinted bubble or an answer with its copy button, chips and card. Thumbnails
 * are decoded on a worker pool and join the row when the read returns. Chip state lives in
 * m_expanded and m_showAll: toggle(), closeCard() and revealAll() change it, then rebuildChips()
 * remakes the chips from it. The copy label follows m_copied in the same way, through
 * refreshCopy().
 */
#include "ui/chat/messagebubbleview.h"

#include "chat/answermarkers.h"
#include "chat/messagebubblerules.h"
#include "markdown/markdownplaintext.h"
#include "platform/delayedcalls.h"
#include "platform/whenfinished.h"
#include "platform/workpool.h"
#include "ui/chat/bubblereferencechip.h"
#include "ui/chat/bubblerowbutton.h"
#include "ui/chat/bubblethumbnail.h"
#include "ui/chat/streaminganswerview.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/containers/flowlayout.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/editors/markdowntextview.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorlin::ui::chat {

using design::AppTheme;
using design::PaddedLabel;
using quorlin::chat::ChatReference;
using quorlin::chat::ChatReferenceKind;

namespace {

// Used both by the height estimate and as the built bubble's maximum width, so the two wrap the
// text alike.
constexpr int bubbleMaximumWidth = 540;

// The user's bubble: rounded 14 at every corner but the bottom trailing one, which is 4.
QPainterPath userBubblePath(const QRectF &r)
{
    constexpr qreal big = 14;
    constexpr qreal small = 4;
    QPainterPath path;
    // The outline runs clockwise from just after the top left corner. Qt measures arc angles
    // counter-clockwise from three o'clock, so each corner sweeps -90: the top right one goes from
    // 90 (its top) to 0 (its right side). Each arc must start where the line before it ends, or
    // arcTo() adds a joining line.
    path.moveTo(r.left() + big, r.top());
    path.lineTo(r.right() - big, r.top());
    path.arcTo(QRectF(r.right() - 2 * big, r.top(), 2 * big, 2 * big), 90, -90);
    path.lineTo(r.right(), r.bottom() - small);
    path.arcTo(QRectF(r.right() - 2 * small, r.bottom() - 2 * small, 2 * small, 2 * small), 0, -90);
    path.lineTo(r.left() + big, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * big, 2 * big, 2 * big), 270, -90);
    path.lineTo(r.left(), r.top() + big);
    path.arcTo(QRectF(r.left(), r.top(), 2 * big, 2 * big), 180, -90);
    path.closeSubpath();
    return path;
}

// The image scaled to fill the thumbnail's frame (in device pixels), the overflow cut off
// centred; none when the file cannot be decoded. Any thread.
std::optional<QImage> thumbnail(const QString &path, const QSize &frame)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file, so the scaling and cropping below work on the
    // picture as it is meant to be seen.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Expanding makes both sides at least as large as the frame, so the crop has no empty edge.
    // For a 132×92 frame, a 400×300 image becomes 132×99, and the copy starts at row (99 - 92) / 2
    // = 3 and keeps 92 rows.
    const QImage scaled = image.scaled(frame, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - frame.width()) / 2, (scaled.height() - frame.height()) / 2, frame.width(),
                       frame.height());
}

} // namespace

// ---- MessageBubbleView ----

MessageBubbleView::MessageBubbleView(const storage::Message &message, const QList<ChatReference> &references,
                                     MessageBubbleServices services, QWidget *parent)
    : QWidget(parent), m_message(message), m_references(references), m_services(std::move(services))
{
    setObjectName(QStringLiteral("message:") + message.id);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int MessageBubbleView::heightForWidth(int width) const
{
    if (m_built)
        return QWidget::heightForWidth(width);
    // Until built: the text's wrapped height at the body's line height, with the header and the
    // reference row of an answer, so the list's length is close before any row is drawn.
    const bool user = m_message.role == storage::MessageRole::user;
    const QFontMetrics metrics(design::designFont(user ? 14 : StreamingAnswerView::bodySize));
    // The 28 is the bubble's left and right inner margins, 14 each, as set in buildUser(). A 600
    // wide row is capped at 540 and wraps its text at 512; the lower bound of 1 keeps the width
    // positive in a very narrow row.
    const int textWidth = qMax(1, user ? qMin(width, bubbleMaximumWidth) - 28 : width);
    const QRect bounds = metrics.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap, m_message.content);
    // At least one line is counted, so an empty message still has a height.
    const int lines = qMax(1, bounds.height() / qMax(1, metrics.lineSpacing()));
    // The 22 is the bubble's top and bottom margins, 11 each. One line gives int(22.4) + 22 = 44,
    // two give int(44.8) + 22 = 66. The images' row is not counted, since it is empty until the
    // read returns.
    if (user)
        return int(lines * 14 * 1.6) + 22;
    const int body = int(lines * StreamingAnswerView::bodySize * StreamingAnswerView::lineHeightMultiple);
    // The header is taken as 20 high and the reference row as 48; each 10 is the spacing of the
    // column in buildAnswer(). These have to be kept in step with that layout for the estimate to
    // stay close.
    return 20 + 10 + body + (m_references.isEmpty() ? 0 : 10 + 48);
}

QSize MessageBubbleView::sizeHint() const
{
    return m_built ? QWidget::sizeHint() : QSize(400, heightForWidth(400));
}

void MessageBubbleView::build()
{
    if (m_built)
        return;
    // Set before the parts are made, so a size asked for during the build comes from the layout
    // and no longer from the estimate, and a repeated call cannot build a second set.
    m_built = true;
    if (m_message.role == storage::MessageRole::user)
        buildUser();
    else
        buildAnswer();
    design::followTheme(this);
    finishBuild();
}

void MessageBubbleView::buildUser()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The images' row stays empty (and takes no room) until they are read.
    auto *images = new QHBoxLayout;
    images->setSpacing(6);
    images->addStretch(1);
    column->addLayout(images);
    // Only starts the read; the images are added to this row later, after the bubble below it has
    // been made.
    readThumbnails(*images);
    m_text = new editors::MarkdownTextView(m_services.dataRoot);
    editors::MarkdownTextView::Content content;
    content.text = m_message.content;
    content.plain = true;
    content.bodySize = 14;
    content.lineHeightMultiple = 1.6;
    content.hugsText = true;
    m_text->setContent(content);
    m_bubble = new QWidget;
    m_bubble->setObjectName(QStringLiteral("userBubble"));
    auto *inside = new QVBoxLayout(m_bubble);
    inside->setContentsMargins(14, 11, 14, 11);
    inside->addWidget(m_text);
    m_bubble->setMaximumWidth(bubbleMaximumWidth);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_bubble, 0);
    column->addLayout(row);
}

void MessageBubbleView::readThumbnails(QHBoxLayout &row)
{
    // Read once, off the GUI thread: the references are looked up in the database and the image
    // files decoded, neither of which a repaint or a busy queue may hold the window up for.
    const qreal pixelRatio = devicePixelRatioF();
    // The frame is converted to device pixels so the images stay sharp on a scaled screen: at a
    // ratio of 1.5, 132×92 becomes 198×138.
    const QSize frame = (QSizeF(BubbleThumbnail::frameSize) * pixelRatio).toSize();
    ++m_reads;
    // The worker gets copies of the references and services and never touches the widget. It calls
    // findSource on a pool thread, so that function must be usable there. It produces QImage,
    // because pixmaps belong to the GUI thread.
    auto read = QtConcurrent::run(&platform::workPool(), [references = m_references, services = m_services, frame] {
        QList<QImage> images;
        for (const QString &path :
             quorlin::chat::attachmentImagePaths(references, services.findSource, services.dataRoot))
            if (std::optional<QImage> image = thumbnail(path, frame))
                images.append(*image);
        return images;
    });
    platform::whenFinished(read, this, [this, row = QPointer<QHBoxLayout>(&row), pixelRatio](const QList<QImage> &images) {
        // Counted down before the row is checked, so isReading() ends even when the row has gone
        // and the images are dropped.
        --m_reads;
        if (!row)
            return;
        for (const QImage &image : images) {
            QPixmap pixmap = QPixmap::fromImage(image);
            // Brings the device-pixel image back to its logical size; without it, a 198×138 pixmap
            // would be laid out at that size instead of 132×92.
            pixmap.setDevicePixelRatio(pixelRatio);
            m_thumbnails.append(pixmap);
            auto *shown = new BubbleThumbnail(pixmap);
            row->addWidget(shown, 0, Qt::AlignVCenter);
            shown->show();
        }
        updateGeometry();
    });
}

void MessageBubbleView::buildAnswer()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QWidget *header = makeAnswerHeader();
    auto *copy = new BubbleRowButton(QMargins(0, 0, 0, 0), 4);
    copy->setObjectName(QStringLiteral("copyButton"));
    // The symbol must stay first and the label second: refreshCopy() finds them by position in the
    // button's layout.
    copy->add(new design::SymbolView(QStringLiteral("doc.on.doc"), 10, AppTheme::textTertiary));
    copy->add(new PaddedLabel(QStringLiteral("복사"), PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary)));
    // The cast is unchecked, so the header has to keep a horizontal box as its layout.
    static_cast<QHBoxLayout *>(header->layout())->addWidget(copy, 0, Qt::AlignVCenter);
    m_copy = copy;
    connect(copy, &QAbstractButton::clicked, this, &MessageBubbleView::copy);
    column->addWidget(header);

    m_text = new editors::MarkdownTextView(m_services.dataRoot);
    editors::MarkdownTextView::Content content;
    content.text = quorlin::chat::stripUsedMarkers(m_message.content);
    content.bodySize = StreamingAnswerView::bodySize;
    content.lineHeightMultiple = StreamingAnswerView::lineHeightMultiple;
    m_text->setContent(content);
    column->addWidget(m_text);

    // Without references m_evidence stays null, which chips() and rebuildChips() take to mean
    // there is nothing to list.
    if (m_references.isEmpty())
        return;
    m_evidence = new QWidget;
    m_evidence->setObjectName(QStringLiteral("evidence"));
    auto *evidence = new QVBoxLayout(m_evidence);
    evidence->setContentsMargins(0, 0, 0, 0);
    evidence->setSpacing(6);
    evidence->addWidget(new PaddedLabel(QStringLiteral("근거"),
                                        PaddedLabel::oneLine(11, AppTheme::labelWeight, AppTheme::textTertiary)));
    auto *chips = new QWidget;
    new design::FlowLayout(6, 6, chips);
    // The chips' area has to be the second item, after the label, because rebuildChips() takes it
    // by index 1.
    evidence->addWidget(chips);
    column->addWidget(m_evidence);
    rebuildChips();
}

QList<QAbstractButton *> MessageBubbleView::chips() const
{
    QList<QAbstractButton *> found;
    if (!m_evidence)
        return found;
    // The search also finds the reveal button; the object name keeps it out of the result.
    for (QAbstractButton *button : m_evidence->findChildren<QAbstractButton *>())
        if (button->objectName() == u"referenceChip")
            found.append(button);
    return found;
}

void MessageBubbleView::rebuildChips()
{
    if (!m_evidence)
        return;
    QWidget *chipsArea = m_evidence->layout()->itemAt(1)->widget();
    QLayout *flow = chipsArea->layout();
    while (QLayoutItem *item = flow->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so both are deleted here.
        delete item->widget();
        delete item;
    }
    // The old reveal button was deleted with the chips, so the pointer is cleared before anything
    // can read it.
    m_reveal = nullptr;
    // With seven references and the limit of four, four chips are made and the button reads "+3개
    // 더보기". With four or fewer, or after revealAll(), nothing is hidden and no button is made.
    const qsizetype visible = m_showAll ? m_references.size() : qMin<qsizetype>(maxVisibleSources, m_references.size());
    for (const ChatReference &reference : m_references.mid(0, visible)) {
        // The id alone is compared, so two references sharing an id are both marked as open.
        auto *chip = new BubbleReferenceChip(reference, m_expanded && m_expanded->id == reference.id);
        // The reference is captured by value because the list being looped over is a temporary
        // that ends with the loop.
        connect(chip, &QAbstractButton::clicked, this, [this, reference] { toggle(reference); });
        flow->addWidget(chip);
    }
    if (const qsizetype hidden = m_references.size() - visible; hidden > 0) {
        PaddedLabel::Look look = PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textSecondary);
        look.padding = QSizeF(10, 5);
        look.radius = 8;
        look.border = [] { return AppTheme::hairline.current(); };
        auto *reveal = new BubbleRowButton(QMargins(0, 0, 0, 0), 0);
        reveal->setObjectName(QStringLiteral("revealButton"));
        reveal->add(new PaddedLabel(QStringLiteral("+%1개 더보기").arg(hidden), look));
        connect(reveal, &QAbstractButton::clicked, this, &MessageBubbleView::revealAll);
        flow->addWidget(reveal);
        m_reveal = reveal;
    }
    for (QWidget *child : chipsArea->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->show();
    updateGeometry();
}

void MessageBubbleView::revealAll()
{
    m_showAll = true;
    rebuildChips();
}

void MessageBubbleView::toggle(const ChatReference &reference)
{
    if (m_expanded && m_expanded->id == reference.id) {
        closeCard();
        return;
    }
    // Set before rebuildChips() runs below, since that reads it to mark the open chip.
    m_expanded = reference;
    if (m_card) {
        // An open card is switched to the new reference and keeps its connections. Choosing A,
        // then B, then B again creates one card, switches it, then closes it.
        m_card->setReference(reference);
    } else {
        m_card = new InlineReferenceCard(reference, m_services, this);
        connect(m_card, &InlineReferenceCard::closeRequested, this, &MessageBubbleView::closeCard);
        connect(m_card, &InlineReferenceCard::openFullRequested, this, [this] {
            // Reads m_expanded at the time of the press instead of capturing the reference, which
            // would be out of date once the card had been switched to another one.
            if (m_expanded)
                Q_EMIT referenceOpened(*m_expanded);
        });
        // Needs the layout made by build(), so a card can only be opened on a built row.
        layout()->addWidget(m_card);
        m_card->show();
    }
    rebuildChips();
}

void MessageBubbleView::closeCard()
{
    m_expanded.reset();
    if (m_card) {
        layout()->removeWidget(m_card);
        // Makes a preview read that is still to come count as outdated, so it writes nothing into
        // the closing card.
        m_card->retire();
        m_card->hide();
        // The call may come from the card's own closeRequested signal, so its deletion waits for
        // the event loop. Clearing m_card at once lets the next toggle() make a fresh card.
        m_card->deleteLater();
        m_card = nullptr;
    }
    rebuildChips();
}

void MessageBubbleView::copy()
{
    // The markers are stripped as they are for display, so the copied text does not contain what
    // the row hides.
    const QString text = quorlin::chat::stripUsedMarkers(m_message.content);
    QGuiApplication::clipboard()->setText(markdown::markdownPlainText(text));
    ++m_copied;
    refreshCopy();
    // Every press has its own reset; the label turns back with the first. The bubble is the
    // context, so a reset after it is gone never runs.
    platform::DelayedCalls &calls = m_services.calls ? *m_services.calls : platform::DelayedCalls::system();
    calls.callLater(std::chrono::milliseconds(copiedMs), this, [this] {
        // Set to zero, not counted down: after presses at 0 and 1000 ms, the reset at 1500 ms
        // turns the label back and the one at 2500 ms changes nothing.
        m_copied = 0;
        refreshCopy();
    });
}

void MessageBubbleView::refreshCopy()
{
    // Before build(), and on a user's message, there is no button; copy() still fills the
    // clipboard then.
    if (!m_copy)
        return;
    const bool copied = m_copied > 0;
    const design::AdaptiveColor color = copied ? design::AdaptiveColor{AppTheme::success, AppTheme::success}
                                               : AppTheme::textTertiary;
    auto *symbol = static_cast<design::SymbolView *>(m_copy->layout()->itemAt(0)->widget());
    auto *label = static_cast<PaddedLabel *>(m_copy->layout()->itemAt(1)->widget());
    symbol->setSymbol(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    symbol->setColor(color);
    label->setText(copied ? QStringLiteral("복사됨") : QStringLiteral("복사"));
    label->setLook(PaddedLabel::oneLine(11.5, QFont::Normal, color));
    m_copy->setAccessibleName(label->text());
    // The two labels differ in width, so the header has to lay the button out again.
    m_copy->updateGeometry();
}

void MessageBubbleView::finishBuild()
{
    // Children made after the row was shown stay hidden unless shown.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->show();
    // The row's height changes here from the estimate to the layout's own, so the parent has to
    // ask for it again.
    updateGeometry();
}

void MessageBubbleView::paintEvent(QPaintEvent *)
{
    if (!m_bubble)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill is drawn by this view, beneath its child: the bubble's geometry is already in the
    // view's coordinates, and the bubble itself is a plain widget that only holds the text.
    painter.fillPath(userBubblePath(QRectF(m_bubble->geometry())), AppTheme::accentSoftFill().current());
}

} // namespace quorlin::ui::chat
