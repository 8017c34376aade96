#include "support/scriptedhttpserver.h"

#include <httplib.h>

#include <chrono>
#include <thread>

namespace quorlin::test {

ScriptedReply ScriptedReply::json(int status, const QByteArray &body)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

ScriptedReply ScriptedReply::events(const QList<QByteArray> &events, Ending ending)
{
    ScriptedReply reply;
    reply.contentType = "text/event-stream";
    reply.sseEvents = events;
    reply.ending = ending;
    return reply;
}

ScriptedHttpServer::ScriptedHttpServer()
{
    const auto handler = [this](const httplib::Request &req, httplib::Response &res) {
        ReceivedRequest request;
        request.method = QByteArray::fromStdString(req.method);
        request.path = QString::fromStdString(req.path);
        for (const auto &[name, value] : req.headers)
            request.headers.insert(QByteArray::fromStdString(name).toLower(),
                                   QByteArray::fromStdString(value));
        request.body = QByteArray::fromStdString(req.body);
        {
            std::lock_guard lock(m_mutex);
            m_requests.append(request);
        }
        answer(nextReply(request), &res);
    };
    m_http.server().Get(".*", handler);
    m_http.server().Post(".*", handler);
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    // A stalled handler holds a server thread; stopping would wait for it forever.
    releaseStalls();
    m_http.stop();
}

bool ScriptedHttpServer::start()
{
    return m_http.start();
}

QUrl ScriptedHttpServer::url(const QString &path) const
{
    return QUrl(baseUrl() + path);
}

void ScriptedHttpServer::enqueue(const QString &path, const ScriptedReply &reply)
{
    std::lock_guard lock(m_mutex);
    m_queues[path].append(reply);
}

void ScriptedHttpServer::setFallback(const QString &path, const ScriptedReply &reply)
{
    std::lock_guard lock(m_mutex);
    m_fallbacks.insert(path, reply);
}

void ScriptedHttpServer::setResponder(const QString &path, Responder responder)
{
    std::lock_guard lock(m_mutex);
    m_responders.insert(path, std::move(responder));
}

void ScriptedHttpServer::releaseWaiting()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_releases;
    }
    m_released.notify_all();
}

void ScriptedHttpServer::releaseStalls()
{
    {
        std::lock_guard lock(m_mutex);
        m_isReleased = true;
    }
    m_released.notify_all();
}

QList<ReceivedRequest> ScriptedHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QList<ReceivedRequest> ScriptedHttpServer::requests(const QString &path) const
{
    QList<ReceivedRequest> matching;
    for (const ReceivedRequest &request : requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

ScriptedReply ScriptedHttpServer::nextReply(const ReceivedRequest &request)
{
    Responder responder;
    {
        std::lock_guard lock(m_mutex);
        auto queue = m_queues.find(request.path);
        if (queue != m_queues.end() && !queue->isEmpty())
            return queue->takeFirst();
        if (!m_responders.contains(request.path))
            return m_fallbacks.value(request.path, ScriptedReply::json(404, "{}"));
        responder = m_responders.value(request.path);
    }
    // Outside the lock: the test's function may take its time.
    return responder(request);
}

bool ScriptedHttpServer::waitForRelease()
{
    std::unique_lock lock(m_mutex);
    const quint64 arrived = m_releases;
    m_released.wait(lock, [this, arrived] { return m_isReleased || m_releases != arrived; });
    return true;
}

void ScriptedHttpServer::answer(const ScriptedReply &reply, void *response)
{
    auto &res = *static_cast<httplib::Response *>(response);
    if (reply.stallBeforeAnswer)
        waitForRelease();
    res.status = reply.status;
    for (const auto &[name, value] : reply.headers)
        res.set_header(name.toStdString(), value.toStdString());
    const bool plain = reply.sseEvents.isEmpty() && reply.ending == ScriptedReply::Ending::complete;
    if (plain) {
        res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
        return;
    }
    res.set_chunked_content_provider(
        reply.contentType.toStdString(), [this, reply](size_t, httplib::DataSink &sink) {
            if (!reply.body.isEmpty() && !sink.write(reply.body.constData(), reply.body.size()))
                return false;
            for (const QByteArray &event : reply.sseEvents) {
                if (reply.eventDelayMilliseconds > 0)
                    std::this_thread::sleep_for(
                        std::chrono::milliseconds(reply.eventDelayMilliseconds));
                const QByteArray chunk = "data: " + event + "\n\n";
                if (!sink.write(chunk.constData(), chunk.size()))
                    return false;
            }
            switch (reply.ending) {
            case ScriptedReply::Ending::complete:
                break;
            case ScriptedReply::Ending::stall:
                waitForRelease();
                break;
            case ScriptedReply::Ending::drop:
                // Returning false closes the socket without the final chunk.
                return false;
            }
            sink.done();
            return true;
        });
}

} // namespace quorlin::test
