/*
 * Lays out, paints and handles clicks on a row of segments. m_segments, m_fades and m_rects run in
 * parallel by index, so setSegments() rebuilds them together. A press stores an index and a
 * release over the same segment selects it, then emits selectionChosen. setSelection() itself
 * emits nothing, so a caller can write a value back from its slot without a loop. Painting follows
 * the fades for fills and text colour, and the selected index for the font weight.
 */
#include "ui/design/controls/quorlinsegmentedcontrol.h"

#include "platform/log.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/fadeprogress.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/labels/textmetrics.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quorlin::ui::design {

namespace {

constexpr int trackPadding = 2;
constexpr int labelPaddingX = 10;
constexpr int labelPaddingY = 4;
constexpr qreal labelSize = 12.5;

} // namespace

QuorlinSegmentedControl::QuorlinSegmentedControl(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this,
            qOverload<>(&QWidget::update));
}

bool QuorlinSegmentedControl::setSegments(const QList<QuorlinSegment> &segments)
{
    // Compares each pair once and before any member changes, so a refusal leaves the control as it
    // was. An empty list passes.
    for (qsizetype i = 0; i < segments.size(); ++i)
        for (qsizetype j = 0; j < i; ++j)
            if (segments[i].value == segments[j].value) {
                logWarning(QStringLiteral("Segmented control refused segments: \"%1\" and \"%2\" "
                                          "share a value")
                               .arg(segments[j].label, segments[i].label));
                return false;
            }
    // The parent would free the old fades only with the control itself, so they are deleted here;
    // that also ends their connections.
    qDeleteAll(m_fades);
    m_fades.clear();
    m_segments = segments;
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        auto *fade = new FadeProgress(this);
        connect(fade, &FadeProgress::changed, this, qOverload<>(&QWidget::update));
        m_fades.append(fade);
    }
    // A press begun on the old segments must not pick an index in the new list.
    m_pressed = -1;
    // New segments take their state at once, with no fade. The fades must exist by now, and
    // m_segments must be the new list, since the selected index is looked up in it.
    syncFades(false);
    layoutSegments();
    return true;
}

void QuorlinSegmentedControl::setSelection(const QVariant &value)
{
    m_selection = value;
    syncFades(true);
    update();
}

int QuorlinSegmentedControl::selectedIndex() const
{
    // An invalid value means no selection, even if a segment's own value is invalid too.
    if (!m_selection.isValid())
        return -1;
    for (qsizetype i = 0; i < m_segments.size(); ++i)
        if (m_segments[i].value == m_selection)
            return int(i);
    return -1;
}

QRect QuorlinSegmentedControl::segmentRect(int index) const
{
    return index >= 0 && index < m_rects.size() ? m_rects[index] : QRect();
}

void QuorlinSegmentedControl::syncFades(bool animate)
{
    const int selected = selectedIndex();
    // Every fade gets its target, so the previously selected one is sent off in the same pass that
    // turns the new one on.
    for (qsizetype i = 0; i < m_fades.size(); ++i) {
        if (animate)
            m_fades[i]->setOn(i == selected);
        else
            m_fades[i]->reset(i == selected);
    }
}

void QuorlinSegmentedControl::layoutSegments()
{
    // A segment is as wide as its label in the heavier of its two weights, so selecting one
    // never shifts its neighbours.
    const QFont selectedFont = designFont(labelSize, AppTheme::labelWeight);
    const QFont plainFont = designFont(labelSize, AppTheme::buttonWeight);
    m_rects.clear();
    int x = trackPadding;
    for (const QuorlinSegment &segment : std::as_const(m_segments)) {
        const QSizeF a = textmetrics::naturalSize(selectedFont, segment.label);
        const QSizeF b = textmetrics::naturalSize(plainFont, segment.label);
        // Labels measuring 41.3 and 39.8 in the two weights give 42 + 20 = 62. The first segment
        // then covers x from 2 and the next starts at 64, with no gap where a click would be lost.
        const int width = int(std::ceil(std::max(a.width(), b.width()))) + 2 * labelPaddingX;
        const int height = int(std::ceil(std::max(a.height(), b.height()))) + 2 * labelPaddingY;
        m_rects.append(QRect(x, trackPadding, width, height));
        x += width;
    }
    updateGeometry();
    update();
}

QSize QuorlinSegmentedControl::sizeHint() const
{
    int width = 0;
    const qreal line = textmetrics::naturalSize(designFont(labelSize), QString()).height();
    int height = int(std::ceil(line)) + 2 * labelPaddingY;
    // Adds up the cached rectangles, so it is right only after layoutSegments(). Segments 62 and
    // 50 wide give 112 + 4 = 116.
    for (const QRect &rect : m_rects) {
        width += rect.width();
        height = std::max(height, rect.height());
    }
    return QSize(width + 2 * trackPadding, height + 2 * trackPadding);
}

void QuorlinSegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    fillRoundedRect(painter, QRectF(rect()), 8, AppTheme::subtleFill.current());

    const int selected = selectedIndex();
    const QColor fillColor = AppTheme::segmentSelectedFill.current();
    const QColor primary = AppTheme::textPrimary.current();
    const QColor secondary = AppTheme::textSecondary.current();
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        const QRectF box = m_rects[i];
        const qreal fade = m_fades[i]->value();
        // Tied to the fade and not to the selection, so a segment just left keeps a fading fill.
        // With fade 0.25 the fill has a quarter of its alpha.
        if (fade > 0) {
            QColor fill = fillColor;
            fill.setAlphaF(float(fill.alphaF() * fade));
            fillRoundedRect(painter, box, 6, fill);
        }
        const bool isSelected = i == selected;
        // The weight switches at once while the colour blends; layoutSegments() has reserved room
        // for both weights.
        painter.setFont(designFont(labelSize, isSelected ? AppTheme::labelWeight
                                                         : AppTheme::buttonWeight));
        painter.setPen(blend(secondary, primary, fade));
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_segments[i].label);
    }
}

int QuorlinSegmentedControl::segmentAt(const QPoint &point) const
{
    for (qsizetype i = 0; i < m_rects.size(); ++i)
        if (m_rects[i].contains(point))
            return int(i);
    return -1;
}

void QuorlinSegmentedControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A press on the track's padding stores -1, which the release then ignores.
    m_pressed = segmentAt(event->position().toPoint());
    event->accept();
}

void QuorlinSegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before any test, so every release ends the press, including one of another button or
    // outside the segment.
    const int pressed = std::exchange(m_pressed, -1);
    if (event->button() != Qt::LeftButton || pressed < 0 ||
        segmentAt(event->position().toPoint()) != pressed) {
        event->ignore();
        return;
    }
    event->accept();
    // Copied first, because a slot of selectionChosen may replace the segments. The selection is
    // set before the signal, so that slot already reads the new one.
    const QVariant value = m_segments[pressed].value;
    setSelection(value);
    Q_EMIT selectionChosen(value);
}

void QuorlinSegmentedControl::changeEvent(QEvent *event)
{
    // The rectangles are cached, so the labels must be measured again.
    if (event->type() == QEvent::FontChange)
        layoutSegments();
    QWidget::changeEvent(event);
}

} // namespace quorlin::ui::design
