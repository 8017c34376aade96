#include "ui/library/calendarpopover.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/labels/datelabels.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/design/theme/themedwidgets.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorlin::ui::library {

using design::AppTheme;
using design::PaddedLabel;

namespace {

QDate monthStart(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

// The band of a range's first or last day: rounded on the left for the start, on the right for
// the end, square where the band goes on into the next cell.
QPainterPath bandShape(const QRectF &band, bool roundLeft, bool roundRight)
{
    QPainterPath shape;
    shape.addRoundedRect(band, 8, 8);
    QPainterPath square;
    if (!roundLeft)
        square.addRect(band.adjusted(0, 0, -band.width() / 2, 0));
    if (!roundRight)
        square.addRect(band.adjusted(band.width() / 2, 0, 0, 0));
    return shape.united(square);
}

} // namespace

// One day of the grid: its number, the dot, and the band of the range on show.
class CalendarPopover::DayCell : public QAbstractButton {
public:
    DayCell(CalendarPopover *popover, const QDate &day) : m_popover(popover), m_day(day)
    {
        setFixedSize(cellSide, cellSide);
        setAttribute(Qt::WA_Hover);
        connect(this, &QAbstractButton::clicked, popover, [popover, day] { popover->select(day); });
    }
    const QDate &day() const { return m_day; }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        m_popover->hoverDay(m_day);
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        m_popover->leaveDay(m_day);
        QAbstractButton::leaveEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int count = m_popover->countOn(m_day);
        const std::optional<DateRangeFilter> range = m_popover->effectiveRange();
        const QTimeZone &zone = m_popover->m_setup.zone;
        const bool isStart = range && range->start.toTimeZone(zone).date() == m_day;
        const bool isEnd = range && range->end.toTimeZone(zone).date() == m_day;
        const bool inRange = range && range->contains(m_day.startOfDay(zone), zone);
        const bool isToday = m_day == m_popover->today();
        const bool hovered = m_popover->hoveredDay() == m_day;
        const QColor accent = AppTheme::accent().toColor();
        const QRectF cell(rect());
        const QRectF band = cell.adjusted(0, 2, 0, -2);
        if (isStart || isEnd) {
            painter.fillPath(bandShape(band, isStart, isEnd), accent);
        } else if (inRange) {
            painter.fillRect(band, AppTheme::accentSoftFill().current());
        } else if (hovered && count > 0) {
            QPainterPath shape;
            shape.addRoundedRect(cell, 8, 8);
            painter.fillPath(shape, AppTheme::hoverFill.current());
        }
        if (isToday && !isStart && !isEnd) {
            QPainterPath shape;
            shape.addRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            painter.strokePath(shape, QPen(AppTheme::accentOutline().current(), 1));
        }
        QColor ink;
        if (isStart || isEnd)
            ink = Qt::white;
        else if (inRange)
            ink = accent;
        else if (count > 0)
            ink = AppTheme::textPrimary.current();
        else {
            ink = AppTheme::textTertiary.current();
            ink.setAlphaF(ink.alphaF() * 0.5);
        }
        const QFont font = design::designFont(11.5, count > 0 ? AppTheme::emphasisWeight : QFont::Normal);
        const QFontMetricsF metrics(font);
        const qreal dot = 3.5;
        const qreal blockHeight = metrics.height() + 2 + dot;
        const qreal top = (cell.height() - blockHeight) / 2;
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRectF(0, top, cell.width(), metrics.height()), Qt::AlignCenter,
                         QString::number(m_day.day()));
        const qreal opacity = count <= 0 ? 0 : count == 1 ? 0.4 : count <= 4 ? 0.7 : 1.0;
        if (opacity > 0) {
            QColor dotColor = (isStart || isEnd) ? QColor(Qt::white) : accent;
            dotColor.setAlphaF(opacity);
            design::fillEllipse(painter, QRectF((cell.width() - dot) / 2, top + metrics.height() + 2, dot, dot),
                                dotColor);
        }
    }

private:
    CalendarPopover *m_popover;
    QDate m_day;
};

CalendarPopover::CalendarPopover(Setup setup, QWidget *parent)
    : QWidget(parent, Qt::Popup), m_setup(std::move(setup)),
      m_firstDay(m_setup.firstDayOfWeek.value_or(m_setup.locale.firstDayOfWeek())),
      m_filter(m_setup.filter)
{
    setFixedWidth(popoverWidth);
    // Counted once per opening: the dots stay as they were while it is open.
    for (const QDateTime &captured : m_setup.capturedDates) {
        const QDate day = captured.toTimeZone(m_setup.zone).date();
        ++m_counts[day];
        if (!m_earliest || day < *m_earliest)
            m_earliest = day;
    }
    m_month = monthStart(m_filter ? m_filter->start.toTimeZone(m_setup.zone).date() : today());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    m_title = new PaddedLabel(QString(), PaddedLabel::oneLine(13.5, AppTheme::emphasisWeight, AppTheme::textPrimary));
    header->addWidget(m_title, 1);
    m_previous = new design::QuorlinIconButton(QStringLiteral("chevron.left"), QStringLiteral("이전 달"),
                                               design::IconButtonSize::small);
    m_next = new design::QuorlinIconButton(QStringLiteral("chevron.right"), QStringLiteral("다음 달"),
                                           design::IconButtonSize::small);
    connect(m_previous, &QAbstractButton::clicked, this, [this] { shiftMonth(-1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { shiftMonth(1); });
    header->addWidget(m_previous);
    header->addWidget(m_next);
    column->addLayout(header);

    auto *weekdays = new QHBoxLayout;
    weekdays->setSpacing(0);
    for (const QString &symbol : weekdaySymbols()) {
        auto *label = new QLabel(symbol);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(design::designFont(11, AppTheme::strongWeight));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, AppTheme::textTertiary.current());
        label->setPalette(palette);
        label->setFixedWidth(cellSide);
        weekdays->addWidget(label);
    }
    column->addLayout(weekdays);

    m_grid = new QWidget;
    column->addWidget(m_grid);

    column->addWidget(new design::QuorlinHairline);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    m_footerText = new PaddedLabel(QString(), PaddedLabel::oneLine(11, QFont::Normal, AppTheme::textTertiary));
    m_footerText->setMinimumWidth(0);
    m_footerText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    footer->addWidget(m_footerText, 1);
    m_footerButton = new design::QuorlinButton(QString(), design::QuorlinButtonStyle::text(12.5, AppTheme::textPrimary));
    footer->addWidget(m_footerButton);
    connect(m_footerButton, &QAbstractButton::clicked, this, [this] {
        if (m_anchor) {
            m_anchor.reset();
            close();
        } else if (m_filter) {
            setFilter(std::nullopt);
            close();
        } else {
            setFilter(oneDay(today()));
            close();
        }
    });
    column->addLayout(footer);
    design::followTheme(this);
    rebuild();
}

QDate CalendarPopover::today() const
{
    return m_setup.now().toTimeZone(m_setup.zone).date();
}

DateRangeFilter CalendarPopover::oneDay(const QDate &day) const
{
    const QDateTime start = day.startOfDay(m_setup.zone);
    return DateRangeFilter{start, start};
}

QStringList CalendarPopover::weekdaySymbols() const
{
    QStringList symbols;
    for (int i = 0; i < 7; ++i) {
        const int day = (int(m_firstDay) - 1 + i) % 7 + 1;
        symbols.append(m_setup.locale.standaloneDayName(day, QLocale::NarrowFormat));
    }
    return symbols;
}

QList<QList<std::optional<QDate>>> CalendarPopover::weeks() const
{
    QList<std::optional<QDate>> cells;
    const QDate first = monthStart(m_month);
    const int blanks = (first.dayOfWeek() - int(m_firstDay) + 7) % 7;
    for (int i = 0; i < blanks; ++i)
        cells.append(std::nullopt);
    for (int n = 1; n <= first.daysInMonth(); ++n)
        cells.append(first.addDays(n - 1));
    while (cells.size() % 7 != 0)
        cells.append(std::nullopt);
    QList<QList<std::optional<QDate>>> rows;
    for (qsizetype i = 0; i < cells.size(); i += 7)
        rows.append(cells.mid(i, 7));
    return rows;
}

bool CalendarPopover::canGoBack() const
{
    return m_earliest && m_month > monthStart(*m_earliest);
}

bool CalendarPopover::canGoForward() const
{
    return m_month < monthStart(today());
}

void CalendarPopover::shiftMonth(int months)
{
    const QDate next = m_month.addMonths(months);
    if (!next.isValid())
        return;
    m_month = next;
    rebuild();
}

std::optional<DateRangeFilter> CalendarPopover::effectiveRange() const
{
    if (m_anchor && m_hovered)
        return DateRangeFilter::between(m_anchor->startOfDay(m_setup.zone),
                                        m_hovered->startOfDay(m_setup.zone), m_setup.zone);
    return m_filter;
}

int CalendarPopover::memoCount(const DateRangeFilter &filter) const
{
    int total = 0;
    for (auto it = m_counts.begin(); it != m_counts.end(); ++it) {
        if (filter.contains(it.key().startOfDay(m_setup.zone), m_setup.zone))
            total += it.value();
    }
    return total;
}

void CalendarPopover::select(const QDate &day)
{
    if (!m_anchor) {
        m_anchor = day;
        setFilter(oneDay(day));
        refreshFooter();
        return;
    }
    const DateRangeFilter range = DateRangeFilter::between(m_anchor->startOfDay(m_setup.zone),
                                                           day.startOfDay(m_setup.zone), m_setup.zone);
    m_anchor.reset();
    setFilter(range);
    close();
}

void CalendarPopover::hoverDay(const QDate &day)
{
    m_hovered = day;
    refreshCells();
}

void CalendarPopover::leaveDay(const QDate &day)
{
    // The leave of one cell may arrive after the enter of the next: keep the newer day.
    if (m_hovered != day)
        return;
    m_hovered.reset();
    refreshCells();
}

void CalendarPopover::setFilter(const std::optional<DateRangeFilter> &filter)
{
    m_filter = filter;
    refreshCells();
    refreshFooter();
    Q_EMIT filterChanged(filter);
}

QAbstractButton *CalendarPopover::dayCell(const QDate &day) const
{
    for (DayCell *cell : m_cells) {
        if (cell->day() == day)
            return cell;
    }
    return nullptr;
}

void CalendarPopover::rebuild()
{
    qDeleteAll(m_grid->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    delete m_grid->layout();
    m_cells.clear();
    auto *grid = new QGridLayout(m_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(2);
    const auto rows = weeks();
    const QDateTime now = m_setup.now();
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 7; ++c) {
            const std::optional<QDate> &day = rows.at(r).at(c);
            if (!day) {
                auto *blank = new QWidget;
                blank->setFixedSize(cellSide, cellSide);
                grid->addWidget(blank, r, c);
                continue;
            }
            auto *cell = new DayCell(this, *day);
            const int count = countOn(*day);
            cell->setEnabled(count > 0);
            const QString label = design::dayLabel(day->startOfDay(m_setup.zone), now,
                                                   {m_setup.zone, QCalendar()});
            cell->setAccessibleName(count > 0 ? label + QStringLiteral(", 메모 %1개").arg(count)
                                              : label + QStringLiteral(", 메모 없음"));
            grid->addWidget(cell, r, c);
            m_cells.append(cell);
        }
    }
    m_title->setText(design::monthLabel(m_month.startOfDay(m_setup.zone), {m_setup.zone, QCalendar()}));
    m_previous->setEnabled(canGoBack());
    m_next->setEnabled(canGoForward());
    refreshFooter();
    // The height follows the number of week rows; the width stays 270.
    setFixedHeight(layout()->totalHeightForWidth(popoverWidth) > 0 ? layout()->totalHeightForWidth(popoverWidth)
                                                                   : layout()->totalSizeHint().height());
}

void CalendarPopover::refreshCells()
{
    for (DayCell *cell : m_cells)
        cell->update();
}

void CalendarPopover::refreshFooter()
{
    const auto setText = [this](const QString &text, design::AdaptiveColor color) {
        m_footerText->setLook(PaddedLabel::oneLine(11, QFont::Normal, color));
        m_footerText->setText(text);
    };
    const auto setButton = [this](const QString &text, design::AdaptiveColor tint, bool enabled) {
        m_footerButton->setButtonStyle(design::QuorlinButtonStyle::text(12.5, tint));
        m_footerButton->setText(text);
        m_footerButton->setEnabled(enabled);
        // The action keeps its one line; the hint gives way.
        m_footerButton->setFixedWidth(m_footerButton->sizeHint().width());
    };
    if (m_anchor) {
        setText(QStringLiteral("한 번 더 누르면 그 날까지의 기간"), AppTheme::textTertiary);
        setButton(QStringLiteral("이 날짜만"), AppTheme::textPrimary, true);
    } else if (m_filter) {
        const QTimeZone zone = m_setup.zone;
        const QDateTime now = m_setup.now();
        const QString label = m_filter->label(
            [zone, now](const QDateTime &day) { return design::dayLabel(day, now, {zone, QCalendar()}); }, zone);
        setText(label + QStringLiteral(" · 메모 %1개").arg(memoCount(*m_filter)), AppTheme::textSecondary);
        setButton(QStringLiteral("날짜 해제"), AppTheme::textSecondary, true);
    } else {
        setText(QStringLiteral("점이 있는 날에 메모가 있어요"), AppTheme::textTertiary);
        setButton(QStringLiteral("오늘"), AppTheme::textPrimary, m_counts.contains(today()));
    }
}

void CalendarPopover::popupBelow(QWidget *anchor)
{
    adjustSize();
    move(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    show();
}

void CalendarPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    design::paintCard(painter, QRectF(rect()), 10, AppTheme::border.current());
}

} // namespace quorlin::ui::library
