#include "chat/chatattachment.h"

#include "storage/source.h"
#include "support/testfiles.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

namespace quorlin::chat {
namespace {

int characters(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

ChatAttachment withText(const QString &title, const QString &text)
{
    return {QStringLiteral("id-") + title, title, text, std::nullopt};
}

const QString header = QStringLiteral("[붙인 파일] ");

TEST(ChatAttachmentTextTest, LongTextMarkIsTwentyFourCharacters)
{
    EXPECT_EQ(attachmentLongTextMark(), QStringLiteral("\n…(이 파일은 길어서 앞부분만 실었습니다)"));
    EXPECT_EQ(characters(attachmentLongTextMark()), 24);
}

TEST(ChatAttachmentTextTest, OneLongTextIsCutToItsShareWithTheMark)
{
    const QString text = QString(10000, u'가');
    const QString result = attachmentsText({withText(QStringLiteral("보고서1"), text)}, 6000);
    // Reserve 4 + 16 = 20, share 5980: 5956 characters and the 24-character mark.
    EXPECT_EQ(result, header + QStringLiteral("보고서1\n") + QString(5956, u'가') +
                          attachmentLongTextMark());
}

TEST(ChatAttachmentTextTest, BudgetIsSharedEquallyAfterTheReserves)
{
    // Titles of 5 and 7 characters: reserve 44, share (6000 - 44) / 2 = 2978 each.
    const QString whole = QString(2978, u'a'); // exactly the share: kept whole
    const QString longer = QString(2979, u'b');
    const QString result = attachmentsText(
        {withText(QStringLiteral("12345"), whole), withText(QStringLiteral("1234567"), longer)},
        6000);
    EXPECT_EQ(result, header + QStringLiteral("12345\n") + whole + QStringLiteral("\n\n") + header +
                          QStringLiteral("1234567\n") + QString(2954, u'b') +
                          attachmentLongTextMark());
}

TEST(ChatAttachmentTextTest, EdgesOfTheBudget)
{
    const ChatAttachment image{QStringLiteral("img"), QStringLiteral("사진"), std::nullopt,
                               QStringLiteral("data:image/png;base64,AAAA")};
    const ChatAttachment emptyText{QStringLiteral("e"), QStringLiteral("빈 파일"), QString(),
                                   std::nullopt};
    const ChatAttachment note = withText(QStringLiteral("메모"), QStringLiteral("짧은 글"));
    const QString longTitle = QString(100, u'제');

    const struct {
        const char *name;
        QList<ChatAttachment> attachments;
        int budget;
        QString expected;
    } cases[] = {
        {"budget 0", {note}, 0, QString()},
        {"negative budget", {note}, -5, QString()},
        {"no attachments", {}, 6000, QString()},
        {"image only and empty text take no entry", {image, emptyText}, 6000, QString()},
        {"image beside a text", {image, note}, 6000, header + QStringLiteral("메모\n짧은 글")},
        {"reserves above the budget leave empty bodies",
         {withText(longTitle, QStringLiteral("본문")), note},
         50,
         header + longTitle + QStringLiteral("\n\n\n") + header + QStringLiteral("메모\n")},
        // 2 + 16 reserved leaves a share of 1, too small for the mark itself.
        {"share below the mark gives the mark alone",
         {note},
         19,
         header + QStringLiteral("메모\n") + attachmentLongTextMark()},
        {"remaining below the number of entries",
         {note, withText(QStringLiteral("둘"), QStringLiteral("글"))},
         18 + 17 + 1,
         header + QStringLiteral("메모\n\n\n") + header + QStringLiteral("둘\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(attachmentsText(c.attachments, c.budget), c.expected);
    }
}

TEST(ChatAttachmentTextTest, CharactersAreGraphemeClusters)
{
    // "👍🏽" is one character of four UTF-16 units; "각" written as three jamo is one character.
    const QString thumb = QStringLiteral("👍🏽");
    const QString jamo = QStringLiteral("\u1100\u1161\u11A8");
    QString text;
    for (int i = 0; i < 40; ++i)
        text += thumb + jamo;
    // Title of 2 characters: reserve 18; budget 18 + 30 gives a share of 30, cut to 6.
    const QString result = attachmentsText({withText(thumb + jamo, text)}, 48);
    EXPECT_EQ(result, header + thumb + jamo + QStringLiteral("\n") + thumb + jamo + thumb + jamo +
                          thumb + jamo + attachmentLongTextMark());
}

TEST(ChatAttachmentTextTest, ImageURLsInAttachmentOrder)
{
    const ChatAttachment first{QStringLiteral("1"), QStringLiteral("a"), std::nullopt,
                               QStringLiteral("data:image/png;base64,AA")};
    const ChatAttachment plain = withText(QStringLiteral("b"), QStringLiteral("t"));
    const ChatAttachment second{QStringLiteral("3"), QStringLiteral("c"), QStringLiteral("t"),
                                QStringLiteral("data:image/jpeg;base64,BB")};
    EXPECT_EQ(attachmentImageURLs({first, plain, second}),
              (QStringList{QStringLiteral("data:image/png;base64,AA"),
                           QStringLiteral("data:image/jpeg;base64,BB")}));
    EXPECT_TRUE(attachmentImageURLs({plain}).isEmpty());
}

class ChatAttachmentFromSourceTest : public ::testing::Test {
protected:
    QString root() const { return m_root.path(); }

    static storage::Source source(const QString &id)
    {
        storage::Source source;
        source.id = id;
        source.type = storage::SourceType::file;
        source.title = QStringLiteral("제목 ") + id;
        return source;
    }

    QTemporaryDir m_root;
};

TEST_F(ChatAttachmentFromSourceTest, TextComesFromContentThenOcrThenTranscript)
{
    storage::Source all = source(QStringLiteral("A"));
    all.content = QStringLiteral("본문");
    all.ocrText = QStringLiteral("인식");
    all.transcript = QStringLiteral("받아쓰기");
    storage::Source ocr = all;
    ocr.content.reset();
    storage::Source spoken = ocr;
    spoken.ocrText.reset();

    EXPECT_EQ(ChatAttachment::fromSource(all, root())->text, QStringLiteral("본문"));
    EXPECT_EQ(ChatAttachment::fromSource(ocr, root())->text, QStringLiteral("인식"));
    const auto attachment = ChatAttachment::fromSource(spoken, root());
    ASSERT_TRUE(attachment);
    EXPECT_EQ(*attachment, (ChatAttachment{QStringLiteral("A"), QStringLiteral("제목 A"),
                                           QStringLiteral("받아쓰기"), std::nullopt}));

    // Present but empty content wins over the OCR text, and with no image the file is dropped.
    storage::Source empty = all;
    empty.content = QString();
    EXPECT_EQ(ChatAttachment::fromSource(empty, root()), std::nullopt);
    EXPECT_EQ(ChatAttachment::fromSource(source(QStringLiteral("none")), root()), std::nullopt);
}

TEST_F(ChatAttachmentFromSourceTest, ImageFilesTravelAsDataURLs)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QDir(root()).mkpath(QStringLiteral("raw/files"));
    ASSERT_TRUE(image.save(QDir(root()).filePath(QStringLiteral("raw/files/사진.png"))));
    test::writeFile(QDir(root()).filePath(QStringLiteral("raw/files/broken.png")), "no image");
    test::writeFile(QDir(root()).filePath(QStringLiteral("raw/files/doc.pdf")), "%PDF-1.4");

    storage::Source photo = source(QStringLiteral("P"));
    photo.filePath = QStringLiteral("raw/files/사진.png");
    const auto attachment = ChatAttachment::fromSource(photo, root());
    ASSERT_TRUE(attachment);
    EXPECT_EQ(attachment->text, std::nullopt);
    ASSERT_TRUE(attachment->imageDataURL);
    EXPECT_TRUE(attachment->imageDataURL->startsWith(QStringLiteral("data:image/png;base64,")));

    // An unreadable image or a document gives no image: kept only for its text.
    for (const char *path : {"raw/files/broken.png", "raw/files/doc.pdf", "raw/files/gone.png"}) {
        SCOPED_TRACE(path);
        storage::Source file = source(QStringLiteral("F"));
        file.filePath = QString::fromLatin1(path);
        EXPECT_EQ(ChatAttachment::fromSource(file, root()), std::nullopt);
        file.ocrText = QStringLiteral("글자");
        const auto withText = ChatAttachment::fromSource(file, root());
        ASSERT_TRUE(withText);
        EXPECT_EQ(withText->imageDataURL, std::nullopt);
        EXPECT_EQ(withText->text, QStringLiteral("글자"));
    }
}

} // namespace
} // namespace quorlin::chat
