/*
 * Runs one blocking HTTP GET or POST per call over libcurl and turns the outcome into a response
 * or an HttpError. The send, stream and download calls differ only in the mode and handlers they
 * give perform(), which checks the request, sets up fresh handles and drives the transfer in a
 * loop. From inside that loop libcurl calls onHeader and onBody, which record the answer and the
 * reason for a deliberate stop in one Transfer on perform()'s stack. The stop flags must be read
 * before libcurl's result code, since an abort by a callback also arrives there as an error.
 */
#include "services/httpclient.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace quorlin::services {

namespace {

// How often a waiting transfer wakes to look at its cancellation token.
constexpr int cancelPollMilliseconds = 100;

// curl_global_init must run once per process; call_once makes threads that arrive together wait
// until the first one has finished it.
void ensureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where a 2xx body goes: into the response, to onLine line by line, or to onChunk as received. A
// body of another status goes into the response in every mode.
enum class Mode { whole, lines, chunks };

// State shared with libcurl's callbacks during one transfer.
struct Transfer {
    Mode mode = Mode::whole;
    // The pointers borrow perform()'s arguments, which outlive the transfer because perform()
    // blocks until it is over.
    const HttpRequest *request = nullptr;
    const CancellationToken *token = nullptr;
    const HttpClient::LineHandler *onLine = nullptr;
    const HttpClient::ChunkHandler *onChunk = nullptr;
    const HttpClient::HeadHandler *onHead = nullptr;

    HttpResponse response;
    // Bytes after the last line break seen, kept until a later chunk completes the line; used in
    // lines mode only.
    QByteArray partialLine;
    // partialLine holds no line break before this offset, so a search need not look there again;
    // without it a line arriving in many chunks would be rescanned from its start each time.
    qsizetype scannedUpTo = 0;
    // onBody can only tell libcurl to abort, not why, so it leaves the reason in one of these
    // flags for perform() to read.
    bool stoppedByCaller = false;
    bool headDelivered = false; // onHead has seen the current answer's status and headers
    bool tooLarge = false;
    bool lineTooLong = false;
    bool cancelled = false;
};

// libcurl calls this once per complete header line, the status line included. The data has no
// terminating zero, so its length must come from size times count.
size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const size_t total = size * count;
    QByteArray line(data, qsizetype(total));
    // Also turns the blank line that ends the headers into an empty one, which has no colon and is
    // skipped below.
    line = line.trimmed();
    if (line.startsWith("HTTP/")) {
        // A new status line: an interim (1xx) or redirect answer came before, forget its headers.
        const QList<QByteArray> parts = line.split(' ');
        // "HTTP/1.1 206 Partial Content" gives 206. A status line without a second part, or with
        // one that is not a number, gives 0, which isSuccess() counts as a failure.
        transfer->response.status = parts.size() > 1 ? parts.at(1).toInt() : 0;
        transfer->response.headers.clear();
        transfer->response.body.clear();
        transfer->partialLine.clear();
        transfer->scannedUpTo = 0;
        transfer->headDelivered = false;
        return total;
    }
    const qsizetype colon = line.indexOf(':');
    // Splits at the first colon, so a value such as a URL keeps its own colons. Lower-case keys
    // make a repeated header replace the earlier value whatever its spelling.
    if (colon > 0)
        transfer->response.headers.insert(line.left(colon).trimmed().toLower(),
                                          line.mid(colon + 1).trimmed());
    return total;
}

// Splits the bytes received so far into lines and hands out each complete one. False when the
// caller stopped or a line passed maxStreamLineBytes (lineTooLong set); nothing is kept then.
bool deliverLines(Transfer *transfer)
{
    QByteArray &pending = transfer->partialLine;
    // Offset of the first byte not yet handed out. Lines are consumed by moving it, and the buffer
    // is shortened once after the loop instead of once per line.
    qsizetype start = 0;
    while (true) {
        // With "ab" already searched (scannedUpTo 2) and "c\nd\n" arriving, the search starts at
        // 2, finds the break at 3 and delivers "abc"; start is then 4 and takes over, giving "d".
        const qsizetype end = pending.indexOf('\n', std::max(start, transfer->scannedUpTo));
        if (end < 0)
            break;
        qsizetype length = end - start;
        // For an empty line the byte before the break belongs to the previous line or lies before
        // the buffer, hence the length check first.
        if (length > 0 && pending.at(end - 1) == '\r')
            --length;
        if (length > maxStreamLineBytes) {
            transfer->lineTooLong = true;
            break;
        }
        const QByteArray line = pending.mid(start, length);
        start = end + 1;
        if (!(*transfer->onLine)(line)) {
            pending.clear();
            transfer->scannedUpTo = 0;
            return false;
        }
    }
    if (!transfer->lineTooLong) {
        pending.remove(0, start);
        // What remains was searched to its end without finding a break, so the next call starts at
        // the newly appended bytes.
        transfer->scannedUpTo = pending.size();
        // A "\r" at the end may still be the first half of a "\r\n" line break.
        const qsizetype unfinished = pending.endsWith('\r') ? pending.size() - 1 : pending.size();
        // Catches a line whose break has not come yet; without this the buffer would grow for as
        // long as a peer sends no line break.
        if (unfinished > maxStreamLineBytes)
            transfer->lineTooLong = true;
    }
    if (transfer->lineTooLong) {
        pending.clear();
        transfer->scannedUpTo = 0;
        return false;
    }
    return true;
}

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const size_t total = size * count;
    // Returning a different count than offered makes libcurl abort the transfer.
    constexpr size_t abortTransfer = 0;
    // One curl_multi_perform call can deliver many chunks, so the token is looked at here as well
    // as in perform()'s loop.
    if (transfer->token->isCancelled()) {
        transfer->cancelled = true;
        return abortTransfer;
    }
    HttpResponse &response = transfer->response;
    if (!response.isSuccess()) {
        const qint64 room = maxErrorBodyBytes - response.body.size();
        // With 60000 bytes held and 16000 arriving, room is 5536: that many are kept and the
        // transfer ends. A body that exactly fills the cap is not marked as cut.
        if (qint64(total) > room) {
            response.body.append(data, qsizetype(room));
            response.bodyTruncated = true;
            return abortTransfer;
        }
        response.body.append(data, qsizetype(total));
        return total;
    }
    switch (transfer->mode) {
    case Mode::whole:
        // Checked before appending, so the kept body never passes the cap; a body of exactly
        // maxBodyBytes is accepted.
        if (response.body.size() + qint64(total) > transfer->request->maxBodyBytes) {
            transfer->tooLarge = true;
            return abortTransfer;
        }
        response.body.append(data, qsizetype(total));
        return total;
    case Mode::lines:
        transfer->partialLine.append(data, qsizetype(total));
        if (!deliverLines(transfer)) {
            // deliverLines returns false both for a handler's stop and for an overlong line; only
            // the first may end as a successful response.
            transfer->stoppedByCaller = !transfer->lineTooLong;
            return abortTransfer;
        }
        return total;
    case Mode::chunks:
        if (!transfer->headDelivered) {
            transfer->headDelivered = true;
            // onHead is null for the download overload without a head handler; the chunk then goes
            // straight to onChunk.
            if (transfer->onHead && !(*transfer->onHead)(response)) {
                transfer->stoppedByCaller = true;
                return abortTransfer;
            }
        }
        // The bytes belong to libcurl and are valid only during this call, so a handler must copy
        // what it wants to keep.
        if (!(*transfer->onChunk)(data, qint64(total))) {
            transfer->stoppedByCaller = true;
            return abortTransfer;
        }
        return total;
    }
    return abortTransfer;
}

struct EasyDeleter {
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

HttpError makeError(HttpError::Kind kind, const QString &detail)
{
    HttpError error;
    error.kind = kind;
    error.detail = detail;
    return error;
}

// Works in four steps: check the request, configure the handle, run the transfer, classify the
// result. Lines mode needs onLine and chunks mode needs onChunk, as both are called without a null
// check; onHead may be null.
Result<HttpResponse, HttpError> perform(Mode mode, const HttpRequest &request,
                                        const CancellationToken &token,
                                        const HttpClient::LineHandler *onLine,
                                        const HttpClient::ChunkHandler *onChunk,
                                        const HttpClient::HeadHandler *onHead = nullptr)
{
    Transfer transfer;
    transfer.mode = mode;
    transfer.request = &request;
    transfer.token = &token;
    transfer.onLine = onLine;
    transfer.onChunk = onChunk;
    transfer.onHead = onHead;
    const QString scheme = request.url.scheme().toLower();
    if (!request.url.isValid() || request.url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return fail(makeError(HttpError::Kind::invalidRequest, QStringLiteral("unsupported URL")));
    // libcurl's own parser decides now, before anything is sent, whether it can use the URL.
    const QByteArray url = request.url.toEncoded();
    {
        // This handle serves only the check; the transfer later gets the same encoded bytes
        // through CURLOPT_URL.
        CURLU *parsed = curl_url();
        const CURLUcode parseCode =
            parsed ? curl_url_set(parsed, CURLUPART_URL, url.constData(), 0) : CURLUE_OUT_OF_MEMORY;
        curl_url_cleanup(parsed);
        if (parseCode != CURLUE_OK)
            return fail(makeError(HttpError::Kind::invalidRequest, QStringLiteral("unsupported URL")));
    }
    const QByteArray method = request.method.toUpper();
    if (method != "GET" && method != "POST")
        return fail(makeError(HttpError::Kind::invalidRequest, QStringLiteral("unsupported method")));

    ensureCurlInitialised();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        return fail(makeError(HttpError::Kind::network, QStringLiteral("libcurl unavailable")));
    CURL *e = easy.get();

    // Starts zeroed, so an empty first character after the transfer means libcurl wrote no
    // explanation.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Quorlin");
    // When redirects are not followed, a 3xx answer is returned as a response, its body capped
    // like an error body.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // Zero would select libcurl's default connect time-out and switch the low-speed check off, so
    // 0 or less becomes 1 second. The type must be long because curl_easy_setopt is variadic and
    // does not convert.
    const long idle = std::max(1, request.idleTimeoutSeconds);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, idle);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, idle);

    if (method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so request.body must stay unchanged until
        // the transfer ends. The explicit size below lets the body contain zero bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    QByteArray range;
    if (request.rangeFrom) {
        // An offset of 1000 gives "1000-", meaning from byte 1000 to the end.
        range = QByteArray::number(*request.rangeFrom) + '-';
        curl_easy_setopt(e, CURLOPT_RANGE, range.constData());
    }

    // An "Expect: 100-continue" round trip only delays larger POST bodies.
    QList<QByteArray> headerLines{QByteArrayLiteral("Expect:")};
    // libcurl labels every POST body as a form unless told otherwise; a request that sets no
    // Content-Type must go out without one.
    const bool setsContentType = std::any_of(request.headers.begin(), request.headers.end(),
                                             [](const auto &header) {
                                                 return header.first.compare("Content-Type",
                                                                             Qt::CaseInsensitive) == 0;
                                             });
    // To libcurl a name and colon with no value means leaving out its own header of that name;
    // "Expect:" above works the same way.
    if (method == "POST" && !setsContentType)
        headerLines.append(QByteArrayLiteral("Content-Type:"));
    for (const auto &[name, value] : request.headers) {
        // A line break inside a header would let a value (a token, say) smuggle in more headers.
        const auto unsafe = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
        // A colon in the name would move the point where name and value part, and a zero byte
        // would cut the line short, since curl_slist_append takes a C string.
        if (name.isEmpty() || name.contains(':') || std::any_of(name.begin(), name.end(), unsafe)
            || std::any_of(value.begin(), value.end(), unsafe))
            return fail(makeError(HttpError::Kind::invalidRequest, QStringLiteral("unsafe header")));
        // libcurl drops "Name:" with nothing after it; "Name;" sends the header empty.
        headerLines.append(value.isEmpty() ? name + ';' : name + ": " + value);
    }
    curl_slist *rawList = nullptr;
    for (const QByteArray &line : headerLines) {
        // On failure this returns null and leaves the existing list alive, so the result must not
        // overwrite rawList before the check.
        curl_slist *appended = curl_slist_append(rawList, line.constData());
        if (!appended) {
            curl_slist_free_all(rawList);
            return fail(makeError(HttpError::Kind::network, QStringLiteral("out of memory")));
        }
        rawList = appended;
    }
    // libcurl does not copy the list, so it has to live until the transfer is over.
    std::unique_ptr<curl_slist, ListDeleter> headerList(rawList);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());

    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);

    // The multi interface lets the wait wake every few milliseconds to honour cancellation,
    // where the easy interface would only notice it between received chunks.
    curl_multi_add_handle(multi.get(), e);
    CURLcode code = CURLE_OK;
    bool finished = false;
    while (!finished) {
        int running = 0;
        const CURLMcode multiCode = curl_multi_perform(multi.get(), &running);
        if (multiCode != CURLM_OK) {
            // No completion message will follow, so an error code is set here to make the call end
            // as a network error.
            code = CURLE_RECV_ERROR;
            break;
        }
        int queued = 0;
        while (CURLMsg *message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                code = message->data.result;
                finished = true;
            }
        }
        if (finished)
            break;
        // Comes after the finished check, so an answer that completed in this round is not thrown
        // away because the token was set just then.
        if (transfer.token->isCancelled()) {
            transfer.cancelled = true;
            break;
        }
        // Returns early when a socket has activity, so the poll interval limits only the wait on a
        // quiet connection and does not slow a busy one.
        curl_multi_poll(multi.get(), nullptr, 0, cancelPollMilliseconds, nullptr);
    }
    // The easy handle must leave the multi handle before either is cleaned up, which happens on
    // every return below.
    curl_multi_remove_handle(multi.get(), e);

    if (transfer.cancelled)
        return fail(HttpError::cancelled());
    if (transfer.tooLarge)
        return fail(makeError(HttpError::Kind::tooLarge, QStringLiteral("response body too large")));
    if (transfer.lineTooLong)
        return fail(makeError(HttpError::Kind::tooLarge,
                              QStringLiteral("stream line longer than %1 bytes")
                                  .arg(maxStreamLineBytes)));
    // The caller, or the cap of an error body, ended the transfer on purpose: what arrived stands.
    if (transfer.stoppedByCaller || transfer.response.bodyTruncated)
        return std::move(transfer.response);
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        transfer.response.status = int(status);
        // The end of the answer completes a last line without a break. This happens only after
        // CURLE_OK, so a dropped connection never passes off half a line as a whole one.
        if (transfer.mode == Mode::lines && transfer.response.isSuccess()
            && !transfer.partialLine.isEmpty()) {
            const QByteArray last = transfer.partialLine.endsWith('\r')
                                        ? transfer.partialLine.chopped(1)
                                        : transfer.partialLine;
            // last holds its own reference to the bytes, so clearing does not affect it. The
            // handler's return value is ignored because nothing is left to stop.
            transfer.partialLine.clear();
            (*transfer.onLine)(last);
        }
        return std::move(transfer.response);
    }

    const QString detail = errorText[0] ? QString::fromUtf8(errorText)
                                        : QString::fromUtf8(curl_easy_strerror(code));
    // The request was handed to libcurl after every check of invalidRequest passed, so what
    // fails now (an answer that is not HTTP, which libcurl reports as an unsupported protocol, a
    // redirect to an unusable address) happened on the wire.
    if (code == CURLE_OPERATION_TIMEDOUT)
        return fail(makeError(HttpError::Kind::timedOut, detail));
    return fail(makeError(HttpError::Kind::network, detail));
}

} // namespace

HttpRequest HttpRequest::get(const QUrl &url, int idleTimeoutSeconds)
{
    HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.idleTimeoutSeconds = idleTimeoutSeconds;
    return request;
}

HttpRequest HttpRequest::postJson(const QUrl &url, const QByteArray &json, int idleTimeoutSeconds)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = json;
    request.idleTimeoutSeconds = idleTimeoutSeconds;
    // perform() finds this header and so does not suppress Content-Type for the POST.
    request.setHeader("Content-Type", "application/json");
    return request;
}

// Replaces the first header whose name matches in any case, keeping its position and spelling, or
// appends a new one. Names and values are checked only in perform().
void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

Result<HttpResponse, HttpError> HttpClient::send(const HttpRequest &request,
                                                 const CancellationToken &token) const
{
    // No handlers are needed, as onBody gathers the body in the response itself, up to
    // maxBodyBytes.
    return perform(Mode::whole, request, token, nullptr, nullptr);
}

Result<HttpResponse, HttpError> HttpClient::stream(const HttpRequest &request,
                                                   const LineHandler &onLine,
                                                   const CancellationToken &token) const
{
    // maxBodyBytes does not apply here; a stream may run to any total length, and only single
    // lines are limited.
    return perform(Mode::lines, request, token, &onLine, nullptr);
}

Result<HttpResponse, HttpError> HttpClient::download(const HttpRequest &request,
                                                     const ChunkHandler &onChunk,
                                                     const CancellationToken &token) const
{
    return perform(Mode::chunks, request, token, nullptr, &onChunk);
}

Result<HttpResponse, HttpError> HttpClient::download(const HttpRequest &request,
                                                     const HeadHandler &onHead,
                                                     const ChunkHandler &onChunk,
                                                     const CancellationToken &token) const
{
    // Both handlers must hold a callable: onBody checks only for a null pointer, and calling an
    // empty std::function throws.
    return perform(Mode::chunks, request, token, nullptr, &onChunk, &onHead);
}

} // namespace quorlin::services
