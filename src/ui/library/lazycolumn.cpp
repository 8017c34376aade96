/*
 * Shows a long list as a scrolling column in which just the rows near the visible part exist as
 * widgets. The height list holds an estimate or a measured height per entry; relayout() sums it
 * into tops, builds and measures the near rows, drops the far ones and places the rest. Scrolling
 * and resizing call relayout() directly, while model signals edit the heights and the built rows
 * and queue one call. Lookups by index or point read the tops, so after a model change they need a
 * relayout() first.
 */
#include "ui/library/lazycolumn.h"

#include "ui/design/containers/quorlinpageheader.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QScrollBar>

namespace quorlin::ui::library {

LazyColumn::LazyColumn(QWidget *parent) : QScrollArea(parent), m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    // relayout() sizes the content itself; a resizable widget would be fitted to the viewport
    // instead.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setWidget(m_content);
    // setWidget() turns the fill on; the rows lie on the screen's own surface.
    m_content->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { relayout(); });
}

void LazyColumn::setEntries(int count, Estimate estimate, Builder build,
                            std::function<int(int)> indent)
{
    // The keys are copied because dropRow() takes entries out of m_built while the loop runs.
    const QList<int> built = m_built.keys();
    for (int index : built)
        dropRow(index);
    m_build = std::move(build);
    m_indent = std::move(indent);
    m_heights.resize(count);
    for (int i = 0; i < count; ++i)
        m_heights[i] = estimate(i);
    // Moved last, as the loop above still calls the parameter. The callbacks come by value, so
    // resetEntries() can pass the members themselves.
    m_estimate = std::move(estimate);
    relayout();
}

void LazyColumn::setModel(QAbstractItemModel *model, Estimate estimate, Builder build,
                          std::function<int(int)> indent)
{
    // The old connections go first; otherwise signals of an earlier model would go on shifting the
    // rows of the new one.
    for (const QMetaObject::Connection &connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    m_model = model;
    m_estimate = std::move(estimate);
    m_modelConnections = {
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { insertEntries(first, last); }),
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { removeEntries(first, last); }),
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    rebuildEntries(topLeft.row(), bottomRight.row());
                }),
        connect(model, &QAbstractItemModel::modelReset, this, [this] { resetEntries(); }),
        connect(model, &QAbstractItemModel::rowsMoved, this, [this] { resetEntries(); }),
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { resetEntries(); }),
    };
    // The model is used at once for its row count, so it must not be null.
    setEntries(model->rowCount(), m_estimate, std::move(build), std::move(indent));
}

void LazyColumn::insertEntries(int first, int last)
{
    const int count = last - first + 1;
    // The shifted keys go into a second hash, as renumbering in place could overwrite a row not
    // yet moved. With rows 3 to 4 inserted, count is 2: built row 3 becomes 5 and row 2 keeps its
    // number.
    QHash<int, QWidget *> moved;
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
        moved.insert(it.key() >= first ? it.key() + count : it.key(), it.value());
    m_built = moved;
    // The model already holds the new rows when it signals, so the estimate is asked with their
    // final numbers. Going upwards keeps each insert position within the list.
    for (int i = first; i <= last; ++i)
        m_heights.insert(i, m_estimate(i));
    scheduleRelayout();
}

void LazyColumn::removeEntries(int first, int last)
{
    const int count = last - first + 1;
    // Dropped before the renumbering, since afterwards these numbers belong to the rows from
    // below. With rows 2 to 3 removed, built row 5 becomes 3.
    for (int i = first; i <= last; ++i)
        dropRow(i);
    QHash<int, QWidget *> moved;
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
        moved.insert(it.key() > last ? it.key() - count : it.key(), it.value());
    m_built = moved;
    m_heights.remove(first, count);
    scheduleRelayout();
}

void LazyColumn::rebuildEntries(int first, int last)
{
    // Built again on the next placing; the measured height stays until then.
    for (int i = first; i <= last; ++i)
        dropRow(i);
    scheduleRelayout();
}

void LazyColumn::resetEntries()
{
    // m_model turns null when the model is destroyed; the entries then stay as they are.
    if (m_model)
        setEntries(m_model->rowCount(), m_estimate, m_build, m_indent);
}

void LazyColumn::scheduleRelayout()
{
    if (m_relayoutQueued)
        return;
    m_relayoutQueued = true;
    // A burst of model signals shares one queued call. relayout() clears the flag, so when the
    // caller has run it meanwhile the queued call does nothing.
    QMetaObject::invokeMethod(this, [this] {
        if (m_relayoutQueued)
            relayout();
    }, Qt::QueuedConnection);
}

QRect LazyColumn::columnRect() const
{
    const QRect full(QPoint(0, 0), viewport()->size());
    const QRect frame = design::QuorlinPageHeader::contentFrame(full, columnWidth);
    return QRect(frame.left() + padding.left(), padding.top(),
                 std::max(0, frame.width() - padding.left() - padding.right()),
                 std::max(0, m_content->height() - padding.top() - padding.bottom()));
}

QRect LazyColumn::entryRect(int index) const
{
    if (index < 0 || index >= m_tops.size())
        return {};
    const QRect column = columnRect();
    const int indent = m_indent ? m_indent(index) : 0;
    return QRect(column.left() + indent, m_tops.at(index), column.width() - indent,
                 m_heights.at(index));
}

int LazyColumn::entryAt(const QPoint &contentPos) const
{
    // Finds the first top below the point and steps back one. With two entries 40 high, the tops
    // are 12 and 54: y 53 gives entry 0, which covers 12 to 51, so the gap between them answers
    // -1, as an indent does.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), contentPos.y());
    const int index = int(it - m_tops.begin()) - 1;
    if (index < 0 || !entryRect(index).contains(contentPos))
        return -1;
    return index;
}

void LazyColumn::dropRow(int index)
{
    // An index without a built row gives null and is skipped. The row is hidden now because its
    // deletion waits for the event loop.
    if (QWidget *row = m_built.take(index)) {
        row->hide();
        row->deleteLater();
    }
}

void LazyColumn::relayout()
{
    // Resizing the content can move the scroll bar, whose signal leads back here; the nested call
    // must not touch the lists in use.
    if (m_laying)
        return;
    m_relayoutQueued = false;
    m_laying = true;
    const int width = viewport()->width();
    const QRect frame =
        design::QuorlinPageHeader::contentFrame(QRect(0, 0, width, 1), columnWidth);
    const int columnWidthNow = std::max(0, frame.width() - padding.left() - padding.right());
    // Measuring a row can change the heights above the visible part, which moves it: repeat
    // until the built rows keep their heights (a few rounds at most).
    for (int round = 0; round < 4; ++round) {
        m_tops.resize(m_heights.size());
        int y = padding.top();
        for (int i = 0; i < m_heights.size(); ++i) {
            m_tops[i] = y;
            // Spacing goes between entries, not after the last. Heights 40 and 60 give tops 12 and
            // 54, y ends at 114, and the bottom padding makes the total 142.
            y += m_heights.at(i) + (i + 1 < m_heights.size() ? spacing : 0);
        }
        const int total = y + padding.bottom();
        m_content->resize(width, std::max(total, viewport()->height()));
        // The offset is read after the resize, which can clamp it when the content got shorter.
        const int top = verticalScrollBar()->value() - overscan;
        const int bottom = verticalScrollBar()->value() + viewport()->height() + overscan;
        bool changed = false;
        for (int i = 0; i < m_heights.size(); ++i) {
            const bool near = m_tops.at(i) + m_heights.at(i) >= top && m_tops.at(i) <= bottom;
            if (!near) {
                if (m_built.contains(i))
                    dropRow(i);
                continue;
            }
            QWidget *row = m_built.value(i);
            if (!row) {
                row = m_build(i);
                row->setParent(m_content);
                m_built.insert(i, row);
                row->show();
            }
            const int indent = m_indent ? m_indent(i) : 0;
            const int rowWidth = std::max(0, columnWidthNow - indent);
            // Rows without a height for their width answer -1 and fall back on their size hint.
            int height = row->hasHeightForWidth() ? row->heightForWidth(rowWidth) : -1;
            if (height < 0)
                height = row->sizeHint().height();
            if (height != m_heights.at(i)) {
                m_heights[i] = height;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    // Geometry is set once, after the rounds, because tops move while heights are still being
    // measured.
    for (auto it = m_built.begin(); it != m_built.end(); ++it)
        it.value()->setGeometry(entryRect(it.key()));
    m_laying = false;
    Q_EMIT laidOut();
}

void LazyColumn::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

bool LazyColumn::viewportEvent(QEvent *event)
{
    // The content widget follows the viewport's width, never its own size hint.
    if (event->type() == QEvent::Resize)
        relayout();
    return QScrollArea::viewportEvent(event);
}

} // namespace quorlin::ui::library
