#pragma once

#include <QByteArray>

#include <ctime>

namespace quorlin::test {

// Makes zoneId (an IANA name such as "Asia/Seoul") the process's local time zone for the
// object's lifetime, so that code formatting local dates can be checked in a chosen zone.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const QByteArray &zoneId)
        : m_wasSet(qEnvironmentVariableIsSet("TZ")), m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zoneId);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_wasSet)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    bool m_wasSet;
    QByteArray m_previous;
};

} // namespace quorlin::test
