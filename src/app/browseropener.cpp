#include "app/browseropener.h"

#include "platform/delayedcalls.h"
#include "platform/log.h"
#include "platform/threading.h"

#include <QCoreApplication>
#include <QProcess>

#include <memory>

namespace quorlin::app {

void openInBrowser(const QUrl &url, std::function<void(bool opened)> done, const BrowserLaunch &launch)
{
    Q_ASSERT(isGuiThread());
    // Owned by the application so that a handler still running at quit is ended with it; each
    // one goes as soon as its handler has ended.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(launch.program);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());

    // The first of the exit, the start failure and the patience answers; the rest are ignored.
    auto answer = std::make_shared<std::function<void(bool, const QString &)>>(
        [done = std::move(done)](bool opened, const QString &why) mutable {
            if (!done)
                return;
            if (!opened)
                logInfo(QStringLiteral("The browser did not open the address: ") + loggable(why));
            const auto call = std::move(done);
            done = nullptr;
            call(opened);
        });
    QObject::connect(process, &QProcess::finished, process,
                     [process, answer](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit)
                             (*answer)(false, QStringLiteral("its handler crashed"));
                         else
                             (*answer)(code == 0, QStringLiteral("its handler exited with status %1").arg(code));
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        (*answer)(false, QStringLiteral("no handler could be started (") + process->errorString()
                             + QLatin1Char(')'));
        process->deleteLater();
    });
    platform::DelayedCalls &clock = launch.clock ? *launch.clock : platform::DelayedCalls::system();
    // Bound to the process: once it has ended and gone, the wait has nothing left to say.
    clock.callLater(launch.patience, process, [answer] {
        (*answer)(false, QStringLiteral("its handler has not finished in time"));
    });
    process->start();
}

void openInFileManager(const QUrl &folder, std::function<void(bool opened)> done)
{
    openInBrowser(folder, std::move(done));
}

} // namespace quorlin::app
