#include "chat/chatattachmentchips.h"

#include "platform/appcommands.h"
#include "platform/eventnames.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

namespace quorlin::chat {
namespace {

QUrl file(const char *name)
{
    return QUrl::fromLocalFile(QStringLiteral("/drop/") + QString::fromUtf8(name));
}

// Collects the rejected drops the application commands deliver.
class ChatAttachmentChipsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(&platform::AppCommands::instance(), &platform::AppCommands::dropRejected, &m_context,
                         [this](const QStringList &names) { m_rejected.append(names); });
    }
    QList<QStringList> rejected()
    {
        QCoreApplication::processEvents();
        return m_rejected;
    }

    QObject m_context;
    QList<QStringList> m_rejected;
};

TEST_F(ChatAttachmentChipsTest, KeepsReadableKindsAndReportsTheRest)
{
    QList<QUrl> attachments = {file("kept.txt")};
    EXPECT_TRUE(ChatAttachmentChips::add({file("paper.pdf"), file("sheet.xlsx"), file("README.Md"),
                                          file("photo.HEIC"), file("deck.pptx"), file("noext"),
                                          file("code.py")},
                                         attachments));
    EXPECT_EQ(attachments, QList<QUrl>({file("kept.txt"), file("paper.pdf"), file("README.Md"),
                                        file("photo.HEIC"), file("code.py")}));
    EXPECT_EQ(rejected(), QList<QStringList>({{QStringLiteral("sheet.xlsx"),
                                               QStringLiteral("deck.pptx"),
                                               QStringLiteral("noext")}}));
}

TEST_F(ChatAttachmentChipsTest, FilesAlreadyAttachedChangeNothing)
{
    QList<QUrl> attachments = {file("a.pdf"), file("b.png")};
    EXPECT_FALSE(ChatAttachmentChips::add({file("b.png"), file("a.pdf")}, attachments));
    EXPECT_FALSE(ChatAttachmentChips::add({}, attachments));
    EXPECT_EQ(attachments, QList<QUrl>({file("a.pdf"), file("b.png")}));

    // A file given twice in one drop is attached once.
    EXPECT_TRUE(ChatAttachmentChips::add({file("c.md"), file("c.md"), file("a.pdf")}, attachments));
    EXPECT_EQ(attachments, QList<QUrl>({file("a.pdf"), file("b.png"), file("c.md")}));
    EXPECT_EQ(rejected(), QList<QStringList>());
}

TEST_F(ChatAttachmentChipsTest, OnlyRefusedFilesStillCountAsHandled)
{
    QList<QUrl> attachments;
    EXPECT_TRUE(ChatAttachmentChips::add({file("data.csv"), file("표.xlsx")}, attachments));
    EXPECT_TRUE(attachments.isEmpty());
    EXPECT_EQ(rejected(), QList<QStringList>({{QStringLiteral("data.csv"), QStringLiteral("표.xlsx")}}));
    // A refused file is not remembered: offering it again reports it again.
    EXPECT_TRUE(ChatAttachmentChips::add({file("data.csv")}, attachments));
    EXPECT_EQ(rejected().size(), 2);
}

} // namespace
} // namespace quorlin::chat
