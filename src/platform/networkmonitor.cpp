#include "platform/networkmonitor.h"

#include "platform/log.h"

#include <QNetworkInformation>
#include <QObject>
#include <QThread>

namespace quorlin::platform {

namespace {

class AlwaysOnlineMonitor : public NetworkMonitor {
public:
    void start(Handler handler) override
    {
        if (m_started)
            return;
        m_started = true;
        if (handler)
            handler(true);
    }

private:
    bool m_started = false;
};

// A satisfied path is any usable route, even one without internet: only Disconnected is
// offline. Unknown counts as online, as a backend that cannot tell must not hold work back.
bool isOnline(QNetworkInformation::Reachability reachability)
{
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

class SystemMonitor : public NetworkMonitor {
public:
    explicit SystemMonitor(QNetworkInformation *information) : m_information(information) {}

    ~SystemMonitor() override
    {
        // The context lives on the thread that started the monitor; from any other thread it
        // is handed back to that thread's loop to be deleted there.
        if (m_context && m_context->thread() != QThread::currentThread())
            m_context.release()->deleteLater();
    }

    void start(Handler handler) override
    {
        if (m_context)
            return;
        // The context object disconnects the handler when the monitor goes.
        m_context = std::make_unique<QObject>();
        Handler shared = std::move(handler);
        QObject::connect(m_information, &QNetworkInformation::reachabilityChanged, m_context.get(),
                         [shared](QNetworkInformation::Reachability reachability) {
                             if (shared)
                                 shared(isOnline(reachability));
                         });
        if (shared)
            shared(isOnline(m_information->reachability()));
    }

private:
    QNetworkInformation *m_information; // process-wide, owned by Qt
    std::unique_ptr<QObject> m_context;
};

} // namespace

std::unique_ptr<NetworkMonitor> NetworkMonitor::createSystem()
{
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        if (auto *information = QNetworkInformation::instance())
            return std::make_unique<SystemMonitor>(information);
    }
    logInfo(QStringLiteral("No network information backend; treating the network as always online"));
    return createAlwaysOnline();
}

std::unique_ptr<NetworkMonitor> NetworkMonitor::createAlwaysOnline()
{
    return std::make_unique<AlwaysOnlineMonitor>();
}

} // namespace quorlin::platform
