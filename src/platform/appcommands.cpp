#include "platform/appcommands.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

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
void AppCommands::requestNewChat(const QString &prefill)
{
    later([this, prefill] { Q_EMIT newChatRequested(prefill); });
}
void AppCommands::requestImport() { later([this] { Q_EMIT importRequested(); }); }

void AppCommands::rejectDrop(const QStringList &names)
{
    later([this, names] { Q_EMIT dropRejected(names); });
}

void AppCommands::triggerQuickMemory() { later([this] { Q_EMIT quickMemoryTriggered(); }); }
void AppCommands::openMemoryWindow() { later([this] { Q_EMIT memoryWindowRequested(); }); }

void AppCommands::openSettings(const QString &section)
{
    later([this, section] { Q_EMIT settingsRequested(section); });
}

void AppCommands::openShortcuts() { later([this] { Q_EMIT shortcutsRequested(); }); }
void AppCommands::openIntroTour() { later([this] { Q_EMIT introTourRequested(); }); }

} // namespace quorlin::platform
