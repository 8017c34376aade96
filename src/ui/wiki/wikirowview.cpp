/*
 * Builds one wiki's row once, in the constructor, from the values given there; there are no
 * setters, so changed data needs a new row. The mark is settled before the body runs, and
 * buildMark() turns it into the widget beside the title. Afterwards only hovering alters what this
 * class paints: paintEvent() asks the hover tracker and fills the background. dragPreview() draws
 * a separate picture from the stored title and does not use the row's child widgets.
 */
#include "ui/wiki/wikirowview.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/datelabels.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/painted/symboltile.h"
#include "ui/design/painted/symbolview.h"
#include "capture/notedrag.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/wiki/smallspinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorlin::ui::wiki {

using design::AdaptiveColor;
using design::AppTheme;
using design::PaddedLabel;
using quorlin::wiki::WikiRowMark;

namespace {

// Both places of each pair hold the same colour, so the mark does not differ between them.
const AdaptiveColor warning{AppTheme::warning, AppTheme::warning};
const AdaptiveColor warningFill{AppTheme::warningFill, AppTheme::warningFill};

} // namespace

WikiRowView::WikiRowView(const storage::Wiki &wiki, qint64 relatedCount, bool showsFolder,
                         bool needsAttention, const QDateTime &now, QWidget *parent)
    : PromotionDragRow(capture::NoteDrag::Payload::wiki(wiki.id).dragString(), parent),
      m_wikiTitle(wiki.title), m_mark(quorlin::wiki::wikiRowMark(wiki.markdownStatus, needsAttention)),
      m_hover(new design::HoverTracker(this, {.fade = design::HoverTracker::Fade::none}))
{
    // Makes Qt repaint the row when the pointer enters or leaves; paintEvent() depends on that to
    // show and clear the fill.
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    // Held at the top, so the tile stays level with the title when a summary makes the text column
    // taller.
    row->addWidget(new design::SymbolTile(
                       design::SymbolTile::accentLook(32, 8, QStringLiteral("books.vertical"), 14)),
                   0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    m_title = new PaddedLabel(wiki.title, PaddedLabel::oneLine(13.5, AppTheme::sectionWeight,
                                                               AppTheme::textPrimary));
    titleLine->addWidget(m_title, 0);
    m_markWidget = buildMark();
    // No mark means no widget, so the title line gets no extra spacing for it.
    if (m_markWidget)
        titleLine->addWidget(m_markWidget);
    if (wiki.markdownEdited) {
        m_edited = new design::QuorlinBadge(editedText, AppTheme::textSecondary, AppTheme::chipFill, 10);
        titleLine->addWidget(m_edited);
    }
    // Takes up the spare width, which keeps the mark and the badge next to the title instead of
    // spread over the line.
    titleLine->addStretch(1);
    texts->addLayout(titleLine);

    // A missing summary and an empty one are treated alike: no label is made and m_summary stays
    // null.
    const QString summary = wiki.summary.value_or(QString());
    if (!summary.isEmpty()) {
        m_summary = new QLabel(summary);
        m_summary->setWordWrap(true);
        m_summary->setFont(design::designFont(12.5));
        QPalette palette = m_summary->palette();
        palette.setColor(QPalette::WindowText, AppTheme::textSecondary.current());
        m_summary->setPalette(palette);
        // At most two lines: the label never grows taller than two lines of its font.
        m_summary->setMaximumHeight(2 * QFontMetrics(m_summary->font()).lineSpacing());
        m_summary->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        texts->addWidget(m_summary);
    }

    QStringList meta = quorlin::wiki::wikiRowMetaParts(wiki, relatedCount, showsFolder);
    // An invalid now, the default argument, falls back to the clock; passing a fixed time makes
    // the date label repeatable.
    const QDateTime reference = now.isValid() ? now : QDateTime::currentDateTime();
    // The day is added unconditionally and last, so the meta line has text even when
    // wikiRowMetaParts() gives nothing.
    meta.append(design::dayLabel(wiki.updatedAt, reference) + QStringLiteral(" 갱신"));
    m_meta = new PaddedLabel(meta.join(QStringLiteral(" · ")),
                             PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary));
    texts->addSpacing(2);
    texts->addWidget(m_meta);
    // Joining texts to the row's layout also makes its labels children of this widget; until then
    // they have no parent.
    row->addLayout(texts, 1);
    design::followTheme(this);
}

// Returns a new widget without a parent, or null for no mark. The caller puts it in the title
// line, whose layout passes it to the row. Reads m_mark, which must be set by then.
QWidget *WikiRowView::buildMark()
{
    switch (m_mark) {
    case WikiRowMark::none:
        return nullptr;
    case WikiRowMark::organizing: {
        auto *box = new QWidget;
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(3);
        line->addWidget(new SmallSpinner(AppTheme::warning.toColor(), 10));
        line->addWidget(new PaddedLabel(organizingText, PaddedLabel::oneLine(10, QFont::Normal, warning)));
        // The box has no text of its own, so the name gives assistive tools the same words the
        // label shows.
        box->setAccessibleName(organizingText);
        return box;
    }
    case WikiRowMark::failed:
        return new design::QuorlinBadge(failedText, warning, warningFill, 10);
    case WikiRowMark::attention: {
        auto *symbol = new design::SymbolView(QStringLiteral("exclamationmark.circle"), 12, warning);
        symbol->setToolTip(attentionTip);
        symbol->setAccessibleName(attentionName);
        return symbol;
    }
    }
    // Reached only by a value outside the four cases; with no default label, the compiler can warn
    // when a new mark is not handled.
    return nullptr;
}

QPixmap WikiRowView::dragPreview() const
{
    const qreal ratio = devicePixelRatioF();
    QFont font = design::designFont(12.5);
    const QFontMetricsF metrics(font);
    const qreal symbol = 14;
    // Padding, symbol, gap, text and padding. A title 100 wide gives 6 + 14 + 6 + 100 + 6 = 132;
    // one 500 wide is capped at 320, giving 352.
    const qreal width = 6 + symbol + 6 + std::min<qreal>(metrics.horizontalAdvance(m_wikiTitle), 320) + 6;
    const qreal height = 6 + std::max<qreal>(symbol, metrics.height()) + 6;
    // The pixmap is sized in device pixels and rounded up so that no fraction is cut off: 132 wide
    // at ratio 2 becomes 264. Setting the ratio afterwards lets the drawing below use logical
    // units.
    QPixmap pixmap(QSize(int(std::ceil(width * ratio)), int(std::ceil(height * ratio))));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::hairline.current(), 1));
    painter.setBrush(AppTheme::raisedSurface.current());
    // The half-unit inset keeps the 1-wide outline inside the pixmap; on the edge itself, half of
    // it would be cut off.
    painter.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 6, 6);
    const design::ThemeColor accent = AppTheme::accent();
    painter.drawPixmap(QPointF(6, (height - symbol) / 2),
                       design::SymbolIcons::pixmap(QStringLiteral("books.vertical"), symbol,
                                                   accent.toColor(), ratio));
    painter.setFont(font);
    painter.setPen(AppTheme::textPrimary.current());
    // 18 is the three gaps of 6, so the text gets what the width calculation reserved: 132 - 14 -
    // 18 = 100. A title over the cap is shortened in the middle to 320, keeping its start and end.
    const QRectF text(6 + symbol + 6, 0, width - symbol - 18, height);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(m_wikiTitle, Qt::ElideMiddle, text.width()));
    return pixmap;
}

bool WikiRowView::isHovered() const
{
    return m_hover->isOn();
}

void WikiRowView::paintEvent(QPaintEvent *)
{
    // Without hover nothing is painted, so whatever lies behind the row shows through. The fill is
    // drawn before the child widgets and so stays under the text.
    if (!m_hover->isOn())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::hoverFill.current());
}

} // namespace quorlin::ui::wiki
