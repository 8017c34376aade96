#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractScrollArea;

namespace quorlin::ui::sidebar {

// A column of rows of one fixed height in which only the rows near the visible part of the
// enclosing scroll area (else of the window) have widgets: its height comes from the row count,
// and as it scrolls, resizes or moves the rows coming into view are built and those far out of
// it go. A row is known by its key: a row whose key is kept across a change (rows inserted
// above it, a new count) keeps its widget and only moves; a row without a key (not read yet)
// has no widget. One row may be pinned (a title being edited): it stays alive out of view.
//
// Rows are deleted later, never at once, so a row may rebuild the column from its own handler.
// A scroll places the rows once the turn's input is handled: wheel steps that pile up while the
// program is busy come in one turn, and placed for each step the column would build and drop
// every row scrolled across; placed once, it builds a view's worth at most.
//
// Threads: GUI thread only.
class SidebarLazyColumn : public QWidget {
    Q_OBJECT

public:
    // The key of the row at index; empty: the row has no widget (not read yet).
    using Key = std::function<QString(int index)>;
    using Builder = std::function<QWidget *(int index)>;

    static constexpr int spacing = 1;
    // Rows are built this far beyond the visible part, above and below.
    static constexpr int overscan = 320;

    SidebarLazyColumn(int rowHeight, Key key, Builder build, QWidget *parent = nullptr);

    // Sets the number of rows and places them again: rows whose key is still in view keep their
    // widgets.
    void setCount(int count);
    int count() const { return m_count; }
    // The row with that key is built anew the next time it is placed (now, when in view).
    void rebuildRow(const QString &key);
    // Lets every row go, the pinned one too: each is built anew the next time it is placed.
    void dropRows();
    void setPinned(const std::optional<QString> &key);
    // The rows built now, top to bottom.
    QList<QWidget *> rows() const;
    // How many row widgets the column has built in its life.
    qsizetype builtTotal() const { return m_builtTotal; }
    // Where row index is, in the column's coordinates.
    QRect rowRect(int index) const;
    // The first and last rows in view with their margin (first > last: none).
    std::pair<int, int> rangeInView() const;
    // Builds and places the rows for the current view now. Until the first call the column
    // waits (its owner calls it once its layout has placed the column): scrolling, moves and new
    // counts place the rows only after that, so a column is never filled for where it was made.
    void place();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The rows were placed for a view of first..last (the margin included; first > last: none).
    void placed(int first, int last);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeIfReady();
    // Places the rows at the end of this turn's events, once however often it is asked.
    void placeAfterScrolling();
    void watchScrolling();
    void drop(QWidget *row);

    int m_rowHeight;
    Key m_key;
    Builder m_build;
    int m_count = 0;
    std::optional<QString> m_pinned;
    QHash<QString, QWidget *> m_built;
    qsizetype m_builtTotal = 0;
    QPointer<QAbstractScrollArea> m_area;
    bool m_placing = false;
    bool m_placedOnce = false;
    bool m_placeQueued = false;
};

} // namespace quorlin::ui::sidebar
