/*
 * Starts a detached shell that waits and then runs the program, and quits this process only if
 * that shell started.
 */
#include "capture/relaunch.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QProcess>

namespace quorlin::capture {

bool startRelaunch(const QString &program, QString *error, const QString &shell)
{
    QProcess process;
    process.setProgram(shell);
    // After -c and the script, the next argument becomes $0, so a path with spaces or quotes is
    // not parsed as shell code.
    process.setArguments({QStringLiteral("-c"), QStringLiteral("sleep 1; exec \"$0\""), program});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (process.startDetached())
        return true;
    *error = process.errorString();
    return false;
}

void relaunchApp()
{
    QString error;
    if (!startRelaunch(QCoreApplication::applicationFilePath(), &error)) {
        logInfo(QStringLiteral("Relaunch failed: ") + error);
        return;
    }
    QCoreApplication::quit();
}

} // namespace quorlin::capture
