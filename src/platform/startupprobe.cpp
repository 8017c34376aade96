#include "platform/startupprobe.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSet>
#include <QtGlobal>

#include <cstdio>
#include <ctime>

namespace quorlin::platform {

void markStartupStage(const char *stage)
{
    static const QByteArray path = qgetenv("QUORLIN_STARTUP_PROBE");
    if (path.isEmpty())
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Appended and closed at once, so the reader sees each line whole as soon as it is written.
    if (FILE *file = std::fopen(path.constData(), "a")) {
        std::fprintf(file, "%s %lld\n", stage,
                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fclose(file);
    }
}

namespace {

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

} // namespace

void markFirstPaints()
{
    if (qEnvironmentVariableIsEmpty("QUORLIN_STARTUP_PROBE") || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(new FirstPaintProbe(QCoreApplication::instance()));
}

} // namespace quorlin::platform
