#include "support/fakemodelserver.h"

#include <httplib.h>

#include <memory>

namespace quorlin::test {

namespace {

const char htmlPage[] = "<html><body><h1>Error</h1></body></html>";

// Sends body in two chunks; ends the answer normally, or after the first half by closing the
// connection (drop) or waiting (stall).
void sendChunked(httplib::Response &res, const QByteArray &body, bool cutHalfway,
                 const std::function<bool()> &afterHalf,
                 const char *contentType = "application/octet-stream")
{
    auto shared = std::make_shared<QByteArray>(body);
    res.set_chunked_content_provider(
        contentType,
        [shared, cutHalfway, afterHalf](size_t, httplib::DataSink &sink) {
            const qsizetype half = shared->size() / 2;
            if (half > 0 && !sink.write(shared->constData(), size_t(half)))
                return false;
            if (cutHalfway)
                return afterHalf();
            const qsizetype rest = shared->size() - half;
            if (rest > 0 && !sink.write(shared->constData() + half, size_t(rest)))
                return false;
            sink.done();
            return true;
        });
}

} // namespace

FakeModelServer::FakeModelServer()
{
    m_http.server().Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
        const QString path = QString::fromStdString(req.path);
        if (path == QLatin1String("/manifest.json")) {
            QByteArray manifest;
            {
                std::lock_guard lock(m_mutex);
                ++m_manifestRequests;
                manifest = m_manifest;
            }
            res.status = 200;
            sendChunked(res, manifest, false, {});
            return;
        }
        answerArchive(path.mid(1), QByteArray::fromStdString(req.get_header_value("Range")), &res);
    });
}

FakeModelServer::~FakeModelServer()
{
    releaseStalls();
    m_http.stop();
}

bool FakeModelServer::start()
{
    return m_http.start();
}

QUrl FakeModelServer::url(const QString &path) const
{
    return QUrl(m_http.baseUrl() + path);
}

void FakeModelServer::setManifest(const QByteArray &json)
{
    std::lock_guard lock(m_mutex);
    m_manifest = json;
}

void FakeModelServer::setArchive(const QString &name, const QByteArray &bytes)
{
    std::lock_guard lock(m_mutex);
    m_archives.insert(name, bytes);
}

void FakeModelServer::setBehaviours(const QList<Behaviour> &behaviours)
{
    std::lock_guard lock(m_mutex);
    m_behaviours = behaviours;
}

void FakeModelServer::releaseStalls()
{
    {
        std::lock_guard lock(m_mutex);
        m_isReleased = true;
    }
    m_released.notify_all();
}

QList<QByteArray> FakeModelServer::rangeHeaders(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    return m_ranges.value(name);
}

int FakeModelServer::manifestRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_manifestRequests;
}

void FakeModelServer::answerArchive(const QString &name, const QByteArray &range, void *response)
{
    auto &res = *static_cast<httplib::Response *>(response);
    Behaviour behaviour = Behaviour::honourRange;
    QByteArray archive;
    bool known = false;
    {
        std::lock_guard lock(m_mutex);
        m_ranges[name].append(range);
        if (!m_behaviours.isEmpty())
            behaviour = m_behaviours.takeFirst();
        known = m_archives.contains(name);
        archive = m_archives.value(name);
    }
    const auto errorPage = [&](int status) {
        // Chunked like every answer: a plain body would get the library's own range handling.
        res.status = status;
        sendChunked(res, htmlPage, false, {}, "text/html");
    };
    if (!known || behaviour == Behaviour::notFound)
        return errorPage(404);
    if (behaviour == Behaviour::unsatisfiable)
        return errorPage(416);
    if (behaviour == Behaviour::serverError)
        return errorPage(500);

    qint64 from = 0;
    if (range.startsWith("bytes=") && range.endsWith("-"))
        from = range.mid(6, range.size() - 7).toLongLong();
    QByteArray body = archive;
    if (from > 0 && behaviour != Behaviour::ignoreRange) {
        const qint64 claimed = behaviour == Behaviour::wrongRange ? from + 1 : from;
        body = archive.mid(from);
        res.status = 206;
        res.set_header("Content-Range", QStringLiteral("bytes %1-%2/%3")
                                            .arg(claimed)
                                            .arg(archive.size() - 1)
                                            .arg(archive.size())
                                            .toStdString());
    } else {
        res.status = 200;
    }
    const bool cut = behaviour == Behaviour::dropHalfway || behaviour == Behaviour::stallHalfway;
    const bool stall = behaviour == Behaviour::stallHalfway;
    sendChunked(res, body, cut, [this, stall] {
        if (stall) {
            std::unique_lock lock(m_mutex);
            m_released.wait(lock, [this] { return m_isReleased; });
        }
        // Returning false closes the socket without the final chunk.
        return false;
    });
}

} // namespace quorlin::test
