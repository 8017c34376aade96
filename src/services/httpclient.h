#pragma once

#include "platform/result.h"
#include "services/cancellationtoken.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quorlin::services {

// The time-outs of the program's HTTP calls, in seconds. Each is an idle time-out: the call fails
// when no byte arrives for that long, so a long streamed answer is never cut while bytes flow.
namespace timeouts {
inline constexpr int chat = 60;
inline constexpr int generation = 120;
inline constexpr int restQuery = 15;
inline constexpr int keyCheck = 15;
inline constexpr int authentication = 20;
inline constexpr int accountDeletion = 20;
inline constexpr int reportUpload = 20;
} // namespace timeouts

// The largest error body read from a failed (non-2xx) answer; the rest is not read. AI error
// bodies are a few hundred bytes, so a bigger one is a gateway page that nobody parses.
inline constexpr qint64 maxErrorBodyBytes = 64 * 1024;
// The largest successful body kept by send(); a bigger answer fails with tooLarge.
inline constexpr qint64 defaultMaxBodyBytes = 16 * 1024 * 1024;
// The longest line stream() delivers, without its line break; a longer one fails the call with
// tooLarge. Server-sent events are a few kilobytes, so a longer line is a broken or hostile peer.
inline constexpr qsizetype maxStreamLineBytes = 1024 * 1024;

struct HttpRequest {
    QByteArray method = "GET"; // "GET" or "POST"
    QUrl url;                  // http or https only
    // Sent in this order. Content-Type is added only when set here.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body; // sent with POST, ignored with GET
    // Fails the call when no byte moves for this long; also bounds connecting. libcurl measures
    // the rate over a window of a few seconds, so a stall is noticed up to about five seconds
    // after the last byte plus this time.
    int idleTimeoutSeconds = timeouts::chat;
    // A download from this byte offset on ("Range: bytes=<from>-"); none asks for everything.
    std::optional<qint64> rangeFrom;
    bool followRedirects = false;
    // The cap of a successful body kept by send(); error bodies are capped at maxErrorBodyBytes.
    qint64 maxBodyBytes = defaultMaxBodyBytes;

    // Convenience builders; add headers afterwards.
    static HttpRequest get(const QUrl &url, int idleTimeoutSeconds);
    // Adds "Content-Type: application/json".
    static HttpRequest postJson(const QUrl &url, const QByteArray &json, int idleTimeoutSeconds);
    void setHeader(const QByteArray &name, const QByteArray &value);
};

struct HttpResponse {
    int status = 0;
    // A successful answer's body (send only), or the first maxErrorBodyBytes of a failed answer's
    // body (every call). Empty for the successful answers of stream() and download(), whose bytes
    // went to the callback.
    QByteArray body;
    // Header names in lower case; a repeated header keeps its last value.
    QHash<QByteArray, QByteArray> headers;
    // The failed answer's body was longer than maxErrorBodyBytes and was cut there.
    bool bodyTruncated = false;

    bool isSuccess() const { return status >= 200 && status <= 299; }
};

struct HttpError {
    enum class Kind {
        invalidRequest, // bad URL or scheme, unknown method, a header with a line break;
                        // decided before the transfer, so nothing was sent
        network,        // no connection, TLS failure, the connection dropped mid-answer, or an
                        // answer that is not HTTP (the request may have arrived)
        timedOut,       // no byte for idleTimeoutSeconds
        cancelled,      // the cancellation token was set
        tooLarge,       // a successful body passed maxBodyBytes, or a streamed line passed
                        // maxStreamLineBytes
    };
    Kind kind = Kind::network;
    // libcurl's English explanation, for log lines; never contains headers or bodies.
    QString detail;

    // A request stopped by its cancellation token, before or during its transfer.
    static HttpError cancelled() { return {Kind::cancelled, QStringLiteral("cancelled")}; }
};

// The one way the program speaks HTTP, over libcurl. Every call blocks its calling thread until
// the answer is complete, the idle time-out passes or the token is cancelled; call it from a
// worker thread, never from the GUI thread. TLS peers and host names are always verified, only
// http and https are spoken (also after redirects), and 127.0.0.1/localhost never go through a
// proxy.
//
// A call returns an HttpResponse whenever an HTTP answer arrived, whatever its status: a 404 or a
// 500 is a response, not an HttpError. It returns an HttpError only when no complete answer came.
//
// Threads: any thread; the object holds no state, and each call uses its own connection.
class HttpClient {
public:
    // Line callback of stream(): one line of the answer without its line break ("\n" or "\r\n").
    // Return false to stop reading; the call then returns the response as success.
    using LineHandler = std::function<bool(const QByteArray &line)>;
    // Chunk callback of download(): the next bytes of the body in order. Return false to stop;
    // the call then returns the response as success.
    using ChunkHandler = std::function<bool(const char *data, qint64 size)>;
    // Head callback of download(): the status and headers of a 2xx answer (body still empty).
    // Return false to refuse the body; the call then returns the response as success.
    using HeadHandler = std::function<bool(const HttpResponse &head)>;

    // Sends the request and reads the whole body into the response.
    Result<HttpResponse, HttpError> send(const HttpRequest &request,
                                         const CancellationToken &token = {}) const;

    // Server-sent events: when the answer's status is 2xx, calls onLine for every line as it
    // arrives (empty lines included; a last line without a line break is delivered at the end).
    // Otherwise onLine is never called and the (capped) error body is in the response. A
    // connection dropped mid-stream is an HttpError of kind network, after the lines that did
    // arrive were delivered. A line longer than maxStreamLineBytes ends the call with tooLarge
    // at once (the lines before it were delivered, it is not).
    Result<HttpResponse, HttpError> stream(const HttpRequest &request, const LineHandler &onLine,
                                           const CancellationToken &token = {}) const;

    // Like stream(), but hands the 2xx body over in chunks as they arrive. With rangeFrom set, a
    // server that honours the range answers 206 (see the "content-range" header); a 200 means
    // the whole body comes from byte 0.
    Result<HttpResponse, HttpError> download(const HttpRequest &request,
                                             const ChunkHandler &onChunk,
                                             const CancellationToken &token = {}) const;

    // Like download(), but calls onHead once for a 2xx answer before its first chunk, so the
    // caller can decide from the status and "content-range" where the bytes belong. An answer
    // without body bytes never reaches onHead.
    Result<HttpResponse, HttpError> download(const HttpRequest &request,
                                             const HeadHandler &onHead,
                                             const ChunkHandler &onChunk,
                                             const CancellationToken &token = {}) const;
};

} // namespace quorlin::services
