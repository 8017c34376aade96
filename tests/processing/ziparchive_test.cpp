#include "processing/ziparchive.h"

#include "support/casenames.h"
#include "support/zipwriter.h"

#include <gtest/gtest.h>

#include <functional>

using quorlin::processing::ZipArchive;
using quorlin::test::ZipWriter;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

ZipArchive openOrFail(const QByteArray &bytes, ZipArchive::Limits limits = {})
{
    std::optional<ZipArchive> archive = ZipArchive::open(bytes, limits);
    if (!archive) {
        ADD_FAILURE() << "not read as an archive";
        return *ZipArchive::open(ZipWriter().bytes());
    }
    return *archive;
}

QByteArray readable(const QByteArray &bytes, const QString &name)
{
    return openOrFail(bytes).data(name).value_or("<nothing>");
}

} // namespace

TEST(ZipArchiveTest, readsStoredAndDeflatedMembersByExactName)
{
    ZipWriter writer;
    writer.addStored("word/document.xml", "<w:document/>");
    writer.addDeflated("ppt/slides/slide1.xml", QByteArray(5000, 'x') + "end");
    writer.addDeflated("docProps/empty.xml", "");
    const QByteArray bytes = writer.bytes();

    const ZipArchive archive = openOrFail(bytes);
    EXPECT_EQ(archive.data(), bytes);
    EXPECT_EQ(archive.entries().size(), 3);
    EXPECT_EQ(archive.entries().value("word/document.xml").method, 0);
    EXPECT_EQ(archive.entries().value("ppt/slides/slide1.xml").method, 8);
    EXPECT_EQ(archive.data("word/document.xml"), QByteArray("<w:document/>"));
    EXPECT_EQ(archive.data("ppt/slides/slide1.xml"), QByteArray(5000, 'x') + "end");
    EXPECT_EQ(archive.data("docProps/empty.xml"), QByteArray());
    // Lookups are exact: no case folding, no leading slash.
    EXPECT_FALSE(archive.data("Word/document.xml"));
    EXPECT_FALSE(archive.data("/word/document.xml"));
    EXPECT_FALSE(archive.data("missing.xml"));
}

TEST(ZipArchiveTest, endRecordAloneIsAnEmptyArchive)
{
    const std::optional<ZipArchive> archive = ZipArchive::open(ZipWriter::endRecord(0, 0, 0, 0));
    ASSERT_TRUE(archive);
    EXPECT_TRUE(archive->entries().isEmpty());
    EXPECT_FALSE(archive->data("anything"));
}

TEST(ZipArchiveTest, endRecordIsFoundBehindTheLongestComment)
{
    ZipWriter writer;
    writer.addStored("a.xml", "a");
    writer.setComment(QByteArray(65535, 'c'));
    EXPECT_EQ(readable(writer.bytes(), "a.xml"), QByteArray("a"));
}

TEST(ZipArchiveTest, laterRecordOfTheSameNameWins)
{
    ZipWriter writer;
    writer.addStored("dup.xml", "first");
    writer.addStored("dup.xml", "second");
    const ZipArchive archive = openOrFail(writer.bytes());
    EXPECT_EQ(archive.entries().size(), 1);
    EXPECT_EQ(archive.data("dup.xml"), QByteArray("second"));
}

TEST(ZipArchiveTest, invalidUtf8NameBytesBecomeReplacementCharacters)
{
    ZipWriter writer;
    ZipWriter::Entry &entry = writer.addStored("x", "latin");
    entry.name = QByteArray("caf\xE9.xml");
    const ZipArchive archive = openOrFail(writer.bytes());
    EXPECT_EQ(archive.data(QStringLiteral("caf\uFFFD.xml")), QByteArray("latin"));
}

// Each row damages an otherwise valid archive; none may be read, and no partial index is kept.
struct BrokenArchiveCase {
    const char *name;
    std::function<QByteArray()> build;
    friend void PrintTo(const BrokenArchiveCase &c, std::ostream *out) { *out << c.name; }
};

class BrokenArchiveTest : public ::testing::TestWithParam<BrokenArchiveCase> {};

TEST_P(BrokenArchiveTest, isNotAnArchive)
{
    EXPECT_FALSE(ZipArchive::open(GetParam().build()));
}

static QByteArray twoMembers()
{
    ZipWriter writer;
    writer.addStored("a.xml", "a");
    writer.addDeflated("b.xml", "b");
    return writer.bytes();
}

INSTANTIATE_TEST_SUITE_P(
    ZipArchiveTest, BrokenArchiveTest,
    ::testing::Values(
        BrokenArchiveCase{"empty", [] { return QByteArray(); }},
        BrokenArchiveCase{"twentyOneBytes", [] { return QByteArray(21, '\0'); }},
        BrokenArchiveCase{"garbage", [] { return QByteArray(4096, '\x5A'); }},
        BrokenArchiveCase{"truncatedBeforeEndRecord", [] { return twoMembers().chopped(10); }},
        BrokenArchiveCase{"truncatedInsideDirectory",
                          [] {
                              const QByteArray whole = twoMembers();
                              // Keep the end record but drop the directory's first bytes.
                              return whole.left(whole.size() - 22 - 100) + whole.right(22);
                          }},
        BrokenArchiveCase{"overClaimedEntryCount",
                          [] {
                              ZipWriter writer;
                              writer.addStored("a.xml", "a");
                              writer.setClaimedCount(2);
                              return writer.bytes();
                          }},
        BrokenArchiveCase{"nameRunsPastEndOfFile",
                          [] {
                              // A directory record at the very end whose name length is huge.
                              QByteArray record(46, '\0');
                              record[0] = 'P', record[1] = 'K', record[2] = 1, record[3] = 2;
                              record[28] = char(0xFF), record[29] = char(0x7F);
                              return record + ZipWriter::endRecord(1, 46, 0, 0);
                          }},
        BrokenArchiveCase{"directoryOffsetPastEnd",
                          [] { return ZipWriter::endRecord(1, 46, 0xFFFFFFF0u, 0); }},
        BrokenArchiveCase{"endRecordTooFarFromTheEnd",
                          [] { return twoMembers() + QByteArray(65536, ' '); }},
        BrokenArchiveCase{"fakeEndRecordInsideComment",
                          [] {
                              // The later "PK\5\6" in the comment is taken, and it leads nowhere.
                              ZipWriter writer;
                              writer.addStored("a.xml", "a");
                              writer.setComment(ZipWriter::endRecord(3, 0, 7, 0));
                              return writer.bytes();
                          }},
        BrokenArchiveCase{"zip64Markers",
                          [] {
                              QByteArray bytes = ZipWriter::endRecord(0xFFFF, 0xFFFFFFFFu,
                                                                      0xFFFFFFFFu, 0);
                              return bytes;
                          }}),
    quorlin::test::CaseNames());

// Each row builds an archive with one member "m" and says what reading it gives.
struct MemberCase {
    const char *name;
    std::function<void(ZipWriter &)> build;
    std::optional<QByteArray> expected;
    friend void PrintTo(const MemberCase &c, std::ostream *out) { *out << c.name; }
};

class MemberReadTest : public ::testing::TestWithParam<MemberCase> {};

TEST_P(MemberReadTest, readsAsExpected)
{
    ZipWriter writer;
    GetParam().build(writer);
    const ZipArchive archive = openOrFail(writer.bytes());
    EXPECT_EQ(archive.data("m"), GetParam().expected);
}

static ZipWriter::Entry rawMember(quint16 method, const QByteArray &payload,
                                  quint32 uncompressedSize)
{
    ZipWriter::Entry entry;
    entry.name = "m";
    entry.method = method;
    entry.payload = payload;
    entry.uncompressedSize = uncompressedSize;
    return entry;
}

INSTANTIATE_TEST_SUITE_P(
    ZipArchiveTest, MemberReadTest,
    ::testing::Values(
        MemberCase{"storedIgnoresDeclaredUncompressedSize",
                   [](ZipWriter &w) { w.addStored("m", "stored bytes").uncompressedSize = 3; },
                   QByteArray("stored bytes")},
        MemberCase{"deflatedDeclaredEmpty",
                   [](ZipWriter &w) { w.addDeflated("m", "not empty").uncompressedSize = 0; },
                   QByteArray()},
        MemberCase{"deflatedLargerThanDeclaredIsCut",
                   [](ZipWriter &w) { w.addDeflated("m", "0123456789").uncompressedSize = 4; },
                   QByteArray("0123")},
        MemberCase{"deflatedSmallerThanDeclared",
                   [](ZipWriter &w) { w.addDeflated("m", "short").uncompressedSize = 4000; },
                   QByteArray("short")},
        MemberCase{"hugeDeclaredSizeIsNotBelieved",
                   [](ZipWriter &w) {
                       w.addDeflated("m", "tiny").uncompressedSize = 0xFFFFFFF0u;
                   },
                   QByteArray("tiny")},
        MemberCase{"garbageStream",
                   [](ZipWriter &w) { w.addRaw(rawMember(8, QByteArray(64, '\xFF'), 100)); },
                   std::nullopt},
        MemberCase{"truncatedStream",
                   [](ZipWriter &w) {
                       const QByteArray stream =
                           ZipWriter::rawDeflate(QByteArray::number(1234567890).repeated(500));
                       w.addRaw(rawMember(8, stream.left(stream.size() / 2), 5000));
                   },
                   std::nullopt},
        MemberCase{"streamThatYieldsNothing",
                   [](ZipWriter &w) {
                       w.addRaw(rawMember(8, ZipWriter::rawDeflate(QByteArray()), 10));
                   },
                   std::nullopt},
        MemberCase{"method12", [](ZipWriter &w) { w.addRaw(rawMember(12, "bz", 2)); },
                   std::nullopt},
        MemberCase{"method14", [](ZipWriter &w) { w.addRaw(rawMember(14, "lz", 2)); },
                   std::nullopt},
        MemberCase{"method99", [](ZipWriter &w) { w.addRaw(rawMember(99, "ae", 2)); },
                   std::nullopt},
        MemberCase{"localHeaderOffsetZip64Marker",
                   [](ZipWriter &w) { w.addStored("m", "x").localHeaderOffset = 0xFFFFFFFFu; },
                   std::nullopt},
        MemberCase{"compressedSizeZip64Marker",
                   [](ZipWriter &w) { w.addStored("m", "x").compressedSize = 0xFFFFFFFFu; },
                   std::nullopt},
        MemberCase{"dataRunsPastEndOfFile",
                   [](ZipWriter &w) { w.addStored("m", "x").compressedSize = 100000; },
                   std::nullopt},
        MemberCase{"localExtraLongerThanCentral",
                   [](ZipWriter &w) {
                       ZipWriter::Entry &entry = w.addDeflated("m", "after the extra field");
                       entry.localExtra = QByteArray(300, 'e');
                       entry.centralExtra = QByteArray(4, 'c');
                   },
                   QByteArray("after the extra field")}),
    quorlin::test::CaseNames());

TEST(ZipArchiveTest, damagedMemberLosesOnlyItself)
{
    ZipWriter writer;
    writer.addRaw(rawMember(8, QByteArray(32, '\xFF'), 10));
    writer.addStored("good.xml", "good");
    const ZipArchive archive = openOrFail(writer.bytes());
    EXPECT_FALSE(archive.data("m"));
    EXPECT_EQ(archive.data("good.xml"), QByteArray("good"));
}

// A few kilobytes that inflate to more than the per-member cap must give nothing, and must not
// be allowed to allocate what the header claims.
TEST(ZipArchiveTest, deflateBombPastTheMemberCapGivesNothing)
{
    const QByteArray justOver(ZipArchive::Limits{}.maxEntryBytes + 1, '\0');
    const QByteArray atCap(ZipArchive::Limits{}.maxEntryBytes, '\0');
    ZipWriter writer;
    writer.addDeflated("over", justOver).uncompressedSize = 0xFFFFFFFFu;
    writer.addDeflated("at", atCap).uncompressedSize = 0xFFFFFFFFu;
    const QByteArray bytes = writer.bytes();
    ASSERT_LT(bytes.size(), 1 * kMiB);

    const ZipArchive archive = openOrFail(bytes);
    EXPECT_FALSE(archive.data("over"));
    const std::optional<QByteArray> at = archive.data("at");
    ASSERT_TRUE(at);
    EXPECT_EQ(at->size(), atCap.size());
}

TEST(ZipArchiveTest, memberCapAppliesToStoredAndDeflatedAlike)
{
    ZipWriter writer;
    writer.addStored("stored", QByteArray(101, 's'));
    writer.addDeflated("deflated", QByteArray(101, 'd'));
    writer.addDeflated("fits", QByteArray(100, 'f'));
    const ZipArchive archive =
        openOrFail(writer.bytes(), {.maxEntryBytes = 100, .maxDocumentBytes = 1000});
    EXPECT_FALSE(archive.data("stored"));
    EXPECT_FALSE(archive.data("deflated"));
    EXPECT_EQ(archive.data("fits"), QByteArray(100, 'f'));
}

TEST(ZipArchiveTest, documentBudgetCoversEveryReadAndEveryCopy)
{
    ZipWriter writer;
    writer.addDeflated("a", QByteArray(1000, 'a'));
    writer.addStored("b", QByteArray(1000, 'b'));
    const ZipArchive archive =
        openOrFail(writer.bytes(), {.maxEntryBytes = 1000, .maxDocumentBytes = 2500});
    const ZipArchive copy = archive;

    EXPECT_TRUE(archive.data("a"));
    EXPECT_TRUE(copy.data("b"));
    // 2000 of 2500 bytes are spent; a third read of 1000 would pass the budget.
    EXPECT_FALSE(archive.data("a"));
    EXPECT_FALSE(copy.data("b"));

    // A fresh archive of the same bytes has its own budget.
    EXPECT_TRUE(openOrFail(writer.bytes(), {.maxEntryBytes = 1000, .maxDocumentBytes = 2500})
                    .data("a"));
}
