/*
 * Checks the Korean toasts and notices that report how an import went, comparing whole strings and
 * the toast kind against literals. The scans are built in memory by two small helpers, so the
 * tests create no files, and the counts of imported, oversized and unstored files are passed in by
 * hand. Most checks are tables of named cases run through one call, so a change of wording, of
 * note order or of the way failures are counted shows up as a mismatch in a row. The remaining
 * checks cover the texts for files stopped at quit and for scans that found nothing to take.
 */
#include "ui/window/import/importmessages.h"

#include <gtest/gtest.h>

namespace quorlin::ui::window {
namespace {

using capture::ImportableScan;
using importmessages::Toast;
using Kind = design::QuorlinToast::Kind;

// The counts are set independently of the file list and of each other: a row with 500 files is cut
// at the limit only if it also passes true, and spreadsheets or old presentations add nothing to
// the skipped count.
ImportableScan scanOf(int files, int skipped = 0, bool limit = false, int ppt = 0, int sheets = 0)
{
    ImportableScan scan;
    // Numbering starts at 0, so a scan of one file holds /in/0.pdf, which is why the single-file
    // toasts name 0.pdf.
    for (int i = 0; i < files; ++i)
        scan.files.append(QStringLiteral("/in/%1.pdf").arg(i));
    scan.skippedCount = skipped;
    scan.reachedLimit = limit;
    scan.legacyPresentationCount = ppt;
    scan.spreadsheetCount = sheets;
    return scan;
}

// Files whose names are not UTF-8, counted among the skipped ones too.
ImportableScan withUndecodableNames(ImportableScan scan, int count)
{
    // Added to what the scan already skipped, because the summary's unreadable total is expected
    // to include these files: scanOf(1) with 2 such names and 1 import reads as 2 unreadable.
    scan.skippedCount += count;
    scan.undecodableNameCount = count;
    return scan;
}

// Each row of the summary table, first match wins.
TEST(ImportMessagesTest, TheSummaryTakesTheFirstMatchingRow)
{
    // The unreadable count is files minus imported plus skipped: 1 file, 1 imported and 3 skipped
    // gives 3. A scan cut at the limit shows no such count, even with 2 failures and 3 skipped
    // files. Success needs every file imported and nothing skipped or cut.
    const struct {
        const char *name;
        ImportableScan scan;
        int imported;
        Toast toast;
    } cases[] = {
        {"cut at the limit, all imported", scanOf(500, 0, true), 500,
         {QStringLiteral("500개 가져옴 · 한 번에 500개까지만 가져와요"), Kind::failure}},
        {"cut at the limit, some failed", scanOf(500, 3, true), 498,
         {QStringLiteral("498개 가져옴 · 한 번에 500개까지만 가져와요"), Kind::failure}},
        {"the one file failed", scanOf(1), 0, {QStringLiteral("0.pdf 은 가져올 수 없는 형식이에요"), Kind::failure}},
        {"every file failed", scanOf(2), 0, {QStringLiteral("가져올 수 없는 형식이에요"), Kind::failure}},
        {"one failed of two", scanOf(2), 1, {QStringLiteral("1개 가져옴 · 1개는 못 읽는 형식이에요"), Kind::failure}},
        {"skipped files count as unreadable, with both notes", scanOf(1, 3, false, 1, 2), 1,
         {QStringLiteral("1개 가져옴 · 3개는 못 읽는 형식이에요 · 엑셀·CSV 는 가져오지 않아요 · ppt 는 "
                         "pptx 로 저장해서 가져와 주세요"),
          Kind::failure}},
        {"names that cannot be read are counted and told", withUndecodableNames(scanOf(1), 2), 1,
         {QStringLiteral("1개 가져옴 · 2개는 못 읽는 형식이에요 · 이름을 읽을 수 없는 파일은 이름을 바꿔서 "
                         "가져와 주세요"),
          Kind::failure}},
        {"one imported", scanOf(1), 1, {QStringLiteral("0.pdf 가져옴"), Kind::success}},
        {"several imported", scanOf(12), 12, {QStringLiteral("파일 12개 가져옴"), Kind::success}},
    };
    // The row's name is streamed into the failure message, since the loop gives all rows the same
    // source line.
    for (const auto &c : cases)
        EXPECT_EQ(importmessages::summary(c.scan, c.imported), c.toast) << c.name;
}

// A text file above the importer's cap is refused with its own reason, not as a wrong format.
TEST(ImportMessagesTest, FilesRefusedForTheirSizeAreToldApart)
{
    // An oversized file stays in the unreadable count and only adds a note at the end: 3 files
    // with 2 imported and 1 too large still read as 1 unreadable. The spreadsheet note comes
    // before the size note.
    const struct {
        const char *name;
        ImportableScan scan;
        int imported;
        int tooLarge;
        Toast toast;
    } cases[] = {
        {"the one file was too large", scanOf(1), 0, 1,
         {QStringLiteral("0.pdf 은 너무 커서 가져오지 않았어요 · 8MB 가 넘는 텍스트 파일은 가져오지 않아요"),
          Kind::failure}},
        {"every file failed, one too large", scanOf(2), 0, 1,
         {QStringLiteral("가져올 수 없는 형식이에요 · 8MB 가 넘는 텍스트 파일은 가져오지 않아요"), Kind::failure}},
        {"one too large of three", scanOf(3, 0, false, 0, 1), 2, 1,
         {QStringLiteral("2개 가져옴 · 1개는 못 읽는 형식이에요 · 엑셀·CSV 는 가져오지 않아요 · 8MB 가 넘는 "
                         "텍스트 파일은 가져오지 않아요"),
          Kind::failure}},
        {"cut at the limit, one too large", scanOf(500, 0, true), 499, 1,
         {QStringLiteral("499개 가져옴 · 한 번에 500개까지만 가져와요 · 8MB 가 넘는 텍스트 파일은 가져오지 않아요"),
          Kind::failure}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(importmessages::summary(c.scan, c.imported, c.tooLarge), c.toast) << c.name;
}

// A copy or a row that could not be written (a full disk) is no wrong format: it is counted and
// told apart, with the advice to look at the storage space, whatever else failed beside it.
TEST(ImportMessagesTest, FilesThatCouldNotBeStoredAreToldApartFromWrongFormats)
{
    // Unstored files leave the unreadable count and get their own. In the mixed row 4 files less 1
    // imported less 1 unstored leaves 2, and 1 skipped file makes 3 unreadable. The headline
    // speaks of storage alone only when all the files failed that way; with 2 of 3 unstored it
    // falls back to the format text.
    const struct {
        const char *name;
        ImportableScan scan;
        int imported;
        int tooLarge;
        int notStored;
        Toast toast;
    } cases[] = {
        {"the one file", scanOf(1), 0, 0, 1,
         {QStringLiteral("0.pdf 은 저장하지 못했어요 · 저장 공간을 확인해 주세요"), Kind::failure}},
        {"every file", scanOf(3), 0, 0, 3,
         {QStringLiteral("파일을 저장하지 못했어요 · 저장 공간을 확인해 주세요"), Kind::failure}},
        {"every file failed, some for their format", scanOf(3), 0, 0, 2,
         {QStringLiteral("가져올 수 없는 형식이에요 · 2개는 저장하지 못했어요 · 저장 공간을 확인해 주세요"),
          Kind::failure}},
        {"some imported, the rest not stored", scanOf(3), 1, 0, 2,
         {QStringLiteral("1개 가져옴 · 2개는 저장하지 못했어요 · 저장 공간을 확인해 주세요"), Kind::failure}},
        {"some imported, one of each failure", scanOf(4, 1, false, 0, 1), 1, 1, 1,
         {QStringLiteral("1개 가져옴 · 3개는 못 읽는 형식이에요 · 엑셀·CSV 는 가져오지 않아요 · 8MB 가 넘는 "
                         "텍스트 파일은 가져오지 않아요 · 1개는 저장하지 못했어요 · 저장 공간을 확인해 주세요"),
          Kind::failure}},
        {"cut at the limit", scanOf(500, 0, true), 480, 0, 20,
         {QStringLiteral("480개 가져옴 · 한 번에 500개까지만 가져와요 · 20개는 저장하지 못했어요 · 저장 공간을 "
                         "확인해 주세요"),
          Kind::failure}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(importmessages::summary(c.scan, c.imported, c.tooLarge, c.notStored), c.toast) << c.name;
}

// A row another program kept from being written is told as the lock it was, never as a full
// disk; a quit that stopped imports is told at the next start.
TEST(ImportMessagesTest, LocksAndImportsStoppedAtQuitAreToldAsSuch)
{
    // Spelled out here rather than taken from lockNote(), so a change to that text fails the test
    // too.
    const QString lock = QStringLiteral("다른 프로그램이 데이터베이스를 쓰고 있어요. 잠시 후 다시 시도해 주세요.");
    // The note passed last replaces the storage space advice. The expected Toast is in parentheses
    // because the preprocessor would otherwise split the macro's arguments at the comma inside its
    // braces.
    EXPECT_EQ(importmessages::summary(scanOf(1), 0, 0, 1, importmessages::lockNote()),
              (Toast{QStringLiteral("0.pdf 은 저장하지 못했어요 · ") + lock, Kind::failure}));
    EXPECT_EQ(importmessages::summary(scanOf(3), 1, 0, 2, importmessages::lockNote()),
              (Toast{QStringLiteral("1개 가져옴 · 2개는 저장하지 못했어요 · ") + lock, Kind::failure}));
    EXPECT_EQ(importmessages::notImportedAtQuit({QStringLiteral("/in/큰 파일.pdf")}),
              (Toast{QStringLiteral("큰 파일.pdf 은 종료하느라 가져오지 못했어요 · 다시 가져와 주세요"), Kind::failure}));
    // With more than one file this toast gives only the number, unlike the notice tested next,
    // which also lists names.
    EXPECT_EQ(importmessages::notImportedAtQuit({QStringLiteral("/in/a.pdf"), QStringLiteral("/in/b.pdf")}),
              (Toast{QStringLiteral("파일 2개는 종료하느라 가져오지 못했어요 · 다시 가져와 주세요"), Kind::failure}));
}

// The start's notice names the files a quit stopped: the one file in its headline, more on a
// line of their own, five at most and the rest counted.
TEST(ImportMessagesTest, TheNoticeOfFilesStoppedAtQuitNamesThem)
{
    // Counts from 1, unlike scanOf, so the last name equals the number of files.
    const auto files = [](int count) {
        QStringList paths;
        for (int i = 1; i <= count; ++i)
            paths.append(QStringLiteral("/in/%1.pdf").arg(i));
        return paths;
    };
    // Ends in a line break, so the names that follow it start the second line.
    const QString many = QStringLiteral("종료하느라 가져오지 못했어요 · 다시 가져와 주세요\n");
    // Five and six paths sit on either side of the cap: five are all named, while six show the
    // first five and count 1 more.
    const struct {
        QStringList paths;
        QString notice;
    } cases[] = {
        {{QStringLiteral("/in/큰 파일.pdf")}, QStringLiteral("큰 파일.pdf 은 종료하느라 가져오지 못했어요 · 다시 가져와 주세요")},
        {{QStringLiteral("/in/a.pdf"), QStringLiteral("/in/사진들")},
         QStringLiteral("파일 2개는 ") + many + QStringLiteral("a.pdf, 사진들")},
        {files(5), QStringLiteral("파일 5개는 ") + many + QStringLiteral("1.pdf, 2.pdf, 3.pdf, 4.pdf, 5.pdf")},
        {files(6), QStringLiteral("파일 6개는 ") + many + QStringLiteral("1.pdf, 2.pdf, 3.pdf, 4.pdf, 5.pdf 외 1개")},
    };
    // The number of paths is enough to identify a failing row, as it differs in each.
    for (const auto &c : cases)
        EXPECT_EQ(importmessages::stoppedAtQuitNotice(c.paths), c.notice) << c.paths.size();
}

TEST(ImportMessagesTest, NothingToImportNamesTheReason)
{
    // One importable file is enough for an empty result, which tells the caller there is no such
    // toast to show.
    EXPECT_FALSE(importmessages::nothingToImport(scanOf(1), {QStringLiteral("/in")}));
    // When a reason is known the notes stand alone, without the name of the chosen path or the
    // count of 2 skipped files.
    EXPECT_EQ(importmessages::nothingToImport(scanOf(0, 2, false, 1, 1), {QStringLiteral("/in/x.ppt")}),
              (Toast{QStringLiteral("엑셀·CSV 는 가져오지 않아요 · ppt 는 pptx 로 저장해서 가져와 주세요"),
                     Kind::failure}));
    EXPECT_EQ(importmessages::nothingToImport(withUndecodableNames(scanOf(0), 1), {QStringLiteral("/in/사진들")}),
              (Toast{QStringLiteral("이름을 읽을 수 없는 파일은 이름을 바꿔서 가져와 주세요"), Kind::failure}));
    // A skipped file with no known reason leaves only the general text, which names the chosen
    // path by its last part. With two paths, as below, no name is given.
    EXPECT_EQ(importmessages::nothingToImport(scanOf(0, 1), {QStringLiteral("/in/사진들")}),
              (Toast{QStringLiteral("사진들 에는 가져올 수 있는 파일이 없어요"), Kind::failure}));
    EXPECT_EQ(importmessages::nothingToImport(scanOf(0), {QStringLiteral("/a"), QStringLiteral("/b")}),
              (Toast{QStringLiteral("가져올 수 있는 파일이 없어요"), Kind::failure}));
}

} // namespace
} // namespace quorlin::ui::window
