/*
 * Shows a preview of one memo or wiki page in a framed card with buttons to open it in full or
 * close it. setReference() changes badge and title at once and queues load(), which reads the
 * preview on the work pool and hands it back to the card; refresh() then chooses between the empty
 * text, the preview and the "more" button. m_generation ties these steps together: it rises with
 * every reference, and a queued load or a finished read carrying an older number is dropped.
 */
#include "ui/chat/inlinereferencecard.h"

#include "chat/messagebubblerules.h"
#include "platform/whenfinished.h"
#include "platform/workpool.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/editors/markdowntextview.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorlin::ui::chat {

using design::AppTheme;
using design::PaddedLabel;
using quorlin::chat::ChatReference;
using quorlin::chat::ChatReferenceKind;

namespace {

design::QuorlinButton *inlineReferenceCardTextButton(const QString &label, qreal size, design::AdaptiveColor tint, const QString &help = {})
{
    auto *button = new design::QuorlinButton(label, design::QuorlinButtonStyle::text(size, tint));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!help.isEmpty())
        button->setToolTip(help);
    return button;
}

} // namespace

const QString InlineReferenceCard::emptyText = QStringLiteral("정리본이 아직 없어요.");

InlineReferenceCard::InlineReferenceCard(const ChatReference &reference, const MessageBubbleServices &services,
                                         QWidget *parent)
    : QWidget(parent),
      m_reference(reference),
      m_services(services),
      m_badgeSlot(new QWidget),
      m_title(new PaddedLabel(QString(), PaddedLabel::oneLine(13.5, AppTheme::emphasisWeight, AppTheme::textPrimary))),
      m_open(inlineReferenceCardTextButton(QStringLiteral("전체 보기"), 11.5, AppTheme::textPrimary, QStringLiteral("옆 칸에서 열어요"))),
      m_close(inlineReferenceCardTextButton(QStringLiteral("닫기"), 11.5, AppTheme::textSecondary)),
      m_empty(new PaddedLabel(emptyText, PaddedLabel::oneLine(13, QFont::Normal, AppTheme::textTertiary))),
      m_text(new editors::MarkdownTextView(services.dataRoot)),
      m_more(inlineReferenceCardTextButton(QStringLiteral("… 더 보기"), 13, AppTheme::textPrimary, QStringLiteral("옆 칸에서 전체를 열어요")))
{
    setObjectName(QStringLiteral("inlineReferenceCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *badgeRow = new QHBoxLayout(m_badgeSlot);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    // The fixed policy keeps the slot at the badge's own size, which leaves the spare width of the
    // header to the title.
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
    // Comes last because it fills the badge slot and the title and calls refresh(), which needs
    // all the widgets to exist; it also queues the first read.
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
    // Two references set in the same turn queue two calls, with numbers 1 and 2; the first finds
    // m_generation at 2 and does nothing, so only the second reads.
    QMetaObject::invokeMethod(this, [this, generation] {
        if (generation == m_generation)
            load();
    }, Qt::QueuedConnection);
}

// Runs on a worker thread, so the service callbacks must be callable there. No value means that
// the record was not found or has no preview source; a callback that is not set counts as finding
// nothing.
std::optional<QString> InlineReferenceCard::readPreview(const ChatReference &reference,
                                                        const MessageBubbleServices &services)
{
    std::optional<QString> source;
    if (reference.kind == ChatReferenceKind::memo) {
        // A record whose markdown cannot be had is still passed on, with no markdown, and the
        // preview source function decides what to make of it.
        const auto memo = services.findSource ? services.findSource(reference.id) : std::nullopt;
        if (memo)
            source = quorlin::chat::memoPreviewSource(
                *memo, services.sourceMarkdown ? services.sourceMarkdown(*memo) : std::nullopt);
    } else {
        const auto page = services.findWiki ? services.findWiki(reference.id) : std::nullopt;
        if (page)
            source = quorlin::chat::wikiPreviewSource(
                *page, services.wikiMarkdown ? services.wikiMarkdown(*page) : std::nullopt);
    }
    if (!source)
        return std::nullopt;
    return quorlin::chat::referencePreviewText(*source);
}

void InlineReferenceCard::load()
{
    // The record and its note file are read off the GUI thread; the preview is shown only for
    // the reference still shown when it is back (the card is the context of the hand-back).
    const int generation = m_generation;
    ++m_reads;
    // The reference and the services are copied into the task, which does not touch the card and
    // can therefore finish after the card is gone.
    platform::whenFinished(QtConcurrent::run(&platform::workPool(),
                                             [reference = m_reference, services = m_services] {
                                                 return readPreview(reference, services);
                                             }),
                           this, [this, generation](const std::optional<QString> &preview) {
                               // Lowered before the checks, so that a discarded or failed read is
                               // no longer counted as under way.
                               --m_reads;
                               if (generation != m_generation || !preview)
                                   return;
                               m_preview = preview;
                               refresh();
                           });
}

// Shortening is recognised only by an ellipsis at the end of the preview, whitespace aside; no
// separate flag is kept.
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
    // The ellipsis is a single QChar, so cutting one unit removes it: "abc …" becomes "abc " and
    // then "abc". The "more" button stands in for the mark.
    const QString trimmed = m_preview->trimmed();
    return trimmed.left(trimmed.size() - 1).trimmed();
}

void InlineReferenceCard::refresh()
{
    // No preview yet and an empty preview look the same, so the empty text also shows until the
    // first read is back.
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
    // Parts were shown or hidden and the text may have changed, so the surrounding layout is told
    // to ask for the card's size again.
    updateGeometry();
}

void InlineReferenceCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(AppTheme::raisedSurface.current());
    painter.setPen(QPen(AppTheme::accentOutline().current(), 1));
    // Inset by half the pen's width so that the outline falls wholly inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
}

} // namespace quorlin::ui::chat
