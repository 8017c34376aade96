/*
 * Records Qt log messages through a message handler that is installed while a LogCapture lives.
 * The handler appends each text to a list shared by the whole process, under a mutex, then passes
 * the message on to the handler it replaced. Readers work on a copy of the list.
 */
#include "support/logcapture.h"

#include <QMutex>
#include <QtGlobal>

#include <algorithm>

namespace quorlin::test {

namespace {

QStringList capturedLines;
QMutex capturedMutex;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&capturedMutex);
        capturedLines.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

LogCapture::LogCapture()
{
    // Held across the install: a message logged by another thread at that moment waits at its
    // append until previousHandler is set, so it is still passed on.
    QMutexLocker lock(&capturedMutex);
    capturedLines.clear();
    previousHandler = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
    QMutexLocker lock(&capturedMutex);
    capturedLines.clear();
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&capturedMutex);
    return capturedLines;
}

int LogCapture::countStartingWith(const QString &prefix) const
{
    const QStringList all = lines();
    return static_cast<int>(std::count_if(all.cbegin(), all.cend(), [&](const QString &line) {
        return line.startsWith(prefix);
    }));
}

} // namespace quorlin::test
