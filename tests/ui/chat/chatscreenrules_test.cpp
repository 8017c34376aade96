// The chat screen's pure rules (the attachment note, the question behind a stored content, the
// streamed text as shown), its drafts, and the conversation a home question goes to, over a real
// database file.
#include "chat/chatdrafts.h"
#include "chat/chatstarter.h"
#include "storage/conversation.h"
#include "storage/conversationrepository.h"
#include "storage/databasequeue.h"
#include "storage/message.h"
#include "storage/messagerepository.h"
#include "storage/sqlconnection.h"
#include "support/logcapture.h"
#include "support/testdatabase.h"
#include "ui/chat/chatscreenmodel.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace quorlin::chat {
namespace {

using ui::chat::ChatScreenModel;
using ui::chat::StreamingDisplayText;

QUrl file(const QString &name)
{
    return QUrl::fromLocalFile(QStringLiteral("/files/") + name);
}

TEST(ChatScreenRulesTest, TheAttachmentNoteNamesEveryFileButImages)
{
    const struct {
        QList<QUrl> files;
        QString note;
    } cases[] = {
        {{file(QStringLiteral("보고서.pdf")), file(QStringLiteral("사진.JPG")), file(QStringLiteral("data.zzqq"))},
         QStringLiteral("\n\n(붙인 파일: 보고서.pdf, data.zzqq)")},
        {{file(QStringLiteral("사진.jpeg"))}, QString()},
        {{file(QStringLiteral("a.png")), file(QStringLiteral("b.heic")), file(QStringLiteral("c.webp"))}, QString()},
        {{file(QStringLiteral("메모.md")), file(QStringLiteral("README"))},
         QStringLiteral("\n\n(붙인 파일: 메모.md, README)")},
        {{}, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChatScreenModel::attachmentNote(c.files), c.note);
}

TEST(ChatScreenRulesTest, TheQuestionIsCutAtTheLastNoteOpener)
{
    const QString opener = ChatScreenModel::attachmentNoteOpener;
    const struct {
        QString content;
        QString question;
    } cases[] = {
        {QStringLiteral("무엇인가요?") + opener + QStringLiteral("a.pdf)"), QStringLiteral("무엇인가요?")},
        {QStringLiteral("그냥 질문"), QStringLiteral("그냥 질문")},
        {QStringLiteral("인용") + opener + QStringLiteral("x)") + opener + QStringLiteral("a.pdf)"),
         QStringLiteral("인용") + opener + QStringLiteral("x)")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChatScreenModel::questionText(c.content), c.question);
}

TEST(ChatScreenRulesTest, StreamedTextClosesABoldSpanOpenOnTheLastLine)
{
    const struct {
        QString streamed;
        QString shown;
    } cases[] = {
        {QStringLiteral("이건 **중요"), QStringLiteral("이건 **중요**")},
        {QStringLiteral("이건 **중요**해요"), QStringLiteral("이건 **중요**해요")},
        // Only the last line counts: an earlier unbalanced line was finished as written.
        {QStringLiteral("앞 줄 **열림\n뒷 줄 **굵게** 끝"), QStringLiteral("앞 줄 **열림\n뒷 줄 **굵게** 끝")},
        {QStringLiteral("첫째\n**둘째"), QStringLiteral("첫째\n**둘째**")},
        {QStringLiteral("<<use"), QString()},
        {QStringLiteral("답이에요 [1]\n<<used: M1>>"), QStringLiteral("답이에요")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChatScreenModel::streamingDisplayText(c.streamed), c.shown) << c.streamed.toStdString();
}

// Cleaned piece by piece, a streamed answer shows what cleaning each whole text shows, also on
// lines long enough to be settled in steps, with bold spans, source numbers and code on them.
TEST(ChatScreenRulesTest, AStreamedAnswerIsShownAsEachWholeTextWouldBe)
{
    const QString prose = QStringLiteral("회의에서 정한 일정은 다음 주 화요일 오후 세 시이고 담당자는 민지 님이에요 ");
    const QString answers[] = {
        QStringLiteral("첫 줄 **굵게\n") + prose.repeated(6) + QStringLiteral("**굵은 말** ") + prose.repeated(6)
            + QStringLiteral("**열린 채") + prose.repeated(6) + QStringLiteral("끝 [1]."),
        prose.repeated(8) + QStringLiteral(" `코드 [2]` ") + prose.repeated(8) + QStringLiteral("\n다음 [3] 줄"),
        prose.repeated(10) + QStringLiteral("<<used: MEMO 1>>\n") + prose.repeated(10) + QStringLiteral("<<us"),
        // One after the other, two answers whose long lines settle at the same length, the first
        // with a bold span left open.
        QStringLiteral("**") + QString(298, u'a'),
        QString(300, u'b'),
    };
    // One display text for every answer, as a chat screen keeps one.
    for (const qsizetype pieceSize : {1, 3, 7}) {
        StreamingDisplayText display;
        for (const QString &answer : answers) {
            for (qsizetype at = pieceSize; at < answer.size() + pieceSize; at += pieceSize) {
                const QString streamed = answer.left(at);
                ASSERT_EQ(display.of(streamed), ChatScreenModel::streamingDisplayText(streamed))
                    << "pieces of " << pieceSize << ", after " << streamed.toStdString();
            }
        }
    }
}

TEST(ChatScreenRulesTest, ReferencesAreResolvedInOrderAndUnknownOnesLeftOut)
{
    const auto findSource = [](const QString &id) -> std::optional<storage::Source> {
        if (!id.startsWith(QLatin1String("m")))
            return std::nullopt;
        storage::Source memo;
        memo.id = id;
        memo.title = QStringLiteral("메모 ") + id;
        return memo;
    };
    const auto findWiki = [](const QString &id) -> std::optional<storage::Wiki> {
        if (id != QLatin1String("w1"))
            return std::nullopt;
        storage::Wiki page;
        page.id = id;
        page.title = QStringLiteral("위키 하나");
        return page;
    };
    const QList<ChatReference> found = ChatScreenModel::resolveReferences(
        QStringLiteral("memo:m1,wiki:w1,m2,,wiki:gone,memo:,note:m3,wiki:,x9"), findSource, findWiki);
    const QList<ChatReference> expected{
        {ChatReferenceKind::memo, QStringLiteral("m1"), QStringLiteral("메모 m1"), 0},
        {ChatReferenceKind::wiki, QStringLiteral("w1"), QStringLiteral("위키 하나"), 0},
        {ChatReferenceKind::memo, QStringLiteral("m2"), QStringLiteral("메모 m2"), 0},
        // An unknown prefix makes the whole piece a memo id, which names no memo here.
    };
    EXPECT_EQ(found, expected);
    EXPECT_EQ(ChatScreenModel::resolveReferences(QStringLiteral("note:m3"), [](const QString &id) {
                  storage::Source memo;
                  memo.id = id;
                  return std::optional<storage::Source>(memo);
              }, findWiki).value(0).id,
              QStringLiteral("note:m3"));
}

TEST(ChatDraftsTest, EntriesFollowTheBoxAndNeverStayEmpty)
{
    ChatDrafts drafts;
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    const QList<QUrl> files{file(QStringLiteral("a.pdf"))};
    drafts.store(a, {QStringLiteral("쓰던 질문"), files});
    EXPECT_EQ(drafts.draft(a), (ChatDraft{QStringLiteral("쓰던 질문"), files}));
    EXPECT_EQ(drafts.draft(b), ChatDraft{});
    EXPECT_FALSE(drafts.contains(b));

    // Text gone, a file left: kept; the last file gone too: removed. White space counts.
    drafts.store(a, {QString(), files});
    EXPECT_TRUE(drafts.contains(a));
    drafts.store(a, {});
    EXPECT_FALSE(drafts.contains(a));
    drafts.store(a, {QStringLiteral(" "), {}});
    EXPECT_EQ(drafts.draft(a).text, QStringLiteral(" "));
}

class ChatStarterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_queue = quorlin::test::openMigratedTestDatabase(m_folder.path());
        ASSERT_TRUE(m_queue);
        m_conversations = std::make_unique<storage::ConversationRepository>(*m_queue);
        m_messages = std::make_unique<storage::MessageRepository>(*m_queue);
    }

    void addConversation(const QString &id, int daysAgo, int messages)
    {
        storage::Conversation conversation;
        conversation.id = id;
        conversation.title = id;
        conversation.createdAt = conversation.updatedAt = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
        ASSERT_TRUE(m_conversations->save(conversation).ok());
        for (int i = 0; i < messages; ++i) {
            storage::Message message;
            message.id = id + QString::number(i);
            message.conversationId = id;
            message.content = QStringLiteral("질문");
            message.createdAt = conversation.createdAt;
            ASSERT_TRUE(m_messages->save(message).ok());
        }
    }

    // What one start did: the opened id, or the failure message.
    struct Outcome {
        std::optional<QString> opened;
        std::optional<QString> failure;
    };
    Outcome start()
    {
        const auto started = ChatStarter::startConversation(*m_conversations, [this] { return m_now = m_now.addSecs(1); });
        if (started.ok())
            return {started.value(), std::nullopt};
        return {std::nullopt, started.error()};
    }
    qsizetype rowCount() const { return m_conversations->all().value().size(); }

    QTemporaryDir m_folder;
    std::unique_ptr<storage::DatabaseQueue> m_queue;
    std::unique_ptr<storage::ConversationRepository> m_conversations;
    std::unique_ptr<storage::MessageRepository> m_messages;
    QDateTime m_now = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
};

TEST_F(ChatStarterTest, WithNoConversationANewOneIsMadeAndTheNextQuestionReusesIt)
{
    const Outcome first = start();
    ASSERT_TRUE(first.opened);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(*first.opened).hasMatch());
    const auto stored = m_conversations->fetch(*first.opened).value();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, QStringLiteral("새 대화"));
    EXPECT_EQ(stored->createdAt, m_now.addSecs(-1));
    EXPECT_EQ(stored->updatedAt, m_now);

    // The first question never got a message: the second goes to the same conversation.
    EXPECT_EQ(start().opened, first.opened);
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(ChatStarterTest, TheNewestEmptyConversationIsReusedUnchanged)
{
    addConversation(QStringLiteral("recent-full"), 1, 2);
    addConversation(QStringLiteral("older-empty"), 3, 0);
    addConversation(QStringLiteral("oldest-empty"), 5, 0);
    const auto before = m_conversations->fetch(QStringLiteral("older-empty")).value();
    EXPECT_EQ(start().opened, QStringLiteral("older-empty"));
    EXPECT_EQ(rowCount(), 3);
    EXPECT_EQ(m_conversations->fetch(QStringLiteral("older-empty")).value(), before);
}

TEST_F(ChatStarterTest, AFailedSaveOpensNothingLogsAndLeavesNoRow)
{
    addConversation(QStringLiteral("full"), 1, 1);
    ASSERT_TRUE(m_queue->write([](storage::SqlConnection &db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON conversation BEGIN SELECT RAISE(ABORT, 'full disk'); END"));
    }).ok());
    quorlin::test::LogCapture log;
    const Outcome outcome = start();
    EXPECT_FALSE(outcome.opened);
    EXPECT_EQ(outcome.failure, QStringLiteral("새 대화를 만들지 못했어요"));
    EXPECT_EQ(log.countStartingWith(QStringLiteral("[Quorlin] Failed to create conversation: ")), 1);
    EXPECT_EQ(rowCount(), 1);

    // A list that cannot be read fails the same way.
    ASSERT_TRUE(m_queue->write([](storage::SqlConnection &db) {
        db.execute(QStringLiteral("ALTER TABLE conversation RENAME TO conversation_gone"));
    }).ok());
    EXPECT_EQ(start().failure, QStringLiteral("새 대화를 만들지 못했어요"));
    EXPECT_EQ(log.countStartingWith(QStringLiteral("[Quorlin] Failed to create conversation: ")), 2);
}

} // namespace
} // namespace quorlin::chat
