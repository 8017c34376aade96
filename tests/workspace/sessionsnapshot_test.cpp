/*
 * Checks the JSON form of a saved session in both directions: what decoding yields, what encoding
 * writes, and which documents are refused. Most cases start from the example document, change a
 * piece of its text and look at the result or at the error's kind, path and key. Decoding and
 * reading at launch are told apart: a document of another version decodes, but the launch read
 * gives nothing for it.
 */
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

    // Encoding can yield nothing, so the result is tested before it is used. The round trip
    // compares values and not bytes, since the written layout of the text need not match the
    // hand-written example.
    const std::optional<QByteArray> bytes = decoded->encoded();
    ASSERT_TRUE(bytes.has_value());
    auto again = SessionSnapshot::decode(*bytes);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *decoded);
}

TEST(SessionSnapshotTest, WrittenFormIsPrettyUpperCaseWithEscapedSlashesAndNoNulls)
{
    SessionSnapshot snapshot = quorlin::test::exampleSession();
    // Two optional fields are emptied to show that an absent value is left out of the document and
    // not written as null.
    snapshot.windows[0].frame.reset();
    snapshot.windows[0].panes[1].activeTab.reset();
    // The id is given in lower case, and a QUuid keeps no letter case, so the capitals expected
    // below must come from the encoder.
    snapshot.windows[0].id = QUuid(QStringLiteral("abcdefab-cdef-4abc-8def-abcdefabcdef"));
    const QByteArray bytes = snapshot.encoded().value();

    EXPECT_TRUE(bytes.contains("\n    ")) << "pretty-printed";
    EXPECT_TRUE(bytes.contains("\"ABCDEFAB-CDEF-4ABC-8DEF-ABCDEFABCDEF\""));
    EXPECT_TRUE(bytes.contains("\"\\/tmp\\/scan.png\""));
    EXPECT_FALSE(bytes.contains("\"frame\""));
    // The example has two panes and one of them lost its active tab, so one key is left.
    EXPECT_EQ(bytes.count("\"activeTab\""), 1);
    EXPECT_FALSE(bytes.contains("null"));
    EXPECT_EQ(SessionSnapshot::decode(bytes).value(), snapshot);

    // Unescaped slashes read the same.
    QByteArray plain = bytes;
    // The C++ literal "\\/" is the two characters backslash and slash.
    plain.replace("\\/", "/");
    EXPECT_EQ(SessionSnapshot::decode(plain).value(), snapshot);
}

TEST(SessionSnapshotTest, ANumberThatIsNotFiniteIsNeverEncoded)
{
    SessionSnapshot snapshot = quorlin::test::exampleSession();
    // JSON has no way to write NaN or infinity, so the whole snapshot is refused rather than saved
    // with a damaged number.
    snapshot.windows[0].frame = QRectF(std::nan(""), 0, 100, 100);
    EXPECT_FALSE(snapshot.encoded().has_value());
    // Starts again from a good frame; otherwise the NaN above would explain the second refusal
    // too.
    snapshot = quorlin::test::exampleSession();
    snapshot.windows[0].layout.fractions = {INFINITY, 0.5};
    EXPECT_FALSE(snapshot.encoded().has_value());
}

// Replaces the text `from` in the example document by `to`; the result must differ.
QByteArray exampleWith(const char *from, const char *to)
{
    QByteArray bytes = quorlin::test::exampleSessionJson();
    const QByteArray before = bytes;
    // Changes every occurrence, so a pattern has to be long enough to hit just what a case means
    // to damage.
    bytes.replace(from, to);
    // If the example's text changes and the pattern is no longer found, the case would test an
    // undamaged document; this reports the pattern that failed to match.
    EXPECT_NE(bytes, before) << from;
    return bytes;
}

TEST(SessionSnapshotTest, DamagedDocumentsAreUnusableAsAWhole)
{
    // Renaming a key makes it both unknown and missing. Unknown keys are ignored, so it is the
    // missing one that makes the document unusable.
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
        // One bad field refuses everything: no window or draft is kept from the good parts.
        EXPECT_FALSE(SessionSnapshot::decode(c.bytes).ok());
    }
}

// Each document is damaged twice: the error names the first bad field in reading order
// (version, windows in order with each one's members, then the drafts), not the later one.
TEST(SessionSnapshotTest, TheErrorNamesTheFirstBadFieldDeepInside)
{
    using Kind = quorlin::workspace::DecodingError::Kind;
    // Applies two damages and checks that each one took. The first is checked in exampleWith, the
    // second here against the text that already has the first.
    const auto twice = [](const char *from1, const char *to1, const char *from2, const char *to2) {
        QByteArray bytes = exampleWith(from1, to1);
        const QByteArray once = bytes;
        // All matches change here as well: the pattern for the bad tab id also hits the pane's
        // activeTab, whose line ends the same way. The back stack error is still the one expected,
        // so the tab's route history is read before either of them is reported.
        bytes.replace(from2, to2);
        EXPECT_NE(bytes, once) << from2;
        return bytes;
    };
    const QString tab0 = QStringLiteral("windows/0/panes/0/tabs/0");
    // For a missing key the path stops at the object that lacks it and the key is given apart:
    // path "drafts/FFFFFFFF-…", key "quoteCleared". For other errors the path runs to the bad
    // value itself and the key is empty. Numbers in a path count from 0, so "tabs/1" is the second
    // tab. Version 1.0 counts as the whole number 1, while 1.5 is corrupted data and not a type
    // mismatch.
    const struct {
        const char *name;
        QByteArray bytes;
        Kind kind;
        QString path;
        QString key;
    } cases[] = {
        {"a number for a title, then drafts missing",
         twice("\"title\": \"새 메모\"", "\"title\": 7", "\"drafts\": {", "\"draftz\": {"),
         Kind::typeMismatch, QStringLiteral("windows/0/panes/0/tabs/1/title"), QString()},
        {"a number in a back stack route, then a bad tab id",
         twice(R"({"memories": {"_0": "all"}})", R"({"memories": {"_0": 7}})",
               "DDDDDDDD-DDDD-4DDD-8DDD-DDDDDDDDDDD4\",\n", "DDDD\",\n"),
         Kind::typeMismatch, tab0 + QStringLiteral("/backStack/0/memories/_0"), QString()},
        {"a text among the fractions, then a pane without tabs",
         twice("[0.5, 0.5]", "[0.5, \"half\"]", "\"tabs\": [", "\"tabz\": ["),
         Kind::typeMismatch, QStringLiteral("windows/0/layout/split/fractions/1"), QString()},
        {"a bad active pane, then a frame corner of one number (the frame is read last)",
         twice("\"activePane\": \"AAAAAAAA", "\"activePane\": \"AAAA",
               "[[120, 80], [1400, 900]]", "[[120], [1400, 900]]"),
         Kind::dataCorrupted, QStringLiteral("windows/0/activePane"), QString()},
        {"a frame corner of one number, then a bad draft",
         twice("[[120, 80], [1400, 900]]", "[[120], [1400, 900]]",
               "\"quoteCleared\": false", "\"quoteCleared\": 0"),
         Kind::dataCorrupted, QStringLiteral("windows/0/frame/0"), QString()},
        {"a draft without quoteCleared, after a whole number version",
         twice(", \"quoteCleared\": false", "", "\"version\": 1,", "\"version\": 1.0,"),
         Kind::keyNotFound, QStringLiteral("drafts/FFFFFFFF-FFFF-4FFF-8FFF-FFFFFFFFFFF6"),
         QStringLiteral("quoteCleared")},
        {"a fractional version, then a layout of two cases",
         twice("\"version\": 1,", "\"version\": 1.5,", "{\"split\": {", "{\"leaf\": {}, \"split\": {"),
         Kind::dataCorrupted, QStringLiteral("version"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = SessionSnapshot::decode(c.bytes);
        // Stops here on success, since there would be no error to read below.
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().kind(), c.kind);
        EXPECT_EQ(decoded.error().codingPath().join(QLatin1Char('/')).toStdString(),
                  c.path.toStdString());
        EXPECT_EQ(decoded.error().key().toStdString(), c.key.toStdString());
    }
}

TEST(SessionSnapshotTest, LaunchReadIgnoresOtherVersionsAndMissingFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.json"));
    EXPECT_FALSE(readSessionFile(path).has_value());

    const auto writeFile = [&](const QByteArray &bytes) {
        QFile file(path);
        // The same path is written several times, so the old content has to go first.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is closed when the lambda returns, which puts the bytes in place before the
        // next read.
        file.write(bytes);
    };
    writeFile(quorlin::test::exampleSessionJson());
    EXPECT_EQ(readSessionFile(path), quorlin::test::exampleSession());

    // Decoding does not judge the version number; the launch read does, and treats the file as if
    // there were none.
    const QByteArray version2 = exampleWith("\"version\": 1", "\"version\": 2");
    EXPECT_TRUE(SessionSnapshot::decode(version2).ok()) << "decodes";
    writeFile(version2);
    EXPECT_FALSE(readSessionFile(path).has_value()) << "but is ignored";

    // Unknown keys anywhere are ignored.
    writeFile(exampleWith("\"version\": 1", "\"version\": 1, \"extra\": [1, 2]"));
    EXPECT_TRUE(readSessionFile(path).has_value());
}

} // namespace
