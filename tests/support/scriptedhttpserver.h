#pragma once

#include "support/localhttpserver.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace quorlin::test {

// One scripted answer of ScriptedHttpServer.
struct ScriptedReply {
    enum class Ending {
        complete, // the answer ends normally
        stall,    // after the body and events, nothing more is sent until releaseStalls()
        drop,     // after the body and events, the connection is closed mid-answer
    };

    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    // Each one is sent after body as "data: <event>\n\n", in its own chunk.
    QList<QByteArray> sseEvents;
    // A pause before each event, for answers that trickle in slowly.
    int eventDelayMilliseconds = 0;
    Ending ending = Ending::complete;
    // Holds the request before anything (status line included) is sent, until releaseStalls().
    bool stallBeforeAnswer = false;

    static ScriptedReply json(int status, const QByteArray &body);
    static ScriptedReply events(const QList<QByteArray> &events,
                                Ending ending = Ending::complete);
};

struct ReceivedRequest {
    QByteArray method;
    QString path;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

// A local HTTP server that answers each path from a queue of scripted replies, in order, and
// records every request it receives. When a path's queue is empty its responder answers, made
// from the request, or else its fallback (by default 404 with an empty JSON object). Used for
// the fake OpenAI service and the fake hosted backend.
//
// Threads: the script and the records may be read and changed from any thread (one mutex).
class ScriptedHttpServer {
public:
    ScriptedHttpServer();
    virtual ~ScriptedHttpServer();

    bool start();
    QString baseUrl() const { return m_http.baseUrl(); }
    // baseUrl() + path; path starts with "/".
    QUrl url(const QString &path) const;

    void enqueue(const QString &path, const ScriptedReply &reply);
    void setFallback(const QString &path, const ScriptedReply &reply);
    // Makes the answer of each request of path whose queue is empty from that request; called on
    // the server's threads, one call per request, possibly several at once.
    using Responder = std::function<ScriptedReply(const ReceivedRequest &request)>;
    void setResponder(const QString &path, Responder responder);
    // Ends every stall, present and future.
    void releaseStalls();
    // Ends the stalls under way only; later ones hold until the next release.
    void releaseWaiting();

    QList<ReceivedRequest> requests() const;
    QList<ReceivedRequest> requests(const QString &path) const;

private:
    void answer(const ScriptedReply &reply, void *response);
    ScriptedReply nextReply(const ReceivedRequest &request);
    bool waitForRelease();

    LocalHttpServer m_http;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_isReleased = false;                      // guarded by m_mutex
    quint64 m_releases = 0;                         // releaseWaiting() calls; guarded by m_mutex
    QMap<QString, QList<ScriptedReply>> m_queues;   // guarded by m_mutex
    QMap<QString, ScriptedReply> m_fallbacks;       // guarded by m_mutex
    QMap<QString, Responder> m_responders;          // guarded by m_mutex
    QList<ReceivedRequest> m_requests;              // guarded by m_mutex
};

} // namespace quorlin::test
