#pragma once

#include "platform/rangedlistmodel.h"
#include "platform/serialstore.h"
#include "platform/threading.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace quorlin::ui::sidebar {

// Of rows now at the places given by their wanted positions, the indexes of the longest run
// already in the wanted order: those can stay where they are while the others move.
QSet<qsizetype> rowsKeepingTheirPlace(const QList<int> &wantedPositions);

// A sidebar list that reads its rows off the GUI thread and shows each read as ranges against
// what is shown: rows gone are removed, new ones inserted, one changed in place changed, and one
// that changed place (an update puts it first) removed and inserted where it now belongs, so no
// read resets the model. One read runs at a time: a reload asked for meanwhile runs once it is
// in. The reads, and whatever else the model runs in order (runInOrder), share one worker thread
// of the model's own, in the order asked.
//
// Threads: GUI thread only; the reads run on the model's worker thread.
template <typename T>
class SidebarReadListModel : public platform::RangedListModel<T> {
public:
    using Key = typename platform::RangedListModel<T>::Key;

    SidebarReadListModel(Key key, QObject *parent) : platform::RangedListModel<T>(parent), m_key(std::move(key)) {}
    // Never waits for the work still running (the GUI thread must not sit out another program's
    // lock): it goes on alone and reaches only what the read and the work were made with, whose
    // owner waits for platform::SerialStore::waitForDetached() before releasing it. A read not
    // started yet is skipped; nothing comes back.
    ~SidebarReadListModel() override { m_storage.close(platform::SerialStore::Close::detach); }

    // Reads again (off the GUI thread); the ranges follow when the read is in.
    void reload()
    {
        Q_ASSERT(isGuiThread());
        if (m_reading) {
            m_readAgain = true;
            return;
        }
        m_reading = true;
        m_storage.read(startRead(), [this](const std::optional<QList<T>> &rows) {
            m_reading = false;
            // A failed read keeps what is shown: showing none would say there are none.
            if (rows)
                showRead(*rows);
            if (std::exchange(m_readAgain, false))
                reload();
        });
    }
    // Reloads once the current turn's notices are all in.
    void scheduleReload()
    {
        if (std::exchange(m_reloadQueued, true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_reloadQueued = false;
                reload();
            },
            Qt::QueuedConnection);
    }

    // True once a read has come back with rows or none (or rows were set); a failed read does
    // not count.
    bool hasLoaded() const { return m_loaded; }
    // While a read is running or a reload is due.
    bool isReading() const { return m_reading || m_reloadQueued; }

protected:
    // The read of a reload, made on the GUI thread and run on the worker; none when it failed.
    virtual std::function<std::optional<QList<T>>()> startRead() = 0;
    // Shows the rows a read gave.
    virtual void showRead(const QList<T> &rows) { setRows(rows); }

    // Runs work on the worker after everything asked before it, then done(result) on the GUI
    // thread unless the model is going by then.
    template <typename R>
    void runInOrder(std::function<R()> work, std::function<void(const R &)> done)
    {
        m_storage.run(std::move(work), std::move(done));
    }

    // Shows rows as a read that gave them would.
    void setRows(const QList<T> &rows)
    {
        QHash<QString, int> wanted;
        for (int i = 0; i < rows.size(); ++i)
            wanted.insert(m_key(rows.at(i)), i);
        this->removeRowsWhere([&](const T &row) { return !wanted.contains(m_key(row)); });
        QList<int> positions;
        for (const T &row : std::as_const(this->m_rows))
            positions.append(wanted.value(m_key(row)));
        const QSet<qsizetype> staying = rowsKeepingTheirPlace(positions);
        QSet<QString> stayingKeys;
        for (const qsizetype i : staying)
            stayingKeys.insert(m_key(this->m_rows.at(i)));
        this->removeRowsWhere([&](const T &row) { return !stayingKeys.contains(m_key(row)); });
        this->setRowsDiffed(rows, m_key);
        m_loaded = true;
    }

private:
    Key m_key;
    platform::SerialStore m_storage; // the reads and the model's other work in the order asked
    bool m_reading = false;
    bool m_readAgain = false;
    bool m_reloadQueued = false;
    bool m_loaded = false;
};

} // namespace quorlin::ui::sidebar
