#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <functional>

namespace quorlin::platform {

// A list model over values of T that takes a whole new list and announces only the difference:
// rows whose key is gone are removed, rows with a new key inserted, rows whose value changed
// reported changed, each run of neighbouring rows as one range. Rows both lists hold that come in
// another order reset the model (setRowsDiffed) or are moved into place (setRowsMoved).
//
// Threads: GUI thread only.
template <typename T>
class RangedListModel : public QAbstractListModel {
public:
    using Key = std::function<QString(const T &)>;

    explicit RangedListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

protected:
    void setRowsDiffed(const QList<T> &rows, const Key &key)
    {
        // Without hashing every key: the first list, an emptied one, and the rows held followed
        // by new ones (a reload where nothing moved, a list read a page at a time). The same
        // ranges as the whole diff below, the changed ones announced after the insertion.
        if (m_rows.isEmpty() || rows.isEmpty() || startsWithHeldKeys(rows, key)) {
            if (rows.isEmpty() && !m_rows.isEmpty()) {
                this->beginRemoveRows({}, 0, int(m_rows.size()) - 1);
                m_rows.clear();
                this->endRemoveRows();
                return;
            }
            const QList<std::pair<int, int>> changed = changedRuns(rows);
            const qsizetype held = m_rows.size();
            // Shared whole rather than copied a row at a time.
            if (rows.size() > held) {
                this->beginInsertRows({}, int(held), int(rows.size()) - 1);
                m_rows = rows;
                this->endInsertRows();
            } else {
                m_rows = rows;
            }
            for (const auto &[first, last] : changed)
                Q_EMIT this->dataChanged(this->index(first), this->index(last));
            return;
        }

        const QSet<QString> present = removeRowsNotIn(rows, key);
        qsizetype kept = 0;
        for (const T &row : rows) {
            if (!present.contains(key(row)))
                continue;
            if (key(m_rows.at(kept)) != key(row)) {
                beginResetModel();
                m_rows = rows;
                endResetModel();
                return;
            }
            ++kept;
        }
        placeRows(rows, key, present);
    }

    // As setRowsDiffed, but rows both lists hold that come in another order are moved into place
    // instead of the model being reset: taken in the new order, a row found further down moves
    // up to its place (one answered conversation going to the top is one move).
    void setRowsMoved(const QList<T> &rows, const Key &key)
    {
        placeRows(rows, key, removeRowsNotIn(rows, key));
    }

    // Removes the rows for which gone holds, bottom up, one signal per run of neighbours.
    void removeRowsWhere(const std::function<bool(const T &)> &gone)
    {
        for (int last = int(m_rows.size()) - 1; last >= 0; --last) {
            if (!gone(m_rows.at(last)))
                continue;
            int first = last;
            while (first > 0 && gone(m_rows.at(first - 1)))
                --first;
            beginRemoveRows({}, first, last);
            m_rows.remove(first, last - first + 1);
            endRemoveRows();
            last = first;
        }
    }

    QList<T> m_rows;

private:
    // Removes the rows whose key rows lacks; the keys of the rows left.
    QSet<QString> removeRowsNotIn(const QList<T> &rows, const Key &key)
    {
        QSet<QString> wanted;
        for (const T &row : rows)
            wanted.insert(key(row));
        removeRowsWhere([&](const T &row) { return !wanted.contains(key(row)); });
        QSet<QString> present;
        for (const T &row : std::as_const(m_rows))
            present.insert(key(row));
        return present;
    }

    // Makes the rows (present: the keys already held, none of them missing from rows) rows,
    // taken in their order: a run of new rows is one insertion, a held row further down moves
    // up to its place, changed rows are reported in runs of neighbours.
    void placeRows(const QList<T> &rows, const Key &key, const QSet<QString> &present)
    {
        // Rows above the one being placed never move again, so a run stays valid until flushed.
        int changedFirst = -1;
        const auto flushChanged = [&](int end) {
            if (changedFirst >= 0)
                Q_EMIT this->dataChanged(this->index(changedFirst), this->index(end - 1));
            changedFirst = -1;
        };
        for (int i = 0; i < rows.size(); ++i) {
            const QString wantedKey = key(rows.at(i));
            if (!present.contains(wantedKey)) {
                flushChanged(i);
                int end = i + 1;
                while (end < rows.size() && !present.contains(key(rows.at(end))))
                    ++end;
                beginInsertRows({}, i, end - 1);
                if (m_rows.isEmpty() && end == rows.size()) {
                    // The first list: shared whole rather than grown a row at a time.
                    m_rows = rows;
                } else {
                    for (int j = i; j < end; ++j)
                        m_rows.insert(j, rows.at(j));
                }
                endInsertRows();
                i = end - 1;
                continue;
            }
            int at = i;
            while (key(m_rows.at(at)) != wantedKey)
                ++at;
            if (at != i) {
                this->beginMoveRows({}, at, at, {}, i);
                m_rows.move(at, i);
                this->endMoveRows();
            }
            if (m_rows.at(i) == rows.at(i)) {
                flushChanged(i);
                continue;
            }
            m_rows[i] = rows.at(i);
            if (changedFirst < 0)
                changedFirst = i;
        }
        flushChanged(int(rows.size()));
    }

    // Whether rows begins with the keys held, in their order.
    bool startsWithHeldKeys(const QList<T> &rows, const Key &key) const
    {
        if (rows.size() < m_rows.size())
            return false;
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (key(m_rows.at(i)) != key(rows.at(i)))
                return false;
        }
        return true;
    }

    // The runs (first, last) of held rows whose value differs from the row at the same place in
    // rows, which holds at least as many.
    QList<std::pair<int, int>> changedRuns(const QList<T> &rows) const
    {
        QList<std::pair<int, int>> runs;
        int first = -1;
        for (int i = 0; i <= m_rows.size(); ++i) {
            const bool changed = i < m_rows.size() && !(m_rows.at(i) == rows.at(i));
            if (changed && first < 0)
                first = i;
            if (!changed && first >= 0) {
                runs.append({first, i - 1});
                first = -1;
            }
        }
        return runs;
    }
};

} // namespace quorlin::platform
