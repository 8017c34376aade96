#pragma once

#include "support/localhttpserver.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <condition_variable>
#include <mutex>

namespace quorlin::test {

// The model download server on 127.0.0.1: "/manifest.json" and the archives set by the test,
// each answered with the whole body or, for "Range: bytes=<n>-", a 206 from byte n. Every answer
// is sent in chunks with the status and headers written here, so the library adds no range
// handling of its own. Archive answers can be scripted to misbehave, one behaviour per request.
//
// Threads: setters and records may be used from any thread (one mutex).
class FakeModelServer {
public:
    enum class Behaviour {
        honourRange,  // 200 for everything, 206 with "Content-Range" for a range
        ignoreRange,  // 200 with the whole archive, whatever was asked
        wrongRange,   // 206 whose "Content-Range" starts one byte after the requested offset
        notFound,     // 404 with an HTML page
        unsatisfiable, // 416 with an HTML page
        serverError,  // 500 with an HTML page
        dropHalfway,  // half of the answer's bytes, then the connection is closed
        stallHalfway, // half of the answer's bytes, then nothing until releaseStalls()
    };

    FakeModelServer();
    ~FakeModelServer();

    bool start();
    // baseUrl + path; path starts with "/".
    QUrl url(const QString &path) const;

    void setManifest(const QByteArray &json);
    // Served at "/" + name.
    void setArchive(const QString &name, const QByteArray &bytes);
    // Used by the next archive requests in order; after them every request is honoured.
    void setBehaviours(const QList<Behaviour> &behaviours);
    void releaseStalls();

    // The "Range" header of every request for "/" + name, in order ("" when there was none).
    QList<QByteArray> rangeHeaders(const QString &name) const;
    int manifestRequests() const;

private:
    void answerArchive(const QString &name, const QByteArray &range, void *response);

    LocalHttpServer m_http;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_isReleased = false;                         // guarded by m_mutex
    QByteArray m_manifest;                             // guarded by m_mutex
    QMap<QString, QByteArray> m_archives;              // guarded by m_mutex
    QList<Behaviour> m_behaviours;                     // guarded by m_mutex
    QMap<QString, QList<QByteArray>> m_ranges;         // guarded by m_mutex
    int m_manifestRequests = 0;                        // guarded by m_mutex
};

} // namespace quorlin::test
