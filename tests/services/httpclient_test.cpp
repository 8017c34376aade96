#include "services/httpclient.h"

#include "support/closedport.h"
#include "support/localhttpserver.h"
#include "support/rawtcpserver.h"
#include "support/scriptedhttpserver.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <thread>

namespace quorlin::services {
namespace {

using test::ScriptedHttpServer;
using test::ScriptedReply;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    ScriptedHttpServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, PostJsonSendsHeadersAndBodyAndReadsTheAnswer)
{
    server.enqueue("/echo", ScriptedReply::json(201, R"({"ok":true})"));
    HttpRequest request = HttpRequest::postJson(server.url("/echo"), R"({"a":1})", 5);
    request.setHeader("Authorization", "Bearer t");
    request.setHeader("apikey", "k");

    const auto result = client.send(request);

    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->status, 201);
    EXPECT_TRUE(result->isSuccess());
    EXPECT_EQ(result->body, R"({"ok":true})");
    EXPECT_EQ(result->headers.value("content-type"), "application/json");
    const auto received = server.requests("/echo");
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].body, R"({"a":1})");
    EXPECT_EQ(received[0].header("content-type"), "application/json");
    EXPECT_EQ(received[0].header("authorization"), "Bearer t");
    EXPECT_EQ(received[0].header("apikey"), "k");
    EXPECT_FALSE(received[0].headers.contains("expect"));
}

TEST_F(HttpClientTest, GetCarriesNoContentType)
{
    server.enqueue("/rows", ScriptedReply::json(200, "[]"));
    const auto result = client.send(HttpRequest::get(server.url("/rows"), 5));
    ASSERT_TRUE(result.ok());
    const auto received = server.requests("/rows");
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_FALSE(received[0].headers.contains("content-type"));
}

TEST_F(HttpClientTest, PostWithoutContentTypeCarriesNone)
{
    // The account deletion posts with only its credentials; libcurl would label it a form.
    server.enqueue("/bare", ScriptedReply::json(200, "{}"));
    HttpRequest request = HttpRequest::postJson(server.url("/bare"), QByteArray(), 5);
    request.headers.removeIf([](const auto &header) {
        return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
    });
    request.setHeader("apikey", "k");
    ASSERT_TRUE(client.send(request).ok());
    const auto received = server.requests("/bare");
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_FALSE(received[0].headers.contains("content-type"));
    EXPECT_EQ(received[0].header("apikey"), "k");
}

TEST_F(HttpClientTest, FailedStatusesAreResponsesWithTheirBody)
{
    for (int status : {400, 401, 404, 429, 500, 503}) {
        SCOPED_TRACE(status);
        server.enqueue("/fail", ScriptedReply::json(status, R"({"error":"x"})"));
        const auto result = client.send(HttpRequest::postJson(server.url("/fail"), "{}", 5));
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result->status, status);
        EXPECT_FALSE(result->isSuccess());
        EXPECT_EQ(result->body, R"({"error":"x"})");
        EXPECT_FALSE(result->bodyTruncated);
    }
}

TEST_F(HttpClientTest, ErrorBodyIsReadOnlyUpToItsCap)
{
    const QByteArray huge(maxErrorBodyBytes * 3, 'x');
    server.enqueue("/fail", ScriptedReply::json(502, huge));
    server.enqueue("/fail", ScriptedReply::json(502, huge));

    const auto sent = client.send(HttpRequest::postJson(server.url("/fail"), "{}", 5));
    ASSERT_TRUE(sent.ok());
    EXPECT_EQ(sent->status, 502);
    EXPECT_EQ(sent->body.size(), maxErrorBodyBytes);
    EXPECT_TRUE(sent->bodyTruncated);

    bool lineSeen = false;
    const auto streamed = client.stream(HttpRequest::postJson(server.url("/fail"), "{}", 5),
                                        [&](const QByteArray &) { return lineSeen = true; });
    ASSERT_TRUE(streamed.ok());
    EXPECT_EQ(streamed->status, 502);
    EXPECT_EQ(streamed->body.size(), maxErrorBodyBytes);
    EXPECT_FALSE(lineSeen);
}

TEST_F(HttpClientTest, SuccessBodyOverItsCapFailsAsTooLarge)
{
    server.enqueue("/big", ScriptedReply::json(200, QByteArray(5000, 'y')));
    HttpRequest request = HttpRequest::get(server.url("/big"), 5);
    request.maxBodyBytes = 1000;
    const auto result = client.send(request);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpError::Kind::tooLarge);
}

TEST_F(HttpClientTest, StreamDeliversEveryLineInOrder)
{
    ScriptedReply reply = ScriptedReply::events({"one", "two"});
    reply.body = "first\r\n\r\nsecond\n";
    server.enqueue("/sse", reply);
    // A last line without a line break still arrives.
    ScriptedReply unterminated = ScriptedReply::json(200, "a\nlast");
    server.enqueue("/sse", unterminated);

    QList<QByteArray> lines;
    const auto collect = [&](const QByteArray &line) {
        lines.append(line);
        return true;
    };
    const auto result = client.stream(HttpRequest::postJson(server.url("/sse"), "{}", 5), collect);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->status, 200);
    EXPECT_TRUE(result->body.isEmpty());
    EXPECT_EQ(lines, (QList<QByteArray>{"first", "", "second", "data: one", "", "data: two", ""}));

    lines.clear();
    ASSERT_TRUE(client.stream(HttpRequest::postJson(server.url("/sse"), "{}", 5), collect).ok());
    EXPECT_EQ(lines, (QList<QByteArray>{"a", "last"}));
}

// A line that never ends must not hold the call until the idle time-out, which bytes that keep
// coming never trigger, nor grow without bound.
TEST_F(HttpClientTest, StreamLineLongerThanItsCapEndsTheStream)
{
    const struct {
        qsizetype lineBytes;
        bool fits;
    } cases[] = {
        {maxStreamLineBytes, true},
        {maxStreamLineBytes + 1, false},
        {8 * maxStreamLineBytes, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lineBytes);
        // The line's end comes only after a stall the client must not wait for.
        ScriptedReply reply = ScriptedReply::events({"after"}, ScriptedReply::Ending::stall);
        reply.body = "first\n" + QByteArray(c.lineBytes, 'a');
        if (c.fits) {
            reply.body += "\n";
            reply.ending = ScriptedReply::Ending::complete;
        }
        server.enqueue("/sse", reply);
        QList<qsizetype> lineSizes;
        const auto result = client.stream(HttpRequest::postJson(server.url("/sse"), "{}", 60),
                                          [&](const QByteArray &line) {
                                              lineSizes.append(line.size());
                                              return true;
                                          });
        EXPECT_EQ(lineSizes.value(0), 5);
        if (c.fits) {
            ASSERT_TRUE(result.ok()) << result.error().detail.toStdString();
            EXPECT_EQ(lineSizes.value(1), c.lineBytes);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().kind, HttpError::Kind::tooLarge);
            EXPECT_TRUE(result.error().detail.contains(QStringLiteral("line")));
            EXPECT_EQ(lineSizes.size(), 1);
        }
    }
}

TEST_F(HttpClientTest, StreamStopsWhenTheHandlerSaysSo)
{
    server.enqueue("/sse", ScriptedReply::events({"one", "two", "three"},
                                                 ScriptedReply::Ending::stall));
    QList<QByteArray> lines;
    const auto result = client.stream(HttpRequest::postJson(server.url("/sse"), "{}", 30),
                                      [&](const QByteArray &line) {
                                          lines.append(line);
                                          return line != "data: two";
                                      });
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(lines.last(), "data: two");
}

TEST_F(HttpClientTest, DroppedStreamIsANetworkErrorAfterTheLinesThatArrived)
{
    server.enqueue("/sse", ScriptedReply::events({"one"}, ScriptedReply::Ending::drop));
    QList<QByteArray> lines;
    const auto result = client.stream(HttpRequest::postJson(server.url("/sse"), "{}", 5),
                                      [&](const QByteArray &line) {
                                          lines.append(line);
                                          return true;
                                      });
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpError::Kind::network);
    EXPECT_TRUE(lines.contains("data: one"));
}

TEST_F(HttpClientTest, SilenceLongerThanTheIdleTimeOutFails)
{
    ScriptedReply beforeHeaders = ScriptedReply::json(200, "{}");
    beforeHeaders.stallBeforeAnswer = true;
    server.enqueue("/slow", beforeHeaders);
    server.enqueue("/slow", ScriptedReply::events({"one"}, ScriptedReply::Ending::stall));

    HttpRequest request = HttpRequest::postJson(server.url("/slow"), "{}", 1);
    const auto waiting = client.send(request);
    ASSERT_FALSE(waiting.ok());
    EXPECT_EQ(waiting.error().kind, HttpError::Kind::timedOut);

    QList<QByteArray> lines;
    const auto stalled = client.stream(request, [&](const QByteArray &line) {
        lines.append(line);
        return true;
    });
    ASSERT_FALSE(stalled.ok());
    EXPECT_EQ(stalled.error().kind, HttpError::Kind::timedOut);
    EXPECT_TRUE(lines.contains("data: one"));
}

TEST_F(HttpClientTest, AnswerThatKeepsFlowingOutlastsTheIdleTimeOut)
{
    // Eight events a quarter second apart take longer than the idle time-out as a whole.
    ScriptedReply reply = ScriptedReply::events({"1", "2", "3", "4", "5", "6", "7", "8"});
    reply.eventDelayMilliseconds = 250;
    server.enqueue("/sse", reply);
    int events = 0;
    const auto result = client.stream(HttpRequest::postJson(server.url("/sse"), "{}", 1),
                                      [&](const QByteArray &line) {
                                          events += line.startsWith("data: ");
                                          return true;
                                      });
    ASSERT_TRUE(result.ok()) << result.error().detail.toStdString();
    EXPECT_EQ(events, 8);
}

TEST_F(HttpClientTest, CancellingFromAnotherThreadEndsAWaitingCall)
{
    server.enqueue("/sse", ScriptedReply::events({"one"}, ScriptedReply::Ending::stall));
    CancellationToken token;
    std::thread canceller;
    const auto result = client.stream(HttpRequest::postJson(server.url("/sse"), "{}", 60),
                                      [&](const QByteArray &line) {
                                          if (line == "data: one")
                                              canceller = std::thread([token] { token.cancel(); });
                                          return true;
                                      },
                                      token);
    canceller.join();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpError::Kind::cancelled);

    // A token cancelled beforehand stops the call before any answer is used.
    const auto again = client.send(HttpRequest::get(server.url("/x"), 5), token);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().kind, HttpError::Kind::cancelled);
}

TEST_F(HttpClientTest, UnusableRequestsAreRefusedWithoutSending)
{
    HttpRequest wrongMethod = HttpRequest::get(server.url("/x"), 5);
    wrongMethod.method = "DELETE";
    HttpRequest injected = HttpRequest::get(server.url("/x"), 5);
    injected.setHeader("Authorization", "Bearer t\r\nX-Evil: 1");
    const QList<HttpRequest> requests{
        injected,
        HttpRequest::get(QUrl("ftp://127.0.0.1/file"), 5),
        HttpRequest::get(QUrl("file:///etc/passwd"), 5),
        HttpRequest::get(QUrl(), 5),
        wrongMethod,
    };
    for (const HttpRequest &request : requests) {
        SCOPED_TRACE(request.url.toString().toStdString());
        const auto result = client.send(request);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, HttpError::Kind::invalidRequest);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

// invalidRequest promises that nothing left: an answer that is not HTTP arrives after the
// request went out, so it is a network failure whatever libcurl calls it.
TEST(HttpClientNetworkTest, AnswerThatIsNotHttpIsANetworkErrorNotAnInvalidRequest)
{
    const QList<QByteArray> replies{
        "HELLO\r\n\r\n",
        "SSH-2.0-OpenSSH_9.2\r\n",
        "HTTP/1.1 abc\r\n\r\n",
        QByteArray("\x16\x03\x01\x00\x02\x02\x28", 7),
    };
    for (const QByteArray &reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        test::RawTcpServer raw(reply);
        ASSERT_TRUE(raw.start());
        const auto result = HttpClient().send(HttpRequest::get(QUrl(raw.baseUrl() + "/x"), 5));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, HttpError::Kind::network);
        EXPECT_EQ(raw.requestCount(), 1);

        int lines = 0;
        const auto streamed = HttpClient().stream(
            HttpRequest::get(QUrl(raw.baseUrl() + "/x"), 5), [&](const QByteArray &) {
                ++lines;
                return true;
            });
        ASSERT_FALSE(streamed.ok());
        EXPECT_EQ(streamed.error().kind, HttpError::Kind::network);
        EXPECT_EQ(lines, 0);
    }
}

TEST(HttpClientNetworkTest, ClosedPortIsANetworkError)
{
    test::ClosedPort closed;
    ASSERT_TRUE(closed.reserve(0));
    const auto result = HttpClient().send(HttpRequest::get(QUrl(closed.baseUrl() + "/"), 5));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpError::Kind::network);
}

TEST(HttpClientDownloadTest, RangedDownloadDeliversTheRestInChunks)
{
    QByteArray file;
    for (int i = 0; i < 200000; ++i)
        file.append(char('a' + i % 26));
    test::LocalHttpServer server;
    std::string rangeSeen;
    server.server().Get("/model.zip", [&](const httplib::Request &req, httplib::Response &res) {
        rangeSeen = req.get_header_value("Range");
        res.set_content(file.toStdString(), "application/zip");
    });
    server.server().Get("/moved", [](const httplib::Request &, httplib::Response &res) {
        res.status = 302;
        res.set_header("Location", "/model.zip");
        res.set_content("moved away", "text/plain");
    });
    ASSERT_TRUE(server.start());

    HttpRequest request = HttpRequest::get(QUrl(server.baseUrl() + "/model.zip"), 5);
    request.rangeFrom = 1000;
    QByteArray received;
    int chunks = 0;
    const auto result = HttpClient().download(request, [&](const char *data, qint64 size) {
        received.append(data, size);
        ++chunks;
        return true;
    });

    ASSERT_TRUE(result.ok());
    EXPECT_EQ(rangeSeen, "bytes=1000-");
    EXPECT_EQ(result->status, 206);
    EXPECT_TRUE(result->headers.value("content-range").startsWith("bytes 1000-199999/200000"));
    EXPECT_EQ(received, file.mid(1000));
    EXPECT_GE(chunks, 1);

    // Only the final answer's body reaches the handler when a redirect is followed.
    HttpRequest redirected = HttpRequest::get(QUrl(server.baseUrl() + "/moved"), 5);
    redirected.followRedirects = true;
    received.clear();
    const auto followed = HttpClient().download(redirected, [&](const char *data, qint64 size) {
        received.append(data, size);
        return true;
    });
    ASSERT_TRUE(followed.ok());
    EXPECT_EQ(followed->status, 200);
    EXPECT_EQ(received, file);

    // The chunk handler can stop the download; what arrived stands.
    request.rangeFrom.reset();
    qint64 kept = 0;
    const auto stopped = HttpClient().download(request, [&](const char *, qint64 size) {
        kept += size;
        return false;
    });
    ASSERT_TRUE(stopped.ok());
    EXPECT_EQ(stopped->status, 200);
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, file.size());
}

TEST(HttpClientDownloadTest, HeadHandlerSeesTheFinalAnswerBeforeAnyChunkAndCanRefuseIt)
{
    const QByteArray file(100000, 'z');
    test::LocalHttpServer server;
    server.server().Get("/model.zip", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(file.toStdString(), "application/zip");
    });
    server.server().Get("/moved", [](const httplib::Request &, httplib::Response &res) {
        res.status = 302;
        res.set_header("Location", "/model.zip");
        res.set_content("moved away", "text/plain");
    });
    ASSERT_TRUE(server.start());

    QList<int> heads;
    QByteArray rangeSeen;
    qint64 received = 0;
    const auto onHead = [&](const HttpResponse &head) {
        EXPECT_EQ(received, 0);
        heads.append(head.status);
        rangeSeen = head.headers.value("content-range");
        return true;
    };
    const auto onChunk = [&](const char *, qint64 size) {
        received += size;
        return true;
    };
    HttpRequest request = HttpRequest::get(QUrl(server.baseUrl() + "/model.zip"), 5);
    request.rangeFrom = 10;
    const auto accepted = HttpClient().download(request, onHead, onChunk);
    ASSERT_TRUE(accepted.ok());
    EXPECT_EQ(heads, QList<int>{206});
    EXPECT_TRUE(rangeSeen.startsWith("bytes 10-"));
    EXPECT_EQ(received, file.size() - 10);

    // A redirect's own answer never reaches the handler, only the final one.
    HttpRequest redirected = HttpRequest::get(QUrl(server.baseUrl() + "/moved"), 5);
    redirected.followRedirects = true;
    heads.clear();
    received = 0;
    ASSERT_TRUE(HttpClient().download(redirected, onHead, onChunk).ok());
    EXPECT_EQ(heads, QList<int>{200});
    EXPECT_EQ(received, file.size());

    received = 0;
    const auto refused = HttpClient().download(
        request, [](const HttpResponse &) { return false; },
        [&](const char *, qint64 size) {
            received += size;
            return true;
        });
    ASSERT_TRUE(refused.ok());
    EXPECT_EQ(received, 0);
}

} // namespace
} // namespace quorlin::services
