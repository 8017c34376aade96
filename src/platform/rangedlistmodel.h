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
// reported changed, each run of neighbouring rows as one range. Only when the rows both lists
// hold come in another order does the model reset.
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

        QSet<QString> wanted;
        for (const T &row : rows)
            wanted.insert(key(row));
        removeRowsWhere([&](const T &row) { return !wanted.contains(key(row)); });

        QSet<QString> present;
        for (const T &row : std::as_const(m_rows))
            present.insert(key(row));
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

        int changedFirst = -1;
        const auto flushChanged = [&](int end) {
            if (changedFirst >= 0)
                Q_EMIT this->dataChanged(this->index(changedFirst), this->index(end - 1));
            changedFirst = -1;
        };
        for (int i = 0; i < rows.size();) {
            if (i < m_rows.size() && key(m_rows.at(i)) == key(rows.at(i))) {
                if (!(m_rows.at(i) == rows.at(i))) {
                    m_rows[i] = rows.at(i);
                    if (changedFirst < 0)
                        changedFirst = i;
                } else {
                    flushChanged(i);
                }
                ++i;
                continue;
            }
            flushChanged(i);
            // A run of new rows before the next present one.
            int end = i;
            while (end < rows.size() && !present.contains(key(rows.at(end))))
                ++end;
            beginInsertRows({}, i, end - 1);
            if (m_rows.isEmpty()) {
                // The first list: shared whole rather than grown a row at a time.
                m_rows = rows;
            } else {
                for (int j = i; j < end; ++j)
                    m_rows.insert(j, rows.at(j));
            }
            endInsertRows();
            i = end;
        }
        flushChanged(int(rows.size()));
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
