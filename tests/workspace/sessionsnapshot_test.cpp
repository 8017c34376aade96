#include "workspace/sessionsnapshot.h"

#include "sessionfixtures.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using quorlin::workspace::readSessionFile;
using quorlin::workspace::SessionSnapshot;

namespace {

TEST(SessionSnapshotTest, TheExampleDocumentDecodesToItsValuesAndRoundTrips)
{
    auto decoded = SessionSnapshot::decode(quorlin::test::exampleSessionJson());
    ASSERT_TRUE(decoded.ok()) << decoded.error().debugDescription().toStdString();
    EXPECT_EQ(*decoded, quorlin::test::exampleSession());

    const std::optional<QByteArray> bytes = decoded->encoded();
    ASSERT_TRUE(bytes.has_value());
    auto again = SessionSnapshot::decode(*bytes);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *decoded);
}

TEST(SessionSnapshotTest, WrittenFormIsPrettyUpperCaseWithEscapedSlashesAndNoNulls)
{
    SessionSnapshot snapshot = quorlin::test::exampleSession();
    snapshot.windows[0].frame.reset();
    snapshot.windows[0].panes[1].activeTab.reset();
    snapshot.windows[0].id = QUuid(QStringLiteral("abcdefab-cdef-4abc-8def-abcdefabcdef"));
    const QByteArray bytes = snapshot.encoded().value();

    EXPECT_TRUE(bytes.contains("\n    ")) << "pretty-printed";
    EXPECT_TRUE(bytes.contains("\"ABCDEFAB-CDEF-4ABC-8DEF-ABCDEFABCDEF\""));
    EXPECT_TRUE(bytes.contains("\"\\/tmp\\/scan.png\""));
    EXPECT_FALSE(bytes.contains("\"frame\""));
    EXPECT_EQ(bytes.count("\"activeTab\""), 1);
    EXPECT_FALSE(bytes.contains("null"));
    EXPECT_EQ(SessionSnapshot::decode(bytes).value(), snapshot);

    // Unescaped slashes read the same.
    QByteArray plain = bytes;
    plain.replace("\\/", "/");
    EXPECT_EQ(SessionSnapshot::decode(plain).value(), snapshot);
}

TEST(SessionSnapshotTest, ANumberThatIsNotFiniteIsNeverEncoded)
{
    SessionSnapshot snapshot = quorlin::test::exampleSession();
    snapshot.windows[0].frame = QRectF(std::nan(""), 0, 100, 100);
    EXPECT_FALSE(snapshot.encoded().has_value());
    snapshot = quorlin::test::exampleSession();
    snapshot.windows[0].layout.fractions = {INFINITY, 0.5};
    EXPECT_FALSE(snapshot.encoded().has_value());
}

// Replaces the text `from` in the example document by `to`; the result must differ.
QByteArray exampleWith(const char *from, const char *to)
{
    QByteArray bytes = quorlin::test::exampleSessionJson();
    const QByteArray before = bytes;
    bytes.replace(from, to);
    EXPECT_NE(bytes, before) << from;
    return bytes;
}

TEST(SessionSnapshotTest, DamagedDocumentsAreUnusableAsAWhole)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"not JSON", "{\"version\": 1, "},
        {"an array", "[]"},
        {"drafts missing",
         exampleWith("\"drafts\": {", "\"draftz\": {")},
        {"drafts null", R"({"version": 1, "windows": [], "drafts": null})"},
        {"a route with two case keys",
         exampleWith(R"({"wiki": {}})", R"({"wiki": {}, "home": {}})")},
        {"pane id in the layout's form",
         exampleWith(R"({"id": "BBBBBBBB-BBBB-4BBB-8BBB-BBBBBBBBBBB2")",
                     R"({"id": {"raw": "BBBBBBBB-BBBB-4BBB-8BBB-BBBBBBBBBBB2"})")},
        {"a bad UUID", exampleWith("CCCCCCCC-CCCC-4CCC-8CCC-CCCCCCCCCCC3", "CCCCCCCC-CCCC")},
        {"a frame of one pair", exampleWith("[[120, 80], [1400, 900]]", "[[120, 80]]")},
        {"a title that is a number", exampleWith("\"title\": \"Projects\"", "\"title\": 7")},
        {"quoteCleared missing", exampleWith(", \"quoteCleared\": false", "")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(SessionSnapshot::decode(c.bytes).ok());
    }
}

TEST(SessionSnapshotTest, LaunchReadIgnoresOtherVersionsAndMissingFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.json"));
    EXPECT_FALSE(readSessionFile(path).has_value());

    const auto writeFile = [&](const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    writeFile(quorlin::test::exampleSessionJson());
    EXPECT_EQ(readSessionFile(path), quorlin::test::exampleSession());

    const QByteArray version2 = exampleWith("\"version\": 1", "\"version\": 2");
    EXPECT_TRUE(SessionSnapshot::decode(version2).ok()) << "decodes";
    writeFile(version2);
    EXPECT_FALSE(readSessionFile(path).has_value()) << "but is ignored";

    // Unknown keys anywhere are ignored.
    writeFile(exampleWith("\"version\": 1", "\"version\": 1, \"extra\": [1, 2]"));
    EXPECT_TRUE(readSessionFile(path).has_value());
}

} // namespace
