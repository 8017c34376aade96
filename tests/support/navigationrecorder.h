#pragma once

#include "workspace/navigationrequests.h"

#include <QObject>
#include <QStringList>

namespace quorlin::test {

// Records, in delivery order, the navigation requests under the names of their request functions
// ("goBack", "openInNewTab", ...); the argument of the last of each is kept apart.
class NavigationRecorder {
public:
    NavigationRecorder()
    {
        using workspace::NavigationRequests;
        NavigationRequests &requests = NavigationRequests::instance();
        const auto record = [this](const char *name) {
            return [this, name] { m_names.append(QString::fromLatin1(name)); };
        };
        QObject::connect(&requests, &NavigationRequests::openInNewTabRequested, &m_context,
                         [this](const workspace::AppRoute &route) {
                             m_names.append(QStringLiteral("openInNewTab"));
                             m_lastRoute = route;
                         });
        QObject::connect(&requests, &NavigationRequests::openWikiRequested, &m_context, [this](const QString &id) {
            m_names.append(QStringLiteral("openWiki"));
            m_lastWikiId = id;
        });
        QObject::connect(&requests, &NavigationRequests::backRequested, &m_context, record("goBack"));
        QObject::connect(&requests, &NavigationRequests::forwardRequested, &m_context, record("goForward"));
        QObject::connect(&requests, &NavigationRequests::newTabRequested, &m_context, record("newTab"));
        QObject::connect(&requests, &NavigationRequests::closeTabRequested, &m_context, record("closeTab"));
        QObject::connect(&requests, &NavigationRequests::cycleTabRequested, &m_context, [this](int delta) {
            m_names.append(QStringLiteral("cycleTab"));
            m_lastDelta = delta;
        });
        QObject::connect(&requests, &NavigationRequests::findRequested, &m_context,
                         [this](NavigationRequests::FindAction action) {
                             m_names.append(QStringLiteral("find"));
                             m_lastFind = action;
                         });
    }

    const QStringList &names() const { return m_names; }
    void clear() { m_names.clear(); }
    const workspace::AppRoute &lastRoute() const { return m_lastRoute; }
    const QString &lastWikiId() const { return m_lastWikiId; }
    int lastDelta() const { return m_lastDelta; }
    workspace::NavigationRequests::FindAction lastFind() const { return m_lastFind; }

private:
    QObject m_context;
    QStringList m_names;
    workspace::AppRoute m_lastRoute;
    QString m_lastWikiId;
    int m_lastDelta = 0;
    workspace::NavigationRequests::FindAction m_lastFind = workspace::NavigationRequests::FindAction::show;
};

} // namespace quorlin::test
