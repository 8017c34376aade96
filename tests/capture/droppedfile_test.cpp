/*
 * Tests how dropped and pasted content reaches a staging folder: files and folders are copied,
 * image data is written to a file named by its capture time, and the program's own drag text is
 * refused. A drop's mime data goes through itemsOf to stage, and a paste goes straight to
 * pasteboardFiles, which follows a different order of preference. Names that collide get a
 * random-looking suffix, also when saves run at the same time. The purge tests set modification
 * times by hand and check them against age, the paths drafts hold and the process id in a drop
 * folder's name.
 */
#include "capture/droppedfile.h"

#include "support/logcapture.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace quorlin;
using namespace quorlin::test;
using capture::DroppedFile;
using capture::DropStagingError;

namespace {

// Encodes a small picture in memory. Qt reads and writes TIFF through a plugin, so the check names
// the format when that is not installed, instead of letting an empty array fail a later check.
QByteArray imageBytes(const char *format, QColor colour = Qt::red)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

// Originals live under "inbox" and copies under "support/dropped" of one temporary folder. The
// fixture does not create the staging folder, so the calls under test have to.
class DroppedFileTest : public ::testing::Test {
protected:
    QString staging() const { return m_dir.filePath(QStringLiteral("support/dropped")); }
    QString inbox(const QString &name) const { return m_dir.filePath(QStringLiteral("inbox/") + name); }
    QString writeInbox(const QString &name, const QByteArray &bytes)
    {
        writeFile(inbox(name), bytes);
        return inbox(name);
    }
    QStringList stagedNames() const
    {
        // The filter has no QDir::Hidden, so names that begin with a dot are not listed. A staging
        // folder that does not exist gives an empty list.
        return QDir(staging()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Through the system call: Qt sets file times only through an open file, and folders do not
    // open as files.
    static void setModified(const QString &path, const QDateTime &time)
    {
        const qint64 ms = time.toMSecsSinceEpoch();
        // The access time stays as it is. The modification time is split into seconds and
        // nanoseconds: 1500 ms becomes 1 s and 500000000 ns.
        const timespec times[2] = {{UTIME_OMIT, UTIME_OMIT}, {ms / 1000, (ms % 1000) * 1000000}};
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0)
            << path.toStdString();
    }

    QTemporaryDir m_dir;
};

// "-" and eight characters of a UUID before the extension, as a pattern over a file name.
QRegularExpression suffixed(const QString &base, const QString &extension)
{
    // The base is escaped because names such as "07.05.02" hold dots, which would otherwise match
    // any character. For "README" without an extension the pattern accepts "README-1a2b3c4d".
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(base)
                              + QStringLiteral("-[0-9a-f]{8}")
                              + (extension.isEmpty() ? QString() : QStringLiteral("\\.") + extension)
                              + QStringLiteral("$"));
}

TEST_F(DroppedFileTest, TheProgramsOwnDragTextIsRefusedBelowTheSizeLimit)
{
    // The size is that of the whole result: "quorlin-chat:" has 13 bytes, so size - 13 letters
    // follow it. The two chat cases thus lie exactly on either side of the limit, which is itself
    // no longer refused.
    const auto padded = [](const QByteArray &prefix, qint64 size) {
        return prefix + QByteArray(size - prefix.size(), 'a');
    };
    // To be refused, the text must start with a known prefix at its first byte, be valid UTF-8 and
    // stay below the limit. Each accepted case breaks one of these, and "quorlin-promo:" shows
    // that the program's name alone is not enough.
    const struct {
        const char *name;
        QByteArray bytes;
        bool refused;
    } cases[] = {
        {"chat, one byte short", padded("quorlin-chat:", DroppedFile::internalDragTestLimit - 1), true},
        {"chat, at the limit", padded("quorlin-chat:", DroppedFile::internalDragTestLimit), false},
        {"memos", "quorlin-memos:A,B", true},
        {"folder", "quorlin-folder:Projects/2024", true},
        {"wiki", "quorlin-wiki:W1", true},
        {"promotion rows", "quorlin-promo:S1", false},
        {"prefix further in", " quorlin-memos:A", false},
        {"not UTF-8", QByteArray("quorlin-memos:A\xff\xfe"), false},
        {"empty", QByteArray(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeInbox(QStringLiteral("drag.txt"), c.bytes);
        const auto received = DroppedFile::receiveFile(path, staging());
        // Has to stop the case on a mismatch, since error() and path() below each need the
        // matching outcome.
        ASSERT_EQ(received.ok(), !c.refused);
        if (c.refused) {
            EXPECT_TRUE(received.error().isInternalDrag());
        } else {
            EXPECT_EQ(readFile(received->path()), c.bytes);
            // Clears the accepted copy, so the empty listing after the loop proves that the
            // refused files left nothing behind.
            QFile::remove(received->path());
        }
    }
    EXPECT_EQ(stagedNames(), QStringList());
}

TEST_F(DroppedFileTest, ReceivedFilesAndFoldersAreStagedUnderUniqueNames)
{
    // Two folders hold files of the same name, so the second copy of each pair must find its plain
    // name taken.
    const QString first = writeInbox(QStringLiteral("one/보고서.txt"), "first");
    const QString second = writeInbox(QStringLiteral("two/보고서.txt"), "second");
    const QString bare = writeInbox(QStringLiteral("one/README"), "r1");
    const QString bareAgain = writeInbox(QStringLiteral("two/README"), "r2");
    writeInbox(QStringLiteral("folder/inner/deep.md"), "deep");
    writeInbox(QStringLiteral("folder/.hidden"), "h");

    const auto a = DroppedFile::receiveFile(first, staging());
    const auto b = DroppedFile::receiveFile(second, staging());
    const auto c = DroppedFile::receiveFile(bare, staging());
    const auto d = DroppedFile::receiveFile(bareAgain, staging());
    const auto e = DroppedFile::receiveFile(inbox(QStringLiteral("folder")), staging());
    ASSERT_TRUE(a && b && c && d && e);

    // The first copy keeps its name as it was; the suffix appears only on a collision.
    EXPECT_EQ(a->path(), QDir(staging()).filePath(QStringLiteral("보고서.txt")));
    EXPECT_TRUE(suffixed(QStringLiteral("보고서"), QStringLiteral("txt"))
                    .match(QFileInfo(b->path()).fileName())
                    .hasMatch())
        << b->path().toStdString();
    EXPECT_TRUE(suffixed(QStringLiteral("README"), {}).match(QFileInfo(d->path()).fileName()).hasMatch());
    EXPECT_EQ(readFile(a->path()), "first");
    EXPECT_EQ(readFile(b->path()), "second");
    EXPECT_EQ(readFile(c->path()), "r1");
    EXPECT_EQ(readFile(d->path()), "r2");
    // A folder is copied with its subfolders, and hidden files come along too.
    EXPECT_EQ(readFile(e->path() + QStringLiteral("/inner/deep.md")), "deep");
    EXPECT_EQ(readFile(e->path() + QStringLiteral("/.hidden")), "h");
    EXPECT_EQ(a->url(), QUrl::fromLocalFile(a->path()));

    // An empty name falls back to a fixed one, here without a suffix because nothing staged has
    // that name yet.
    EXPECT_EQ(DroppedFile::uniqueDestination({}, staging()),
              QDir(staging()).filePath(QStringLiteral("붙인 파일")));

    // A file that is gone must give an error that can be told from the refusal of the program's
    // own drag.
    const auto missing = DroppedFile::receiveFile(inbox(QStringLiteral("gone.txt")), staging());
    ASSERT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error().isInternalDrag());
}

// Mended: copies kept the original's modification time, so the purge at the next start could
// delete the copy of an old file that a draft had just attached.
TEST_F(DroppedFileTest, StagedCopiesCarryTheTimeOfTheDrop)
{
    const QDateTime longAgo = QDateTime::currentDateTime().addDays(-30);
    const QString file = writeInbox(QStringLiteral("old.txt"), "old");
    writeInbox(QStringLiteral("oldfolder/a.txt"), "a");
    setModified(file, longAgo);
    setModified(inbox(QStringLiteral("oldfolder/a.txt")), longAgo);
    // Set after the file inside was written, since creating an entry renews the folder's own
    // modification time.
    setModified(inbox(QStringLiteral("oldfolder")), longAgo);

    const auto copy = DroppedFile::receiveFile(file, staging());
    const auto folder = DroppedFile::receiveFile(inbox(QStringLiteral("oldfolder")), staging());
    ASSERT_TRUE(copy && folder);
    const QDateTime now = QDateTime::currentDateTime();
    // A copy that kept the original's time would be some 2.6 million seconds old here. The file
    // inside the folder is checked as well as the folder itself.
    for (const QString &path : {copy->path(), folder->path(), folder->path() + QStringLiteral("/a.txt")})
        EXPECT_LT(QFileInfo(path).lastModified().secsTo(now), 60) << path.toStdString();

    // No path is passed as held by a draft, so the copies survive by their age alone.
    DroppedFile::purgeStaging(staging(), now, DroppedFile::stagingMaximumAge, {});
    EXPECT_EQ(stagedNames().size(), 2);
}

TEST_F(DroppedFileTest, ImageDataIsSavedUnderTheCaptureTime)
{
    // Single digits are padded and the colons become dots: 7:05:02 gives "07.05.02" in the file
    // name.
    const QDateTime when(QDate(2024, 3, 9), QTime(7, 5, 2));
    const QByteArray png = imageBytes("PNG");
    const auto first = DroppedFile::saveImageData(png, QStringLiteral("png"), staging(), when);
    // These bytes are no PNG: image data is stored as given, without decoding. The same second and
    // extension force a suffix.
    const auto second = DroppedFile::saveImageData("other", QStringLiteral("png"), staging(), when);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(QFileInfo(first->path()).fileName(), QStringLiteral("캡처 2024-03-09 07.05.02.png"));
    EXPECT_TRUE(suffixed(QStringLiteral("캡처 2024-03-09 07.05.02"), QStringLiteral("png"))
                    .match(QFileInfo(second->path()).fileName())
                    .hasMatch());
    EXPECT_EQ(readFile(first->path()), png);
    EXPECT_EQ(readFile(second->path()), "other");
}

// Mended: the existence test and the write were apart, so two images of one drop saved in the
// same second could both take the free name and one overwrote the other.
TEST_F(DroppedFileTest, ImagesSavedAtOnceNeverShareAFile)
{
    const QDateTime when(QDate(2024, 3, 9), QTime(7, 5, 2));
    constexpr int count = 24;
    // One thread each, all released together, so the saves truly overlap.
    QThreadPool pool;
    // Each task blocks until it is released below. With fewer threads than tasks, some would never
    // start, and the wait for all 24 would not end.
    pool.setMaxThreadCount(count);
    QSemaphore ready;
    QSemaphore go;
    QList<QFuture<QString>> saves;
    for (int i = 0; i < count; ++i)
        saves.append(QtConcurrent::run(&pool, [&, i] {
            // Reports this thread as running, then waits at the gate.
            ready.release();
            go.acquire();
            auto saved = DroppedFile::saveImageData(QByteArray::number(i), QStringLiteral("png"),
                                                    staging(), when);
            // Failure comes back as an empty path, so that the check is made on the test's own
            // thread.
            return saved ? saved->path() : QString();
        }));
    // Returns once all 24 threads have reported; the next line then lets them go together.
    ready.acquire(count);
    go.release(count);
    QSet<QString> paths;
    for (int i = 0; i < count; ++i) {
        const QString path = saves[i].result();
        ASSERT_FALSE(path.isEmpty());
        paths.insert(path);
        // Each save wrote its own number, so a file overwritten by another save shows the wrong
        // one. The count of distinct paths after the loop finds shared names.
        EXPECT_EQ(readFile(path), QByteArray::number(i)) << path.toStdString();
        // A retry suffixes the plain name once, never a suffixed one again.
        const QString name = QFileInfo(path).fileName();
        EXPECT_TRUE(name == QStringLiteral("캡처 2024-03-09 07.05.02.png")
                    || suffixed(QStringLiteral("캡처 2024-03-09 07.05.02"), QStringLiteral("png"))
                           .match(name)
                           .hasMatch())
            << name.toStdString();
    }
    EXPECT_EQ(paths.size(), count);
}

TEST_F(DroppedFileTest, DropsStageFilesElseTheFirstImageData)
{
    const QString file = writeInbox(QStringLiteral("a.pdf"), "%PDF");
    // Local files come first, then image data, whose type decides the extension. A web address is
    // no local file, and plain text is not staged even when it looks like the program's own drag.
    const struct {
        const char *name;
        std::function<void(QMimeData &)> fill;
        QString stagedSuffix; // empty: nothing staged
    } cases[] = {
        {"file URLs win over image data",
         [&](QMimeData &m) {
             m.setUrls({QUrl::fromLocalFile(file)});
             m.setData(QStringLiteral("image/png"), imageBytes("PNG"));
         },
         QStringLiteral("a.pdf")},
        {"PNG", [](QMimeData &m) { m.setData(QStringLiteral("image/png"), imageBytes("PNG")); },
         QStringLiteral(".png")},
        {"TIFF keeps its extension",
         [](QMimeData &m) { m.setData(QStringLiteral("image/tiff"), imageBytes("TIFF")); },
         QStringLiteral(".tiff")},
        {"JPEG", [](QMimeData &m) { m.setData(QStringLiteral("image/jpeg"), imageBytes("JPEG")); },
         QStringLiteral(".jpg")},
        {"a web address only",
         [](QMimeData &m) { m.setUrls({QUrl(QStringLiteral("https://example.com/a.png"))}); }, {}},
        {"plain text", [](QMimeData &m) { m.setText(QStringLiteral("quorlin-memos:A")); }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData mime;
        c.fill(mime);
        // The answer given before the drop must agree with what staging then does.
        EXPECT_EQ(DroppedFile::canStage(mime), !c.stagedSuffix.isEmpty());
        // The items are taken out of the mime data first, and staging works from them without it.
        const QList<DroppedFile> staged = DroppedFile::stage(DroppedFile::itemsOf(mime), staging());
        if (c.stagedSuffix.isEmpty()) {
            EXPECT_TRUE(staged.isEmpty());
            continue;
        }
        ASSERT_EQ(staged.size(), 1);
        EXPECT_TRUE(QFileInfo(staged[0].path()).fileName().endsWith(c.stagedSuffix));
        // The staged file lies directly in the staging folder, not in a subfolder made for the
        // drop.
        EXPECT_EQ(QFileInfo(staged[0].path()).absolutePath(), staging());
        QFile::remove(staged[0].path());
    }
}

// A quit stops a drop's staging: nothing more is copied, and that is no loss to log.
TEST_F(DroppedFileTest, AStoppedStagingCopiesNothing)
{
    test::LogCapture log;
    writeInbox(QStringLiteral("folder/a.txt"), "글");
    DroppedFile::Items items;
    // One file and one folder, so both ways of copying meet the stop.
    items.files = {writeInbox(QStringLiteral("b.pdf"), "%PDF"), inbox(QStringLiteral("folder"))};
    std::stop_source stop;
    // Requested before the call, so the token is already stopped when staging first looks at it.
    stop.request_stop();
    EXPECT_TRUE(DroppedFile::stage(items, staging(), stop.get_token()).isEmpty());
    EXPECT_EQ(stagedNames(), QStringList());
    EXPECT_EQ(log.countStartingWith(QStringLiteral("[Quorlin] Staging a dropped item failed: ")), 0);
}

TEST_F(DroppedFileTest, PasteboardFilesFollowTheirOrder)
{
    const QString file = writeInbox(QStringLiteral("copied.txt"), "c");
    const QUrl fileUrl = QUrl::fromLocalFile(file);
    const struct {
        const char *name;
        std::function<void(QMimeData &)> fill;
        // "none" expects no value at all, which differs from an empty list. The struct has no
        // name, so the cases reach these values through decltype.
        enum { none, sameUrls, stagedPng } expect;
    } cases[] = {
        {"copied files come back themselves",
         [&](QMimeData &m) {
             // The URL is given twice and must come back twice: the list is returned in full,
             // duplicates included, and wins over the text set beside it.
             m.setUrls({fileUrl, fileUrl});
             m.setText(file);
         },
         decltype(cases[0].expect)::sameUrls},
        {"text wins over an image",
         [](QMimeData &m) {
             // Text beats image data here, so a paste that offers both yields no files.
             m.setText(QStringLiteral("글"));
             m.setData(QStringLiteral("image/png"), imageBytes("PNG"));
         },
         decltype(cases[0].expect)::none},
        {"a web address is text",
         [](QMimeData &m) { m.setUrls({QUrl(QStringLiteral("https://example.com"))}); },
         decltype(cases[0].expect)::none},
        {"PNG", [](QMimeData &m) { m.setData(QStringLiteral("image/png"), imageBytes("PNG")); },
         decltype(cases[0].expect)::stagedPng},
        {"TIFF becomes PNG",
         [](QMimeData &m) { m.setData(QStringLiteral("image/tiff"), imageBytes("TIFF", Qt::blue)); },
         decltype(cases[0].expect)::stagedPng},
        {"undecodable TIFF", [](QMimeData &m) { m.setData(QStringLiteral("image/tiff"), "junk"); },
         decltype(cases[0].expect)::none},
        {"JPEG alone is not taken",
         [](QMimeData &m) { m.setData(QStringLiteral("image/jpeg"), imageBytes("JPEG")); },
         decltype(cases[0].expect)::none},
        {"nothing", [](QMimeData &) {}, decltype(cases[0].expect)::none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData mime;
        c.fill(mime);
        const auto files = DroppedFile::pasteboardFiles(mime, staging());
        switch (c.expect) {
        case decltype(c.expect)::none:
            EXPECT_FALSE(files.has_value());
            break;
        case decltype(c.expect)::sameUrls:
            EXPECT_EQ(files, (QList<QUrl>{fileUrl, fileUrl}));
            break;
        // Both PNG and TIFF data end here. A paste turns TIFF into PNG where a drop keeps ".tiff",
        // and so TIFF that cannot be decoded yields nothing.
        case decltype(c.expect)::stagedPng: {
            ASSERT_TRUE(files.has_value());
            ASSERT_EQ(files->size(), 1);
            const QString path = files->first().toLocalFile();
            EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("캡처 ")));
            EXPECT_TRUE(path.endsWith(QStringLiteral(".png")));
            QImage read;
            // Naming the format makes Qt read the bytes as PNG, so TIFF data merely given a ".png"
            // name would fail.
            EXPECT_TRUE(read.load(path, "PNG"));
            // Leaves the folder empty for the check after the loop, which would then show a copy
            // made of the pasted files.
            QFile::remove(path);
            break;
        }
        }
    }
    // Only pasted image data goes to the staging folder.
    EXPECT_EQ(stagedNames(), QStringList());
}

TEST_F(DroppedFileTest, PurgeRemovesOnlyOldEntriesThatNoDraftHolds)
{
    // One fixed time serves both to date the entries and to purge them, so the case of exactly one
    // day does not drift with the clock.
    const QDateTime now = QDateTime::currentDateTime();
    const QString folder = staging();
    const auto at = [&folder](const QString &name) { return QDir(folder).filePath(name); };
    // A drop's own folder: that of an earlier process is what a quit left of an unfinished drop
    // (or of a drop imported long ago) and goes at once; this process may still be copying into
    // its own. Dropped picture data has no original: its folder waits for its age whoever made it.
    DroppedFile::Items files;
    // Nothing exists at this path; it only makes these items a drop of files rather than of
    // picture data.
    files.files = {QStringLiteral("/somewhere/a.txt")};
    // The added word makes the loop below create a folder for this name, as it does for each name
    // containing "folder".
    const QString ours = QFileInfo(DroppedFile::dropFolderIn(folder, files)).fileName() + QStringLiteral(" folder");
    // The next process id stands for another process. The entry is 10 seconds old, so its removal
    // cannot come from its age.
    const QString earlier =
        QStringLiteral(".drop-%1-1a2b3c4d folder").arg(QCoreApplication::applicationPid() + 1);
    DroppedFile::Items picture;
    picture.imageData = "png";
    // Swaps this process's id for the next one, so the name is that of a picture drop made by
    // another process.
    const QString earlierPicture = QFileInfo(DroppedFile::dropFolderIn(folder, picture))
                                       .fileName()
                                       .replace(QString::number(QCoreApplication::applicationPid()),
                                                QString::number(QCoreApplication::applicationPid() + 1))
                                   + QStringLiteral(" folder");
    // Age must exceed the limit: 86401 seconds goes and 86400 stays. A ".drop-" name without a
    // process id, such as ".drop-someone-", is not taken for an earlier process's folder and stays
    // while it is new.
    const struct {
        QString name;
        qint64 age;
        bool kept; // a draft attaches it (or a file in it)
        bool removed;
    } cases[] = {
        {QStringLiteral("over a day.txt"), 86401, false, true},
        {QStringLiteral("exactly a day.txt"), 86400, false, false},
        {QStringLiteral("new.png"), 10, false, false},
        {QStringLiteral("old folder"), 90000, false, true},
        {QStringLiteral("old attachment.png"), 90000, true, false},
        {QStringLiteral("folder with attachment"), 90000, true, false},
        {earlier, 10, false, true},
        {ours, 10, false, false},
        {earlierPicture, 10, false, false},
        {earlierPicture + QStringLiteral(" old"), 90000, false, true},
        {QStringLiteral(".drop-someone-1a2b3c4d folder"), 10, false, false},
    };
    for (const auto &c : cases) {
        const QString path = at(c.name);
        if (c.name.contains(QStringLiteral("folder")))
            writeFile(path + QStringLiteral("/inside.txt"));
        else
            writeFile(path);
        // Comes after the writing, because creating "inside.txt" sets the folder's time to the
        // present.
        setModified(path, now.addSecs(-c.age));
    }
    // Holding a file inside a folder keeps the whole folder. The last path lies outside the
    // staging folder and must not disturb the purge.
    const QSet<QString> kept = {at(QStringLiteral("old attachment.png")),
                                at(QStringLiteral("folder with attachment/inside.txt")),
                                QStringLiteral("/elsewhere/unrelated.png")};
    DroppedFile::purgeStaging(folder, now, DroppedFile::stagingMaximumAge, kept);
    for (const auto &c : cases)
        EXPECT_EQ(QFileInfo::exists(at(c.name)), !c.removed) << c.name.toStdString();

    // A staging folder that was never made is no error.
    DroppedFile::purgeStaging(m_dir.filePath(QStringLiteral("none")), now, 0, {});
}

// /proc refuses new entries whatever the user, so it stands in for a read-only staging folder.
TEST_F(DroppedFileTest, AnUnwritableStagingFolderSkipsAndLogsTheItem)
{
    const QString readOnly = QStringLiteral("/proc");
    const QString file = writeInbox(QStringLiteral("a.txt"), "a");
    writeInbox(QStringLiteral("f/b.txt"), "b");

    const auto received = DroppedFile::receiveFile(file, readOnly);
    ASSERT_FALSE(received.ok());
    // The error must name the file system as its cause, not a refused drag.
    EXPECT_EQ(received.error().kind, DropStagingError::Kind::fileSystem);
    EXPECT_FALSE(DroppedFile::saveImageData("x", QStringLiteral("png"), readOnly).ok());

    // Starts after the direct calls above, so the count below covers the staging call alone.
    LogCapture log;
    DroppedFile::Items items;
    items.files = {file, inbox(QStringLiteral("f"))};
    EXPECT_TRUE(DroppedFile::stage(items, readOnly).isEmpty());
    // One line for the file and one for the folder: the first failure does not stop the second
    // item from being tried.
    EXPECT_EQ(log.countStartingWith(QStringLiteral("[Quorlin] Staging a dropped item failed: ")), 2);
    QMimeData png;
    png.setData(QStringLiteral("image/png"), imageBytes("PNG"));
    // A paste whose image cannot be saved gives no value, the same answer as a paste without
    // files.
    EXPECT_FALSE(DroppedFile::pasteboardFiles(png, readOnly).has_value());
}

} // namespace
