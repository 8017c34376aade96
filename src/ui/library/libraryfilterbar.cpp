/*
 * Builds the row of filter controls and keeps it in step with the library's state. Clicks write to
 * the model, whose changed signal, like the selection's, runs refresh(); that method alone sets
 * texts, visibility and active marks from the state. The two menus are filled each time they open,
 * so their counts and check marks belong to that moment. The calendar exists only while it is
 * open, and the compact-rows choice goes to the settings rather than to the model.
 */
#include "ui/library/libraryfilterbar.h"

#include "platform/settings.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/datelabels.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/library/calendarpopover.h"
#include "ui/library/cleardatebutton.h"
#include "ui/library/datecapsule.h"
#include "ui/library/librarymodel.h"
#include "ui/library/libraryselection.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::library {

using design::AppTheme;
using workspace::LibraryItem;

namespace {

// A new kind needs its own case here; a value outside the cases gets an empty name.
QString kindSymbol(KindFilter kind)
{
    switch (kind) {
    case KindFilter::all:
        return QStringLiteral("square.grid.2x2");
    case KindFilter::note:
        return QStringLiteral("square.and.pencil");
    case KindFilter::captured:
        return QStringLiteral("text.quote");
    case KindFilter::image:
        return QStringLiteral("photo");
    case KindFilter::document:
        return QStringLiteral("doc");
    case KindFilter::voice:
        return QStringLiteral("waveform");
    }
    return {};
}

} // namespace

// The model and the selection are held by reference and must outlive the bar. The compact choice
// is read from the settings once, here, and is off when nothing was stored.
LibraryFilterBar::LibraryFilterBar(LibraryModel &model, LibrarySelection &selection,
                                   Calendar calendar, QWidget *parent)
    : QWidget(parent), m_model(model), m_selection(selection),
      m_calendarSetup(std::move(calendar)),
      m_compact(platform::Settings::value(compactRowsKey, false).toBool())
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The segments are appended in the order of allWikiFilters(), and refresh() pairs the two
    // lists by index.
    for (const WikiFilter filter : allWikiFilters()) {
        auto *segment = new FilterChip(QString(), wikiFilterLabel(filter));
        connect(segment, &QAbstractButton::clicked, this, [this, filter] { m_model.setWikiFilter(filter); });
        m_wikiSegments.append(segment);
        row->addWidget(segment);
    }

    m_kindChip = new FilterChip(QString(), QString());
    m_kindChip->setAccessibleName(QStringLiteral("종류 필터"));
    m_kindMenu = new QMenu(m_kindChip);
    connect(m_kindChip, &QAbstractButton::clicked, this, [this] {
        m_kindMenu->clear();
        m_kindMenu->addSection(QStringLiteral("종류"));
        auto *group = new QActionGroup(m_kindMenu);
        // Counts cover the memos of the chosen item, whatever the date and wiki filters are, so a
        // count can be higher than the number of memos listed.
        const QList<const storage::PackedSource *> memos = scope();
        for (const KindFilter kind : allKindFilters()) {
            const auto count = std::count_if(memos.begin(), memos.end(),
                                             [kind](const storage::PackedSource *m) { return kindMatches(kind, *m); });
            // Kinds without a memo are left out, but the entry for all kinds stays even at 0. If
            // the current filter's kind has no memo in this scope, no entry is checked.
            if (kind != KindFilter::all && count == 0)
                continue;
            QAction *action = m_kindMenu->addAction(
                QIcon(design::SymbolIcons::pixmap(kindSymbol(kind), 16, palette().color(QPalette::Text))),
                kindFilterLabel(kind) + QStringLiteral(" · %1").arg(count));
            action->setCheckable(true);
            action->setChecked(kind == m_model.state().kindFilter);
            group->addAction(action);
            connect(action, &QAction::triggered, this, [this, kind] { chooseKind(kind); });
        }
        // popup() returns at once; the choice arrives later through the action's signal.
        m_kindMenu->popup(m_kindChip->mapToGlobal(QPoint(0, m_kindChip->height() + 4)));
    });
    row->addWidget(m_kindChip);
    row->addStretch(1);
    row->addSpacing(8);

    auto *capsule = new DateCapsule;
    // refresh() casts this pointer back to DateCapsule, so it must keep pointing to one.
    m_dateChip = capsule;
    auto *dateRow = new QHBoxLayout(capsule);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(0);
    m_calendarButton = new FilterChip(QStringLiteral("calendar"), QString());
    m_calendarButton->setBare(true);
    m_calendarButton->setAccessibleName(QStringLiteral("날짜 필터"));
    connect(m_calendarButton, &QAbstractButton::clicked, this, &LibraryFilterBar::toggleCalendar);
    dateRow->addWidget(m_calendarButton);
    m_clearDate = new ClearDateButton;
    connect(m_clearDate, &QAbstractButton::clicked, this, [this] { m_model.setDateFilter(std::nullopt); });
    dateRow->addWidget(m_clearDate);
    row->addWidget(capsule);

    m_sortButton = new design::QuorlinIconButton(QStringLiteral("arrow.up.arrow.down"),
                                                 QStringLiteral("정렬과 보기 방식"),
                                                 design::IconButtonSize::regular);
    m_sortMenu = new QMenu(m_sortButton);
    connect(m_sortButton, &QAbstractButton::clicked, this, [this] {
        sortMenu()->popup(m_sortButton->mapToGlobal(QPoint(0, m_sortButton->height() + 4)));
    });
    row->addWidget(m_sortButton);

    connect(&m_model, &LibraryModel::changed, this, &LibraryFilterBar::refresh);
    connect(&m_selection, &LibrarySelection::changed, this, &LibraryFilterBar::refresh);
    // The kind and calendar chips were made without text, so the first refresh fills them in
    // before a signal arrives.
    refresh();
}

// Collects pointers to the model's own rows rather than copies. Both callers count with them
// straight away and keep none, which matters because a change of the sources could leave them
// dangling.
QList<const storage::PackedSource *> LibraryFilterBar::scope() const
{
    QList<const storage::PackedSource *> memos;
    const LibraryItem &item = m_model.state().item;
    for (const storage::PackedSource &memo : m_model.sources()) {
        if (itemKeeps(item, memo.folder()))
            memos.append(&memo);
    }
    return memos;
}

QStringList LibraryFilterBar::kindRows() const
{
    // Gives the kind menu's texts without opening it. The rule for leaving out empty kinds is
    // repeated from the click handler, so a change to one belongs in the other too.
    QStringList rows;
    const QList<const storage::PackedSource *> memos = scope();
    for (const KindFilter kind : allKindFilters()) {
        const auto count = std::count_if(memos.begin(), memos.end(),
                                         [kind](const storage::PackedSource *m) { return kindMatches(kind, *m); });
        if (kind == KindFilter::all || count > 0)
            rows.append(kindFilterLabel(kind) + QStringLiteral(" · %1").arg(count));
    }
    return rows;
}

void LibraryFilterBar::chooseKind(KindFilter kind)
{
    m_model.setKindFilter(kind);
}

QMenu *LibraryFilterBar::sortMenu()
{
    // Clearing deletes the menu's actions, so an action taken from an earlier call must not be
    // used after this one. The menu object itself stays the same.
    m_sortMenu->clear();
    m_sortMenu->addSection(QStringLiteral("정렬"));
    auto *group = new QActionGroup(m_sortMenu);
    for (const SortOrder order : allSortOrders()) {
        QAction *action = m_sortMenu->addAction(sortOrderLabel(order));
        action->setCheckable(true);
        action->setChecked(order == m_model.state().sortOrder);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, order] { m_model.setSortOrder(order); });
    }
    m_sortMenu->addSeparator();
    QAction *compact = m_sortMenu->addAction(QStringLiteral("촘촘하게 보기"));
    compact->setCheckable(true);
    // The check mark is set before the signal is connected, so filling the menu does not count as
    // a toggle by the user.
    compact->setChecked(m_compact);
    connect(compact, &QAction::toggled, this, &LibraryFilterBar::setCompactRows);
    return m_sortMenu;
}

void LibraryFilterBar::setCompactRows(bool compact)
{
    // An unchanged choice is neither stored nor announced.
    if (m_compact == compact)
        return;
    m_compact = compact;
    // Stored before the signal, so a listener that reads the setting finds the new value.
    platform::Settings::setValue(compactRowsKey, compact);
    Q_EMIT compactRowsChanged(compact);
}

void LibraryFilterBar::toggleCalendar()
{
    // A second click closes the open calendar. It deletes itself on closing, which resets the
    // guarded pointer, and a later click builds a new one.
    if (m_calendar) {
        m_calendar->close();
        return;
    }
    CalendarPopover::Setup setup;
    // The capture dates come from all sources, not just from the chosen item's scope.
    for (const storage::PackedSource &memo : m_model.sources())
        setup.capturedDates.append(memo.capturedAt());
    // The popover starts from the current filter; later picks come back through filterChanged and
    // go to the model.
    setup.filter = m_model.state().dateFilter;
    setup.zone = m_model.state().timeZone;
    setup.now = m_calendarSetup.now;
    setup.firstDayOfWeek = m_calendarSetup.firstDayOfWeek;
    auto *popover = new CalendarPopover(setup, this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    connect(popover, &CalendarPopover::filterChanged, this,
            [this](const std::optional<DateRangeFilter> &filter) { m_model.setDateFilter(filter); });
    m_calendar = popover;
    popover->popupBelow(m_dateChip);
}

void LibraryFilterBar::refresh()
{
    const LibraryState &state = m_model.state();
    // Segments need at least one wiki page and are hidden while selecting. Hiding them leaves the
    // wiki filter itself unchanged.
    const bool segments = m_model.wikiCount() >= 1 && !m_selection.isSelecting();
    for (int i = 0; i < m_wikiSegments.size(); ++i) {
        m_wikiSegments.at(i)->setVisible(segments);
        m_wikiSegments.at(i)->setActive(allWikiFilters().at(i) == state.wikiFilter);
    }
    m_kindChip->setSymbol(kindSymbol(state.kindFilter));
    // With no kind chosen the chip carries its general title instead of the filter's label.
    m_kindChip->setText(state.kindFilter == KindFilter::all ? QStringLiteral("종류")
                                                            : kindFilterLabel(state.kindFilter));
    m_kindChip->setActive(state.kindFilter != KindFilter::all);

    // On the today item the capsule is hidden, but a date filter in the state is not cleared here.
    m_dateChip->setVisible(state.item.kind != LibraryItem::Kind::today);
    const bool dated = state.dateFilter.has_value();
    QString dateText = QStringLiteral("날짜");
    if (dated) {
        const QTimeZone zone = state.timeZone;
        // Read once, so that each day label made by the lambda is relative to the same moment.
        const QDateTime now = m_calendarSetup.now();
        dateText = state.dateFilter->label(
            [zone, now](const QDateTime &day) { return design::dayLabel(day, now, {zone, QCalendar()}); }, zone);
    }
    m_calendarButton->setText(dateText);
    m_calendarButton->setActive(dated);
    // The text gets 4 behind it when the clear button follows, and 8 when it ends the capsule.
    m_calendarButton->setTrailingPadding(dated ? 4 : 8);
    m_clearDate->setVisible(dated);
    // This is a plain field without a setter, so the repaint has to be asked for below.
    static_cast<DateCapsule *>(m_dateChip)->active = dated;
    m_dateChip->update();

    m_sortButton->setToolTip(QStringLiteral("정렬 · 보기 방식 (지금: %1)").arg(sortOrderLabel(state.sortOrder)));
}

} // namespace quorlin::ui::library
