#include "platform/startupprobe.h"

#include <QByteArray>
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

} // namespace quorlin::platform
