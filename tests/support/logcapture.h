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
};

} // namespace quorlin::test
