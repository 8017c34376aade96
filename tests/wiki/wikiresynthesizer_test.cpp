// Runs of the re-synthesizer against the fake AI service: passes, partial results, the texts of
// failures, the launch repair and the runs over many pages.
#include "wiki/wikiresynthesizer.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "services/aifailure.h"
#include "storage/source.h"
#include "stubembeddingservice.h"
#include "support/closedport.h"
#include "support/fakeopenaiserver.h"
#include "support/logcapture.h"
#include "wiki/nyrawikisynthesizer.h"
#include "wiki/wikisynthesisprompt.h"
#include "wikistorefixture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

using namespace quorlin;
using test::FakeOpenAIServer;
using test::LogCapture;
using test::ScriptedReply;

namespace {

// This is only the opening of the text: it ends in an open bracket, so an expected value is built
// by appending the description of the failure and a closing bracket.
const QString partialPrefix = QStringLiteral(
    "메모가 길어 일부만 정리했어요. '구성 메모로 다시 만들기'로 이어서 만들 수 있어요. (");

// The synthesizer the shell builds, on a route to url (signed out: no Authorization value).
std::shared_ptr<const wiki::WikiSynthesizer> synthesizerAt(const QUrl &url, const QString &reportsFolder,
                                                           bool authorized = true)
{
    services::AIRoute route;
    route.endpoint = url;
    // The signed-out form is an authorizer that yields no value at all rather than an empty
    // string. The route still points at a working address, so the missing authorization is the one
    // thing that can stop a run.
    route.authorize = authorized ? services::AIRoute::ownKeyAuthorization(QStringLiteral("sk-test"))
                                 : services::AIRoute::Authorizer([](const services::CancellationToken &) { return std::optional<QString>(); });
    return std::make_shared<wiki::NyraWikiSynthesizer>(route, QStringLiteral("gpt-6-nyra"),
                                                       QStringLiteral("medium"), reportsFolder);
}

// A reply of the model: the page, its summary and related topics as the JSON object it returns.
ScriptedReply pageReply(const QString &markdown, const QString &summary = QString(),
                        const QStringList &topics = {})
{
    // The object is serialized and then passed as the text of the completion, so the page ends up
    // as JSON inside a JSON string. A summary or topics left out are still sent, as an empty
    // string and an empty array.
    const QJsonObject object{{QStringLiteral("markdown"), markdown},
                             {QStringLiteral("summary"), summary},
                             {QStringLiteral("related_topics"), QJsonArray::fromStringList(topics)}};
    return ScriptedReply::json(
        200, FakeOpenAIServer::completion(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))));
}

struct Posted {
    QString name;
    QVariantMap userInfo;
};

// Joins the wiki data fixture to a fake AI server, a stub embedding service and a spy on the event
// bus. A case stores memos and pages, queues the replies the model is to give, runs the
// re-synthesizer, and then checks the stored row, the page file, the requests received, the log
// and the events.
class WikiResynthesizerTest : public test::WikiDataTest {
protected:
    void SetUp() override
    {
        // The queue, locations and repository handed on below come from the base fixture, so its
        // set-up has to run first.
        WikiDataTest::SetUp();
        // The server is started before synthesizer() asks for its address. A failed ASSERT in
        // SetUp also keeps the test body from running.
        ASSERT_TRUE(m_server.start());
        m_resynthesizer = std::make_unique<wiki::WikiResynthesizer>(
            storage::SourceRepository(queue(), locations()), repository(), m_service);
        m_resynthesizer->setSynthesizer(synthesizer());
        // The event bus is one instance for the whole process, so this spy can also record events
        // posted by earlier cases; forgetUpdates() below removes them.
        m_posted = std::make_unique<QSignalSpy>(&platform::EventBus::instance(), &platform::EventBus::posted);
        forgetUpdates();
    }

    // Delivers what earlier cases posted, then forgets every event seen so far.
    void forgetUpdates()
    {
        // Clearing alone would not be enough: an event still waiting in the event loop would be
        // delivered later and counted for the current case. Processing first brings such events
        // into the spy, where they are dropped.
        QCoreApplication::processEvents();
        m_posted->clear();
    }

    // Builds a new synthesizer on each call, pointed at the fake server and at the reports folder
    // of the fixture.
    std::shared_ptr<const wiki::WikiSynthesizer> synthesizer()
    {
        return synthesizerAt(m_server.chatCompletionsUrl(), locations().reportsDirectory());
    }

    wiki::WikiResynthesizer &resynthesizer() { return *m_resynthesizer; }

    // A memo with a title and content, captured at minute 0.
    void memo(const QString &id, const QString &content, const QString &title = QString())
    {
        storage::Source source;
        source.id = id;
        source.type = storage::SourceType::note;
        // A memo without a title of its own takes its id as title.
        source.title = title.isEmpty() ? id : title;
        source.content = content;
        source.capturedAt = at(0);
        source.createdAt = at(0);
        // ASSERT in a helper returns from the helper alone. The test body goes on after a failed
        // save, though the failure is recorded.
        ASSERT_TRUE(queue().write([&](storage::SqlConnection &db) { source.save(db); }).ok());
    }

    // A stored page whose file holds text (none when text is absent).
    storage::Wiki pageWithText(const QString &id, const std::optional<QString> &text,
                               storage::MarkdownStatus status = storage::MarkdownStatus::completed)
    {
        // The title is derived from the id, so page P is called "Page P". The prompts, the
        // embedded text and the events the cases expect rely on this.
        storage::Wiki wiki = page(id, QStringLiteral("Page ") + id);
        wiki.markdownStatus = status;
        save(wiki);
        if (text) {
            EXPECT_TRUE(repository().writeMarkdown(*text, wiki, storage::WikiRevisionReason::resynthesis).ok());
            // Puts the requested status back after the write, so that the row ends with it
            // whatever the write left in the struct. This lets a case combine a page that has text
            // with a status such as pending or processing.
            wiki.markdownStatus = status;
            save(wiki);
        }
        // Returns the row as read back from the database and not the local struct, so a case can
        // compare it with a later stored() field by field.
        return *stored(id);
    }

    QString pageText(const QString &id)
    {
        // The marker stands for a page whose text cannot be loaded, which keeps it apart from a
        // page whose file is empty.
        return stored(id)->loadMarkdown(locations()).value_or(QStringLiteral("<none>"));
    }

    // The user message of the k-th request (from 0).
    QString userMessage(qsizetype k)
    {
        const QList<test::ReceivedRequest> requests = m_server.chatRequests();
        // A request that was not made gives this marker, so the comparison in the case fails with
        // a readable difference instead of an index out of range.
        if (k >= requests.size())
            return QStringLiteral("<no request>");
        const QJsonArray messages =
            QJsonDocument::fromJson(requests.at(k).body).object().value(QStringLiteral("messages")).toArray();
        // Reading the user message also checks the shape of the request: exactly two messages, the
        // first being the system prompt. Cases that call this helper need not check that again.
        EXPECT_EQ(messages.size(), 2);
        EXPECT_EQ(messages.at(0).toObject().value(QStringLiteral("role")).toString(), QStringLiteral("system"));
        EXPECT_EQ(messages.at(0).toObject().value(QStringLiteral("content")).toString(),
                  wiki::wikiSynthesisSystemPrompt());
        return messages.at(1).toObject().value(QStringLiteral("content")).toString();
    }

    // The "wikiUpdated" events delivered so far.
    QList<QVariantMap> wikiUpdates()
    {
        // Events reach the spy through the event loop, so it is run here before the spy is read.
        QCoreApplication::processEvents();
        QList<QVariantMap> updates;
        // The first argument of the signal is the event name and the second its data. The spy is
        // not cleared, so a second call returns the same events again, followed by newer ones,
        // until forgetUpdates() is called.
        for (const QList<QVariant> &event : *m_posted) {
            if (event.at(0).toString() == events::wikiUpdated)
                updates.append(event.at(1).toMap());
        }
        return updates;
    }

    // The data of the event that ends a run. It carries the title as well as the id, while the
    // event a run sends before it carries the id alone.
    static QVariantMap closing(const storage::Wiki &wiki)
    {
        return {{QStringLiteral("id"), wiki.id}, {QStringLiteral("title"), wiki.title}};
    }

    // Waits, without a time limit, until the fake service has received count requests.
    void awaitRequests(qsizetype count)
    {
        // The server counts a request even while it holds back the answer. Once this returns after
        // a stalled reply was queued, the run is known to be inside its pass, waiting for the
        // model.
        while (m_server.chatRequests().size() < count)
            std::this_thread::yield();
    }

    FakeOpenAIServer m_server;
    test::StubEmbeddingService m_service;
    // Declared after the server and the embedding service and so destroyed before them, since
    // members are destroyed in reverse order of declaration.
    std::unique_ptr<wiki::WikiResynthesizer> m_resynthesizer;
    std::unique_ptr<QSignalSpy> m_posted;
};

// With no synthesizer set, a run returns before it touches the page. The whole row is compared, so
// a change of status alone would be noticed, and neither a request nor an event may appear.
TEST_F(WikiResynthesizerTest, WithoutSynthesizerNothingChanges)
{
    memo(QStringLiteral("m1"), QStringLiteral("text"));
    const storage::Wiki before = pageWithText(QStringLiteral("P"), std::nullopt, storage::MarkdownStatus::pending);
    // Takes away the synthesizer that SetUp installed. The memo exists and rebuild is on, so
    // nothing else would hold the run back.
    resynthesizer().setSynthesizer(nullptr);
    resynthesizer().resynthesize(QStringLiteral("P"), {QStringLiteral("m1")}, true);
    EXPECT_EQ(*stored(QStringLiteral("P")), before);
    EXPECT_TRUE(m_server.chatRequests().isEmpty());
    EXPECT_TRUE(wikiUpdates().isEmpty());
}

// Follows one successful run through all it leaves behind: the prompt, the row, the page file, the
// embeddings, the topic links, the log line and the two events.
TEST_F(WikiResynthesizerTest, NewPageFromMemosIsStoredSummarisedEmbeddedAndLinked)
{
    memo(QStringLiteral("m1"), QStringLiteral("first memo"), QStringLiteral("First"));
    memo(QStringLiteral("m2"), QStringLiteral("second memo"), QStringLiteral("Second"));
    // The page that the topic "Rust" can be matched to. The reply also names "Unknown", for which
    // no page is stored.
    addPage(QStringLiteral("R"), QStringLiteral("Rust"), 1, 1, QStringLiteral("rust"));
    const storage::Wiki wiki = pageWithText(QStringLiteral("P"), std::nullopt, storage::MarkdownStatus::pending);
    m_server.enqueueChat(pageReply(QStringLiteral("# Page P\n\nbody"), QStringLiteral("One line."),
                                   {QStringLiteral("Rust"), QStringLiteral("Unknown")}));
    LogCapture log;

    // The id "gone" belongs to no stored memo. It is dropped without ending the run, so the prompt
    // expected below is built from m1 and m2 alone.
    resynthesizer().resynthesize(QStringLiteral("P"), {QStringLiteral("m1"), QStringLiteral("gone"), QStringLiteral("m2")},
                                 false);

    // No earlier page is expected in the prompt although rebuild is off, because this page has no
    // file yet. The last two arguments are the number of the pass and the count of passes, here 1
    // of 1.
    EXPECT_EQ(userMessage(0), wiki::buildWikiSynthesisMessage(
                                  QStringLiteral("Page P"), std::nullopt,
                                  resynthesizer().noteInputs({QStringLiteral("m1"), QStringLiteral("m2")}), 1, 1));
    const storage::Wiki after = *stored(QStringLiteral("P"));
    EXPECT_EQ(after.markdownStatus, storage::MarkdownStatus::completed);
    EXPECT_EQ(after.markdownError, std::nullopt);
    EXPECT_EQ(after.summary, QStringLiteral("One line."));
    EXPECT_EQ(after.markdownReason, storage::WikiRevisionReason::resynthesis);
    EXPECT_EQ(pageText(QStringLiteral("P")), QStringLiteral("# Page P\n\nbody"));
    // Title, summary and body are embedded as one text, joined by line breaks. The summary is the
    // one from this reply, so embedding has to come after the new summary is known.
    EXPECT_EQ(m_service.chunkedTexts(), QStringList{"Page P\nOne line.\n# Page P\n\nbody"});
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM wiki_embedding WHERE wiki_id = 'P'")), 4);
    // The one topic that names a stored page accounts for both rows; "Unknown" adds none. The case
    // of the failing later pass sees the same two rows from a single topic.
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM wiki_wiki_link WHERE kind = 'relatedTopic'")), 2);
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Resynthesized wiki P: completed")), 1);
    // The exact list is compared: first the event with the id alone, then the closing one with the
    // title. A third event would fail the case.
    EXPECT_EQ(wikiUpdates(), (QList<QVariantMap>{{{QStringLiteral("id"), QStringLiteral("P")}}, closing(wiki)}));
}

// The edited mark protects a page from ordinary runs but not from a rebuild. Both are tried on the
// same page, in that order, since the rebuild overwrites the user's text.
TEST_F(WikiResynthesizerTest, UserEditedPageIsSkippedUnlessRebuilt)
{
    memo(QStringLiteral("m1"), QStringLiteral("memo"));
    storage::Wiki wiki = pageWithText(QStringLiteral("P"), QStringLiteral("# Mine"));
    wiki.markdownEdited = true;
    save(wiki);

    LogCapture log;
    resynthesizer().resynthesize(QStringLiteral("P"), {QStringLiteral("m1")}, false);
    // Compares all captured lines, so the skip must be the only thing logged. The row stays equal
    // to the saved one, with its status and its edited mark.
    EXPECT_EQ(log.lines(), QStringList{"[Quorlin] Skip resynthesis (user-edited): P"});
    EXPECT_EQ(*stored(QStringLiteral("P")), wiki);
    EXPECT_TRUE(m_server.chatRequests().isEmpty());

    // Rebuilt from the memos alone: the stored page is not sent and the mark is cleared.
    m_server.enqueueChat(pageReply(QStringLiteral("# Rebuilt")));
    resynthesizer().resynthesize(QStringLiteral("P"), {QStringLiteral("m1")}, true);
    // The prompt has this placeholder where an earlier page would stand. Looking for it as well as
    // for the absence of the old text shows that the section was left empty on purpose.
    EXPECT_TRUE(userMessage(0).contains(QStringLiteral("(아직 없음")));
    EXPECT_FALSE(userMessage(0).contains(QStringLiteral("# Mine")));
    EXPECT_EQ(pageText(QStringLiteral("P")), QStringLiteral("# Rebuilt"));
    EXPECT_FALSE(stored(QStringLiteral("P"))->markdownEdited);
}

// The body of a memo is taken from the note file if it can be read, else from the first present
// value among content, OCR text, transcript and summary.
TEST_F(WikiResynthesizerTest, NoteInputsTakeTheNoteFileElseTheFirstPresentText)
{
    // One memo per row: the values stored for it and the body expected. An absent value is an
    // empty optional, which is not the same as a present but empty string.
    struct Case {
        const char *id;
        std::optional<QString> file, content, ocrText, transcript, summary;
        QString body;
    };
    // The row emptyOcr shows that presence decides and not length: its OCR text is present and
    // empty, so the search stops there and the body is empty although a transcript exists. In the
    // row transcript nothing precedes "spoken", so that is taken before the summary.
    const QList<Case> cases = {
        {"file", QStringLiteral("from file"), QStringLiteral("content"), {}, {}, {}, QStringLiteral("from file")},
        {"content", {}, QStringLiteral("content"), QStringLiteral("ocr"), {}, {}, QStringLiteral("content")},
        {"emptyOcr", {}, {}, QString(), QStringLiteral("spoken"), {}, QString()},
        {"transcript", {}, {}, {}, QStringLiteral("spoken"), QStringLiteral("sum"), QStringLiteral("spoken")},
        {"summary", {}, {}, {}, {}, QStringLiteral("sum"), QStringLiteral("sum")},
        {"nothing", {}, {}, {}, {}, {}, QString()},
    };
    QStringList ids;
    for (const Case &c : cases) {
        storage::Source source;
        source.id = QString::fromLatin1(c.id);
        source.type = storage::SourceType::note;
        source.title = QStringLiteral("T ") + source.id;
        source.content = c.content;
        source.ocrText = c.ocrText;
        source.transcript = c.transcript;
        source.summary = c.summary;
        // Derives a capture minute from the first letter of the id, for example 102 % 50 = 2 for
        // "file" and 99 % 50 = 49 for "content". The six rows get six different minutes, so a time
        // taken from another memo would show.
        source.capturedAt = at(c.id[0] % 50);
        source.createdAt = source.capturedAt;
        // A note path whose file is missing falls back like no path at all.
        source.markdownPath = QStringLiteral("notes/%1.md").arg(source.id);
        // Only the row "file" gets a real file. The others keep a path that leads nowhere and must
        // fall back to the stored texts.
        if (c.file)
            putFile(*source.markdownPath, c.file->toUtf8());
        ASSERT_TRUE(queue().write([&](storage::SqlConnection &db) { source.save(db); }).ok());
        ids.append(source.id);
    }
    // An id without a memo is placed between the first two. It must leave no gap: seven ids give
    // six inputs, and input i still belongs to case i.
    ids.insert(1, QStringLiteral("unknown"));

    const QList<wiki::WikiNoteInput> inputs = resynthesizer().noteInputs(ids);
    // ASSERT, because the loop below indexes the inputs by the position of the case.
    ASSERT_EQ(inputs.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases.at(i).id);
        EXPECT_EQ(inputs.at(i).title, QStringLiteral("T ") + QString::fromLatin1(cases.at(i).id));
        EXPECT_EQ(inputs.at(i).body, cases.at(i).body);
        EXPECT_EQ(inputs.at(i).summary, cases.at(i).summary);
        EXPECT_EQ(inputs.at(i).capturedAt, at(cases.at(i).id[0] % 50));
        EXPECT_FALSE(inputs.at(i).part);
    }
}

// An existing page is enough to run on when no memo can be found. The model then gets the stored
// page with an empty list of notes, as pass 1 of 1.
TEST_F(WikiResynthesizerTest, StoredPageWithoutReadableMemosIsRevisedInOnePass)
{
    pageWithText(QStringLiteral("P"), QStringLiteral("# Old page"));
    m_server.enqueueChat(pageReply(QStringLiteral("# Revised")));
    resynthesizer().resynthesize(QStringLiteral("P"), {QStringLiteral("deleted")}, false);
    EXPECT_EQ(userMessage(0), wiki::buildWikiSynthesisMessage(QStringLiteral("Page P"),
                                                              QStringLiteral("# Old page"), {}, 1, 1));
    EXPECT_EQ(pageText(QStringLiteral("P")), QStringLiteral("# Revised"));
}

// A run with no memos and no page to revise used to end without telling the screens and with no
// text saying why.
TEST_F(WikiResynthesizerTest, NothingToWriteFromEndsWithItsTextAndTheClosingNotice)
{
    // The two rows differ in whether a page file exists. That alone decides the final status:
    // failed when there is nothing to show, completed when the old page can still be read. The
    // error text is the same for both.
    const struct {
        const char *name;
        std::optional<QString> file;
        storage::MarkdownStatus status;
    } cases[] = {
        {"no page", std::nullopt, storage::MarkdownStatus::failed},
        {"page kept", QStringLiteral("# Kept"), storage::MarkdownStatus::completed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The id is the case name without its spaces, for example "pagekept", which gives each row
        // a page of its own.
        const QString id = QString::fromLatin1(c.name).remove(QLatin1Char(' '));
        const storage::Wiki wiki = pageWithText(id, c.file, storage::MarkdownStatus::pending);
        forgetUpdates();
        // Rebuild keeps the stored page out of the run, so even the row "page kept" has nothing to
        // write from. With rebuild off that page would be revised in one pass, as in the case
        // before.
        resynthesizer().resynthesize(id, {QStringLiteral("deleted")}, true);
        const storage::Wiki after = *stored(id);
        EXPECT_EQ(after.markdownStatus, c.status);
        EXPECT_EQ(after.markdownError, QStringLiteral("정리할 내용이 없어요."));
        EXPECT_EQ(wikiUpdates(), (QList<QVariantMap>{{{QStringLiteral("id"), id}}, closing(wiki)}));
        EXPECT_EQ(pageText(id), c.file.value_or(QStringLiteral("<none>")));
    }
    EXPECT_TRUE(m_server.chatRequests().isEmpty());
}

TEST_F(WikiResynthesizerTest, LaterPassFailureStoresThePageOfTheLastGoodPass)
{
    // Three memos that each fill most of a pass.
    const QString long7000 = QString(7000, QLatin1Char('x'));
    // Two of these memos make 14000 characters, more than the 12000 used for a pass below, so each
    // memo gets a pass of its own.
    for (const char *id : {"m1", "m2", "m3"})
        memo(QString::fromLatin1(id), long7000);
    const storage::Wiki wiki = pageWithText(QStringLiteral("P"), std::nullopt, storage::MarkdownStatus::pending);
    m_server.enqueueChat(pageReply(QStringLiteral("# Pass 1"), QStringLiteral("S1")));
    // The last good pass supplies the summary and the topics as well as the page, so S2 and the
    // link to Page Q are expected at the end, not S1.
    m_server.enqueueChat(pageReply(QStringLiteral("# Pass 2"), QStringLiteral("S2"), {QStringLiteral("Page Q")}));
    m_server.enqueueChat(ScriptedReply::json(500, FakeOpenAIServer::errorBody(QStringLiteral("boom"))));
    addPage(QStringLiteral("Q"), QStringLiteral("Page Q"), 1, 1, QStringLiteral("page-q"));
    LogCapture log;

    resynthesizer().resynthesize(QStringLiteral("P"), {QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3")},
                                 true);

    // Each pass builds on the page of the one before; rebuild on sends no stored page first.
    const QList<QList<wiki::WikiNoteInput>> passes = wiki::batchNoteInputs(
        resynthesizer().noteInputs({QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3")}), 12000);
    // Both counts are asserted before the loop indexes passes and requests. Three requests also
    // mean that the failed pass was not tried again.
    ASSERT_EQ(passes.size(), 3);
    ASSERT_EQ(m_server.chatRequests().size(), 3);
    // The page each pass is expected to receive: none for the first, then the reply of the pass
    // before.
    const std::optional<QString> previous[] = {std::nullopt, QStringLiteral("# Pass 1"), QStringLiteral("# Pass 2")};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(userMessage(i), wiki::buildWikiSynthesisMessage(QStringLiteral("Page P"), previous[i],
                                                                  passes.at(i), i + 1, 3));
    // Parses the same status and body the server sends, so the expected text follows the wording
    // of AIFailure and is not repeated here.
    const QString failure = services::AIFailure::parse(500, FakeOpenAIServer::errorBody(QStringLiteral("boom")),
                                                       false)
                                .description();
    const storage::Wiki after = *stored(QStringLiteral("P"));
    // A partial result counts as completed because there is a page to read. The error text is what
    // tells it apart from a full run.
    EXPECT_EQ(after.markdownStatus, storage::MarkdownStatus::completed);
    EXPECT_EQ(after.markdownError, partialPrefix + failure + QStringLiteral(")"));
    EXPECT_EQ(after.summary, QStringLiteral("S2"));
    EXPECT_EQ(pageText(QStringLiteral("P")), QStringLiteral("# Pass 2"));
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM wiki_wiki_link WHERE kind = 'relatedTopic'")), 2);
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Resynthesized wiki P: completed")), 1);
    // The log line keeps the reply on one line: its line break is escaped.
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Wiki P pass 3/3 failed: ") + escapedControls(failure)), 1);
    EXPECT_EQ(wikiUpdates().last(), closing(wiki));
}

// Goes through the ways the only pass of a run can fail. As no earlier pass gave a page, nothing
// is stored: the page ends as failed, without a file path, and with the text for that kind of
// failure.
TEST_F(WikiResynthesizerTest, FirstPassFailureLeavesTheTextOfItsKind)
{
    // Reserves a port on which nothing answers, for the network case. The object lives until the
    // end of the test, so the reservation covers each run.
    test::ClosedPort closed;
    ASSERT_TRUE(closed.reserve(0));
    const QString reports = locations().reportsDirectory();
    // A refusal by the service shows the service's own description, while the other kinds have
    // fixed texts. The reply is left out where the fake server is not expected to answer: the
    // network case goes to another port, and the signed-out case has no authorization.
    const struct {
        const char *name;
        std::shared_ptr<const wiki::WikiSynthesizer> synthesizer;
        std::optional<ScriptedReply> reply;
        QString text;
    } cases[] = {
        {"refused", synthesizer(), ScriptedReply::json(429, FakeOpenAIServer::errorBody(QStringLiteral("slow"))),
         services::AIFailure::parse(429, FakeOpenAIServer::errorBody(QStringLiteral("slow")), false).description()},
        {"unreadable", synthesizer(), ScriptedReply::json(200, "not json"),
         QStringLiteral("AI 응답을 해석하지 못했어요.")},
        {"cut off", synthesizer(),
         ScriptedReply::json(200, R"({"choices":[{"message":{"content":"{\"markdown\":\"# Half"},"finish_reason":"length"}]})"),
         QStringLiteral("AI 응답이 중간에 끊겨 정리본을 만들지 못했어요.")},
        {"network", synthesizerAt(QUrl(closed.baseUrl() + FakeOpenAIServer::chatPath), reports), std::nullopt,
         QStringLiteral("네트워크가 끊겨 위키를 만들지 못했어요.")},
        {"signed out", synthesizerAt(m_server.chatCompletionsUrl(), reports, false), std::nullopt,
         QStringLiteral("로그인이 필요해 위키를 만들지 못했어요.")},
    };
    memo(QStringLiteral("m1"), QStringLiteral("memo"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QString::fromLatin1(c.name).remove(QLatin1Char(' '));
        const storage::Wiki wiki = pageWithText(id, std::nullopt, storage::MarkdownStatus::pending);
        // Queued only for the cases that use it up. A reply left over would be handed to the next
        // request and would upset a later case.
        if (c.reply)
            m_server.enqueueChat(*c.reply);
        // Set for each case, since the synthesizer of the case before would otherwise stay in use.
        resynthesizer().setSynthesizer(c.synthesizer);
        forgetUpdates();
        // Created anew in each round, so the counts below cover one run only.
        LogCapture log;
        resynthesizer().resynthesize(id, {QStringLiteral("m1")}, false);
        const storage::Wiki after = *stored(id);
        EXPECT_EQ(after.markdownStatus, storage::MarkdownStatus::failed);
        EXPECT_EQ(after.markdownError, c.text);
        EXPECT_FALSE(after.markdownPath);
        EXPECT_EQ(wikiUpdates().last(), closing(wiki));
        // filter() matches part of a line, so this checks that one such line exists for the page
        // without fixing what follows the id. The next check does the same for the failed pass, 1
        // of 1.
        EXPECT_EQ(log.lines().filter(QStringLiteral("[Quorlin] Resynthesis failed for wiki ") + id).size(), 1);
        EXPECT_EQ(log.lines().filter(QStringLiteral("[Quorlin] Wiki ") + id + QStringLiteral(" pass 1/1 failed: ")).size(), 1);
    }
}

// The counterpart to a failed first run: the page already has a readable file, so its status
// returns to completed and the failure is kept only in the error text.
TEST_F(WikiResynthesizerTest, FailedRunKeepsAnEarlierPageShown)
{
    memo(QStringLiteral("m1"), QStringLiteral("memo"));
    pageWithText(QStringLiteral("P"), QStringLiteral("# Earlier"));
    m_server.enqueueChat(ScriptedReply::json(500, FakeOpenAIServer::errorBody(QStringLiteral("down"))));
    resynthesizer().resynthesize(QStringLiteral("P"), {QStringLiteral("m1")}, false);
    EXPECT_EQ(stored(QStringLiteral("P"))->markdownStatus, storage::MarkdownStatus::completed);
    EXPECT_TRUE(stored(QStringLiteral("P"))->markdownError);
    EXPECT_EQ(pageText(QStringLiteral("P")), QStringLiteral("# Earlier"));
}

// A store failure after every pass succeeded used to be taken for a partial result: the page was
// stored a second time and the note claimed part of the memos had been written.
TEST_F(WikiResynthesizerTest, StoreFailureAfterAllPassesIsAPlainFailure)
{
    // Two memos that do not fit together in one pass, so each run makes two requests.
    const QString long7000 = QString(7000, QLatin1Char('x'));
    memo(QStringLiteral("m1"), long7000);
    memo(QStringLiteral("m2"), long7000);
    // The earlier page lies outside the page folder; the page folder is a plain file, so no page
    // file can be written there, whoever runs the test.
    storage::Wiki kept = pageWithText(QStringLiteral("K"), std::nullopt, storage::MarkdownStatus::pending);
    putFile(QStringLiteral("elsewhere/K.md"), "# Earlier K");
    // Points the row at the file outside the page folder, so K stays readable after that folder
    // has been replaced below.
    kept.markdownPath = QStringLiteral("elsewhere/K.md");
    kept.markdownStatus = storage::MarkdownStatus::completed;
    save(kept);
    pageWithText(QStringLiteral("N"), std::nullopt, storage::MarkdownStatus::pending);
    // The folder has to go first, as a plain file cannot be created under the name of an existing
    // folder.
    QDir(locations().wikiFolder(QString())).removeRecursively();
    putFile(locations().storedPath(locations().wikiFolder(QString())), "not a folder");

    for (const char *id : {"K", "N"}) {
        SCOPED_TRACE(id);
        m_server.enqueueChat(pageReply(QStringLiteral("# One")));
        m_server.enqueueChat(pageReply(QStringLiteral("# Two")));
        resynthesizer().resynthesize(QString::fromLatin1(id), {QStringLiteral("m1"), QStringLiteral("m2")}, true);
        const storage::Wiki after = *stored(QString::fromLatin1(id));
        // The general text, without the opening used for partial results: both passes succeeded,
        // so no memo was left out by the model.
        EXPECT_EQ(after.markdownError, QStringLiteral("위키를 만들지 못했어요."));
        // K still has its earlier page to show and returns to completed. N has none and ends as
        // failed.
        EXPECT_EQ(after.markdownStatus, id[0] == 'K' ? storage::MarkdownStatus::completed
                                                    : storage::MarkdownStatus::failed);
    }
    // Two pages with two passes each. A fifth request would mean that the failure to store had
    // sent the run back to the model.
    EXPECT_EQ(m_server.chatRequests().size(), 4);
    EXPECT_EQ(pageText(QStringLiteral("K")), QStringLiteral("# Earlier K"));
}

// Two runs of one page used to interleave: the second read the page before the first stored its
// own, and the page stored last lost the other run's memos.
TEST_F(WikiResynthesizerTest, RunsOfOnePageFollowEachOther)
{
    memo(QStringLiteral("m1"), QStringLiteral("first"));
    memo(QStringLiteral("m2"), QStringLiteral("second"));
    pageWithText(QStringLiteral("P"), std::nullopt, storage::MarkdownStatus::pending);
    ScriptedReply held = pageReply(QStringLiteral("# From the first run"));
    // The server holds this answer until releaseStalls(), which keeps the first run open while the
    // second is started.
    held.stallBeforeAnswer = true;
    m_server.enqueueChat(held);
    m_server.enqueueChat(pageReply(QStringLiteral("# From the second run")));

    std::thread first([&] { resynthesizer().resynthesize(QStringLiteral("P"), {QStringLiteral("m1")}, true); });
    // The second run may start only once the first is in its request; otherwise it could come
    // first and take the reply meant for the other.
    awaitRequests(1);
    // Rebuild is off here, so this run sends the stored page along. That makes its prompt show
    // which page it found.
    std::thread second([&] { resynthesizer().resynthesize(QStringLiteral("P"), {QStringLiteral("m2")}, false); });
    // There is no wait for the second thread to reach the re-synthesizer. Whether it arrives
    // before or after the release, it has to follow the first run, so the checks hold either way.
    m_server.releaseStalls();
    first.join();
    second.join();

    ASSERT_EQ(m_server.chatRequests().size(), 2);
    // The page of the first run appears under the heading for the existing page, which is possible
    // only if the second run read the page after the first had stored it.
    EXPECT_TRUE(userMessage(1).contains(QStringLiteral("[기존 위키 페이지]\n# From the first run")));
    EXPECT_EQ(pageText(QStringLiteral("P")), QStringLiteral("# From the second run"));
}

// Quitting stops a run in its request: the page keeps its processing status for the repair at
// the next launch, nothing is written over it, and later runs send nothing.
TEST_F(WikiResynthesizerTest, StopEndsARunInItsRequestAndLeavesThePageForTheRepair)
{
    memo(QStringLiteral("m1"), QStringLiteral("first"));
    pageWithText(QStringLiteral("P"), QStringLiteral("# Old"));
    ScriptedReply held = pageReply(QStringLiteral("# New"));
    held.stallBeforeAnswer = true;
    m_server.enqueueChat(held);

    std::thread run([&] { resynthesizer().resynthesize(QStringLiteral("P"), {QStringLiteral("m1")}, false); });
    awaitRequests(1);
    // The server is still holding the answer at this point, so the run can end only because stop()
    // breaks off its request. If it did not, the join below would wait forever.
    resynthesizer().stop();
    run.join();
    // Released only after the run has ended, so the late answer cannot be what finished it.
    m_server.releaseStalls();

    const storage::Wiki after = *stored(QStringLiteral("P"));
    // Processing is the status recoverInterrupted() looks for, so the page must not be marked
    // completed or failed here.
    EXPECT_EQ(after.markdownStatus, storage::MarkdownStatus::processing);
    EXPECT_TRUE(after.markdownError.value_or(QString()).isEmpty());
    EXPECT_EQ(pageText(QStringLiteral("P")), QStringLiteral("# Old"));
    // Stopping is lasting: neither a single run nor a run over all pages reaches the service
    // afterwards, and the count stays at the one request made before.
    resynthesizer().resynthesize(QStringLiteral("P"), {QStringLiteral("m1")}, true);
    resynthesizer().resynthesizeAll();
    EXPECT_EQ(m_server.chatRequests().size(), 1);
}

// Status, error and summary saves used to write back the whole row read before the model was
// asked, undoing a rename, a move or a recount made meanwhile.
TEST_F(WikiResynthesizerTest, ChangesMadeDuringARunSurviveIt)
{
    memo(QStringLiteral("m1"), QStringLiteral("first"));
    memo(QStringLiteral("m2"), QStringLiteral("second"));
    pageWithText(QStringLiteral("P"), QStringLiteral("# Old"));
    ScriptedReply held = pageReply(QStringLiteral("# New"), QStringLiteral("New summary"));
    held.stallBeforeAnswer = true;
    m_server.enqueueChat(held);

    std::thread run([&] { resynthesizer().resynthesize(QStringLiteral("P"), {QStringLiteral("m1")}, false); });
    awaitRequests(1);
    // This write must go through while the run waits for the model. If the run kept the queue busy
    // during its request, the write would wait for the run and the run for the held answer.
    ASSERT_TRUE(queue().write([](storage::SqlConnection &db) {
        db.execute(QStringLiteral("UPDATE wiki SET title = 'Renamed', folder = 'Moved' WHERE id = 'P'"));
        storage::NoteWikiLink::save(db, QStringLiteral("m2"), QStringLiteral("P"), std::nullopt);
        storage::WikiRepository::refreshMemberCount(db, QStringLiteral("P"));
    }).ok());
    m_server.releaseStalls();
    run.join();

    const storage::Wiki after = *stored(QStringLiteral("P"));
    EXPECT_EQ(after.title, QStringLiteral("Renamed"));
    EXPECT_EQ(after.folder, QStringLiteral("Moved"));
    // The link to m2 made during the run is the only one stored. m1 was passed to the run as an
    // argument and is not a member, so the count is 1.
    EXPECT_EQ(after.memberCount, 1);
    EXPECT_EQ(after.summary, QStringLiteral("New summary"));
    EXPECT_EQ(after.markdownStatus, storage::MarkdownStatus::completed);
    EXPECT_EQ(pageText(QStringLiteral("P")), QStringLiteral("# New"));
    // The closing event carries the title as it stands at the end of the run, not the "Page P"
    // that was read at its start.
    EXPECT_EQ(wikiUpdates().last().value(QStringLiteral("title")), QStringLiteral("Renamed"));
}

TEST_F(WikiResynthesizerTest, ARunKeepsItsSynthesizerForEveryPass)
{
    const QString long7000 = QString(7000, QLatin1Char('x'));
    memo(QStringLiteral("m1"), long7000);
    memo(QStringLiteral("m2"), long7000);
    pageWithText(QStringLiteral("P"), std::nullopt, storage::MarkdownStatus::pending);
    ScriptedReply held = pageReply(QStringLiteral("# One"));
    held.stallBeforeAnswer = true;
    m_server.enqueueChat(held);
    m_server.enqueueChat(pageReply(QStringLiteral("# Two")));

    std::thread run([&] {
        resynthesizer().resynthesize(QStringLiteral("P"), {QStringLiteral("m1"), QStringLiteral("m2")}, true);
    });
    awaitRequests(1);
    // Taken away between the first request and its answer. The second pass must still use the
    // synthesizer the run began with, or "# Two" would not be written.
    resynthesizer().setSynthesizer(nullptr);
    m_server.releaseStalls();
    run.join();

    EXPECT_EQ(m_server.chatRequests().size(), 2);
    EXPECT_EQ(pageText(QStringLiteral("P")), QStringLiteral("# Two"));
    // The change itself is kept: the run does not put its synthesizer back, so later runs find
    // none.
    EXPECT_FALSE(resynthesizer().synthesizer());
}

// The repair decides by whether the page file can be read. A has its text and becomes completed, B
// does not and becomes failed with a text asking for a new run, and C was only waiting and is left
// alone.
TEST_F(WikiResynthesizerTest, RecoverInterruptedRepairsPagesLeftInProcessing)
{
    storage::Wiki readable = pageWithText(QStringLiteral("A"), QStringLiteral("# A"), storage::MarkdownStatus::processing);
    // An error text from before must survive the repair, since A may be a page that was only
    // partly written.
    readable.markdownError = QStringLiteral("older note");
    save(readable);
    storage::Wiki lost = pageWithText(QStringLiteral("B"), std::nullopt, storage::MarkdownStatus::processing);
    // The row names a file that does not exist, so a check of the path alone would wrongly take B
    // for readable.
    lost.markdownPath = QStringLiteral("wiki/missing.md");
    save(lost);
    pageWithText(QStringLiteral("C"), std::nullopt, storage::MarkdownStatus::pending);

    LogCapture log;
    resynthesizer().recoverInterrupted();
    EXPECT_EQ(stored(QStringLiteral("A"))->markdownStatus, storage::MarkdownStatus::completed);
    EXPECT_EQ(stored(QStringLiteral("A"))->markdownError, QStringLiteral("older note"));
    EXPECT_EQ(stored(QStringLiteral("B"))->markdownStatus, storage::MarkdownStatus::failed);
    EXPECT_EQ(stored(QStringLiteral("B"))->markdownError,
              QStringLiteral("정리하는 도중에 앱이 멈췄어요. 다시 정리를 눌러 주세요."));
    EXPECT_EQ(stored(QStringLiteral("C"))->markdownStatus, storage::MarkdownStatus::pending);
    EXPECT_EQ(log.lines(), QStringList{"[Quorlin] Recovered 2 interrupted wiki(s)"});
    // One event without data stands for all repaired pages, in place of one per page.
    EXPECT_EQ(wikiUpdates(), QList<QVariantMap>{QVariantMap()});

    // Nothing left: no line, no notice.
    forgetUpdates();
    resynthesizer().recoverInterrupted();
    // The capture is still the one from above, so its single line is the line of the first repair.
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(wikiUpdates().isEmpty());
}

TEST_F(WikiResynthesizerTest, ResynthesizeAllRunsOnlyWaitingUneditedPagesWithMembers)
{
    memo(QStringLiteral("m1"), QStringLiteral("memo"));
    // Each row after the first differs from "Waiting" in exactly one value, so each one tests a
    // single condition. Failed pages are not tried again here, and pages in processing are not
    // started a second time.
    const struct {
        const char *id;
        storage::MarkdownStatus status;
        bool edited;
        bool member;
    } pages[] = {
        {"Waiting", storage::MarkdownStatus::pending, false, true},
        {"Edited", storage::MarkdownStatus::pending, true, true},
        {"Empty", storage::MarkdownStatus::pending, false, false},
        {"Done", storage::MarkdownStatus::completed, false, true},
        {"Failed", storage::MarkdownStatus::failed, false, true},
        {"Running", storage::MarkdownStatus::processing, false, true},
    };
    for (const auto &p : pages) {
        storage::Wiki wiki = page(QString::fromLatin1(p.id));
        wiki.markdownStatus = p.status;
        wiki.markdownEdited = p.edited;
        save(wiki);
        if (p.member)
            addMember(QStringLiteral("m1"), wiki.id);
    }
    // One reply is enough, as only one page is expected to run.
    m_server.enqueueChat(pageReply(QStringLiteral("# Waiting")));

    resynthesizer().resynthesizeAll();
    ASSERT_EQ(m_server.chatRequests().size(), 1);
    // The user message opens with the title of the page, which shows which of the six pages was
    // chosen and not merely that one was.
    EXPECT_TRUE(userMessage(0).startsWith(QStringLiteral("[위키 제목]\nWaiting\n")));
    EXPECT_EQ(stored(QStringLiteral("Waiting"))->markdownStatus, storage::MarkdownStatus::completed);
}

TEST_F(WikiResynthesizerTest, ResynthesizePromotedRunsEachPageWithItsMemosOnTheStoredPage)
{
    memo(QStringLiteral("m1"), QStringLiteral("one"));
    memo(QStringLiteral("m2"), QStringLiteral("two"));
    pageWithText(QStringLiteral("A"), QStringLiteral("# A before"));
    pageWithText(QStringLiteral("B"), std::nullopt, storage::MarkdownStatus::pending);
    // Replies are served in the order they are queued, so this pairing also requires that A runs
    // before B.
    m_server.enqueueChat(pageReply(QStringLiteral("# A after")));
    m_server.enqueueChat(pageReply(QStringLiteral("# B after")));

    // Each entry is a page id with the memos for that page. Rebuild is not in force: A is sent
    // with its stored text, while B has none and starts from its memos alone.
    resynthesizer().resynthesizePromoted({{QStringLiteral("A"), {QStringLiteral("m1")}},
                                          {QStringLiteral("B"), {QStringLiteral("m2"), QStringLiteral("m1")}}});

    EXPECT_EQ(userMessage(0), wiki::buildWikiSynthesisMessage(QStringLiteral("Page A"), QStringLiteral("# A before"),
                                                              resynthesizer().noteInputs({QStringLiteral("m1")}), 1, 1));
    EXPECT_EQ(userMessage(1),
              wiki::buildWikiSynthesisMessage(QStringLiteral("Page B"), std::nullopt,
                                              resynthesizer().noteInputs({QStringLiteral("m2"), QStringLiteral("m1")}), 1, 1));
    EXPECT_EQ(pageText(QStringLiteral("A")), QStringLiteral("# A after"));
    EXPECT_EQ(pageText(QStringLiteral("B")), QStringLiteral("# B after"));
}

} // namespace
