#pragma once

#include "platform/appcommands.h"
#include "platform/eventbus.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace quorlin::test {

// Records, in delivery order, the typed application commands but the tab commands and the
// waiting requests, each under the name of its request function with its argument
// ("showFailureToast" with the message), and, when asked, the names
// and user info of the event bus's posts in the same list, so a test can check their order.
class CommandRecorder {
public:
    struct Entry {
        QString name;
        QVariant argument; // the message or names; the user info of a bus post
    };

    explicit CommandRecorder(bool withBusEvents = false)
    {
        using platform::AppCommands;
        AppCommands &commands = AppCommands::instance();
        const auto record = [this](const char *name) {
            return [this, name](const auto &...argument) { m_entries.append({QString::fromLatin1(name), QVariant(argument...)}); };
        };
        QObject::connect(&commands, &AppCommands::failureToastRequested, &m_context, record("showFailureToast"));
        QObject::connect(&commands, &AppCommands::successToastRequested, &m_context, record("showSuccessToast"));
        QObject::connect(&commands, &AppCommands::newMemoRequested, &m_context, record("requestNewMemo"));
        QObject::connect(&commands, &AppCommands::importRequested, &m_context, record("requestImport"));
        QObject::connect(&commands, &AppCommands::dropRejected, &m_context, record("rejectDrop"));
        QObject::connect(&commands, &AppCommands::quickMemoryTriggered, &m_context, record("triggerQuickMemory"));
        QObject::connect(&commands, &AppCommands::memoryWindowRequested, &m_context, record("openMemoryWindow"));
        QObject::connect(&commands, &AppCommands::shortcutsRequested, &m_context, record("openShortcuts"));
        QObject::connect(&commands, &AppCommands::introTourRequested, &m_context, record("openIntroTour"));
        if (withBusEvents)
            QObject::connect(&platform::EventBus::instance(), &platform::EventBus::posted, &m_context,
                             [this](const QString &name, const QVariantMap &userInfo) {
                                 m_entries.append({name, userInfo});
                             });
    }

    const QList<Entry> &entries() const { return m_entries; }
    QStringList names() const
    {
        QStringList made;
        for (const Entry &entry : m_entries)
            made.append(entry.name);
        return made;
    }
    // The arguments recorded under name, in order.
    QVariantList arguments(const QString &name) const
    {
        QVariantList made;
        for (const Entry &entry : m_entries)
            if (entry.name == name)
                made.append(entry.argument);
        return made;
    }
    void clear() { m_entries.clear(); }

private:
    QObject m_context;
    QList<Entry> m_entries;
};

} // namespace quorlin::test
