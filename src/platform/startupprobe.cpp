#include "platform/startupprobe.h"

#include "platform/scrollendprobe.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <ctime>

namespace quorlin::platform {

namespace {

// Appended and closed at once, so the reader sees each line whole as soon as it is written.
// Read each time: a test sets the variable after other code of its process may have run.
void appendProbeLine(const char *stage, long long value)
{
    const QByteArray path = qgetenv("QUORLIN_STARTUP_PROBE");
    if (path.isEmpty())
        return;
    if (FILE *file = std::fopen(path.constData(), "a")) {
        std::fprintf(file, "%s %lld\n", stage, value);
        std::fclose(file);
    }
}

long long monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool probing()
{
    return !qEnvironmentVariableIsEmpty("QUORLIN_STARTUP_PROBE") && QCoreApplication::instance();
}

class FirstPaintProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const QByteArray name = watched->metaObject()->className();
            if (!m_seen.contains(name)) {
                m_seen.insert(name);
                markStartupStage(QByteArray("paint:" + name).constData());
            }
        }
        return false;
    }

private:
    QSet<QByteArray> m_seen;
};

// A timer due every 10 ms that tells how late each of its timeouts came: how long the event
// loop stayed away.
class LatenessWatch : public QObject {
public:
    explicit LatenessWatch(QObject *parent) : QObject(parent)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(period);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 late = m_last.nsecsElapsed() - std::chrono::nanoseconds(period).count();
            m_last.start();
            lateBy(late);
        });
        m_timer.start();
        m_last.start();
    }

protected:
    virtual void lateBy(qint64 nanoseconds) = 0;
    void stop() { m_timer.stop(); }

private:
    static constexpr std::chrono::milliseconds period{10};

    QTimer m_timer;
    QElapsedTimer m_last;
};

class StallWatch : public LatenessWatch {
public:
    StallWatch(std::chrono::milliseconds span, QObject *parent) : LatenessWatch(parent), m_span(span)
    {
        m_since.start();
    }

private:
    void lateBy(qint64 late) override
    {
        if (late > m_longest) {
            m_longest = late;
            appendProbeLine("stall", late);
        }
        if (m_since.elapsed() >= m_span.count()) {
            stop();
            markStartupStage("stall-end");
            deleteLater();
        }
    }

    const std::chrono::milliseconds m_span;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// For the rest of the process's life; each lateness past the threshold is one line.
class AbsenceWatch : public LatenessWatch {
public:
    AbsenceWatch(std::chrono::milliseconds longerThan, QObject *parent)
        : LatenessWatch(parent), m_longerThan(std::chrono::nanoseconds(longerThan).count())
    {
    }

private:
    void lateBy(qint64 late) override
    {
        if (late > m_longerThan)
            appendProbeLine(QByteArray("away:" + QByteArray::number(late)).constData(), monotonicNanoseconds());
    }

    const qint64 m_longerThan;
};

} // namespace

void markStartupStage(const char *stage)
{
    appendProbeLine(stage, monotonicNanoseconds());
}

void markFirstPaints()
{
    if (!probing())
        return;
    QCoreApplication::instance()->installEventFilter(new FirstPaintProbe(QCoreApplication::instance()));
}

void watchEventLoopStalls(std::chrono::milliseconds span)
{
    if (!probing())
        return;
    new StallWatch(span, QCoreApplication::instance());
}

QObject *watchEventLoopAbsences(std::chrono::milliseconds longerThan)
{
    if (!probing())
        return nullptr;
    return new AbsenceWatch(longerThan, QCoreApplication::instance());
}

QObject *markScrollEnds()
{
    if (!probing())
        return nullptr;
    auto *probe = new ScrollEndProbe(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
    return probe;
}

} // namespace quorlin::platform
