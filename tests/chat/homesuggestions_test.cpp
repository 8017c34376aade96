// The home page's suggestion cards, and the rules of a message bubble: the images above a
// question and the preview text of a reference's card.
#include "chat/homesuggestions.h"
#include "chat/messagebubblerules.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace quorlin::chat {
namespace {

const QDateTime suggestionsNow(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

storage::Conversation conversation(const QString &id, const QString &title, qint64 secondsAgo)
{
    storage::Conversation c;
    c.id = id;
    c.title = title;
    c.createdAt = suggestionsNow.addSecs(-secondsAgo);
    c.updatedAt = suggestionsNow.addSecs(-secondsAgo);
    return c;
}

storage::Wiki wiki(const QString &title, qint64 members, qint64 secondsAgo)
{
    storage::Wiki w;
    w.id = title;
    w.title = title;
    w.memberCount = members;
    w.updatedAt = suggestionsNow.addSecs(-secondsAgo);
    return w;
}

QStringList prompts(const QList<HomeSuggestion> &suggestions)
{
    QStringList out;
    for (const HomeSuggestion &s : suggestions)
        out << s.prompt;
    return out;
}

TEST(HomeSuggestionsTest, BuildsFourCardsFromRecentConversationsWikisAndFixedPrompts)
{
    const qint64 edge = HomeSuggestions::recentSeconds;
    const QString weekly = QStringLiteral("이번 주에 저장한 내용 요약해줘");
    const QString today = QStringLiteral("오늘 저장한 메모 정리해줘");
    const QString todo = QStringLiteral("이번 주에 해야 할 일 있어?");
    const QString lastMonth = QStringLiteral("지난달에 저장한 자료 중 중요한 것");
    const struct {
        const char *name;
        std::optional<QList<storage::Conversation>> conversations;
        std::optional<QList<storage::Wiki>> wikis;
        QSet<QString> hidden;
        QStringList expected;
    } cases[] = {
        {"nothing stored", QList<storage::Conversation>{}, QList<storage::Wiki>{}, {},
         {weekly, today, todo, lastMonth}},
        {"both reads failed", std::nullopt, std::nullopt, {}, {weekly, today, todo, lastMonth}},
        {"untitled skipped, exactly 72 hours qualifies",
         QList<storage::Conversation>{conversation("a", QStringLiteral("새 대화"), 10),
                                      conversation("b", QStringLiteral("여행 계획"), edge)},
         std::nullopt, {}, {QStringLiteral("이어서 묻기 · 여행 계획"), weekly, today, todo}},
        {"one second too old",
         QList<storage::Conversation>{conversation("b", QStringLiteral("여행 계획"), edge + 1)},
         QList<storage::Wiki>{wiki(QStringLiteral("독서"), 3, 5)}, {},
         {QStringLiteral("독서에 대해 정리해줘"), weekly, today, todo}},
        {"hidden skipped, wikis newest first, empty and third left out",
         QList<storage::Conversation>{conversation("h", QStringLiteral("지워지는 중"), 1),
                                      conversation("c", QStringLiteral("요리"), 2)},
         QList<storage::Wiki>{wiki(QStringLiteral("오래됨"), 1, 300), wiki(QStringLiteral("빈 위키"), 0, 1),
                              wiki(QStringLiteral("같은 때 1"), 2, 100), wiki(QStringLiteral("같은 때 2"), 4, 100)},
         {QStringLiteral("h")},
         {QStringLiteral("이어서 묻기 · 요리"), QStringLiteral("같은 때 1에 대해 정리해줘"),
          QStringLiteral("같은 때 2에 대해 정리해줘"), weekly}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<HomeSuggestion> built = HomeSuggestions::build(c.conversations, c.wikis, c.hidden, suggestionsNow);
        EXPECT_EQ(prompts(built), c.expected);
    }

    const QList<HomeSuggestion> mixed = HomeSuggestions::build(
        QList<storage::Conversation>{conversation("c", QStringLiteral("요리"), 2)},
        QList<storage::Wiki>{wiki(QStringLiteral("독서"), 3, 5)}, {}, suggestionsNow);
    ASSERT_EQ(mixed.size(), 4);
    EXPECT_EQ(mixed[0].hint, QStringLiteral("최근 대화"));
    EXPECT_EQ(mixed[0].conversationId, QStringLiteral("c"));
    EXPECT_EQ(mixed[1].hint, QStringLiteral("위키 · 메모 3개"));
    EXPECT_FALSE(mixed[1].conversationId);
    EXPECT_EQ(mixed[2].hint, QStringLiteral("최근 메모 훑기"));
}

QString lines(int count, int length)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString(length, QChar(u'a' + i));
    return out.join(u'\n');
}

TEST(ReferencePreviewTextTest, KeepsWholeLinesWithinTheBudget)
{
    const QString ellipsis = QStringLiteral("\n\n…");
    const QString longWords = QString(10, u'x') + (QStringLiteral(" word") .repeated(140)); // 710
    const QString oneWord = QString(700, u'y');
    const struct {
        const char *name;
        QString text;
        QString expected;
    } cases[] = {
        {"10 x 50 fits", lines(10, 50), lines(10, 50)},
        {"12 x 50 keeps 11", lines(12, 50), lines(11, 50) + ellipsis},
        {"heading then blank dropped", QStringLiteral("# 제목\n\n  \n본문\n\n다음"), QStringLiteral("본문\n\n다음")},
        {"heading on the second line kept", QStringLiteral("\n# 제목\n본문"), QStringLiteral("# 제목\n본문")},
        {"only a heading", QStringLiteral("# 제목"), QString()},
        {"empty", QString(), QString()},
        {"first line cut at its last space", longWords,
         longWords.left(600).left(longWords.left(600).lastIndexOf(u' ')) + ellipsis},
        {"no space keeps 600", oneWord, QString(600, u'y') + ellipsis},
        {"tabs are no cut", QString(300, u'z') + u'\t' + QString(400, u'z'),
         (QString(300, u'z') + u'\t' + QString(299, u'z')) + ellipsis},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(referencePreviewText(c.text), c.expected);
    }
}

TEST(ReferencePreviewTextTest, CountsUserPerceivedCharacters)
{
    // A Hangul syllable written as three jamo is one character: 300 of them (900 code units)
    // fit a budget of 600 as one line of cost 301.
    const QString syllable = QStringLiteral("\u1100\u1161\u11A8");
    const QString line = syllable.repeated(300);
    EXPECT_EQ(referencePreviewText(line), line);
    EXPECT_EQ(referencePreviewText(syllable.repeated(600)), syllable.repeated(600) + QStringLiteral("\n\n…"));
}

TEST(MessageBubbleRulesTest, PreviewSourceFallsBackOnlyOnMissingTexts)
{
    storage::Source memo;
    memo.summary = QStringLiteral("요약");
    memo.content = QStringLiteral("본문");
    memo.ocrText = QStringLiteral("글자");
    EXPECT_EQ(memoPreviewSource(memo, QStringLiteral("노트")), QStringLiteral("노트"));
    EXPECT_EQ(memoPreviewSource(memo, std::nullopt), QStringLiteral("요약"));
    memo.summary = QString(""); // empty, not missing: taken, and the card shows its empty note
    EXPECT_EQ(memoPreviewSource(memo, std::nullopt), QString());
    memo.summary.reset();
    memo.content.reset();
    EXPECT_EQ(memoPreviewSource(memo, std::nullopt), QStringLiteral("글자"));
    memo.ocrText.reset();
    EXPECT_EQ(memoPreviewSource(memo, std::nullopt), QString());

    storage::Wiki page;
    EXPECT_EQ(wikiPreviewSource(page, std::nullopt), QString());
    page.summary = QStringLiteral("위키 요약");
    EXPECT_EQ(wikiPreviewSource(page, std::nullopt), QStringLiteral("위키 요약"));
    EXPECT_EQ(wikiPreviewSource(page, QStringLiteral("# 페이지")), QStringLiteral("# 페이지"));
}

TEST(MessageBubbleRulesTest, AttachmentImagesComeFromScreenshotsAndImageFiles)
{
    const auto memo = [](std::optional<QString> screenshot, std::optional<QString> file) {
        storage::Source s;
        s.screenshotPath = std::move(screenshot);
        s.filePath = std::move(file);
        return s;
    };
    const QHash<QString, storage::Source> memos{
        {QStringLiteral("shot"), memo(QStringLiteral("shots/a.dat"), QStringLiteral("files/a.pdf"))},
        {QStringLiteral("jpg"), memo(std::nullopt, QStringLiteral("files/b.JPG"))},
        {QStringLiteral("pdf"), memo(std::nullopt, QStringLiteral("files/c.pdf"))},
        {QStringLiteral("heic"), memo(std::nullopt, QStringLiteral("files/d.heic"))},
        {QStringLiteral("none"), memo(std::nullopt, std::nullopt)},
    };
    const auto find = [&](const QString &id) -> std::optional<storage::Source> {
        const auto found = memos.constFind(id);
        return found == memos.constEnd() ? std::nullopt : std::optional(*found);
    };
    const auto ref = [](ChatReferenceKind kind, const QString &id) {
        ChatReference r;
        r.kind = kind;
        r.id = id;
        return r;
    };
    const QList<ChatReference> references{
        ref(ChatReferenceKind::memo, QStringLiteral("jpg")),  ref(ChatReferenceKind::wiki, QStringLiteral("shot")),
        ref(ChatReferenceKind::memo, QStringLiteral("pdf")),  ref(ChatReferenceKind::memo, QStringLiteral("gone")),
        ref(ChatReferenceKind::memo, QStringLiteral("heic")), ref(ChatReferenceKind::memo, QStringLiteral("none")),
        ref(ChatReferenceKind::memo, QStringLiteral("shot")), ref(ChatReferenceKind::memo, QStringLiteral("jpg")),
    };
    EXPECT_EQ(attachmentImagePaths(references, find, QStringLiteral("/data")),
              (QStringList{QStringLiteral("/data/files/b.JPG"), QStringLiteral("/data/shots/a.dat"),
                           QStringLiteral("/data/files/b.JPG")}));
    EXPECT_EQ(imageMimeType(QStringLiteral("x.WebP")), QStringLiteral("image/webp"));
    EXPECT_FALSE(imageMimeType(QStringLiteral("x.tiff")));
}

} // namespace
} // namespace quorlin::chat
