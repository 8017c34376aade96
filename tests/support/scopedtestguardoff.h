#pragma once

#include <QByteArray>

#include <gtest/gtest.h>

namespace quorlin::test {

// Hides the test guard (isRunningTests) for the object's lifetime, so a test can reach what only
// runs outside tests: recording usage events and sending reports. Only inside a DataRootFixture:
// without "QUORLIN_DATA_ROOT" the data folders would leave the test sandbox, so the guard then
// stays on and the test fails.
class ScopedTestGuardOff {
public:
    ScopedTestGuardOff() : m_value(qgetenv("QUORLIN_TESTING"))
    {
        if (!qEnvironmentVariableIsSet("QUORLIN_DATA_ROOT")) {
            ADD_FAILURE() << "the test guard stays on outside a fresh data root";
            return;
        }
        qunsetenv("QUORLIN_TESTING");
    }
    ~ScopedTestGuardOff() { qputenv("QUORLIN_TESTING", m_value); }
    ScopedTestGuardOff(const ScopedTestGuardOff &) = delete;
    ScopedTestGuardOff &operator=(const ScopedTestGuardOff &) = delete;

private:
    QByteArray m_value;
};

} // namespace quorlin::test
