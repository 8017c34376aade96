#include "platform/appcommands.h"

#include "platform/threading.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <utility>

namespace quorlin::platform {

AppCommands &AppCommands::instance()
{
    static AppCommands *commands = [] {
        auto *created = new AppCommands;
        // Created on first use, possibly by a worker; it must live where the interface lives.
        if (auto *app = QCoreApplication::instance(); app && created->thread() != app->thread())
            created->moveToThread(app->thread());
        return created;
    }();
    return *commands;
}

template <typename Emit>
void AppCommands::later(Emit emit)
{
    QMetaObject::invokeMethod(this, std::move(emit), Qt::QueuedConnection);
}

void AppCommands::showFailureToast(const QString &message)
{
    later([this, message] { Q_EMIT failureToastRequested(message); });
}

void AppCommands::showSuccessToast(const QString &message)
{
    later([this, message] { Q_EMIT successToastRequested(message); });
}

void AppCommands::requestNewMemo() { later([this] { Q_EMIT newMemoRequested(); }); }
void AppCommands::requestImport() { later([this] { Q_EMIT importRequested(); }); }

void AppCommands::rejectDrop(const QStringList &names)
{
    later([this, names] { Q_EMIT dropRejected(names); });
}

void AppCommands::triggerQuickMemory() { later([this] { Q_EMIT quickMemoryTriggered(); }); }
void AppCommands::openMemoryWindow() { later([this] { Q_EMIT memoryWindowRequested(); }); }
void AppCommands::openShortcuts() { later([this] { Q_EMIT shortcutsRequested(); }); }
void AppCommands::openIntroTour() { later([this] { Q_EMIT introTourRequested(); }); }

void AppCommands::goBack() { later([this] { Q_EMIT backRequested(); }); }
void AppCommands::goForward() { later([this] { Q_EMIT forwardRequested(); }); }
void AppCommands::newTab() { later([this] { Q_EMIT newTabRequested(); }); }
void AppCommands::closeTab() { later([this] { Q_EMIT closeTabRequested(); }); }
void AppCommands::cycleTab(int delta) { later([this, delta] { Q_EMIT cycleTabRequested(delta); }); }
void AppCommands::find(FindAction action) { later([this, action] { Q_EMIT findRequested(action); }); }

void AppCommands::request(const AppRequest &request)
{
    // Announced even when a window took it first (one that became active meanwhile): the
    // receivers take whatever waits, so a late announcement runs nothing twice.
    if (isGuiThread()) {
        if (leave(request))
            later([this, request] { Q_EMIT requested(request); });
        return;
    }
    // The waiting request is GUI state: a worker's is left on the turn that announces it, in its
    // order among the worker's other requests.
    later([this, request] {
        if (leave(request))
            Q_EMIT requested(request);
    });
}

bool AppCommands::leave(const AppRequest &request)
{
    if (m_waiting == request)
        return false;
    m_waiting = request;
    return true;
}

std::optional<AppRequest> AppCommands::take()
{
    Q_ASSERT(isGuiThread());
    return std::exchange(m_waiting, std::nullopt);
}

} // namespace quorlin::platform
