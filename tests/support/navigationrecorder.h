#pragma once

#include "platform/appcommands.h"

#include <QObject>
#include <QStringList>

namespace quorlin::test {

// Records, in delivery order, the tab commands of platform::AppCommands under the names of their
// request functions ("goBack", "cycleTab", ...); the argument of the last of each is kept apart.
class NavigationRecorder {
public:
    NavigationRecorder()
    {
        using platform::AppCommands;
        AppCommands &requests = AppCommands::instance();
        const auto record = [this](const char *name) {
            return [this, name] { m_names.append(QString::fromLatin1(name)); };
        };
        QObject::connect(&requests, &AppCommands::backRequested, &m_context, record("goBack"));
        QObject::connect(&requests, &AppCommands::forwardRequested, &m_context, record("goForward"));
        QObject::connect(&requests, &AppCommands::newTabRequested, &m_context, record("newTab"));
        QObject::connect(&requests, &AppCommands::closeTabRequested, &m_context, record("closeTab"));
        QObject::connect(&requests, &AppCommands::cycleTabRequested, &m_context, [this](int delta) {
            m_names.append(QStringLiteral("cycleTab"));
            m_lastDelta = delta;
        });
        QObject::connect(&requests, &AppCommands::findRequested, &m_context, [this](AppCommands::FindAction action) {
            m_names.append(QStringLiteral("find"));
            m_lastFind = action;
        });
    }

    const QStringList &names() const { return m_names; }
    void clear() { m_names.clear(); }
    int lastDelta() const { return m_lastDelta; }
    platform::AppCommands::FindAction lastFind() const { return m_lastFind; }

private:
    QObject m_context;
    QStringList m_names;
    int m_lastDelta = 0;
    platform::AppCommands::FindAction m_lastFind = platform::AppCommands::FindAction::show;
};

} // namespace quorlin::test
