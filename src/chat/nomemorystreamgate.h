#pragma once

#include <QString>

#include <functional>
#include <mutex>

namespace quorlin::chat {

// Holds back the start of a streamed answer until it is settled whether the answer opens with
// the no-memory line, so that line never reaches the screen: held text is released as soon as
// it can no longer become the marker, and a complete marker line is replaced by what follows
// it. Decided once; never reset or reused. One gate per streamed answer.
//
// Threads: filter(), forward() and finish() may be called from different threads (the stream's
// callback and the finishing step); each takes the gate's lock for its whole work, and
// forward() calls its handler outside the lock.
class NoMemoryStreamGate {
public:
    // The text to show now for one streamed delta (possibly empty).
    QString filter(const QString &delta);

    // filter(delta), handed to onText only when it is not empty.
    void forward(const QString &delta, const std::function<void(const QString &)> &onText);

    // The text still to show once the stream has ended: the held text, unless it begins with
    // the marker (an answer that never got past its marker line shows nothing). Empty once
    // decided.
    QString finish();

private:
    std::mutex m_lock;
    QString m_head;         // held back so far
    bool m_decided = false; // whether the opening is settled
};

} // namespace quorlin::chat
