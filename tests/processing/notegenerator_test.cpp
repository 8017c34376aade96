/*
 * Drives NoteGenerator against a scripted local server and checks both directions: the requests it
 * sends, and the note, error, progress calls and files that come out. Replies are queued before
 * the call that needs them, in the order the requests are expected. Short sources take one
 * request; long ones go out in parts, followed by a request that sees the parts' summaries, and
 * finished parts are kept on disk so that a failed run can resume. The server remembers its
 * requests for the whole test, so tests with several runs pick the latest ones or subtract the
 * earlier ones.
 */
#include "processing/notegenerator.h"

#include "processing/noteprompt.h"
#include "processing/partialnote.h"
#include "services/httpclient.h"
#include "markdown/textparts.h"
#include "support/logcapture.h"
#include "support/fakeopenaiserver.h"
#include "support/scopedbackendenvironment.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlin::processing {
namespace {

using markdown::splitIntoParts;
using services::AIFailure;
using services::AIRoute;
using services::AIRouteError;
using services::HttpError;
using storage::Source;
using storage::SourceType;
using test::FakeOpenAIServer;
using test::ScriptedReply;

// A whole reply with the given content; finish_reason is left out when none.
QByteArray replyBody(const QString &content, const std::optional<QString> &finishReason = QStringLiteral("stop"))
{
    QJsonObject choice{
        {QStringLiteral("index"), 0},
        {QStringLiteral("message"), QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                                {QStringLiteral("content"), content}}},
    };
    if (finishReason)
        choice.insert(QStringLiteral("finish_reason"), *finishReason);
    // The token counts are fixed and contain no reasoning count; the usage log check relies on
    // both.
    const QJsonObject reply{
        {QStringLiteral("choices"), QJsonArray{choice}},
        {QStringLiteral("usage"), QJsonObject{{QStringLiteral("prompt_tokens"), 100},
                                              {QStringLiteral("completion_tokens"), 40}}},
    };
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// Builds the inner document. A note travels as JSON text inside the reply's content string, so
// replyBody() escapes this result a second time.
QString noteJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// In a raw string \n stays two characters, a JSON escape, so the line breaks appear when the note
// is parsed and not before.
const QString simpleNote = QStringLiteral(
    R"({"title":"회의 정리","summary":"3시 회의.","tags":["회의"],"markdown":"# 회의 정리\n\n- 3시"})");

// Gives each test its own server and two temporary folders, so queued replies, saved parts and the
// usage log start out empty. generator() makes a new object on each call, so a resumed run has to
// find its earlier parts on disk, not in the object.
class NoteGeneratorTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on a listening
    // server and two existing folders.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(dataRoot.isValid());
        ASSERT_TRUE(reports.isValid());
    }

    // The endpoint is read from the server, so the server must have been started first. The key
    // given here is expected back as the header value "Bearer sk-test".
    AIRoute ownKeyRoute() const
    {
        AIRoute route;
        route.endpoint = server.chatCompletionsUrl();
        route.authorize = AIRoute::ownKeyAuthorization(QStringLiteral("sk-test"));
        return route;
    }
    NoteGenerator generator(const AIRoute &route) const
    {
        return NoteGenerator(route, dataRoot.path(), notesFolder(), reports.path());
    }
    NoteGenerator generator() const { return generator(ownKeyRoute()); }
    // Just a path: the folder is not created here, which lets a test put a plain file in its place
    // to make saving fail.
    QString notesFolder() const { return QDir(dataRoot.path()).filePath(QStringLiteral("notes")); }

    // A memo with a fixed id and capture time, so requests can be compared as whole strings. The
    // time is local, so the header reads 09:07 in whatever time zone the test runs. The id also
    // determines where the partial note is stored.
    static Source memo()
    {
        Source source;
        source.id = QStringLiteral("0C1D2E3F-0000-0000-0000-00000000000A");
        source.type = SourceType::selectedText;
        source.content = QStringLiteral("회의는 3시");
        source.capturedAt = QDateTime(QDate(2026, 5, 4), QTime(9, 7)); // local time
        return source;
    }

    // The decoded body of the only request so far.
    QJsonObject onlyRequestBody() const
    {
        const QList<test::ReceivedRequest> requests = server.chatRequests();
        // Non-fatal, because ASSERT macros can't be used in a function that returns a value. That
        // is why the empty list is handled separately before first() is called.
        EXPECT_EQ(requests.size(), 1);
        if (requests.isEmpty())
            return {};
        return QJsonDocument::fromJson(requests.first().body).object();
    }
    // Index 1 is the user message, as the system message comes first. Qt's JSON accessors give
    // undefined or empty values for missing steps, so a body of the wrong shape fails the caller's
    // comparison instead of crashing.
    static QJsonValue userMessageContent(const QJsonObject &body)
    {
        return body.value(QStringLiteral("messages")).toArray().at(1).toObject().value(
            QStringLiteral("content"));
    }

    QString usageLog() const
    {
        return QString::fromUtf8(test::readFile(QDir(reports.path()).filePath(QStringLiteral("usage.log"))));
    }

    // A PNG of the given size written under the data root at relativePath.
    void writePng(const QString &relativePath, int width = 40, int height = 30) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        // The image is encoded into memory first, so the file on disk gets its complete bytes in
        // one write.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        test::writeFile(QDir(dataRoot.path()).filePath(relativePath), bytes);
    }

    FakeOpenAIServer server;
    QTemporaryDir dataRoot;
    QTemporaryDir reports;
};

TEST_F(NoteGeneratorTest, SendsOneJsonModeRequestAndReadsTheNote)
{
    // Queued before generate(), which returns only once the run is over and so leaves no later
    // moment to script the answer.
    server.enqueueChat(ScriptedReply::json(200, replyBody(simpleNote)));
    Source source = memo();
    source.userNote = QStringLiteral("중요");
    const auto note = generator().generate(source);
    ASSERT_TRUE(note.ok()) << note.error().description().toStdString();
    EXPECT_EQ(note->title, QStringLiteral("회의 정리"));
    EXPECT_EQ(note->summary, QStringLiteral("3시 회의."));
    EXPECT_EQ(note->tags, QStringList{QStringLiteral("회의")});
    EXPECT_EQ(note->markdown, QStringLiteral("# 회의 정리\n\n- 3시"));

    const test::ReceivedRequest request = server.chatRequests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("authorization"), "Bearer sk-test");
    EXPECT_EQ(request.header("content-type"), "application/json");
    const QJsonObject body = onlyRequestBody();
    QStringList keys = body.keys();
    keys.sort();
    // Compared as a complete list, so a request field that is added or lost fails here even if no
    // other check looks at it.
    EXPECT_EQ(keys, (QStringList{"max_completion_tokens", "messages", "model", "reasoning_effort",
                                 "response_format", "stream"}));
    EXPECT_EQ(body.value("model").toString(), QStringLiteral("gpt-6-nyra"));
    EXPECT_EQ(body.value("stream"), QJsonValue(false));
    EXPECT_EQ(body.value("reasoning_effort").toString(), QStringLiteral("low"));
    EXPECT_EQ(body.value("response_format").toObject(),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("json_object")}}));
    EXPECT_EQ(body.value("max_completion_tokens").toInt(), 16000);

    const QJsonArray messages = body.value("messages").toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(0).toObject(),
              (QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                           {QStringLiteral("content"), noteSystemPrompt()}}));
    EXPECT_EQ(messages.at(1).toObject().value("role").toString(), QStringLiteral("user"));
    // The header, the user's note and the content are separate labelled blocks with a blank line
    // between them, and the user's note stands before the content.
    EXPECT_EQ(userMessageContent(body),
              QJsonValue(QStringLiteral("[Context]\nCaptured: 2026-05-04 09:07\n\n"
                                        "[User Note]\n중요\n\n[Content]\n회의는 3시")));

    // The counts 100 and 40 are those of replyBody(). It gives no reasoning count, and the log
    // line then shows 0 instead of leaving the field out.
    EXPECT_TRUE(usageLog().contains(
        QStringLiteral("usage markdown effort=low prompt=100 completion=40 reasoning=0")));
}

TEST_F(NoteGeneratorTest, HeaderAndBodyBlocks)
{
    Source source = memo();
    source.type = SourceType::screenshot;
    source.application = QString(""); // set but empty: the label alone
    source.url = QStringLiteral("https://example.com");
    source.userNote = QString("");     // empty: no block
    source.content = QString("");
    source.ocrText = QStringLiteral("인식된 글자");
    source.transcript = QStringLiteral("말한 내용");
    // An application that is set but empty keeps its line, "App: ", while the window title, which
    // is not set, has no line at all.
    EXPECT_EQ(NoteGenerator::noteHeader(source),
              QStringLiteral("[Context]\nApp: \nURL: https://example.com\nCaptured: 2026-05-04 09:07"));
    // The empty user note and empty content leave neither a label nor a leading blank line, so the
    // body starts straight at the OCR block.
    EXPECT_EQ(NoteGenerator::noteBody(source),
              QStringLiteral("[OCR]\n인식된 글자\n\n[Transcript]\n말한 내용"));

    // The reverse of the first header: the window title is now set and the application unset, so
    // the App line goes away completely. Empty and unset must therefore stay distinct in a Source.
    source.windowTitle = QStringLiteral("창");
    source.application = std::nullopt;
    EXPECT_EQ(NoteGenerator::noteHeader(source),
              QStringLiteral("[Context]\nWindow: 창\nURL: https://example.com\nCaptured: 2026-05-04 09:07"));
}

TEST_F(NoteGeneratorTest, SourceWithNothingButContextIsStillSent)
{
    server.enqueueChat(ScriptedReply::json(200, replyBody(simpleNote)));
    Source source = memo();
    source.content = std::nullopt;
    ASSERT_TRUE(generator().generate(source).ok());
    // With no body the message ends at the capture time. The blank line that would separate a body
    // must not be left behind.
    EXPECT_EQ(userMessageContent(onlyRequestBody()),
              QJsonValue(QStringLiteral("[Context]\nCaptured: 2026-05-04 09:07")));
}

TEST_F(NoteGeneratorTest, EmptyInputSendsNothing)
{
    // Called directly, because generate() would still have a header to send: the test above shows
    // that a memo without content goes out.
    const auto result = generator().generateSingle(QString(), QString(), std::nullopt);
    ASSERT_FALSE(result.ok());
    // as<T>() gives a null pointer when the error is of another type, so it is checked fatally
    // before being dereferenced. The tests below use the same pair of checks.
    ASSERT_NE(result.error().as<MarkdownGeneratorError>(), nullptr);
    EXPECT_EQ(*result.error().as<MarkdownGeneratorError>(), MarkdownGeneratorError::emptyInput());
    EXPECT_EQ(result.error().description(), QStringLiteral("정리할 내용이 없어요."));
    EXPECT_TRUE(server.chatRequests().isEmpty());
}

TEST_F(NoteGeneratorTest, ImagesTravelAsContentParts)
{
    writePng(QStringLiteral("screenshots/shot.png"));
    // The PDF really exists, so its case shows that the kind of file decides and not a failed
    // lookup.
    test::writeFile(QDir(dataRoot.path()).filePath(QStringLiteral("files/report.pdf")), "%PDF-1.4");

    struct Case {
        const char *name;
        SourceType type;
        QString screenshotPath;
        QString filePath;
        bool expectImage;
    };
    // Paths are relative to the data root. The same PNG appears three times: it is sent for a
    // screenshot and for an imported file, but not for a note, so the source type decides which
    // path counts. A screenshot whose file is gone still succeeds, with its text alone.
    const Case cases[] = {
        {"screenshot with its image", SourceType::screenshot, "screenshots/shot.png", {}, true},
        {"screenshot whose file is missing", SourceType::screenshot, "screenshots/gone.png", {}, false},
        {"imported image file", SourceType::file, {}, "screenshots/shot.png", true},
        {"imported PDF", SourceType::file, {}, "files/report.pdf", false},
        {"memo ignores a stray path", SourceType::note, "screenshots/shot.png", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueueChat(ScriptedReply::json(200, replyBody(simpleNote)));
        Source source = memo();
        source.type = c.type;
        if (!c.screenshotPath.isEmpty())
            source.screenshotPath = c.screenshotPath;
        if (!c.filePath.isEmpty())
            source.filePath = c.filePath;
        ASSERT_TRUE(generator().generate(source).ok());
        // The server still holds the requests of earlier cases, so the last one is taken;
        // onlyRequestBody() would fail from the second case on.
        const QJsonObject body = QJsonDocument::fromJson(server.chatRequests().last().body).object();
        const QJsonValue content = userMessageContent(body);
        // Without an image the content is a plain string, not a list with one text part.
        if (!c.expectImage) {
            EXPECT_TRUE(content.isString());
            continue;
        }
        const QJsonArray parts = content.toArray();
        // The text comes first and the image second, and the text is the same as it would be
        // without an image.
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts.at(0).toObject(),
                  (QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                               {QStringLiteral("text"),
                                QStringLiteral("[Context]\nCaptured: 2026-05-04 09:07\n\n"
                                               "[Content]\n회의는 3시")}}));
        const QJsonObject image = parts.at(1).toObject();
        EXPECT_EQ(image.keys(), (QStringList{"image_url", "type"}));
        EXPECT_EQ(image.value("type").toString(), QStringLiteral("image_url"));
        EXPECT_EQ(image.value("image_url").toObject().keys(), QStringList{"url"});
        // PNG files begin with a fixed signature whose base64 form starts with iVBOR, so this
        // checks that real PNG data follows the label and not just that the label is right.
        EXPECT_TRUE(image.value("image_url").toObject().value("url").toString().startsWith(
            QStringLiteral("data:image/png;base64,iVBOR")));
    }
}

TEST_F(NoteGeneratorTest, ImageWithoutTextIsTheImagePartAlone)
{
    const QJsonValue content =
        NoteGenerator::userContent(QString(), QStringLiteral("data:image/png;base64,AAAA"));
    ASSERT_TRUE(content.isArray());
    // An empty text must add no part of its own, so the list has one entry instead of an empty
    // text part followed by the image.
    ASSERT_EQ(content.toArray().size(), 1);
    EXPECT_EQ(content.toArray().at(0).toObject().value("type").toString(), QStringLiteral("image_url"));
}

TEST_F(NoteGeneratorTest, RepliesAreReadStrictly)
{
    // Used as a title with one leading blank: the blank must go, and all sixty characters must
    // remain.
    const QString sixtyCharacters = QString(60, QChar(u'가'));
    struct Case {
        const char *name;
        QString content;
        std::optional<GeneratedNote> expected; // none: invalidResponse
    };
    // Two degrees of strictness meet here. Whatever surrounds the JSON object, apart from blanks,
    // refuses the whole reply, and so does a markdown field that is missing, blank or not text. A
    // bad optional field costs just that field: "summary":3 gives no summary. For tags, one entry
    // of the wrong type drops the list, as in ["a",1], while blank entries in a list of strings
    // are removed one by one, so ["  단어 ",""," "] leaves 단어.
    const Case cases[] = {
        {"code fence", QStringLiteral("```json\n") + simpleNote + QStringLiteral("\n```"), std::nullopt},
        {"prose before", QStringLiteral("Here is the note: ") + simpleNote, std::nullopt},
        {"not JSON", QStringLiteral("# 회의"), std::nullopt},
        {"an array", QStringLiteral("[") + simpleNote + QStringLiteral("]"), std::nullopt},
        {"blank markdown", QStringLiteral(R"({"title":"t","markdown":" \n\t "})"), std::nullopt},
        {"no markdown", QStringLiteral(R"({"title":"t"})"), std::nullopt},
        {"markdown not text", QStringLiteral(R"({"markdown":["# a"]})"), std::nullopt},
        {"surrounding blanks are fine", QStringLiteral("\n  ") + simpleNote + QStringLiteral("\n\n"),
         GeneratedNote{QStringLiteral("회의 정리"), QStringLiteral("3시 회의."),
                       {QStringLiteral("회의")}, QStringLiteral("# 회의 정리\n\n- 3시")}},
        {"only markdown", QStringLiteral(R"({"markdown":"\n# 제목\n"})"),
         GeneratedNote{std::nullopt, std::nullopt, {}, QStringLiteral("# 제목")}},
        {"blank or non-text title and summary",
         QStringLiteral(R"({"title":"  ","summary":3,"markdown":"# a"})"),
         GeneratedNote{std::nullopt, std::nullopt, {}, QStringLiteral("# a")}},
        {"tags of mixed types", QStringLiteral(R"({"tags":["a",1],"markdown":"# a"})"),
         GeneratedNote{std::nullopt, std::nullopt, {}, QStringLiteral("# a")}},
        {"tags not a list", QStringLiteral(R"({"tags":"a, b","markdown":"# a"})"),
         GeneratedNote{std::nullopt, std::nullopt, {}, QStringLiteral("# a")}},
        {"padded and empty tags", QStringLiteral(R"({"tags":["  단어 ",""," "],"markdown":"# a"})"),
         GeneratedNote{std::nullopt, std::nullopt, {QStringLiteral("단어")}, QStringLiteral("# a")}},
        {"tags as one line each, without control or bidirectional marks",
         QStringLiteral(R"({"tags":["\u202E회의\u2028록","\u001b\u200B"],"markdown":"# a"})"),
         GeneratedNote{std::nullopt, std::nullopt, {QStringLiteral("회의 록")}, QStringLiteral("# a")}},
        {"long title stays whole",
         noteJson(QJsonObject{{"title", QStringLiteral(" ") + sixtyCharacters}, {"markdown", "# a"}}),
         GeneratedNote{sixtyCharacters, std::nullopt, {}, QStringLiteral("# a")}},
        {"title without control characters, as one line",
         QStringLiteral(R"({"title":"\u001b[31mred\u0007 \u0000회의\u007f\n정리\u0085끝\u009b","markdown":"# a"})"),
         GeneratedNote{QStringLiteral("[31mred 회의 정리 끝"), std::nullopt, {}, QStringLiteral("# a")}},
        {"title without bidirectional or zero-width marks, line separators as spaces",
         QStringLiteral(R"({"title":"\u202E회\u200B의록\u2066\u2028정리\u2029끝","markdown":"# a"})"),
         GeneratedNote{QStringLiteral("회의록 정리 끝"), std::nullopt, {}, QStringLiteral("# a")}},
        {"title heading cleaned as the title, the rest as it came",
         QStringLiteral(R"({"title":"\u202E회의록","markdown":"\n# \u202E회의\u200B록\u2066 \n\n본문 \u202E그대로"})"),
         GeneratedNote{QStringLiteral("회의록"), std::nullopt, {}, QStringLiteral("# 회의록\n\n본문 \u202E그대로")}},
        {"no title heading, nothing cleaned",
         QStringLiteral(R"({"markdown":"본문\n# \u202E제목"})"),
         GeneratedNote{std::nullopt, std::nullopt, {}, QStringLiteral("본문\n# \u202E제목")}},
        {"title of control characters only",
         QStringLiteral(R"({"title":" \u0007\u001b\t","markdown":"# a"})"),
         GeneratedNote{std::nullopt, std::nullopt, {}, QStringLiteral("# a")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueueChat(ScriptedReply::json(200, replyBody(c.content)));
        const auto note = generator().generate(memo());
        if (!c.expected) {
            ASSERT_FALSE(note.ok());
            ASSERT_NE(note.error().as<MarkdownGeneratorError>(), nullptr);
            EXPECT_EQ(*note.error().as<MarkdownGeneratorError>(),
                      MarkdownGeneratorError::invalidResponse());
            EXPECT_EQ(note.error().description(), QStringLiteral("AI 응답을 해석하지 못했어요."));
        } else {
            ASSERT_TRUE(note.ok()) << note.error().description().toStdString();
            // Compares the complete note, so a field that should have been dropped but came
            // through fails as well.
            EXPECT_EQ(note.value(), *c.expected);
        }
    }
}

TEST_F(NoteGeneratorTest, UnreadableCompletionBodiesAreInvalidResponses)
{
    // The bodies go wrong at successive depths: no JSON, no object, then the choices, the message
    // and finally its content. In the last one the content is an object that holds usable
    // markdown; it is still refused, because the content must be text.
    const QByteArray bodies[] = {
        "not json",
        "[]",
        R"({"choices":[]})",
        R"({"choices":{"message":{"content":"x"}}})",
        R"({"choices":["x"]})",
        R"({"choices":[{"message":"x"}]})",
        R"({"choices":[{"message":{"content":null}}]})",
        R"({"choices":[{"message":{"content":{"markdown":"# a"}}}]})",
    };
    for (const QByteArray &body : bodies) {
        SCOPED_TRACE(body.toStdString());
        // The status is 200 each time, so the failure has to come from reading the body and not
        // from the HTTP status.
        server.enqueueChat(ScriptedReply::json(200, body));
        const auto note = generator().generate(memo());
        ASSERT_FALSE(note.ok());
        ASSERT_NE(note.error().as<MarkdownGeneratorError>(), nullptr);
        EXPECT_EQ(*note.error().as<MarkdownGeneratorError>(), MarkdownGeneratorError::invalidResponse());
    }
}

TEST_F(NoteGeneratorTest, FinishReasonLengthIsTruncatedButItsUsageIsTraced)
{
    // The content is a complete, valid note, so the finish reason is the one thing that can make
    // this run fail.
    server.enqueueChat(ScriptedReply::json(200, replyBody(simpleNote, QStringLiteral("length"))));
    const auto cut = generator().generate(memo());
    ASSERT_FALSE(cut.ok());
    ASSERT_NE(cut.error().as<MarkdownGeneratorError>(), nullptr);
    EXPECT_EQ(*cut.error().as<MarkdownGeneratorError>(), MarkdownGeneratorError::truncatedResponse());
    EXPECT_EQ(cut.error().description(),
              QStringLiteral("AI 응답이 중간에 끊겨 정리본을 만들지 못했어요."));
    // The tokens were spent although the note is refused, so the usage line must be written for a
    // cut reply too.
    EXPECT_TRUE(usageLog().contains(QStringLiteral("usage markdown effort=low")));

    // No finish_reason, or another one, is accepted; complete() hands the content back untrimmed.
    server.enqueueChat(ScriptedReply::json(200, replyBody(simpleNote, std::nullopt)));
    EXPECT_TRUE(generator().generate(memo()).ok());
    server.enqueueChat(ScriptedReply::json(200, replyBody(QStringLiteral(" raw \n"), QStringLiteral("content_filter"))));
    // An empty message list is enough, because the scripted reply does not depend on it. The text
    // is no JSON note, so reading the reply as a note must not be part of complete().
    const auto raw = generator().complete(QJsonArray{});
    ASSERT_TRUE(raw.ok());
    EXPECT_EQ(raw.value(), QStringLiteral(" raw \n"));
}

TEST_F(NoteGeneratorTest, ErrorStatusesAndRoutes)
{
    // Set up before the proxy route is made, so that the route's endpoint lies on the fake server.
    // The ASSERT below confirms it before anything is sent.
    test::ScopedBackendEnvironment backend(server.baseUrl());
    const AIRoute proxy =
        AIRoute::proxy([](const services::CancellationToken &) { return std::optional<QString>(QStringLiteral("session-token")); });
    ASSERT_EQ(proxy.endpoint, server.url(FakeOpenAIServer::proxyPath));

    server.enqueueChat(FakeOpenAIServer::jsonError(429, QStringLiteral("Rate limit"),
                                                   QStringLiteral("rate_limit_exceeded")));
    server.enqueueProxy(FakeOpenAIServer::htmlError(502));
    // The chat and proxy paths have separate reply queues, so the own-key run meets the 429 and
    // the proxy run the 502, whichever comes first.
    const auto ownKeyFailure = generator().generate(memo());
    const auto proxyFailure = generator(proxy).generate(memo());
    ASSERT_FALSE(ownKeyFailure.ok());
    ASSERT_FALSE(proxyFailure.ok());
    const AIFailure *own = ownKeyFailure.error().as<AIFailure>();
    const AIFailure *proxied = proxyFailure.error().as<AIFailure>();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(proxied, nullptr);
    // The error code is taken from the JSON error body. The proxy's answer is an HTML page, so for
    // it just the status and the proxied flag are checked.
    EXPECT_EQ(own->status, 429);
    EXPECT_EQ(own->code, QStringLiteral("rate_limit_exceeded"));
    EXPECT_FALSE(own->isProxied);
    EXPECT_EQ(proxied->status, 502);
    EXPECT_TRUE(proxied->isProxied);

    // Both routes send the same body; only the endpoint and the Authorization value differ.
    ASSERT_EQ(server.chatRequests().size(), 1);
    ASSERT_EQ(server.proxyRequests().size(), 1);
    // Both runs start from the same memo, so the bodies can be compared byte for byte.
    EXPECT_EQ(server.chatRequests().at(0).body, server.proxyRequests().at(0).body);
    EXPECT_EQ(server.proxyRequests().at(0).header("authorization"), "Bearer session-token");
}

TEST_F(NoteGeneratorTest, NoCredentialSendsNothing)
{
    test::ScopedBackendEnvironment backend(server.baseUrl());
    const AIRoute signedOut = AIRoute::proxy([](const services::CancellationToken &) { return std::optional<QString>(); });
    const auto result = generator(signedOut).generate(memo());
    ASSERT_FALSE(result.ok());
    ASSERT_NE(result.error().as<AIRouteError>(), nullptr);
    // Looks at requests() and not chatRequests(), because a request on this route would go to the
    // proxy path.
    EXPECT_TRUE(server.requests().isEmpty());
}

// A quit that comes while the route waits for the session's token ends that wait with none: the
// memo's request is then a stop, not a missing sign-in (which would be stored as its failure).
TEST_F(NoteGeneratorTest, AStopWhileTheTokenIsAwaitedIsACancellation)
{
    test::ScopedBackendEnvironment backend(server.baseUrl());
    // Returns the same empty token as the signed-out route above. The one difference is that the
    // run is cancelled while the token is being fetched, and that alone must turn a missing
    // sign-in into a cancellation.
    const AIRoute quitMeanwhile = AIRoute::proxy([](const services::CancellationToken &cancel) {
        cancel.cancel();
        return std::optional<QString>();
    });
    const services::CancellationToken token;
    // The token is not cancelled when the run starts, so a check made only at the beginning would
    // miss this stop. It has to be looked at again after the route's callback returns.
    const auto result = generator(quitMeanwhile).generate(memo(), {}, token);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().isCancelled());
    EXPECT_EQ(result.error().as<AIRouteError>(), nullptr);
    EXPECT_TRUE(server.requests().isEmpty());
}

// A stop asked before the request is made leaves the memo's picture unread: a large screenshot
// is decoded, scaled and encoded again for the request, seconds on a busy machine, and the
// queue's stop, which a quit waits for, waited for all of it before the stop was looked at. The
// picture is a pipe here, so a read of it shows.
TEST_F(NoteGeneratorTest, AStopBeforeTheRequestLeavesThePictureUnread)
{
    // mkfifo() does not create parent folders, so the folder has to exist first.
    ASSERT_TRUE(QDir(dataRoot.path()).mkpath(QStringLiteral("screenshots")));
    const QByteArray pipe = QFile::encodeName(QDir(dataRoot.path()).filePath(QStringLiteral("screenshots/shot.png")));
    // Opening a pipe for reading blocks until a writer opens it, so a generator that touched the
    // picture would hang here instead of finishing unnoticed. The polling below detects that
    // reader and lets it go.
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    Source source = memo();
    source.type = SourceType::screenshot;
    // The same relative path as the pipe, so an uncancelled run would have a picture to load.
    source.screenshotPath = QStringLiteral("screenshots/shot.png");
    services::CancellationToken token;
    // Cancelled before the thread starts, so the outcome does not depend on which thread gets
    // ahead.
    token.cancel();
    std::atomic_bool done = false;
    std::optional<Result<GeneratedNote, NoteGenerationError>> result;
    // The run gets a thread of its own because it could block on the pipe, and this thread must
    // stay free to act as the writer. The flag is set after the result is stored, and the result
    // is read here only after join().
    std::thread run([&] {
        result.emplace(generator().generate(source, {}, token));
        done = true;
    });
    // A reader that came is given a writer that leaves at once, so each of its reads ends.
    bool read = false;
    const bool ended = QTest::qWaitFor(
        [&] {
            // Opening a pipe for writing with O_NONBLOCK fails while nobody has it open for
            // reading, so a valid descriptor proves that there is a reader. Closing it at once
            // gives that reader an end of file, which frees it from the wait.
            if (const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0) {
                read = true;
                ::close(writer);
            }
            return done.load();
        },
        60000);
    ASSERT_TRUE(ended);
    run.join();
    EXPECT_FALSE(read);
    // The optional is tested before the result inside it, so a thread that stored nothing gives a
    // failed check and not an invalid access.
    ASSERT_TRUE(result && !result->ok());
    EXPECT_TRUE(result->error().isCancelled());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(NoteGeneratorTest, SilentServerTimesOutAndCancellationStops)
{
    // The reply itself would be a good note; just the stall before it can make the run fail.
    ScriptedReply silent = ScriptedReply::json(200, replyBody(simpleNote));
    silent.stallBeforeAnswer = true;
    server.enqueueChat(silent);
    NoteGenerator quick = generator();
    // One second keeps the test short. It is set on this generator alone, so the cancelled run
    // below uses the default timeout.
    quick.setIdleTimeoutSeconds(1);
    const auto timedOut = quick.generate(memo());
    ASSERT_FALSE(timedOut.ok());
    ASSERT_NE(timedOut.error().as<HttpError>(), nullptr);
    EXPECT_EQ(timedOut.error().as<HttpError>()->kind, HttpError::Kind::timedOut);

    services::CancellationToken token;
    token.cancel();
    // Another stalled reply is queued, so a cancelled run that sent its request anyway would meet
    // silence and not a note that arrives quickly.
    server.enqueueChat(silent);
    const auto cancelled = generator().generate(memo(), {}, token);
    ASSERT_FALSE(cancelled.ok());
    EXPECT_TRUE(cancelled.error().isCancelled());
}

// A text too long to write a note from is refused before it is counted, split or sent; one that
// is long but allowed is split in a stop that a cancellation ends before any request.
TEST_F(NoteGeneratorTest, AnOverLongInputIsRefusedAndALongOneStopsWhenCancelled)
{
    // The limit applies to the body, label included: content of exactly maximumInputCharacters
    // makes a body 10 characters longer, which is just too much. Three million characters stay
    // below the limit, so that case gets past the size check and must end through the
    // cancellation.
    const struct {
        const char *name;
        qsizetype contentSize; // the body adds "[Content]\n"
        bool cancelled;
        bool tooLarge;
    } cases[] = {
        {"above the limit", NoteGenerator::maximumInputCharacters, false, true},
        {"long and cancelled", 3'000'000, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Source source = memo();
        // One paragraph, so the split cuts it into windows one by one.
        source.content = QString(c.contentSize, QChar(u'가'));
        services::CancellationToken token;
        if (c.cancelled)
            token.cancel();
        const auto result = generator().generate(source, {}, token);
        ASSERT_FALSE(result.ok());
        if (c.tooLarge) {
            ASSERT_NE(result.error().as<MarkdownGeneratorError>(), nullptr);
            EXPECT_EQ(*result.error().as<MarkdownGeneratorError>(), MarkdownGeneratorError::inputTooLarge());
            EXPECT_EQ(result.error().description(),
                      QStringLiteral("내용이 너무 길어(1,600만 자 넘게) 정리하지 않았어요. 여러 메모로 나눠 주세요."));
        }
        // Checks both directions: the cancelled case must count as a stop, and the refused one
        // must not.
        EXPECT_EQ(result.error().isCancelled(), c.cancelled);
        EXPECT_TRUE(server.chatRequests().isEmpty());
    }
}

// Notes written in parts: a source whose body has `count` paragraphs of 3000 characters, each
// its own part, so part i's text holds the letter 'a' + i.
class NoteInPartsTest : public NoteGeneratorTest {
protected:
    // Two paragraphs and the blank line between them make 3000 + 2 + 3000 = 6002 characters, more
    // than the 5000 that still go out whole, so no two share a part. The first part also carries
    // the "[Content]" label. With a count of 1 the body has 3010 characters and takes the
    // single-request path, so callers need at least 2.
    static Source longSource(int count)
    {
        Source source = memo();
        QStringList paragraphs;
        for (int i = 0; i < count; ++i)
            paragraphs.append(QString(3000, QChar(u'a' + i)));
        source.content = paragraphs.join(QStringLiteral("\n\n"));
        return source;
    }
    // Repeats the steps the generator is expected to take, trimming the body and then splitting
    // it. If those steps change there, they must change here too, or the expected texts and
    // fingerprints no longer match.
    static QStringList partsOf(const Source &source)
    {
        return splitIntoParts(NoteGenerator::noteBody(source).trimmed(), NoteGenerator::partCharacters);
    }
    // Covers the header and the parts, so a change to the window title matters as much as a change
    // to the text. Saved parts count for a run only if this value is the same.
    static QString fingerprintOf(const Source &source)
    {
        return partialNoteFingerprint(NoteGenerator::noteHeader(source), partsOf(source));
    }
    // Answers for part index, counted from 0, with texts numbered from 1. The title and tags are
    // there to show that a part's own are ignored. Leaving the summary out gives "요약 1" for index
    // 0, while passing QString() gives an empty summary.
    static ScriptedReply partReply(int index, const std::optional<QString> &summary = std::nullopt)
    {
        QJsonObject object{{QStringLiteral("markdown"), QStringLiteral("## 부분 %1").arg(index + 1)},
                           {QStringLiteral("title"), QStringLiteral("무시됨")},
                           {QStringLiteral("tags"), QJsonArray{QStringLiteral("무시")}}};
        object.insert(QStringLiteral("summary"), summary.value_or(QStringLiteral("요약 %1").arg(index + 1)));
        return ScriptedReply::json(200, replyBody(noteJson(object)));
    }
    // The last request's answer has no markdown field, because the text is put together from the
    // parts. The default title is padded with blanks, so tests that expect "긴 글" also show that it
    // is trimmed.
    static ScriptedReply finalReply(const QString &content = QStringLiteral(
                                        R"({"title":" 긴 글 ","summary":"전체 요약.","tags":["긴","글"]})"))
    {
        return ScriptedReply::json(200, replyBody(content));
    }
    // The path is optional and is dereferenced unchecked, so the source's id must be one that
    // yields a path, as memo()'s does.
    QString partialFile(const Source &source) const
    {
        return *partialNotePath(notesFolder(), source.id);
    }
    static QJsonArray messagesOf(const test::ReceivedRequest &request)
    {
        return QJsonDocument::fromJson(request.body).object().value(QStringLiteral("messages")).toArray();
    }
    // The text of a request's user message, with or without an image part.
    static QString userText(const test::ReceivedRequest &request)
    {
        const QJsonValue content = messagesOf(request).at(1).toObject().value(QStringLiteral("content"));
        // When an image is attached the content is a list, and its text part is the first entry.
        return content.isString() ? content.toString()
                                  : content.toArray().at(0).toObject().value(QStringLiteral("text")).toString();
    }
    // Relies on the content being a list just when an image is attached; a plain text message is a
    // string.
    static bool hasImage(const test::ReceivedRequest &request)
    {
        return messagesOf(request).at(1).toObject().value(QStringLiteral("content")).isArray();
    }
};

TEST_F(NoteInPartsTest, OnePartUpToFiveThousandCharacters)
{
    Source source = memo();
    source.content = QString(5000 - 10, QChar(u'가')); // "[Content]\n" makes it 5000
    ASSERT_EQ(NoteGenerator::noteBody(source).size(), 5000);
    server.enqueueChat(ScriptedReply::json(200, replyBody(simpleNote)));
    int calls = 0;
    ASSERT_TRUE(generator().generate(source, [&](int, int) { ++calls; }).ok());
    // A note written in one request reports no progress at all, not even a 0 of 1.
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(server.chatRequests().size(), 1);
    // The prompt must be the one for whole notes. One of the part prompts here would mean that the
    // text had entered the parts path.
    EXPECT_EQ(messagesOf(server.chatRequests().at(0)).at(0).toObject().value("content").toString(),
              noteSystemPrompt());
}

TEST_F(NoteInPartsTest, FreshRunSendsEachPartThenTheSummaries)
{
    writePng(QStringLiteral("screenshots/shot.png"));
    Source source = longSource(3);
    source.type = SourceType::screenshot;
    source.screenshotPath = QStringLiteral("screenshots/shot.png");
    const QStringList parts = partsOf(source);
    ASSERT_EQ(parts.size(), 3);

    // One reply for each part in order, then the one for the closing request. A run that sent more
    // or fewer requests would take a reply meant for another step.
    server.enqueueChat(partReply(0));
    server.enqueueChat(partReply(1, QString())); // no summary: its line stays, empty
    server.enqueueChat(partReply(2));
    server.enqueueChat(finalReply());
    QList<std::pair<int, int>> progress;
    const auto note = generator().generate(source, [&](int done, int total) {
        progress.append({done, total});
    });
    ASSERT_TRUE(note.ok()) << note.error().description().toStdString();

    EXPECT_EQ(note->title, QStringLiteral("긴 글"));
    EXPECT_EQ(note->summary, QStringLiteral("전체 요약."));
    EXPECT_EQ(note->tags, (QStringList{QStringLiteral("긴"), QStringLiteral("글")}));
    // The final title becomes the heading, and the part texts follow in order with a blank line
    // between them. The titles and tags in the part replies leave no trace.
    EXPECT_EQ(note->markdown, QStringLiteral("# 긴 글\n\n## 부분 1\n\n## 부분 2\n\n## 부분 3"));
    // Progress is reported once before the first part and once after each part; the closing
    // request adds no step, so three parts give four calls.
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));

    const QList<test::ReceivedRequest> requests = server.chatRequests();
    ASSERT_EQ(requests.size(), 4);
    const QString header = NoteGenerator::noteHeader(source);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(messagesOf(requests.at(i)).at(0).toObject().value("content").toString(),
                  partSystemPrompt(i, 3));
        // The header is repeated with each part, so each request carries its context. The
        // "[Content]" label is part of the body, so it reaches just the first part's text.
        EXPECT_EQ(userText(requests.at(i)), header + QStringLiteral("\n\n") + parts.at(i));
        // The picture goes out with the first part alone and is not sent again with the others.
        EXPECT_EQ(hasImage(requests.at(i)), i == 0);
    }
    EXPECT_TRUE(partSystemPrompt(1, 3).contains(QStringLiteral("You are given PART 2 of 3. Convert ONLY this part.")));
    EXPECT_TRUE(partSystemPrompt(1, 3).contains(noteEditorRules()));
    const QJsonObject finalBody = QJsonDocument::fromJson(requests.at(3).body).object();
    EXPECT_EQ(finalBody.value("response_format").toObject().value("type").toString(), QStringLiteral("json_object"));
    const QJsonArray finalMessages = finalBody.value("messages").toArray();
    EXPECT_EQ(finalMessages.at(0).toObject().value("content").toString(), mergeSystemPrompt());
    // The closing request gets one summary line for each part and not the text itself. The second
    // part gave no summary, but its line stays, so the numbers still match the parts.
    EXPECT_EQ(finalMessages.at(1).toObject().value("content"),
              QJsonValue(QStringLiteral("Part 1: 요약 1\nPart 2: \nPart 3: 요약 3")));

    // Once the note is complete the saved parts have served their purpose and must be gone.
    EXPECT_FALSE(QFile::exists(partialFile(source)));
    // Three parts and the closing request each log their usage.
    EXPECT_EQ(usageLog().count(QStringLiteral("usage markdown effort=low")), 4);
}

TEST_F(NoteInPartsTest, FailedRunResumesAfterItsLastSavedPart)
{
    writePng(QStringLiteral("screenshots/shot.png"));
    Source source = longSource(4);
    source.type = SourceType::screenshot;
    source.screenshotPath = QStringLiteral("screenshots/shot.png");

    // Parts 1 and 2 are written, part 3 meets a server error.
    server.enqueueChat(partReply(0));
    server.enqueueChat(partReply(1));
    server.enqueueChat(FakeOpenAIServer::jsonError(500, QStringLiteral("boom"), QString()));
    const auto failed = generator().generate(source);
    ASSERT_FALSE(failed.ok());
    ASSERT_NE(failed.error().as<AIFailure>(), nullptr);
    EXPECT_EQ(failed.error().as<AIFailure>()->status, 500);
    const std::optional<PartialNote> saved = loadPartialNote(notesFolder(), source.id);
    ASSERT_TRUE(saved);
    // The part that failed leaves no entry: two texts and two summaries, equally long, together
    // with the fingerprint of this input.
    EXPECT_EQ(*saved, (PartialNote{fingerprintOf(source), {"## 부분 1", "## 부분 2"}, {"요약 1", "요약 2"}}));

    // The final request fails next: all four parts are kept.
    server.enqueueChat(partReply(2));
    server.enqueueChat(partReply(3));
    server.enqueueChat(FakeOpenAIServer::jsonError(429, QStringLiteral("slow down"), QString()));
    QList<std::pair<int, int>> progress;
    const auto record = [&](int done, int total) { progress.append({done, total}); };
    ASSERT_FALSE(generator().generate(source, record).ok());
    // The first report is already 2 of 4, because the saved parts count as done before a request
    // is sent.
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{2, 4}, {3, 4}, {4, 4}}));
    // Skips the three requests of the first run: two parts that were written and the one that met
    // the error.
    QList<test::ReceivedRequest> requests = server.chatRequests().mid(3);
    ASSERT_EQ(requests.size(), 3);
    const QString header = NoteGenerator::noteHeader(source);
    EXPECT_EQ(userText(requests.at(0)), header + QStringLiteral("\n\n") + partsOf(source).at(2));
    EXPECT_EQ(userText(requests.at(1)), header + QStringLiteral("\n\n") + partsOf(source).at(3));
    // The picture went out with part 1 in the first run, so the resumed run, which starts at part
    // 3, sends none.
    EXPECT_FALSE(hasImage(requests.at(0)));
    EXPECT_FALSE(hasImage(requests.at(1)));
    // A server error on the closing request fails the run but costs no part; the file now holds
    // the texts of all four.
    EXPECT_EQ(loadPartialNote(notesFolder(), source.id)->bodies.size(), 4);

    // Every part is done: only the final request is sent.
    server.enqueueChat(finalReply());
    progress.clear();
    const auto note = generator().generate(source, record);
    ASSERT_TRUE(note.ok());
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{4, 4}}));
    // Three requests in the first run, three in the second and one in the third make seven, so
    // index 6 below is the closing request.
    ASSERT_EQ(server.chatRequests().size(), 7);
    EXPECT_EQ(messagesOf(server.chatRequests().at(6)).at(0).toObject().value("content").toString(),
              mergeSystemPrompt());
    EXPECT_EQ(note->markdown,
              QStringLiteral("# 긴 글\n\n## 부분 1\n\n## 부분 2\n\n## 부분 3\n\n## 부분 4"));
    EXPECT_FALSE(QFile::exists(partialFile(source)));
}

TEST_F(NoteInPartsTest, StoredNotesForOtherInputsAreIgnoredAndOverwritten)
{
    const Source source = longSource(3);
    const QString fingerprint = fingerprintOf(source);
    // A well-formed fingerprint that belongs to a different header and part, so that case fails on
    // the comparison alone.
    const QString other = partialNoteFingerprint(QStringLiteral("h"), {QStringLiteral("x")});
    const auto json = [](const QString &fp, const QStringList &bodies, const QStringList &summaries) {
        return PartialNote{fp, bodies, summaries};
    };
    // Each case is a saved file that must not be resumed from. Some can't be read: cutting five
    // bytes off the end leaves the JSON unclosed. Others read well but don't fit, with another
    // input's fingerprint, three texts beside two summaries, or four texts for a source of three
    // parts.
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"not JSON", "{garbage\x01"},
        {"truncated", encodePartialNote(json(fingerprint, {"## 옛 1"}, {"옛"})).chopped(5)},
        {"other input", encodePartialNote(json(other, {"## 옛 1"}, {"옛"}))},
        {"three bodies, two summaries", encodePartialNote(json(fingerprint, {"## 옛 1", "## 옛 2", "## 옛 3"}, {"옛", "옛"}))},
        {"more bodies than parts", encodePartialNote(json(fingerprint, {"1", "2", "3", "4"}, {"1", "2", "3", "4"}))},
        {"no summaries key", QJsonDocument(QJsonObject{{"fingerprint", fingerprint},
                                                       {"bodies", QJsonArray{"## 옛 1"}}}).toJson()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the file that the previous case's run left behind, which would otherwise be
        // valid and let this run resume.
        test::writeFile(partialFile(source), c.bytes);
        const qsizetype before = server.chatRequests().size();
        // One good part and then an error: the run stops with exactly one part saved, so the file
        // can still be examined afterwards.
        server.enqueueChat(partReply(0));
        server.enqueueChat(FakeOpenAIServer::jsonError(500, QStringLiteral("boom"), QString()));
        QList<std::pair<int, int>> progress;
        ASSERT_FALSE(generator().generate(source, [&](int d, int t) { progress.append({d, t}); }).ok());
        EXPECT_EQ(server.chatRequests().size() - before, 2);
        // Starting at 0 of 3 shows that the stored part was not counted; resuming from it would
        // have begun at 1.
        EXPECT_EQ(progress.first(), (std::pair<int, int>{0, 3}));
        // The new text has replaced the old one under this input's fingerprint, so nothing of the
        // bad file is mixed in.
        EXPECT_EQ(loadPartialNote(notesFolder(), source.id),
                  (PartialNote{fingerprint, {"## 부분 1"}, {"요약 1"}}));
    }

    // An edited user note is another input too.
    Source edited = source;
    edited.userNote = QStringLiteral("고침");
    EXPECT_NE(fingerprintOf(edited), fingerprint);
}

TEST_F(NoteInPartsTest, UnreadableFinalReplyLeavesTheJoinedSections)
{
    const Source source = longSource(2);
    // The third reply is valid JSON with nothing usable in it: no title, a blank summary and tags
    // of mixed types. It must end the same way as the two that can't be read as an object.
    for (const QString &reply : {QStringLiteral("이건 JSON이 아니다"), QStringLiteral("[1,2]"),
                                 QStringLiteral(R"({"summary":"  ","tags":["a",1]})")}) {
        SCOPED_TRACE(reply.toStdString());
        server.enqueueChat(partReply(0));
        server.enqueueChat(partReply(1));
        server.enqueueChat(finalReply(reply));
        const auto note = generator().generate(source);
        ASSERT_TRUE(note.ok());
        // Without a title no heading is put on top, so the text starts directly with the first
        // part.
        EXPECT_EQ(*note, (GeneratedNote{std::nullopt, std::nullopt, {}, QStringLiteral("## 부분 1\n\n## 부분 2")}));
        // An unreadable closing reply still counts as a finished note, so the saved parts are
        // removed. This differs from an HTTP error on the same request, which fails the run and
        // keeps them.
        EXPECT_FALSE(QFile::exists(partialFile(source)));
    }
}

// The whole note's title heads its text too: one line, and no control character reaches it.
TEST_F(NoteInPartsTest, TheWholeNotesTitleIsOneLineWithoutControlCharacters)
{
    const Source source = longSource(2);
    server.enqueueChat(partReply(0));
    server.enqueueChat(partReply(1));
    server.enqueueChat(finalReply(QStringLiteral(R"({"title":"\u001b[1m긴 글\u0007\n둘째 줄","tags":[]})")));
    const auto note = generator().generate(source);
    ASSERT_TRUE(note.ok());
    // The escape and bell characters are dropped and the line break becomes a space. The "[1m"
    // that followed the escape is ordinary text and stays.
    EXPECT_EQ(note->title, QStringLiteral("[1m긴 글 둘째 줄"));
    EXPECT_EQ(note->markdown, QStringLiteral("# [1m긴 글 둘째 줄\n\n## 부분 1\n\n## 부분 2"));
}

TEST_F(NoteInPartsTest, UnreadablePartReplyEndsTheRun)
{
    const Source source = longSource(2);
    server.enqueueChat(partReply(0));
    // A part reply with a summary but no markdown. Unlike the closing reply, a part can't be done
    // without, as its text would be missing from the note, so the run ends here.
    server.enqueueChat(ScriptedReply::json(200, replyBody(QStringLiteral(R"({"summary":"s"})"))));
    const auto result = generator().generate(source);
    ASSERT_FALSE(result.ok());
    ASSERT_NE(result.error().as<MarkdownGeneratorError>(), nullptr);
    EXPECT_EQ(*result.error().as<MarkdownGeneratorError>(), MarkdownGeneratorError::invalidResponse());
    // The first part was saved before the second failed, so a later run can begin at the second.
    EXPECT_EQ(loadPartialNote(notesFolder(), source.id)->bodies, QStringList{"## 부분 1"});
}

TEST_F(NoteInPartsTest, UnwritableNotesFolderIsLoggedAndTheRunGoesOn)
{
    const Source source = longSource(2);
    // A plain file stands where the folder should be, so the folder can't be created and each save
    // fails, while the source itself is unaffected.
    test::writeFile(notesFolder(), "a file, not a folder");
    server.enqueueChat(partReply(0));
    server.enqueueChat(partReply(1));
    server.enqueueChat(finalReply());
    // Created before the run, so that the lines logged during it are captured.
    test::LogCapture log;
    const auto note = generator().generate(source);
    ASSERT_TRUE(note.ok());
    EXPECT_EQ(note->title, QStringLiteral("긴 글"));
    const QString prefix = QStringLiteral("[Quorlin] 중간 결과를 저장하지 못했습니다 ") + source.id + QStringLiteral(": ");
    const QStringList lines = log.lines();
    // One line for each of the two parts, as each is saved after it is written. The count also
    // shows that a failed first save does not stop the second from being tried.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const QString &line) { return line.startsWith(prefix); }),
              2);
}

} // namespace
} // namespace quorlin::processing

