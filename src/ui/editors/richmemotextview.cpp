#include "ui/editors/richmemotextview.h"

#include "platform/threading.h"
#include "ui/design/accentcolorstore.h"
#include "ui/design/appearance.h"
#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <cmath>

namespace quorlin::ui::editors {

namespace {

using markdown::RichMemoDocument;
using markdown::RichMemoParagraph;
using Kind = RichMemoDocument::Block::Kind;

bool isListKind(Kind kind)
{
    return kind == Kind::bullet || kind == Kind::numbered || kind == Kind::checklist;
}

// A paragraph of the document as the writer takes it; the composition, when given, is typed in
// at its position inside the run that holds it.
RichMemoParagraph paragraphOf(const QTextBlock &block, int preeditAt = -1,
                              const QString &preedit = {})
{
    RichMemoParagraph paragraph;
    paragraph.block = RichMemoStyler::blockOf(block);
    paragraph.text = block.text();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const auto style = RichMemoStyler::inlineOf(fragment.charFormat());
        if (!paragraph.runs.isEmpty() && paragraph.runs.last().style == style)
            paragraph.runs.last().length += fragment.length();
        else
            paragraph.runs.append({fragment.length(), style});
    }
    if (preeditAt >= 0 && !preedit.isEmpty()) {
        const int at = std::clamp(preeditAt, 0, int(paragraph.text.size()));
        paragraph.text.insert(at, preedit);
        int end = 0;
        bool placed = false;
        for (auto &run : paragraph.runs) {
            end += run.length;
            if (at <= end) {
                run.length += int(preedit.size());
                placed = true;
                break;
            }
        }
        if (!placed)
            paragraph.runs.append(RichMemoParagraph::Run{int(preedit.size()), {}});
    }
    return paragraph;
}

// The number a numbered paragraph shows when the restyle has not given it one yet: one more
// than the same-depth item above, past deeper list items and empty lines.
int fallbackNumber(const QTextBlock &block)
{
    const auto kind = RichMemoStyler::blockOf(block);
    if (kind.kind() != Kind::numbered)
        return 1;
    for (QTextBlock above = block.previous(); above.isValid(); above = above.previous()) {
        const auto other = RichMemoStyler::blockOf(above);
        if (other.kind() == Kind::numbered && other.depth() == kind.depth()) {
            const QVariant stored = above.blockFormat().property(RichMemoStyler::listNumber);
            return (stored.typeId() == QMetaType::Int ? stored.toInt() : fallbackNumber(above)) + 1;
        }
        if (isListKind(other.kind()) && other.depth() > kind.depth())
            continue;
        if (above.length() > 1)
            return 1;
    }
    return 1;
}

} // namespace

RichMemoTextView::RichMemoTextView(RichMemoStyler styler, QWidget *parent)
    : DropIgnoringTextView(parent), m_styler(styler)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int from, int removed, int added) {
                if (!m_isRestyling)
                    noteChange(from, removed, added);
            });
    // The view keeps its own styling in step; whoever binds the text listens after it.
    connect(this, &DropIgnoringTextView::composedTextChanged, this, [this] {
        if (!m_isRestyling && !hasPreedit())
            restyle();
    });
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this,
            &RichMemoTextView::recolourAll);
    connect(&design::AccentColorStore::shared(), &design::AccentColorStore::hexChanged, this,
            &RichMemoTextView::recolourAll);
    load(QString());
}

void RichMemoTextView::load(const QString &markdown)
{
    Q_ASSERT(quorlin::isGuiThread());
    const QList<RichMemoParagraph> paragraphs = RichMemoDocument::fromMarkdown(markdown);
    QTextDocument *doc = document();
    m_isRestyling = true;
    doc->setUndoRedoEnabled(false);
    doc->clear();
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    frame.setMargin(0);
    frame.setTopMargin(2);
    frame.setBottomMargin(2);
    doc->rootFrame()->setFrameFormat(frame);

    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    bool first = true;
    for (const RichMemoParagraph &paragraph : paragraphs) {
        const QTextBlockFormat format = m_styler.blockFormat(paragraph.block);
        const QTextCharFormat plain = m_styler.charFormat(paragraph.block, {});
        if (first) {
            cursor.setBlockFormat(format);
            cursor.setBlockCharFormat(plain);
            first = false;
        } else {
            cursor.insertBlock(format, plain);
        }
        int at = 0;
        for (const auto &run : paragraph.runs) {
            const int length = std::clamp(run.length, 0, int(paragraph.text.size()) - at);
            if (length > 0)
                cursor.insertText(paragraph.text.mid(at, length),
                                  m_styler.charFormat(paragraph.block, run.style));
            at += length;
        }
        if (at < paragraph.text.size())
            cursor.insertText(paragraph.text.mid(at), plain);
    }
    cursor.endEditBlock();
    m_isRestyling = false;

    m_dirty.reset();
    m_dirtyEverything = true;
    restyle();
    doc->setUndoRedoEnabled(true); // empties the history
    setTextCursor(QTextCursor(doc));
    viewport()->update();
}

QString RichMemoTextView::markdown() const
{
    const QTextDocument *doc = document();
    QList<RichMemoParagraph> paragraphs;
    paragraphs.reserve(doc->blockCount());
    const QTextBlock caretBlock = textCursor().block();
    const QTextLayout *caretLayout = caretBlock.layout();
    const QString preedit = caretLayout ? caretLayout->preeditAreaText() : QString();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block == caretBlock && !preedit.isEmpty())
            paragraphs.append(paragraphOf(block, caretLayout->preeditAreaPosition(), preedit));
        else
            paragraphs.append(paragraphOf(block));
    }
    return RichMemoDocument::toMarkdown(paragraphs, &m_lineCache);
}

RichMemoTextView::Block RichMemoTextView::trailingBlock() const
{
    return RichMemoStyler::blockOf(document()->lastBlock());
}

bool RichMemoTextView::showsPlaceholder() const
{
    return document()->isEmpty() && trailingBlock() == Block::body() && !hasPreedit();
}

void RichMemoTextView::noteChange(int from, int removed, int added)
{
    const int delta = added - removed;
    RichMemoStyler::Range edit{from, added};
    RichMemoStyler::Range range = edit;
    if (m_dirty) {
        range = *m_dirty;
        // The older range moves with the text the edit inserted or removed before it.
        if (range.from >= from)
            range.from = std::max(0, range.from + delta);
        else if (range.from + range.length >= from)
            range.length = std::max(0, range.length + delta);
        const int start = std::min(range.from, edit.from);
        const int end = std::max(range.from + range.length, edit.from + edit.length);
        range = {start, end - start};
    }
    const int length = std::max(0, document()->characterCount() - 1);
    if (range.from + range.length > length) {
        range.from = std::min(length, range.from);
        range.length = length - range.from;
    }
    m_dirty = range;
}

void RichMemoTextView::restyle()
{
    Q_ASSERT(quorlin::isGuiThread());
    m_isRestyling = true;
    const auto result = m_styler.restyle(*document(), m_dirty, m_dirtyEverything);
    m_isRestyling = false;
    m_lastRepaints = result.repainted;
    m_dirty.reset();
    m_dirtyEverything = false;
}

void RichMemoTextView::recolourAll()
{
    m_isRestyling = true;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        m_styler.applyColours(block);
    document()->markContentsDirty(0, document()->characterCount());
    m_isRestyling = false;
    viewport()->update();
}

bool RichMemoTextView::inCheckboxColumn(QPointF point, int depth, const QRectF &firstLine)
{
    return point.y() >= firstLine.top() && point.y() <= firstLine.bottom()
        && point.x() >= depth * RichMemoStyler::listColumn
        && point.x() < (depth + 1) * RichMemoStyler::listColumn;
}

std::optional<int> RichMemoTextView::checklistParagraph(QPointF point) const
{
    if (document()->isEmpty())
        return std::nullopt;
    const QPointF inDocument =
        point + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(inDocument, Qt::FuzzyHit);
    if (position < 0)
        return std::nullopt;
    const QTextBlock block = document()->findBlock(position);
    const Block kind = RichMemoStyler::blockOf(block);
    const QTextLayout *layout = block.layout();
    if (kind.kind() != Kind::checklist || !layout || layout->lineCount() == 0)
        return std::nullopt;
    const QTextLine line = layout->lineAt(0);
    // x from where the indent starts, y in document coordinates.
    const qreal left = layout->position().x() + line.x() - block.blockFormat().leftMargin();
    const QRectF first(0, layout->position().y() + line.y(), 1, line.height());
    if (!inCheckboxColumn(QPointF(inDocument.x() - left, inDocument.y()), kind.depth(), first))
        return std::nullopt;
    return block.position();
}

QString RichMemoTextView::markerText(const Block &block, int number)
{
    if (block.kind() == Kind::numbered)
        return QString::number(number) + u'.';
    return block.depth() % 2 == 0 ? QStringLiteral("•") : QStringLiteral("◦");
}

void RichMemoTextView::paintEvent(QPaintEvent *event)
{
    DropIgnoringTextView::paintEvent(event);
    QPainter painter(viewport());
    paintDecorations(painter, event->rect());
}

void RichMemoTextView::paintDecorations(QPainter &painter, const QRect &area)
{
    m_lastMarkers = 0;
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    QAbstractTextDocumentLayout *documentLayout = document()->documentLayout();
    const int firstVisible =
        documentLayout->hitTest(QPointF(0, area.top()) - offset, Qt::FuzzyHit);
    QTextBlock block = firstVisible >= 0 ? document()->findBlock(firstVisible) : document()->begin();
    const QColor accent = design::AppTheme::accent().toColor();
    for (; block.isValid(); block = block.next()) {
        const QRectF bounds = documentLayout->blockBoundingRect(block).translated(offset);
        if (bounds.top() > area.bottom())
            break;
        const Block kind = RichMemoStyler::blockOf(block);
        const QTextLayout *layout = block.layout();
        if (bounds.bottom() < area.top() || !layout || layout->lineCount() == 0)
            continue;
        if (!isListKind(kind.kind()) && kind.kind() != Kind::quote)
            continue;
        const QPointF at = layout->position() + offset;
        const QTextLine first = layout->lineAt(0);
        const qreal indent = block.blockFormat().leftMargin();
        // The column the markers hang in starts where the indent does.
        const qreal left = at.x() + first.x() - indent;
        if (kind.kind() == Kind::quote) {
            const QTextLine last = layout->lineAt(layout->lineCount() - 1);
            const qreal top = at.y() + first.y();
            const qreal bottom = at.y() + last.y() + last.height();
            QColor bar = accent;
            bar.setAlphaF(0.45);
            painter.fillRect(QRectF(left, top, 2, bottom - top), bar);
            continue;
        }
        const qreal size = m_styler.blockSize(kind);
        const qreal baseline = at.y() + first.y() + first.ascent();
        ++m_lastMarkers;
        if (kind.kind() == Kind::checklist) {
            const qreal side = std::round(size);
            const qreal capHeight = QFontMetricsF(design::designFont(size)).capHeight();
            const QRectF box(left + (kind.depth() + 1) * RichMemoStyler::listColumn
                                 - RichMemoStyler::markerGap - side,
                             baseline - capHeight / 2 - side / 2, side, side);
            QPainterPath outline;
            if (kind.checked()) {
                outline.addRoundedRect(box, 3.5, 3.5);
                painter.fillPath(outline, accent);
                QPainterPath tick;
                tick.moveTo(box.left() + 0.24 * side, box.top() + 0.5 * side);
                tick.lineTo(box.left() + 0.43 * side, box.top() + 0.7 * side);
                tick.lineTo(box.left() + 0.77 * side, box.top() + 0.3 * side);
                painter.strokePath(tick, QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap,
                                              Qt::RoundJoin));
            } else {
                const qreal half = 0.6;
                outline.addRoundedRect(box.adjusted(half, half, -half, -half), 3.5, 3.5);
                painter.strokePath(outline, QPen(design::AppTheme::textTertiary.current(), 1.2));
            }
            continue;
        }
        const QVariant stored = block.blockFormat().property(RichMemoStyler::listNumber);
        const int number = stored.typeId() == QMetaType::Int ? stored.toInt() : fallbackNumber(block);
        const QFont font = design::designFont(size);
        const QString text = markerText(kind, number);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(design::AppTheme::textSecondary.current());
        painter.drawText(QPointF(left + indent - RichMemoStyler::markerGap
                                     - metrics.horizontalAdvance(text),
                                 baseline),
                         text);
    }
}

} // namespace quorlin::ui::editors
