#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QScrollArea>

class QAbstractItemModel;

#include <functional>

namespace quorlin::ui::library {

// A vertical list in a scroll area that builds only the rows near the visible part: each entry
// has an estimated height until its widget is built and measured (height for the column's
// width), and rows that scroll well out of view are dropped again. The column is at most
// columnWidth wide at the leading edge of a band of at most 1120 centred in the viewport, with
// the given padding, so it lines up with a page header's content frame.
//
// Rows are deleted later, never at once, so a row may rebuild the list from its own event
// handler.
//
// Threads: GUI thread only.
class LazyColumn : public QScrollArea {
    Q_OBJECT

public:
    using Builder = std::function<QWidget *(int index)>;
    using Estimate = std::function<int(int index)>;

    static constexpr int columnWidth = 920;
    static constexpr int spacing = 2;
    static constexpr QMargins padding{30, 12, 30, 28};
    // Rows are kept this far beyond the visible part, above and below.
    static constexpr int overscan = 400;

    explicit LazyColumn(QWidget *parent = nullptr);

    // Replaces every entry, keeping the scroll offset where it still fits. Entries have their
    // own left indent (for nested folder rows).
    void setEntries(int count, Estimate estimate, Builder build,
                    std::function<int(int index)> indent = {});
    // Follows the rows of a list model instead (the callbacks take its row numbers): inserted
    // and removed rows move the built rows below them, only changed rows are built again, and
    // a reset or a move replaces everything. The rows are placed again on relayout(), which
    // the caller runs once its model has settled (else it follows through the event loop).
    void setModel(QAbstractItemModel *model, Estimate estimate, Builder build,
                  std::function<int(int index)> indent = {});
    int entryCount() const { return int(m_heights.size()); }
    // The built row of an entry; null when it is not built now.
    QWidget *rowWidget(int index) const { return m_built.value(index); }
    int builtCount() const { return int(m_built.size()); }
    // Where an entry is, in the content widget's coordinates.
    QRect entryRect(int index) const;
    // The entry at a point of the content widget; -1 on free space.
    int entryAt(const QPoint &contentPos) const;
    // The widget the rows sit in (drops on free space land on it).
    QWidget *content() const { return m_content; }
    // The column's rectangle in the content widget (without the padding).
    QRect columnRect() const;
    // Builds and places the rows for the current offset now.
    void relayout();

Q_SIGNALS:
    // The entries were placed again (scrolling, resizing, new entries).
    void laidOut();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void dropRow(int index);
    void insertEntries(int first, int last);
    void removeEntries(int first, int last);
    void rebuildEntries(int first, int last);
    void resetEntries();
    void scheduleRelayout();

    QWidget *m_content = nullptr;
    QList<int> m_heights;
    QList<int> m_tops;
    QHash<int, QWidget *> m_built;
    Builder m_build;
    Estimate m_estimate;
    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_modelConnections;
    bool m_relayoutQueued = false;
    std::function<int(int)> m_indent;
    bool m_laying = false;
};

} // namespace quorlin::ui::library
