#pragma once

#include "platform/coalescer.h"
#include "workspace/sessionsnapshot.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <mutex>

namespace quorlin::workspace {

// Writes the session file. Changes come in bursts, so ordinary saves are debounced (schedule);
// when the program resigns active or quits, the snapshot is written at once (flush). The store
// never reads the file for its content: the launch does (readSessionFile()).
//
// The snapshot is taken on the GUI thread; the file is written on a writer thread of the store's
// own, one write at a time in the order asked: a write syncs the file to the disk, which on a
// busy disk takes long enough to freeze the window while the user types. The destructor waits
// for the writes asked (the store lives as long as the program: the quit's flush lands).
//
// A file that the launch could not use (not JSON, undecodable, another version) is not
// overwritten: before the store's first write it is renamed to
// "session.json.unreadable-<yyyyMMdd-HHmmss>" beside it, so whatever it held can still be
// recovered by hand.
//
// Threads: GUI thread only; the writes run on the store's writer.
class SessionStore : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds saveDelay{400};
    static inline const QString fileName = QStringLiteral("session.json");

    // filePath: "session.json" in the support folder.
    explicit SessionStore(QString filePath,
                          platform::DelayedCalls &calls = platform::DelayedCalls::system(),
                          QObject *parent = nullptr);
    ~SessionStore() override;

    QString filePath() const { return m_filePath; }

    // Replaces any pending save by one that calls build when it runs, 0.4 s from now, and writes
    // its snapshot. Returns at once.
    void schedule(std::function<SessionSnapshot()> build);
    // Drops the pending save, if any: nothing is written for it.
    void cancel();
    // Drops the pending save and closes the store for good: from now on schedule() and flush()
    // write nothing (the folder the file lived in was erased and the program is ending); a write
    // under way ends first, one asked and not started is dropped.
    void close();
    // Cancels the pending save and asks for snapshot to be written now (nothing once closed).
    void flush(const SessionSnapshot &snapshot);
    // Blocks until the writes asked so far have run (tests).
    void waitForWrites();

    // Encodes snapshot and replaces path atomically. Returns whether the file was written; on
    // failure (a number that is not finite, a missing or unwritable folder, a full disk) the old
    // file stays as it was and one line says why.
    bool write(const SessionSnapshot &snapshot, const QString &path);

private:
    // Renames an unusable file at path aside, once per store; false when it is there and could
    // not be moved (then nothing may be written over it).
    bool setAsideUnusableFile(const QString &path);
    // Writes snapshot on the writer, after the writes asked before it.
    void writeLater(SessionSnapshot snapshot);

    QString m_filePath;
    platform::Coalescer m_coalescer;
    bool m_checkedExistingFile = false;
    bool m_closed = false;
    std::mutex m_writing;         // held by a write on the writer; guards m_writingClosed
    bool m_writingClosed = false; // the writer writes nothing more
    QThreadPool m_writer;         // one thread, so the writes land in the order asked
};

} // namespace quorlin::workspace
