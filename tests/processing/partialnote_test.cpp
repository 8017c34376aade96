#include "processing/partialnote.h"

#include "support/logcapture.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorlin::processing {
namespace {

const QString sourceId = QStringLiteral("0C1D2E3F-0000-0000-0000-00000000000A");

class PartialNoteTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    // Not created: saving makes it.
    QString notesFolder() const { return QDir(root.path()).filePath(QStringLiteral("notes")); }
    QString filePath() const { return *partialNotePath(notesFolder(), sourceId); }

    QTemporaryDir root;
};

TEST(PartialNoteFingerprintTest, HashesHeaderThenEachPartWithAZeroByte)
{
    // sha256 of the bytes "h", "a", 0x00, "b", 0x00.
    EXPECT_EQ(partialNoteFingerprint(QStringLiteral("h"), {QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral("722950b6b9620ea44d3d1565bb112dfb94a83e850f24dbed56dcb9bdbf729e66"));
    // The same joined text cut elsewhere is another input.
    EXPECT_NE(partialNoteFingerprint(QStringLiteral("h"), {QStringLiteral("ab"), QStringLiteral("c")}),
              partialNoteFingerprint(QStringLiteral("h"), {QStringLiteral("a"), QStringLiteral("bc")}));
}

TEST(PartialNoteDecodeTest, OnlyCompleteNotesAreRead)
{
    EXPECT_EQ(decodePartialNote(R"({"fingerprint":"f","bodies":["## 가"],"summaries":[""]})"),
              (PartialNote{QStringLiteral("f"), {QStringLiteral("## 가")}, {QString()}}));
    // The generator decides about unequal lengths; reading keeps them.
    EXPECT_TRUE(decodePartialNote(R"({"fingerprint":"f","bodies":["a","b"],"summaries":["a"]})"));

    const char *broken[] = {
        R"({"fingerprint":"f","bodies":["a"]})",
        R"({"bodies":["a"],"summaries":["a"]})",
        R"({"fingerprint":1,"bodies":["a"],"summaries":["a"]})",
        R"({"fingerprint":"f","bodies":["a",2],"summaries":["a","b"]})",
        R"({"fingerprint":"f","bodies":"a","summaries":["a"]})",
        R"({"fingerprint":"f","bodies":["a"],"summ)",
        R"(["f",["a"],["a"]])",
        "",
        "\xff\xfe garbage",
    };
    for (const char *json : broken)
        EXPECT_FALSE(decodePartialNote(QByteArray(json))) << json;
}

TEST_F(PartialNoteTest, SaveLoadAndRemove)
{
    const PartialNote note{QStringLiteral("abc"), {QStringLiteral("## 하나\n\n- 1"), QStringLiteral("## 둘")},
                           {QStringLiteral("첫 부분."), QString()}};
    savePartialNote(note, notesFolder(), sourceId);
    EXPECT_EQ(filePath(), QDir(notesFolder()).filePath(sourceId + QStringLiteral(".partial.json")));
    const QByteArray bytes = test::readFile(filePath());
    EXPECT_FALSE(bytes.contains('\n')) << "compact JSON";
    QStringList keys = QJsonDocument::fromJson(bytes).object().keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"bodies", "fingerprint", "summaries"}));
    EXPECT_EQ(loadPartialNote(notesFolder(), sourceId), note);

    // A later save replaces the whole file.
    const PartialNote shorter{QStringLiteral("xyz"), {QStringLiteral("a")}, {QStringLiteral("b")}};
    savePartialNote(shorter, notesFolder(), sourceId);
    EXPECT_EQ(loadPartialNote(notesFolder(), sourceId), shorter);
    EXPECT_EQ(QDir(notesFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{sourceId + ".partial.json"});

    removePartialNote(notesFolder(), sourceId);
    EXPECT_FALSE(QFile::exists(filePath()));
    EXPECT_FALSE(loadPartialNote(notesFolder(), sourceId));
    removePartialNote(notesFolder(), sourceId); // no file: nothing happens
}

TEST_F(PartialNoteTest, UnwritableFolderIsLoggedNotFatal)
{
    // A file where the notes folder should be.
    test::writeFile(notesFolder(), "not a folder");
    test::LogCapture log;
    savePartialNote(PartialNote{QStringLiteral("f"), {}, {}}, notesFolder(), sourceId);
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("[Quorlin] 중간 결과를 저장하지 못했습니다 ") +
                                         sourceId + QStringLiteral(": ")))
        << lines.first().toStdString();
    EXPECT_EQ(test::readFile(notesFolder()), "not a folder");
}

TEST_F(PartialNoteTest, IdsThatCouldLeaveTheFolderNameNoFile)
{
    for (const QString &id : {QString(), QStringLiteral("../escape"), QStringLiteral("a/b"),
                             QStringLiteral("a\\b"), QStringLiteral(".hidden")}) {
        EXPECT_FALSE(partialNotePath(notesFolder(), id)) << id.toStdString();
        test::LogCapture log;
        savePartialNote(PartialNote{QStringLiteral("f"), {}, {}}, notesFolder(), id);
        EXPECT_EQ(log.lines().size(), 1);
    }
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{});
}

} // namespace
} // namespace quorlin::processing
