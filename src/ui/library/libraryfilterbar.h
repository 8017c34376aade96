#pragma once

#include "ui/library/calendarpopover.h"
#include "ui/library/filterchip.h"
#include "ui/library/libraryfilters.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMenu;

namespace quorlin::ui::library {

class LibraryModel;
class LibrarySelection;

// The row under the library's search field: the wiki segments (only with a wiki page and not
// selecting), the kind menu over the item's scope, the date chip with its calendar (not on the
// today item) and the sort and view menu. It reads and writes the model's filters and order;
// the compact-rows choice is stored under "memoCompactRows" and announced.
//
// Threads: GUI thread only.
class LibraryFilterBar : public QWidget {
    Q_OBJECT

public:
    static inline const QString compactRowsKey = QStringLiteral("memoCompactRows");

    struct Calendar {
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        std::optional<Qt::DayOfWeek> firstDayOfWeek; // none: the locale's
    };

    LibraryFilterBar(LibraryModel &model, LibrarySelection &selection, Calendar calendar,
                     QWidget *parent = nullptr);

    QList<FilterChip *> wikiSegments() const { return m_wikiSegments; }
    FilterChip *kindChip() const { return m_kindChip; }
    // The kind menu's rows ("<label> · N") for the item's scope; "종류" menu content.
    QStringList kindRows() const;
    void chooseKind(KindFilter kind);
    QWidget *dateChip() const { return m_dateChip; }
    FilterChip *calendarButton() const { return m_calendarButton; }
    QAbstractButton *clearDateButton() const { return m_clearDate; }
    QAbstractButton *sortButton() const { return m_sortButton; }
    // The sort and view menu, filled for the moment it is shown.
    QMenu *sortMenu();
    bool compactRows() const { return m_compact; }
    void setCompactRows(bool compact);
    // The open calendar; null when it is closed.
    CalendarPopover *calendar() const { return m_calendar; }
    void toggleCalendar();

    void refresh();

Q_SIGNALS:
    void compactRowsChanged(bool compact);

private:
    QList<const storage::PackedSource *> scope() const;

    LibraryModel &m_model;
    LibrarySelection &m_selection;
    Calendar m_calendarSetup;
    QList<FilterChip *> m_wikiSegments;
    FilterChip *m_kindChip = nullptr;
    QMenu *m_kindMenu = nullptr;
    QWidget *m_dateChip = nullptr;
    FilterChip *m_calendarButton = nullptr;
    QAbstractButton *m_clearDate = nullptr;
    QAbstractButton *m_sortButton = nullptr;
    QMenu *m_sortMenu = nullptr;
    QPointer<CalendarPopover> m_calendar;
    bool m_compact = false;
};

} // namespace quorlin::ui::library
