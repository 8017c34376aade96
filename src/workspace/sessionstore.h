#pragma once

#include "platform/coalescer.h"
#include "workspace/sessionsnapshot.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace quorlin::workspace {

// Writes the session file. Changes come in bursts, so ordinary saves are debounced (schedule);
// when the program resigns active or quits, the snapshot is written at once (flush). The store
// never reads the file for its content: the launch does (readSessionFile()).
//
// A file that the launch could not use (not JSON, undecodable, another version) is not
// overwritten: before the store's first write it is renamed to
// "session.json.unreadable-<yyyyMMdd-HHmmss>" beside it, so whatever it held can still be
// recovered by hand.
//
// GUI thread only.
class SessionStore : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds saveDelay{400};
    static inline const QString fileName = QStringLiteral("session.json");

    // filePath: "session.json" in the support folder.
    explicit SessionStore(QString filePath,
                          platform::DelayedCalls &calls = platform::DelayedCalls::system(),
                          QObject *parent = nullptr);

    QString filePath() const { return m_filePath; }

    // Replaces any pending save by one that calls build when it runs, 0.4 s from now, and writes
    // its snapshot. Returns at once.
    void schedule(std::function<SessionSnapshot()> build);
    // Drops the pending save, if any: nothing is written for it.
    void cancel();
    // Drops the pending save and closes the store for good: from now on schedule() and flush()
    // write nothing (the folder the file lived in was erased and the program is ending).
    void close();
    // Cancels the pending save and writes snapshot now (nothing once closed).
    void flush(const SessionSnapshot &snapshot);

    // Encodes snapshot and replaces path atomically. Returns whether the file was written; on
    // failure (a number that is not finite, a missing or unwritable folder, a full disk) the old
    // file stays as it was and one line says why.
    bool write(const SessionSnapshot &snapshot, const QString &path);

private:
    // Renames an unusable file at path aside, once per store; false when it is there and could
    // not be moved (then nothing may be written over it).
    bool setAsideUnusableFile(const QString &path);

    QString m_filePath;
    platform::Coalescer m_coalescer;
    bool m_checkedExistingFile = false;
    bool m_closed = false;
};

} // namespace quorlin::workspace
