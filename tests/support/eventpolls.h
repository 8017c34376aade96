#pragma once

#include <QTest>

#include <functional>

namespace quorlin::test {

// Runs the event loop in short turns until done() holds, for at most polls turns (counted, not
// timed). Returns done()'s last value.
inline bool processEventsUntil(const std::function<bool()> &done, int polls = 500)
{
    for (int i = 0; i < polls && !done(); ++i)
        QTest::qWait(10);
    return done();
}

} // namespace quorlin::test
