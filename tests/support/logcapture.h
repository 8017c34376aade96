#pragma once

#include <QString>
#include <QStringList>

namespace quorlin::test {

// Captures Qt log lines while it lives (one at a time), from any thread.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    int count(const QString &line) const { return static_cast<int>(lines().count(line)); }
    // How many lines start with prefix: a line whose end (a reason) the test does not fix.
    int countStartingWith(const QString &prefix) const;
};

} // namespace quorlin::test
