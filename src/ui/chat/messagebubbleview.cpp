#include "ui/chat/messagebubbleview.h"

#include "chat/answermarkers.h"
#include "chat/messagebubblerules.h"
#include "markdown/markdownplaintext.h"
#include "platform/delayedcalls.h"
#include "ui/chat/streaminganswerview.h"
#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"
#include "ui/design/flowlayout.h"
#include "ui/design/paddedlabel.h"
#include "ui/design/quorlinbutton.h"
#include "ui/design/quorlinlabels.h"
#include "ui/design/symbolview.h"
#include "ui/design/themedwidgets.h"
#include "ui/editors/markdowntextview.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorlin::ui::chat {

using design::AppTheme;
using design::PaddedLabel;
using quorlin::chat::ChatReference;
using quorlin::chat::ChatReferenceKind;

namespace {

constexpr int bubbleMaximumWidth = 540;
constexpr QSize thumbnailSize(132, 92);
constexpr int chipMaximumWidth = 290;

// The user's bubble: rounded 14 at every corner but the bottom trailing one, which is 4.
QPainterPath userBubblePath(const QRectF &r)
{
    constexpr qreal big = 14;
    constexpr qreal small = 4;
    QPainterPath path;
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

// The image scaled to fill the thumbnail's frame, the overflow cut off centred; none when the
// file cannot be decoded.
std::optional<QPixmap> thumbnail(const QString &path, qreal pixelRatio)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const QSize frame = (QSizeF(thumbnailSize) * pixelRatio).toSize();
    const QImage scaled = image.scaled(frame, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap cropped = QPixmap::fromImage(scaled.copy((scaled.width() - frame.width()) / 2,
                                                     (scaled.height() - frame.height()) / 2, frame.width(),
                                                     frame.height()));
    cropped.setDevicePixelRatio(pixelRatio);
    return cropped;
}

class Thumbnail : public QWidget {
public:
    explicit Thumbnail(QPixmap pixmap) : m_pixmap(std::move(pixmap)) { setFixedSize(thumbnailSize); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        clip.addRoundedRect(frame, 8, 8);
        painter.save();
        painter.setClipPath(clip);
        painter.drawPixmap(rect(), m_pixmap);
        painter.restore();
        painter.setPen(QPen(AppTheme::border.current(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(clip);
    }

private:
    QPixmap m_pixmap;
};

// A button whose face is a row of parts laid out inside it; the parts take no clicks.
class RowButton : public QAbstractButton {
public:
    explicit RowButton(QMargins padding, int spacing)
    {
        setCursor(Qt::PointingHandCursor);
        m_row = new QHBoxLayout(this);
        m_row->setContentsMargins(padding);
        m_row->setSpacing(spacing);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void add(QWidget *part)
    {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_row->addWidget(part, 0, Qt::AlignVCenter);
    }
    QHBoxLayout *row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *) override {}

private:
    QHBoxLayout *m_row;
};

// One reference under an answer: its kind's symbol and title, outlined, tinted while its card
// is open.
class ReferenceChip : public RowButton {
public:
    ReferenceChip(const ChatReference &reference, bool open) : RowButton(QMargins(7, 5, 10, 5), 6), m_open(open)
    {
        setObjectName(QStringLiteral("referenceChip"));
        const bool wiki = reference.kind == ChatReferenceKind::wiki;
        auto *symbol = new design::SymbolView(wiki ? QStringLiteral("books.vertical") : QStringLiteral("note.text"), 12,
                                              AppTheme::textSecondary);
        symbol->setAccessibleName(wiki ? QStringLiteral("위키") : QStringLiteral("메모"));
        add(symbol);
        auto *title = new PaddedLabel(reference.title, PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textPrimary));
        add(title);
        setToolTip(reference.title);
        setAccessibleName(reference.title);
        setMaximumWidth(chipMaximumWidth);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    bool isOpen() const { return m_open; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(m_open ? QBrush(AppTheme::accentSoftFill().current()) : QBrush(Qt::NoBrush));
        painter.setPen(QPen(m_open ? AppTheme::accentOutline().current() : AppTheme::border.current(), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    bool m_open;
};

design::QuorlinButton *textButton(const QString &label, qreal size, design::AdaptiveColor tint, const QString &help = {})
{
    auto *button = new design::QuorlinButton(label, design::QuorlinButtonStyle::text(size, tint));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!help.isEmpty())
        button->setToolTip(help);
    return button;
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
    const int textWidth = qMax(1, user ? qMin(width, bubbleMaximumWidth) - 28 : width);
    const QRect bounds = metrics.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap, m_message.content);
    const int lines = qMax(1, bounds.height() / qMax(1, metrics.lineSpacing()));
    if (user)
        return int(lines * 14 * 1.6) + 22;
    const int body = int(lines * StreamingAnswerView::bodySize * StreamingAnswerView::lineHeightMultiple);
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
    // Read once, here: a repaint must not read the database or the image files again.
    const QStringList paths = quorlin::chat::attachmentImagePaths(m_references, m_services.findSource, m_services.dataRoot);
    for (const QString &path : paths)
        if (std::optional<QPixmap> image = thumbnail(path, devicePixelRatioF()))
            m_thumbnails.append(*image);
    if (!m_thumbnails.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addStretch(1);
        for (const QPixmap &image : std::as_const(m_thumbnails))
            row->addWidget(new Thumbnail(image), 0, Qt::AlignVCenter);
        column->addLayout(row);
    }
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

void MessageBubbleView::buildAnswer()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QWidget *header = makeAnswerHeader();
    auto *copy = new RowButton(QMargins(0, 0, 0, 0), 4);
    copy->setObjectName(QStringLiteral("copyButton"));
    copy->add(new design::SymbolView(QStringLiteral("doc.on.doc"), 10, AppTheme::textTertiary));
    copy->add(new PaddedLabel(QStringLiteral("복사"), PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary)));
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
    evidence->addWidget(chips);
    column->addWidget(m_evidence);
    rebuildChips();
}

QList<QAbstractButton *> MessageBubbleView::chips() const
{
    QList<QAbstractButton *> found;
    if (!m_evidence)
        return found;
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
        delete item->widget();
        delete item;
    }
    m_reveal = nullptr;
    const qsizetype visible = m_showAll ? m_references.size() : qMin<qsizetype>(maxVisibleSources, m_references.size());
    for (const ChatReference &reference : m_references.mid(0, visible)) {
        auto *chip = new ReferenceChip(reference, m_expanded && m_expanded->id == reference.id);
        connect(chip, &QAbstractButton::clicked, this, [this, reference] { toggle(reference); });
        flow->addWidget(chip);
    }
    if (const qsizetype hidden = m_references.size() - visible; hidden > 0) {
        PaddedLabel::Look look = PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textSecondary);
        look.padding = QSizeF(10, 5);
        look.radius = 8;
        look.border = [] { return AppTheme::hairline.current(); };
        auto *reveal = new RowButton(QMargins(0, 0, 0, 0), 0);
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
    m_expanded = reference;
    if (m_card) {
        m_card->setReference(reference);
    } else {
        m_card = new InlineReferenceCard(reference, m_services, this);
        connect(m_card, &InlineReferenceCard::closeRequested, this, &MessageBubbleView::closeCard);
        connect(m_card, &InlineReferenceCard::openFullRequested, this, [this] {
            if (m_expanded)
                Q_EMIT referenceOpened(*m_expanded);
        });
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
        m_card->retire();
        m_card->hide();
        m_card->deleteLater();
        m_card = nullptr;
    }
    rebuildChips();
}

void MessageBubbleView::copy()
{
    const QString text = quorlin::chat::stripUsedMarkers(m_message.content);
    QGuiApplication::clipboard()->setText(markdown::markdownPlainText(text));
    ++m_copied;
    refreshCopy();
    // Every press has its own reset; the label turns back with the first. The bubble is the
    // context, so a reset after it is gone never runs.
    platform::DelayedCalls &calls = m_services.calls ? *m_services.calls : platform::DelayedCalls::system();
    calls.callLater(std::chrono::milliseconds(copiedMs), this, [this] {
        m_copied = 0;
        refreshCopy();
    });
}

void MessageBubbleView::refreshCopy()
{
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
    m_copy->updateGeometry();
}

void MessageBubbleView::finishBuild()
{
    // Children made after the row was shown stay hidden unless shown.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->show();
    updateGeometry();
}

void MessageBubbleView::paintEvent(QPaintEvent *)
{
    if (!m_bubble)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(userBubblePath(QRectF(m_bubble->geometry())), AppTheme::accentSoftFill().current());
}

// ---- InlineReferenceCard ----

const QString InlineReferenceCard::emptyText = QStringLiteral("정리본이 아직 없어요.");

InlineReferenceCard::InlineReferenceCard(const ChatReference &reference, const MessageBubbleServices &services,
                                         QWidget *parent)
    : QWidget(parent),
      m_reference(reference),
      m_services(services),
      m_badgeSlot(new QWidget),
      m_title(new PaddedLabel(QString(), PaddedLabel::oneLine(13.5, AppTheme::emphasisWeight, AppTheme::textPrimary))),
      m_open(textButton(QStringLiteral("전체 보기"), 11.5, AppTheme::textPrimary, QStringLiteral("옆 칸에서 열어요"))),
      m_close(textButton(QStringLiteral("닫기"), 11.5, AppTheme::textSecondary)),
      m_empty(new PaddedLabel(emptyText, PaddedLabel::oneLine(13, QFont::Normal, AppTheme::textTertiary))),
      m_text(new editors::MarkdownTextView(services.dataRoot)),
      m_more(textButton(QStringLiteral("… 더 보기"), 13, AppTheme::textPrimary, QStringLiteral("옆 칸에서 전체를 열어요")))
{
    setObjectName(QStringLiteral("inlineReferenceCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *badgeRow = new QHBoxLayout(m_badgeSlot);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    m_badgeSlot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(m_badgeSlot, 0, Qt::AlignVCenter);
    header->addWidget(m_title, 1, Qt::AlignVCenter);
    header->addWidget(m_open, 0, Qt::AlignVCenter);
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(m_empty);
    column->addWidget(m_text);
    column->addWidget(m_more, 0, Qt::AlignLeft);
    connect(m_open, &QAbstractButton::clicked, this, &InlineReferenceCard::openFullRequested);
    connect(m_more, &QAbstractButton::clicked, this, &InlineReferenceCard::openFullRequested);
    connect(m_close, &QAbstractButton::clicked, this, &InlineReferenceCard::closeRequested);
    design::followTheme(this);
    setReference(reference);
}

void InlineReferenceCard::setReference(const ChatReference &reference)
{
    m_reference = reference;
    // The previous preview stays until the new one is read (and when it cannot be).
    if (QLayoutItem *old = m_badgeSlot->layout()->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    const bool wiki = reference.kind == ChatReferenceKind::wiki;
    auto *badge = wiki ? new design::QuorlinBadge(QStringLiteral("위키"), {design::ThemeColor{0xFFFFFF, 1}, design::ThemeColor{0xFFFFFF, 1}},
                                                  {AppTheme::accent(), AppTheme::accent()}, 10)
                       : new design::QuorlinBadge(QStringLiteral("메모"), AppTheme::textSecondary, AppTheme::subtleFill, 10);
    m_badgeSlot->layout()->addWidget(badge);
    m_title->setText(reference.title);
    refresh();
    // Read on the next turn, and only for the reference still shown: the card is the context,
    // so a read after it is gone never runs.
    const int generation = ++m_generation;
    QMetaObject::invokeMethod(this, [this, generation] {
        if (generation == m_generation)
            load();
    }, Qt::QueuedConnection);
}

void InlineReferenceCard::load()
{
    std::optional<QString> source;
    if (m_reference.kind == ChatReferenceKind::memo) {
        const auto memo = m_services.findSource ? m_services.findSource(m_reference.id) : std::nullopt;
        if (memo)
            source = quorlin::chat::memoPreviewSource(
                *memo, m_services.sourceMarkdown ? m_services.sourceMarkdown(*memo) : std::nullopt);
    } else {
        const auto page = m_services.findWiki ? m_services.findWiki(m_reference.id) : std::nullopt;
        if (page)
            source = quorlin::chat::wikiPreviewSource(
                *page, m_services.wikiMarkdown ? m_services.wikiMarkdown(*page) : std::nullopt);
    }
    if (!source)
        return;
    m_preview = quorlin::chat::referencePreviewText(*source);
    refresh();
}

bool InlineReferenceCard::isShortened() const
{
    return m_preview && !m_preview->isEmpty() && m_preview->trimmed().endsWith(u'…');
}

QString InlineReferenceCard::shownText() const
{
    if (!m_preview || m_preview->isEmpty())
        return emptyText;
    if (!isShortened())
        return *m_preview;
    const QString trimmed = m_preview->trimmed();
    return trimmed.left(trimmed.size() - 1).trimmed();
}

void InlineReferenceCard::refresh()
{
    const bool empty = !m_preview || m_preview->isEmpty();
    m_empty->setVisible(empty);
    m_text->setVisible(!empty);
    m_more->setVisible(isShortened());
    if (!empty) {
        editors::MarkdownTextView::Content content;
        content.text = shownText();
        content.bodySize = 13;
        content.lineHeightMultiple = 1.7;
        m_text->setContent(content);
    }
    updateGeometry();
}

void InlineReferenceCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(AppTheme::raisedSurface.current());
    painter.setPen(QPen(AppTheme::accentOutline().current(), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
}

} // namespace quorlin::ui::chat
