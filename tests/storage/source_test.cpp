/*
 * Checks how a memo and its revisions are turned into database rows and back, and how titles,
 * attachment kinds and image types are derived from their fields. The record tests write through
 * the fixture's queue, either by saving an object or by raw SQL, then read back through the
 * repository or look at the raw columns. Decoding failures are provoked by spoiling a stored row
 * or a row map that was valid before. The title and attachment tests need no stored row: they fill
 * a Source from a table of named cases and compare what it derives.
 */
#include "sourcefixture.h"

#include "storage/filetypes.h"
#include "storage/imagemimetype.h"
#include "storage/recordrow.h"
#include "storage/sourcestatetable.h"
#include "storage/sqlconnection.h"
#include "support/casenames.h"
#include "support/fullsource.h"

#include <gtest/gtest.h>

namespace quorlin::storage {
namespace {

class SourceRecordTest : public test::SourceFixture {};

using quorlin::test::fullyPopulatedSource;

TEST_F(SourceRecordTest, FullAndEmptySourcesRoundTripThroughTheRow)
{
    // The two extremes: one memo with its fields filled in, one with the optional fields absent,
    // so both a value and a NULL make the trip.
    const Source full = fullyPopulatedSource();
    const Source empty = makeSource();
    insert(full);
    insert(empty);
    // stored() returns an optional, and an empty one compares unequal to a Source, so a missing
    // row fails here without being dereferenced.
    EXPECT_EQ(stored(full.id), full);
    EXPECT_EQ(stored(empty.id), empty);

    // Stored forms: case names, UTC text with milliseconds, 0/1 flags.
    auto row = m_queue->read([&](SqlConnection &db) {
        // Reads the raw columns past the decoder, since an encoding mistake mirrored in decoding
        // would still round trip. The join is needed because processing_status lives in
        // source_state, not in source.
        return db.queryOne(QStringLiteral("SELECT * FROM source JOIN source_state ON source_id = id WHERE id = ?"),
                           {full.id});
    });
    // Must stop the test here: the row is dereferenced next, and both a failed read and an absent
    // row would leave nothing to look at.
    ASSERT_TRUE(row.ok() && row.value());
    const QVariantMap &r = *row.value();
    EXPECT_EQ(r.value(QStringLiteral("type")).toString(), QStringLiteral("screenshot"));
    EXPECT_EQ(r.value(QStringLiteral("processing_status")).toString(), QStringLiteral("failed"));
    EXPECT_EQ(r.value(QStringLiteral("markdown_reason")).toString(), QStringLiteral("restore"));
    EXPECT_EQ(r.value(QStringLiteral("captured_at")).toString(),
              QStringLiteral("2026-01-02 03:04:05.678"));
    EXPECT_EQ(r.value(QStringLiteral("title_edited")).toLongLong(), 1);

    // Saving again updates every field, absent optionals becoming NULL.
    Source changed = empty;
    // Taking the full memo's id makes the save hit an existing row. Any column the save left alone
    // would keep the full memo's value and break the comparison below.
    changed.id = full.id;
    insert(changed);
    EXPECT_EQ(stored(full.id), changed);
}

TEST_F(SourceRecordTest, EqualityAndHashCoverEveryField)
{
    const Source a = fullyPopulatedSource();
    Source b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // This works only while fullyPopulatedSource() sets markdownProgressTotal; otherwise the reset
    // changes nothing and both inequalities fail.
    b.markdownProgressTotal = std::nullopt;
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
}

TEST_F(SourceRecordTest, DefaultTimestampsWithoutMillisecondsAreRead)
{
    // Only three columns are given, so the status and reason expected below come from what the
    // database and the decoding supply by default.
    exec(QStringLiteral("INSERT INTO source (id, type, captured_at) VALUES ('X', 'note', "
                        "'2026-02-03 04:05:06')"));
    const auto source = stored(QStringLiteral("X"));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->capturedAt, QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6), QTimeZone::utc()));
    EXPECT_EQ(source->processingStatus, ProcessingStatus::pending);
    EXPECT_EQ(source->markdownReason, SourceRevisionReason::generation);
    // The lists' key is the text as stored; a time written by this version keeps no copy.
    EXPECT_EQ(source->storedCapturedAt(), QStringLiteral("2026-02-03 04:05:06"));
    // The row was given no change time, so its change key is the capture text, again without a
    // fraction.
    EXPECT_EQ(source->storedChangedAt(), QStringLiteral("2026-02-03 04:05:06"));
    // The last argument is milliseconds: 1 March 2026, 12:00:00.005, which must come back with
    // exactly three decimals.
    const Source written = makeSource(QString(), at(1, 12, 0, 5));
    insert(written);
    EXPECT_EQ(stored(written.id), written);
    EXPECT_EQ(stored(written.id)->storedCapturedAt(), QStringLiteral("2026-03-01 12:00:00.005"));
}

// The decoding's table names every column a memo is written with, and a list row holds all of
// them but the bodies: a column added to the record is decided alike by the lists and the counts.
TEST(SourceColumnsTest, TheDecodedColumnsAreEveryColumnWrittenAndListRowsHoldAllButTheBodies)
{
    QStringList decoded;
    QStringList listed;
    for (const Source::DecodedColumn &column : Source::decodedColumns()) {
        decoded.append(column.name);
        if (!column.body)
            listed.append(column.name);
    }
    // toRow() is a QVariantMap, whose keys() come in ascending order, so the decoded names have to
    // be sorted before the lists can match.
    decoded.sort();
    EXPECT_EQ(decoded, Source().toRow().keys());
    // A list row draws on two tables, source and source_state. Joined without removing duplicates,
    // a column named by both would appear twice and fail the comparison, as would one named by
    // neither.
    QStringList light = SourceRepository::headColumns() + SourceStateTable::columns();
    light.sort();
    listed.sort();
    EXPECT_EQ(listed, light);
}

TEST_F(SourceRecordTest, UndecodableRowsFailTheFetchWithTheRowAndColumnNamed)
{
    // A good row beside the bad one shows that a single undecodable memo fails the whole fetch
    // instead of being skipped.
    insert(makeSource(QStringLiteral("fine")));
    exec(QStringLiteral("INSERT INTO source (id, type, captured_at) VALUES "
                        "('BAD', 'note', '2026-02-03 04:05:06')"));
    // Case names are matched exactly, so 'Pending' is not 'pending'. No statement here inserts
    // into source_state: the insert into source must already have produced the row this updates.
    exec(QStringLiteral("UPDATE source_state SET processing_status = 'Pending' WHERE source_id = 'BAD'"));
    auto all = m_queue->read([](SqlConnection &db) { return SourceRepository::fetchAllNewestFirst(db); });
    ASSERT_FALSE(all.ok());
    EXPECT_TRUE(all.error().message().contains(QStringLiteral("BAD")));
    EXPECT_TRUE(all.error().message().contains(QStringLiteral("processing_status")));

    // A NULL where a value is required, and an unparsable time, likewise.
    QVariantMap row = fullyPopulatedSource().toRow();
    row[QStringLiteral("type")] = QVariant();
    EXPECT_THROW(Source::fromRow(row), DatabaseError);
    row = fullyPopulatedSource().toRow();
    row[QStringLiteral("created_at")] = QStringLiteral("yesterday");
    EXPECT_THROW(Source::fromRow(row), DatabaseError);
    row = fullyPopulatedSource().toRow();
    // A column missing from the map is refused as well, so a query that forgets to select it
    // cannot pass for one that read a NULL.
    row.remove(QStringLiteral("markdown_version"));
    EXPECT_THROW(Source::fromRow(row), DatabaseError);
}

TEST_F(SourceRecordTest, RevisionRoundTripsAndRejectsUnknownReason)
{
    insert(fullyPopulatedSource());
    SourceRevision revision;
    revision.id = QStringLiteral("R1");
    // The helper is called afresh, so the revision belongs to the memo inserted above only if the
    // id is the same on each call.
    revision.sourceId = fullyPopulatedSource().id;
    revision.snapshotPath = QStringLiteral(".revisions/notes/x/R1.md");
    revision.version = 4;
    revision.reason = SourceRevisionReason::edit;
    revision.createdAt = at(5, 1, 2, 3);
    ASSERT_TRUE(m_queue->write([&](SqlConnection &db) { revision.insert(db); }).ok());
    // The listing shows only revisions whose snapshot can be opened.
    QDir().mkpath(QFileInfo(dataPath(revision.snapshotPath)).path());
    // An empty file is enough, as the listing asks only that the snapshot opens, not what it
    // holds.
    QFile snapshot(dataPath(revision.snapshotPath));
    ASSERT_TRUE(snapshot.open(QIODevice::WriteOnly));
    snapshot.close();
    auto listed = m_queue->read(
        [&](SqlConnection &db) { return SourceRepository::revisions(db, revision.sourceId, locations().dataRoot()); });
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1);
    EXPECT_EQ(listed->first(), revision);

    QVariantMap row = revision.toRow();
    row[QStringLiteral("reason")] = QStringLiteral("Edit");
    EXPECT_THROW(SourceRevision::fromRow(row), DatabaseError);
}

// An empty pair of braces means the field is absent, while "" means present but empty; the cases
// rely on both.
struct TitleCase {
    const char *name;
    std::optional<const char *> title, summary, windowTitle, content;
    SourceType type;
    const char *expected;
    // GoogleTest finds this by argument lookup and prints the case's name in failures instead of
    // the struct's bytes.
    friend void PrintTo(const TitleCase &c, std::ostream *out) { *out << c.name; }
};

class DisplayTitleTest : public ::testing::TestWithParam<TitleCase> {};

// Keeps absent apart from empty, and decodes as UTF-8 because some cases hold Korean text.
std::optional<QString> text(std::optional<const char *> value)
{
    return value ? std::optional(QString::fromUtf8(*value)) : std::nullopt;
}

TEST_P(DisplayTitleTest, PicksTheFirstNamingFieldCleanedAndCut)
{
    const TitleCase &c = GetParam();
    Source s;
    s.type = c.type;
    s.title = text(c.title);
    s.summary = text(c.summary);
    s.windowTitle = text(c.windowTitle);
    s.content = text(c.content);
    EXPECT_EQ(s.displayTitle(), QString::fromUtf8(c.expected)) << c.name;
}

// Kept at namespace scope because the cases store only the c_str() pointers, which must stay valid
// until the tests have run.
const std::string fortyFive(45, 'a');
const std::string forty(40, 'b');

// The order shown is title, summary, window title, content, then a label by type, with blank
// fields passed over. Content of 45 letters is cut to 40 plus an ellipsis, while exactly 40 stay
// whole. In a title, the backslash before $ goes but the one before q stays, and a heading mark is
// dropped; a window title keeps its asterisks.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayTitleTest,
    ::testing::Values(
        TitleCase{"blank title falls to summary", "   ", "Meeting notes", "Window", {},
                  SourceType::note, "Meeting notes"},
        TitleCase{"heading on second line", "\n# Weekly plan", {}, {}, {}, SourceType::note,
                  "Weekly plan"},
        TitleCase{"escapes", "Price \\$5 \\q", {}, {}, {}, SourceType::note, "Price $5 \\q"},
        TitleCase{"long content", {}, {}, {}, fortyFive.c_str(), SourceType::selectedText,
                  "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa…"},
        TitleCase{"exact content", {}, {}, {}, forty.c_str(), SourceType::selectedText,
                  "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
        TitleCase{"window title kept raw", {}, "", "**Plan** - Editor", "x", SourceType::selectedText,
                  "**Plan** - Editor"},
        TitleCase{"screenshot label", {}, {}, {}, {}, SourceType::screenshot, "스크린샷"},
        TitleCase{"file label", {}, {}, {}, {}, SourceType::file, "파일"},
        TitleCase{"text label", {}, {}, {}, "\n \t\n", SourceType::selectedText, "텍스트"},
        TitleCase{"memo label", {}, {}, {}, {}, SourceType::note, "메모"},
        TitleCase{"voice label", {}, {}, {}, {}, SourceType::voice, "음성"}),
    quorlin::test::CaseNames());

struct AttachmentCase {
    const char *name;
    std::optional<const char *> screenshot, file, audio;
    std::optional<Source::AttachmentKind> kind;
    std::optional<const char *> badge;
    bool hasImage;
    friend void PrintTo(const AttachmentCase &c, std::ostream *out) { *out << c.name; }
};

// Takes only the parameter interface, since TestWithParam would bring in a second ::testing::Test
// base beside the fixture's. The data root is needed for locations(); no database is opened.
class AttachmentTest : public test::DataRootFixture,
                       public ::testing::WithParamInterface<AttachmentCase> {};

TEST_P(AttachmentTest, KindBadgeAndImageLocationFollowTheAttachment)
{
    const AttachmentCase &c = GetParam();
    Source s;
    s.screenshotPath = text(c.screenshot);
    s.filePath = text(c.file);
    s.audioPath = text(c.audio);
    EXPECT_EQ(s.attachmentKind(), c.kind);
    EXPECT_EQ(s.fileBadge(), text(c.badge));
    // No attachment file is created here, so the answer has to come from the recorded paths alone.
    const auto image = s.originalFileURL(locations());
    EXPECT_EQ(image.has_value(), c.hasImage);
    if (image) {
        // Mirrors the precedence being tested, screenshot before file. A case expecting an image
        // must therefore name one of the two, or the file is dereferenced while absent.
        const QString expected = c.screenshot ? QString::fromUtf8(*c.screenshot)
                                              : QString::fromUtf8(*c.file);
        EXPECT_EQ(*image, QDir(locations().dataRoot()).filePath(expected));
    }
}

using AttachmentKind = Source::AttachmentKind;
// Kind and viewability are separate: scan.HEIC is of the image kind yet gives no image location,
// whereas photo.JPG gives one, its extension matched regardless of case.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttachmentTest,
    ::testing::Values(
        AttachmentCase{"heic image not viewable", {}, "raw/files/scan.HEIC", {}, AttachmentKind::image,
                       "이미지", false},
        AttachmentCase{"pdf document", {}, "raw/files/report.pdf", {}, AttachmentKind::document, "PDF",
                       false},
        AttachmentCase{"file without extension", {}, "raw/files/Makefile", {}, AttachmentKind::document,
                       "파일", false},
        // A name that only starts with a dot has no extension, as everywhere else.
        AttachmentCase{"dot name has no extension", {}, "raw/files/.png", {}, AttachmentKind::document,
                       "파일", false},
        AttachmentCase{"jpg image viewable", {}, "raw/files/photo.JPG", {}, AttachmentKind::image, "이미지",
                       true},
        AttachmentCase{"screenshot before file", "raw/screenshots/s.png", "raw/files/report.pdf",
                       {}, AttachmentKind::image, "이미지", true},
        AttachmentCase{"voice", {}, {}, "raw/v.m4a", AttachmentKind::voice, "음성", false},
        AttachmentCase{"no attachment", {}, {}, {}, std::nullopt, std::nullopt, false}),
    quorlin::test::CaseNames());

TEST(SourceValuesTest, FinishedStatusesAndImageTypes)
{
    EXPECT_FALSE(isFinished(MarkdownStatus::pending));
    EXPECT_FALSE(isFinished(MarkdownStatus::processing));
    EXPECT_TRUE(isFinished(MarkdownStatus::completed));
    EXPECT_TRUE(isFinished(MarkdownStatus::failed));

    EXPECT_EQ(imageMimeType(QStringLiteral("a/b.JPEG")), QStringLiteral("image/jpeg"));
    EXPECT_EQ(imageMimeType(QStringLiteral("b.webp")), QStringLiteral("image/webp"));
    EXPECT_FALSE(imageMimeType(QStringLiteral("b.heic")));
    // Without a dot, "png" is a bare file name and not an extension, so it has no type.
    EXPECT_FALSE(imageMimeType(QStringLiteral("png")));
    // Pins the size of the list, so adding or removing an extension means changing this number
    // too.
    EXPECT_EQ(imageFileExtensions().size(), 10);
}

} // namespace
} // namespace quorlin::storage
