/*
 * Builds and paints one memo's row and turns mouse input on it into signals. The constructor lays
 * out everything once from the Input it is given; the child widgets it stores are what the
 * accessors later read. No setter replaces that input, so a changed memo, selection or check state
 * needs a new row. Painting draws only the background behind the children, from the selected flag
 * and the hover value. Press, move and release go through one RowPress, which decides between a
 * click and a drag.
 */
#include "ui/library/memoryrowview.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/containers/flowlayout.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/library/memorowtext.h"
#include "ui/library/previewtext.h"
#include "ui/library/wikichip.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

namespace quorlin::ui::library {

using design::AdaptiveColor;
using design::AppTheme;
using design::PaddedLabel;
using design::SymbolView;

namespace {

const AdaptiveColor warning{AppTheme::warning, AppTheme::warning};
const AdaptiveColor danger{AppTheme::danger, AppTheme::danger};

// A symbol followed by a one-line text, 3 points apart: the wiki and folder chips and facts.
QWidget *symbolText(const QString &symbol, const QString &text, AdaptiveColor color,
                    PaddedLabel **label)
{
    auto *box = new QWidget;
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(3);
    // An empty symbol adds no icon, so the text starts at the left edge. The facts of a memo
    // without an attachment take this path.
    if (!symbol.isEmpty())
        line->addWidget(new SymbolView(symbol, 10, color));
    *label = new PaddedLabel(text, PaddedLabel::oneLine(11, QFont::Normal, color));
    // The label is handed back through the out parameter so that the caller can keep it, while the
    // returned box is what goes into a layout.
    line->addWidget(*label);
    return box;
}

} // namespace

// Widgets are created without a parent here and in the build functions; adding them to layouts
// that end up under this widget gives them their owner, so the stored pointers live as long as the
// row.
MemoryRowView::MemoryRowView(Input input, QWidget *parent)
    : QWidget(parent), m_input(std::move(input)), m_hover(new design::HoverTracker(this))
{
    // Read from the member, since the parameter has already been moved from.
    const storage::Source &memo = m_input.source;
    setAccessibleName(memo.displayTitle());

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 13, 14, 13);
    row->setSpacing(12);
    // The check state counts only while selecting; otherwise m_check stays null and the kind icon
    // leads the row.
    if (m_input.isSelecting) {
        const bool checked = m_input.isChecked;
        const design::ThemeColor accent = AppTheme::accent();
        m_check = new SymbolView(checked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                 14, checked ? AdaptiveColor{accent, accent} : AppTheme::textTertiary);
        // As tall as the 30-point kind icon, so the two top-aligned items take up the same band.
        m_check->setFixedHeight(30);
        m_check->setAccessibleName(checked ? QStringLiteral("선택됨") : QStringLiteral("선택 안 됨"));
        row->addWidget(m_check, 0, Qt::AlignTop);
    }
    m_kindIcon = new design::QuorlinSourceIcon(memo.type, 30);
    m_kindIcon->setAccessibleName(memoKindLabel(memo));
    row->addWidget(m_kindIcon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    m_title = new PaddedLabel(memo.displayTitle(),
                              PaddedLabel::oneLine(13.5, AppTheme::emphasisWeight, AppTheme::textPrimary));
    titleLine->addWidget(m_title, 0);
    m_status = buildStatusMark();
    if (m_status)
        titleLine->addWidget(m_status, 0, Qt::AlignVCenter);
    // The trailing stretch takes the spare width, which keeps the status mark right behind the
    // title instead of at the far edge.
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    if (!m_input.compact) {
        // A memo without a preview gets no empty line: m_preview stays null and previewText()
        // returns an empty string.
        if (const std::optional<QString> preview = memoPreview(memo)) {
            m_preview = new PreviewText(*preview, previewLineHeight);
            texts->addWidget(m_preview);
        }
    }
    texts->addWidget(buildDetails());
    row->addLayout(texts, 1);
    row->addSpacing(8);
    design::followTheme(this);
}

// Gives a text badge while work is waiting or running, a symbol with the failure reason as its
// tooltip after a failure, and null once completed, in which case the title stands alone.
QWidget *MemoryRowView::buildStatusMark()
{
    switch (m_input.source.processingStatus) {
    case storage::ProcessingStatus::pending:
    case storage::ProcessingStatus::processing: {
        PaddedLabel::Look look{10.5, AppTheme::emphasisWeight, {6, 2}, 5, true,
                               [] { return AppTheme::warning.toColor(); },
                               [] { return AppTheme::warningFill.toColor(); }, {}};
        auto *badge = new PaddedLabel(processingText, look);
        badge->setAccessibleName(processingText);
        return badge;
    }
    case storage::ProcessingStatus::failed: {
        auto *mark = new SymbolView(QStringLiteral("exclamationmark.circle"), 12, danger);
        mark->setAccessibleName(failedName);
        mark->setToolTip(memoFailureTip(m_input.source));
        return mark;
    }
    case storage::ProcessingStatus::completed:
        return nullptr;
    }
    // Reached only by a value outside the enumerators. With no default case, the compiler can warn
    // when a new status is added but not handled.
    return nullptr;
}

// Adds the parts in reading order: topics, wikis, the remaining count, folder, facts. The facts
// come last and are added every time, so the flow is never empty.
QWidget *MemoryRowView::buildDetails()
{
    const storage::Source &memo = m_input.source;
    auto *details = new QWidget;
    // Chips wrap onto a further line when the row is narrow rather than pushing the facts out.
    auto *flow = new design::FlowLayout(6, 4, details);
    flow->setContentsMargins(0, 4, 0, 0);
    for (const QString &topic : memoTopicChips(memo)) {
        auto *chip = new design::QuorlinTagChip(topic, 11);
        m_topicChips.append(chip);
        flow->addWidget(chip);
    }
    // mid() copes with a shorter list. With the limit of 2, five titles give two chips and "+3";
    // two titles give two chips and no count.
    for (const QString &title : m_input.wikiTitles.mid(0, wikiChipLimit)) {
        auto *chip = new WikiChip(title);
        m_wikiChips.append(chip->label);
        flow->addWidget(chip);
    }
    if (m_input.wikiTitles.size() > wikiChipLimit) {
        m_moreWikis = new PaddedLabel(QStringLiteral("+%1").arg(m_input.wikiTitles.size() - wikiChipLimit),
                                      PaddedLabel::oneLine(11, QFont::Normal, AppTheme::textSecondary));
        flow->addWidget(m_moreWikis);
    }
    if (m_input.folderLabel) {
        PaddedLabel *label = nullptr;
        m_folderChip = symbolText(QStringLiteral("folder"), *m_input.folderLabel,
                                  AppTheme::textSecondary, &label);
        // The tooltip shows the memo's own folder value when it has one, since the chip may carry
        // a different label.
        m_folderChip->setToolTip(memo.folder.value_or(*m_input.folderLabel));
        flow->addWidget(m_folderChip);
    }
    const QString facts =
        memoFacts(memo, m_input.now.isValid() ? m_input.now : QDateTime::currentDateTime());
    const QString attachment = memoAttachmentSymbol(memo);
    m_factsView = symbolText(attachment, facts, AppTheme::textTertiary, &m_facts);
    // Two points more after chips, none when the facts lead.
    if (!m_topicChips.isEmpty() || !m_wikiChips.isEmpty())
        m_factsView->layout()->setContentsMargins(2, 0, 0, 0);
    // The attachment symbol is only visual, so the accessible name says in words that there is
    // one.
    m_factsView->setAccessibleName(attachment.isEmpty() ? facts : QStringLiteral("첨부 있음, ") + facts);
    flow->addWidget(m_factsView);
    return details;
}

bool MemoryRowView::isHovered() const
{
    return m_hover->isOn();
}

QString MemoryRowView::previewText() const
{
    // The cast holds because the constructor stores nothing but a PreviewText in m_preview. Keep
    // it so, or change the member's type.
    return m_preview ? static_cast<PreviewText *>(m_preview)->text() : QString();
}

QStringList MemoryRowView::topicChipTexts() const
{
    QStringList texts;
    for (const PaddedLabel *chip : m_topicChips)
        texts.append(chip->text());
    return texts;
}

QStringList MemoryRowView::wikiChipTexts() const
{
    QStringList texts;
    for (const PaddedLabel *chip : m_wikiChips)
        texts.append(chip->text());
    return texts;
}

// The preview and the chips wrap, so the height depends on the width and has to come from the
// layout.
int MemoryRowView::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

QSize MemoryRowView::sizeHint() const
{
    const QSize hint = layout()->totalSizeHint();
    // The height is measured at a width of at least 320: a hint 250 wide is measured at 320, one
    // 500 wide at 500. The returned width stays the layout's own.
    return {hint.width(), heightForWidth(std::max(hint.width(), 320))};
}

void MemoryRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-point inset keeps the 1-point outline inside the widget: at width 400 the path runs
    // from 0.5 to 399.5 and the stroke covers 0 to 400.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    if (m_input.isSelected) {
        painter.fillPath(shape, AppTheme::selectedFill.current());
        painter.strokePath(shape, QPen(AppTheme::selectedStroke.current(), 1));
        return;
    }
    const qreal hover = m_hover->value();
    if (hover > 0) {
        QColor fill = AppTheme::hoverFill.current();
        // Scales the theme colour's own alpha, so a fill with alpha 0.08 is drawn at 0.04 when the
        // hover value is 0.5.
        fill.setAlphaF(fill.alphaF() * hover);
        painter.fillPath(shape, fill);
    }
}

void MemoryRowView::mousePressEvent(QMouseEvent *event)
{
    m_press.press(*event);
    // Accepting the press keeps it from passing to the parent and makes this row receive the moves
    // and the release that follow.
    event->accept();
}

void MemoryRowView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (m_press.startsDrag(*event))
        Q_EMIT dragRequested();
}

void MemoryRowView::mouseReleaseEvent(QMouseEvent *event)
{
    // Accepted before the signal goes out: the emit has to stay the last step, because its handler
    // may rebuild the list.
    event->accept();
    if (const std::optional<Qt::KeyboardModifiers> modifiers = m_press.release(*event, rect()))
        Q_EMIT clicked(*modifiers);
}

void MemoryRowView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    Q_EMIT contextMenuRequested(event->globalPos());
}

} // namespace quorlin::ui::library
