/*
 * Builds the child labels and symbols of each row once, in its constructor, and paints the row's
 * rounded background by hand. ListButtonRow turns mouse and hover events into signals and a hover
 * value; the rows derived from it feed that value through withHover() to paintRounded() in their
 * own paintEvent(). FolderRow sees presses, moves and releases first, picks out drags and chevron
 * clicks, and passes the rest on to ListButtonRow. No row has a setter for its texts, so changed
 * content needs a new widget.
 */
#include "ui/library/memolistrows.h"

#include "storage/notefolders.h"
#include "ui/design/apptheme.h"
#include "ui/design/fadeprogress.h"
#include "ui/design/paddedlabel.h"
#include "ui/design/quorlinlabels.h"
#include "ui/design/symbolview.h"
#include "ui/design/themedwidgets.h"
#include "ui/library/librarytexts.h"
#include "ui/library/memolistcontent.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quorlin::ui::library {

using design::AdaptiveColor;
using design::AppTheme;
using design::PaddedLabel;
using design::SymbolView;

namespace {

// Opens its own QPainter on the widget, so it may only be called from that widget's paintEvent().
// The half-point inset keeps the one-point outline inside rect: for a rect from 0 to 100 the path
// runs from 0.5 to 99.5 and the stroke covers 0 to 1 and 99 to 100. A stroke colour with zero
// alpha means no outline.
void paintRounded(QWidget *widget, const QRectF &rect, qreal radius, const QColor &fill,
                  const QColor &stroke)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, fill);
    if (stroke.alpha() > 0)
        painter.strokePath(shape, QPen(stroke, 1));
}

// Lays the hover shade, its alpha scaled by hover, over base and returns one colour. With an
// opaque base, a shade alpha of 0.1 and hover 0.5, a is 0.05 and outAlpha 1, so each channel is 5%
// shade and 95% base. With a fully transparent base the result is the shade's own colour at alpha
// 0.05.
QColor withHover(QColor base, qreal hover)
{
    // The hover shade lies over the row's own fill.
    QColor shade = AppTheme::hoverFill.current();
    if (hover <= 0)
        return base;
    const qreal a = shade.alphaF() * hover;
    const qreal baseAlpha = base.alphaF();
    const qreal outAlpha = a + baseAlpha * (1 - a);
    // Both layers are fully transparent here; going on would divide by zero in mix.
    if (outAlpha <= 0)
        return base;
    // QColor channels are not premultiplied, so each one is weighted by its layer's alpha and
    // divided by the combined alpha again.
    const auto mix = [&](qreal s, qreal b) { return (s * a + b * baseAlpha * (1 - a)) / outAlpha; };
    return QColor::fromRgbF(float(mix(shade.redF(), base.redF())),
                            float(mix(shade.greenF(), base.greenF())),
                            float(mix(shade.blueF(), base.blueF())), float(outAlpha));
}

} // namespace

ListButtonRow::ListButtonRow(QWidget *parent)
    : QWidget(parent), m_hover(new design::FadeProgress(this))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Each step of the fade repaints the row, which then reads the new hoverValue(). The overload
    // has to be named because QWidget::update has several.
    connect(m_hover, &design::FadeProgress::changed, this, qOverload<>(&QWidget::update));
    design::followTheme(this);
}

// hasHeightForWidth() is true for all of these rows, so a row whose layout does not depend on
// width still has to answer: it gives its size hint's height.
int ListButtonRow::heightForWidth(int width) const
{
    if (layout() && layout()->hasHeightForWidth())
        return layout()->totalHeightForWidth(width);
    return sizeHint().height();
}

qreal ListButtonRow::hoverValue() const
{
    return m_hover->value();
}

void ListButtonRow::mousePressEvent(QMouseEvent *event)
{
    // Any other button pressed while the left one is held clears the flag, so the left release
    // that follows is no click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ListButtonRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press on this row and a left release within its bounds; dragging off
    // the row before letting go cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton
                       && rect().contains(event->position().toPoint());
    // Cleared before the signal goes out, and nothing touches the row after the emit, so a slot
    // finds the press already finished. The modifiers are those held at release, not at press.
    m_pressed = false;
    event->accept();
    if (click)
        Q_EMIT clicked(event->modifiers());
}

void ListButtonRow::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    Q_EMIT contextMenuRequested(event->globalPos());
}

void ListButtonRow::enterEvent(QEnterEvent *event)
{
    m_hover->setOn(true);
    QWidget::enterEvent(event);
}

void ListButtonRow::leaveEvent(QEvent *event)
{
    m_hover->setOn(false);
    QWidget::leaveEvent(event);
}

ChatSearchRow::ChatSearchRow(const QString &appliedSearch, QWidget *parent)
    : ListButtonRow(parent)
{
    auto *outer = new QVBoxLayout(this);
    // The bottom margin of 6 is the gap to the next row and must match the -6 in paintEvent(). It
    // belongs to the widget, so a click in the gap still counts.
    outer->setContentsMargins(0, 0, 0, 6);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(8);
    line->addWidget(new SymbolView(QStringLiteral("bubble.left"), 12, AppTheme::textSecondary));
    m_label = new PaddedLabel(chatRowText(appliedSearch),
                              PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textPrimary));
    line->addWidget(m_label, 1);
    line->addWidget(new SymbolView(QStringLiteral("arrow.right"), 10, AppTheme::textTertiary));
    // The labels and symbols were created without a parent; joining the outer layout makes them
    // children of this row, which then owns them.
    outer->addLayout(line);
    setAccessibleName(m_label->text());
}

void ChatSearchRow::paintEvent(QPaintEvent *)
{
    paintRounded(this, QRectF(rect()).adjusted(0, 0, 0, -6), 10,
                 withHover(AppTheme::raisedSurface.current(), hoverValue()),
                 AppTheme::hairline.current());
}

WikiMatchRow::WikiMatchRow(const search::WikiSearchResult &match, QWidget *parent)
    : ListButtonRow(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 6);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(14, 12, 14, 12);
    line->setSpacing(10);
    const design::ThemeColor accent = AppTheme::accent();
    line->addWidget(new design::QuorlinBadge(QStringLiteral("위키"), AdaptiveColor{{0xFFFFFF, 1}, {0xFFFFFF, 1}},
                                             AdaptiveColor{accent, accent}, 10),
                  0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new PaddedLabel(match.wiki.title,
                              PaddedLabel::oneLine(13.5, AppTheme::emphasisWeight, AppTheme::textPrimary));
    texts->addWidget(m_title);
    // A missing summary and an empty one are treated alike: no second label is added and the title
    // stands alone.
    const QString summary = match.wiki.summary.value_or(QString());
    if (!summary.isEmpty())
        texts->addWidget(new PaddedLabel(summary, PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textSecondary)));
    line->addLayout(texts, 1);
    line->addSpacing(8);
    m_count = new PaddedLabel(QStringLiteral("메모 %1개").arg(match.wiki.memberCount),
                              PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary));
    line->addWidget(m_count);
    line->addWidget(new SymbolView(QStringLiteral("chevron.right"), 12, AppTheme::textSecondary));
    outer->addLayout(line);
    setAccessibleName(match.wiki.title);
}

void WikiMatchRow::paintEvent(QPaintEvent *)
{
    paintRounded(this, QRectF(rect()).adjusted(0, 0, 0, -6), 11,
                 withHover(AppTheme::accentSoftFill().current(), hoverValue()),
                 AppTheme::accentOutline().current());
}

// A plain QWidget rather than a ListButtonRow, so it has no hover fill and no click signal. The
// trailing stretch keeps title and number together at the left.
ListSectionHeader::ListSectionHeader(const QString &title, int count, QWidget *parent)
    : QWidget(parent)
{
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(14, 18, 14, 4);
    line->setSpacing(6);
    m_title = new PaddedLabel(title, PaddedLabel::oneLine(11.5, AppTheme::labelWeight, AppTheme::textSecondary));
    m_count = new PaddedLabel(QString::number(count),
                              PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary));
    line->addWidget(m_title);
    line->addWidget(m_count);
    line->addStretch(1);
    setAccessibleName(title);
}

FolderRow::FolderRow(const QString &path, int count, bool expanded, bool hasChildren,
                     bool isSelecting, bool isChecked, QWidget *parent)
    : ListButtonRow(parent), m_path(path)
{
    // Drags go through to the list's content, where the section frames decide the target.
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(8, 7, 14, 7);
    line->setSpacing(6);
    // m_check is created only while selecting; otherwise checkMark() returns null.
    if (isSelecting) {
        const design::ThemeColor accent = AppTheme::accent();
        m_check = new SymbolView(isChecked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                 14, isChecked ? AdaptiveColor{accent, accent} : AppTheme::textTertiary);
        m_check->setAccessibleName(isChecked ? QStringLiteral("선택됨") : QStringLiteral("선택 안 됨"));
        line->addWidget(m_check);
    }
    m_chevron = new SymbolView(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                               10, AppTheme::textTertiary);
    // Wider than the 10-point symbol and fixed, so the folder name does not shift between the two
    // chevron shapes.
    m_chevron->setFixedWidth(14);
    // A folder with nothing inside still keeps the chevron's place so names line up.
    if (!hasChildren && !expanded)
        m_chevron->setColor(AdaptiveColor{{0, 0}, {0, 0}});
    line->addWidget(m_chevron);
    line->addWidget(new SymbolView(expanded ? QStringLiteral("folder.fill") : QStringLiteral("folder"),
                                   13, AppTheme::textSecondary));
    m_name = new PaddedLabel(storage::NoteFolders::leafName(path),
                             PaddedLabel::oneLine(13, AppTheme::rowTitleWeight, AppTheme::textPrimary));
    line->addWidget(m_name, 1);
    line->addWidget(new PaddedLabel(QString::number(count),
                                    PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary)));
    setAccessibleName(m_name->text() + QStringLiteral(" 폴더, 메모 ") + QString::number(count)
                      + QStringLiteral("개"));
    setAccessibleDescription(expanded ? collapseHint : expandHint);
    // The label shows only the last part of the path, so the tooltip gives the whole of it.
    setToolTip(path);
}

bool FolderRow::isOnChevron(const QPointF &point) const
{
    // The whole row height counts, a few points either side of the symbol.
    const QRect symbol = m_chevron->geometry();
    // QRect::right() is left + width - 1, so + 5 reaches 4 points past the real edge. A chevron at
    // x 8, 14 wide, has right() 21 and accepts x from 4 up to, but not including, 26.
    return point.x() >= symbol.left() - 4 && point.x() < symbol.right() + 5;
}

void FolderRow::mousePressEvent(QMouseEvent *event)
{
    // Remembers where a left press began, for the drag distance; any other button forgets it. The
    // base class still gets the press to arm its own click.
    m_pressAt = event->button() == Qt::LeftButton ? std::optional<QPoint>(event->position().toPoint())
                                                  : std::nullopt;
    ListButtonRow::mousePressEvent(event);
}

void FolderRow::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is horizontal plus vertical travel: with a start distance of 10, moving 6
    // across and 4 down is enough.
    if (m_pressAt && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - *m_pressAt).manhattanLength()
               >= QApplication::startDragDistance()) {
        // Reset before the signal, so one press asks for at most one drag however far the pointer
        // goes on.
        m_pressAt.reset();
        Q_EMIT dragRequested();
        return;
    }
    ListButtonRow::mouseMoveEvent(event);
}

void FolderRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool pressed = m_pressAt.has_value();
    m_pressAt.reset();
    // The release position decides, not the press position. Returning before the base class keeps
    // clicked() from being emitted too, so the chevron never acts as a click on the row.
    if (pressed && event->button() == Qt::LeftButton && isOnChevron(event->position())) {
        event->accept();
        Q_EMIT chevronClicked();
        return;
    }
    ListButtonRow::mouseReleaseEvent(event);
}

EmptyFolderHint::EmptyFolderHint(QWidget *parent)
    : QWidget(parent),
      m_label(nullptr)
{
    PaddedLabel::Look look = PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textTertiary);
    // Lets the hint wrap in a narrow list, which is why its height depends on the width.
    look.singleLine = false;
    m_label = new PaddedLabel(MemoListEntry::emptyFolderText, look);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(14, 10, 14, 10);
    line->addWidget(m_label);
}

int EmptyFolderHint::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

void FolderRow::setDropHighlighted(bool highlighted)
{
    m_dropHighlighted = highlighted;
    update();
}

// The base fill is transparent, so only the hover shade shows, and the transparent stroke leaves
// out the outline.
void FolderRow::paintEvent(QPaintEvent *)
{
    // The drop highlight is the whole section's, drawn behind the rows by the list.
    paintRounded(this, QRectF(rect()), 11, withHover(QColor(0, 0, 0, 0), hoverValue()), QColor(0, 0, 0, 0));
}

namespace {

// A small arc turning once a second.
class Spinner : public QWidget {
public:
    Spinner()
    {
        setFixedSize(16, 16);
        m_turn.setStartValue(0.0);
        m_turn.setEndValue(360.0);
        m_turn.setDuration(1000);
        // Loops until the widget is destroyed. 0 and 360 degrees are the same angle, so the
        // restart does not show.
        m_turn.setLoopCount(-1);
        connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        m_turn.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::textTertiary.current(), 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc() counts in sixteenths of a degree, counter-clockwise; the minus sign makes the
        // arc turn clockwise. At 90 degrees start is -1440, and the span of 270 * 16 leaves a
        // quarter of the circle open.
        const int start = int(-m_turn.currentValue().toDouble() * 16);
        painter.drawArc(QRectF(2, 2, 12, 12), start, 270 * 16);
    }

private:
    QVariantAnimation m_turn;
};

} // namespace

SearchingIndicator::SearchingIndicator(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(160);
    auto *line = new QHBoxLayout(this);
    line->setSpacing(8);
    // This stretch and the equal one at the end keep spinner and text centred as a pair.
    line->addStretch(1);
    line->addWidget(new Spinner);
    line->addWidget(new PaddedLabel(text, PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textTertiary)));
    line->addStretch(1);
}

} // namespace quorlin::ui::library
