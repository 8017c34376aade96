#include "capture/fileimporter.h"

#include "capturefixture.h"
#include "platform/eventnames.h"
#include "processing/officepackages.h"
#include "support/logcapture.h"
#include "storage/datalayout.h"
#include "support/eventpolls.h"
#include "support/pdffiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorlin;
using namespace quorlin::test;
using capture::FileImporter;
using capture::FileImportError;
using capture::ImportableScan;
using Kind = FileImportError::Kind;

namespace {

QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class FileImporterTest : public CaptureFixture {
protected:
    // Imports on a worker thread, as the application does, and delivers what it posted.
    Result<storage::Source, FileImportError> import(const QString &path, bool withQueue = true)
    {
        const storage::SourceRepository &repository = *m_repository;
        const capture::WakeQueue wake = withQueue ? wakeCounter() : capture::WakeQueue();
        auto result = QtConcurrent::run([&] {
                          return FileImporter::importFile(path, repository, wake);
                      }).result();
        deliverEvents();
        return result;
    }

    // Nothing was stored, posted or woken.
    void expectNothingWritten()
    {
        EXPECT_EQ(rowCount(), 0);
        EXPECT_EQ(storedFiles(), QStringList());
        EXPECT_EQ(eventNames(), QStringList());
        EXPECT_EQ(m_wakes, 0);
    }
};

TEST_F(FileImporterTest, EachKindIsStoredWithItsRowAndCopy)
{
    writeTextPdf(inbox(QStringLiteral("paper.pdf")), {QStringLiteral("논문 요약")});
    writeInbox(QStringLiteral("report.docx"), wordFile(wordParagraph("보고서")));
    writeInbox(QStringLiteral("deck.ppsx"), presentationFile({"발표"}));
    writeInbox(QStringLiteral("letter.rtf"), R"({\rtf1\ansi\uc1 \u54200?\u51648?\par})");
    writeInbox(QStringLiteral("notes.md"), "# 메모\n");
    writeInbox(QStringLiteral("SHOUT.MD"), "big");
    writeInbox(QStringLiteral("empty.txt"), QByteArray());
    writeInbox(QStringLiteral("photo.jpg"), pngBytes());
    writeInbox(QStringLiteral("Scan.PNG"), pngBytes());

    const struct {
        const char *name;
        const char *application;
        std::optional<QString> content;
    } cases[] = {
        {"paper.pdf", "PDF", QStringLiteral("논문 요약")},
        {"report.docx", "Word", QStringLiteral("보고서")},
        {"deck.ppsx", "PowerPoint", std::nullopt /* checked below */},
        {"letter.rtf", "RTF", QStringLiteral("편지\n")},
        {"notes.md", "MD", QStringLiteral("# 메모\n")},
        // Markdown in capitals is text too: the scan and the import share one table.
        {"SHOUT.MD", "MD", QStringLiteral("big")},
        {"empty.txt", "TXT", QString()},
        {"photo.jpg", "Image", std::nullopt},
        {"Scan.PNG", "Image", std::nullopt},
    };
    int imported = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const auto result = import(inbox(name));
        ASSERT_TRUE(result.ok()) << result.error().logText().toStdString();
        ++imported;
        const storage::Source &source = result.value();

        EXPECT_EQ(source.type, storage::SourceType::file);
        EXPECT_EQ(source.application, QString::fromLatin1(c.application));
        EXPECT_EQ(source.windowTitle, name);
        EXPECT_EQ(source.title, std::nullopt);
        EXPECT_EQ(source.folder, std::nullopt);
        EXPECT_EQ(source.processingStatus, storage::ProcessingStatus::pending);
        EXPECT_EQ(source.markdownStatus, storage::MarkdownStatus::pending);
        if (name == u"deck.ppsx") {
            EXPECT_TRUE(source.content && source.content->contains(u"발표"));
        } else {
            EXPECT_EQ(source.content, c.content);
        }

        // The copy: an upper-case UUID with the extension as written, bytes unchanged.
        const QString extension = name.mid(name.lastIndexOf(u'.') + 1);
        ASSERT_TRUE(source.filePath);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^raw/files/[0-9A-F]{8}(-[0-9A-F]{4}){3}-"
                                                      "[0-9A-F]{12}\\.")
                                       + QRegularExpression::escape(extension) + u'$')
                        .match(*source.filePath)
                        .hasMatch())
            << source.filePath->toStdString();
        EXPECT_EQ(readFile(locations().resolve(*source.filePath)), readFile(inbox(name)));

        EXPECT_EQ(stored(source.id), source) << "returned exactly as written";
        EXPECT_EQ(m_wakes, imported);
        ASSERT_EQ(m_events.size(), imported);
        EXPECT_EQ(m_events.back().name, events::sourceSaved);
        EXPECT_EQ(m_events.back().userInfo, (QVariantMap{{events::keys::id, source.id}}));
        EXPECT_TRUE(m_events.back().onGuiThread);
    }
    EXPECT_EQ(rowCount(), imported);
    EXPECT_EQ(storedFiles().size(), imported);
}

TEST_F(FileImporterTest, LogsTheKindsLine)
{
    writeTextPdf(inbox(QStringLiteral("two.pdf")), {QStringLiteral("a"), QStringLiteral("b")});
    const QByteArray content =
        R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body>)"
        R"(<office:text><text:p>x</text:p></office:text></office:body></office:document-content>)";
    writeInbox(QStringLiteral("a.odt"), officePackage({{QStringLiteral("content.xml"), content}}));
    writeInbox(QStringLiteral("t.txt"), "t");
    writeInbox(QStringLiteral("i.png"), pngBytes());
    LogCapture log;
    for (const QString name : {"two.pdf", "a.odt", "t.txt", "i.png"})
        ASSERT_TRUE(import(inbox(name)).ok()) << name.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Imported PDF: two.pdf (2 pages)")), 1);
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Imported ODT: a.odt")), 1);
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Imported text file: t.txt")), 1);
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Imported image: i.png")), 1);
}

TEST_F(FileImporterTest, RefusedFilesLeaveNothingBehind)
{
    writeInbox(QStringLiteral("data.CSV"), "a,b\n");
    writeInbox(QStringLiteral("book.xlsx"), wordFile(wordParagraph("cells")));
    writeInbox(QStringLiteral("slides.PPT"), "legacy");
    writeInbox(QStringLiteral("show.pps"), "legacy");
    writeInbox(QStringLiteral("README"), "no extension");
    writeInbox(QStringLiteral("archive.zip"), "PK");
    writeInbox(QStringLiteral("blank.docx"), wordFile(wordParagraph("  ")));
    writeInbox(QStringLiteral("scan.rtf"), R"({\rtf1{\pict 00}\par})");
    writeInbox(QStringLiteral("legacy.doc"), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");

    const struct {
        const char *name;
        Kind kind;
        const char *text;
    } cases[] = {
        {"data.CSV", Kind::unsupportedType, "CSV"},
        {"book.xlsx", Kind::unsupportedType, "xlsx"},
        {"slides.PPT", Kind::legacyOffice, "PPT"},
        {"show.pps", Kind::legacyOffice, "pps"},
        {"README", Kind::unsupportedType, ""},
        {"archive.zip", Kind::unsupportedType, "zip"},
        {"blank.docx", Kind::readFailed, "Cannot read document: blank.docx"},
        {"scan.rtf", Kind::readFailed, "Cannot read document: scan.rtf"},
        {"legacy.doc", Kind::readFailed, "Cannot read document: legacy.doc"},
        // A file that is gone by the time it is imported.
        {"missing.pdf", Kind::copyFailed, nullptr},
        {"missing.txt", Kind::copyFailed, nullptr},
        {"missing.png", Kind::copyFailed, nullptr},
        {"missing.docx", Kind::readFailed, "Cannot read document: missing.docx"},
    };
    for (const auto &c : cases) {
        const auto result = import(inbox(QString::fromLatin1(c.name)));
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error().kind(), c.kind) << c.name;
        if (c.text) {
            EXPECT_EQ(result.error().text(), QString::fromUtf8(c.text)) << c.name;
        }
    }
    expectNothingWritten();
}

// A text file of hundreds of megabytes used to be decoded whole into one row, which stalled
// every later start. The cap is inclusive; one byte over is refused before anything is copied.
TEST_F(FileImporterTest, TextAboveTheCapIsRefusedAndLeavesNothing)
{
    const qint64 cap = FileImporter::maximumTextBytes;
    writeInbox(QStringLiteral("over.txt"), QByteArray(cap + 1, 'a'));
    writeInbox(QStringLiteral("over.md"), QByteArray(cap + 1, 'a'));
    for (const QString name : {"over.txt", "over.md"}) {
        const auto refused = import(inbox(name));
        ASSERT_FALSE(refused.ok()) << name.toStdString();
        EXPECT_EQ(refused.error().kind(), Kind::tooLarge) << name.toStdString();
        EXPECT_EQ(refused.error().text(), name);
    }
    expectNothingWritten();

    writeInbox(QStringLiteral("exact.txt"), QByteArray(cap, 'a'));
    const auto accepted = import(inbox(QStringLiteral("exact.txt")));
    ASSERT_TRUE(accepted.ok());
    EXPECT_EQ(accepted.value().content->size(), cap);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(storedFiles().size(), 1);
}

TEST_F(FileImporterTest, PdfWithoutTextIsImportedWithoutContent)
{
    writeTextPdf(inbox(QStringLiteral("scan.pdf")), {QString()});
    const auto result = import(inbox(QStringLiteral("scan.pdf")));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().content, std::nullopt);
    EXPECT_EQ(result.value().application, QStringLiteral("PDF"));
    EXPECT_EQ(storedFiles().size(), 1);
}

TEST_F(FileImporterTest, ImportWithoutQueueStillAnnounces)
{
    writeInbox(QStringLiteral("a.txt"), "a");
    ASSERT_TRUE(import(inbox(QStringLiteral("a.txt")), /*withQueue=*/false).ok());
    EXPECT_EQ(eventNames(), QStringList{events::sourceSaved});
    EXPECT_EQ(rowCount(), 1);
}

// A failed copy used to be logged and the row written anyway: an image then had neither file
// nor content. Now the import fails and writes nothing.
TEST_F(FileImporterTest, FailedCopyWritesNothing)
{
    ASSERT_TRUE(QDir(locations().filesDirectory()).removeRecursively());
    writeFile(locations().filesDirectory(), "a plain file where the folder belongs");
    writeInbox(QStringLiteral("photo.png"), pngBytes());
    writeInbox(QStringLiteral("notes.txt"), "text");
    writeTextPdf(inbox(QStringLiteral("paper.pdf")), {QStringLiteral("text")});
    writeInbox(QStringLiteral("report.docx"), wordFile(wordParagraph("text")));

    LogCapture log;
    for (const QString name : {"photo.png", "notes.txt", "paper.pdf", "report.docx"}) {
        const auto result = import(inbox(name));
        ASSERT_FALSE(result.ok()) << name.toStdString();
        EXPECT_EQ(result.error().kind(), Kind::copyFailed) << name.toStdString();
    }
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(eventNames(), QStringList());
    EXPECT_EQ(m_wakes, 0);
    int copyLines = 0;
    for (const QString &line : log.lines())
        copyLines += line.startsWith(QStringLiteral("[Quorlin] File copy failed: ")) ? 1 : 0;
    EXPECT_EQ(copyLines, 4);
}

// Failures after the copy used to leave the copy in "raw/files" with no row referring to it.
TEST_F(FileImporterTest, FailureAfterTheCopyRemovesIt)
{
    writeInbox(QStringLiteral("broken.pdf"), "%PDF-1.4 nothing else");
    writeInbox(QStringLiteral("locked.pdf"), passwordProtectedPdf());
    writeInbox(QStringLiteral("latin1.txt"), "caf\xE9");
    const struct {
        const char *name;
        const char *text;
    } cases[] = {
        {"broken.pdf", "Cannot open PDF: broken.pdf"},
        {"locked.pdf", "Cannot open PDF: locked.pdf"},
        {"latin1.txt", nullptr},
    };
    for (const auto &c : cases) {
        const auto result = import(inbox(QString::fromLatin1(c.name)));
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error().kind(), Kind::readFailed) << c.name;
        if (c.text) {
            EXPECT_EQ(result.error().text(), QString::fromLatin1(c.text));
        } else {
            EXPECT_TRUE(result.error().text().startsWith(u"Cannot read text file: "))
                << result.error().text().toStdString();
        }
    }
    expectNothingWritten();
}

TEST_F(FileImporterTest, FailedDatabaseWriteRemovesTheCopy)
{
    writeInbox(QStringLiteral("a.txt"), "a");
    writeInbox(QStringLiteral("b.png"), pngBytes());
    m_queue->close();
    for (const QString name : {"a.txt", "b.png"}) {
        const auto result = import(inbox(name));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind(), Kind::database);
        ASSERT_TRUE(result.error().databaseError());
        EXPECT_TRUE(result.error().databaseError()->isClosed());
    }
    EXPECT_EQ(storedFiles(), QStringList());
    EXPECT_EQ(eventNames(), QStringList());
    EXPECT_EQ(m_wakes, 0);
}

TEST_F(FileImporterTest, RtfdPackageIsCopiedWhole)
{
    writeInbox(QStringLiteral("Letter.rtfd/TXT.rtf"), R"({\rtf1 package text})");
    writeInbox(QStringLiteral("Letter.rtfd/picture.png"), pngBytes());
    const auto result = import(inbox(QStringLiteral("Letter.rtfd/")));
    ASSERT_TRUE(result.ok()) << result.error().logText().toStdString();
    EXPECT_EQ(result.value().application, QStringLiteral("RTFD"));
    EXPECT_EQ(result.value().windowTitle, QStringLiteral("Letter.rtfd"));
    EXPECT_EQ(result.value().content, QStringLiteral("package text"));
    const QString copy = locations().resolve(*result.value().filePath);
    EXPECT_EQ(readFile(copy + QStringLiteral("/TXT.rtf")), R"({\rtf1 package text})");
    EXPECT_EQ(readFile(copy + QStringLiteral("/picture.png")), pngBytes());
}

// A program killed while it read an imported file left its complete copy in "raw/files" under
// the final name, with no row, where no sweep looked. The copy now keeps an in-progress name
// until its row is written. The file is a pipe here, so the test holds the import between the
// copy and the read of the text, where the kill came.
//
// The importer opens the pipe twice: for the copy, which reads nothing from a pipe (it has no
// size), and for the text. The test holds one write end open from the first open to the end:
// every open then returns at once, the text read cannot end before the test lets it, and what
// is written stays in the pipe while that end is open. A write end opened and closed for each
// open raced the importer: its second open could meet the first end before that closed, and
// read an empty text; text written while only the copy had the pipe open was dropped when the
// copy closed it.
TEST_F(FileImporterTest, TheCopyKeepsItsInProgressNameUntilTheRowIsWritten)
{
    const QString path = inbox(QStringLiteral("long.txt"));
    ASSERT_TRUE(QDir().mkpath(inbox()));
    const QByteArray pipePath = QFile::encodeName(path);
    ASSERT_EQ(::mkfifo(pipePath.constData(), 0600), 0);
    const QByteArray text = "긴 글\n";
    const storage::SourceRepository &repository = *m_repository;
    QFuture<Result<storage::Source, FileImportError>> running =
        QtConcurrent::run([&] { return FileImporter::importFile(path, repository); });
    // Gives any open of the pipe still to come a writer that ends at once, so an importer that
    // opens it in another order or more often ends, and fails the test instead of hanging it.
    const auto releaseImport = [&] {
        processEventsUntil([&] {
            if (const int end = ::open(pipePath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                end >= 0)
                ::close(end);
            return running.isFinished();
        });
    };
    // Opened once the importer has opened its end for the copy (without a reader the open
    // fails), so an import that never opens the pipe fails the test instead of hanging it.
    int writeEnd = -1;
    processEventsUntil([&] {
        writeEnd = ::open(pipePath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writeEnd >= 0 || running.isFinished();
    });
    if (writeEnd < 0)
        releaseImport();
    ASSERT_GE(writeEnd, 0) << "the importer never opened the pipe";
    // Between the copy's read end and the text's the importer holds none, and a write to a pipe
    // nobody reads fails (and raises SIGPIPE). This end reads nothing; it only keeps one open.
    const int readEnd = ::open(pipePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(readEnd, 0);

    const QRegularExpression copyName(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.txt"));
    const auto copies = [&] { return storedFiles().filter(copyName); };
    const bool copied = processEventsUntil([&] { return !copies().isEmpty(); });
    // The text read cannot end while the write end is open, so nothing can be stored yet.
    const QStringList whileReading = copies();
    const qint64 rowsWhileReading = rowCount();
    EXPECT_EQ(::write(writeEnd, text.constData(), size_t(text.size())), text.size());
    // Closed once the text read has taken the text (the copy and the test's read end read
    // nothing). Closed before the importer opened the pipe for the text, the write end would
    // leave that open waiting for a writer that never comes.
    const bool taken = processEventsUntil([&] {
        int unread = -1;
        return (::ioctl(writeEnd, FIONREAD, &unread) == 0 && unread == 0) || running.isFinished();
    });
    ::close(writeEnd);
    ::close(readEnd);
    releaseImport();
    const auto result = running.result();
    ASSERT_TRUE(copied) << storedFiles().join(u' ').toStdString();
    EXPECT_TRUE(taken) << "the text was never read";
    ASSERT_EQ(whileReading.size(), 1);
    EXPECT_TRUE(whileReading.first().endsWith(storage::DataLayout::inProgressCopySuffix))
        << whileReading.first().toStdString();
    EXPECT_EQ(rowsWhileReading, 0);
    ASSERT_TRUE(result.ok()) << result.error().logText().toStdString();
    ASSERT_TRUE(result.value().filePath);
    EXPECT_EQ(storedFiles(), QStringList{QFileInfo(*result.value().filePath).fileName()});
    EXPECT_FALSE(result.value().filePath->endsWith(storage::DataLayout::inProgressCopySuffix));
    EXPECT_TRUE(QFileInfo::exists(locations().resolve(*result.value().filePath)));
    EXPECT_EQ(result.value().content, QString::fromUtf8(text));
    EXPECT_EQ(stored(result.value().id), result.value());
}

// A quit while an import is still reading its file: the quit stops waiting for it, and the
// import keeps nothing (no copy, no row) and names the file for the next start to tell. The
// pipe stands for a file whose reading takes longer than the quit may wait.
TEST_F(FileImporterTest, AQuitStopsAnImportStillRunningAndKeepsNothing)
{
    using namespace std::chrono_literals;
    const QString path = inbox(QStringLiteral("large.txt"));
    ASSERT_TRUE(QDir().mkpath(inbox()));
    const QByteArray pipePath = QFile::encodeName(path);
    ASSERT_EQ(::mkfifo(pipePath.constData(), 0600), 0);
    const storage::SourceRepository &repository = *m_repository;
    QFuture<Result<storage::Source, FileImportError>> running =
        QtConcurrent::run([&] { return FileImporter::importFile(path, repository); });
    int writeEnd = -1;
    processEventsUntil([&] {
        writeEnd = ::open(pipePath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writeEnd >= 0 || running.isFinished();
    });
    ASSERT_GE(writeEnd, 0) << "the importer never opened the file";
    LogCapture log;
    QFuture<QStringList> quit = QtConcurrent::run([] { return FileImporter::finishImports(0ms, 60s); });
    const bool stopping = processEventsUntil([&] {
        return log.countStartingWith(QStringLiteral("[Quorlin] Quitting: 1 import(s)")) == 1;
    });
    // The text read ends now; the import finds the quit before it stores anything. The importer
    // opens the file once to copy it and once to read it, and a slow build may reach the second
    // open only after this close: every reader that comes is given a writer that leaves at once,
    // so each of its reads ends.
    ::close(writeEnd);
    ASSERT_TRUE(stopping);
    const bool ended = processEventsUntil([&] {
        const int writer = ::open(pipePath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
        return running.isFinished();
    });
    ASSERT_TRUE(ended) << "the import never finished";
    EXPECT_EQ(quit.result(), QStringList{path});
    const auto result = running.result();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), Kind::abandoned);
    EXPECT_EQ(result.error().text(), QStringLiteral("large.txt"));
    deliverEvents();
    expectNothingWritten();
    EXPECT_EQ(FileImporter::takeNotImportedAtQuit(), QStringList{path});

    // A quit with nothing running waits for nothing and names nothing.
    EXPECT_EQ(FileImporter::finishImports(0ms, 0ms), QStringList());
    // Imports started after a quit are not stopped by it.
    writeInbox(QStringLiteral("after.txt"), "뒤에 고른 파일");
    EXPECT_TRUE(import(inbox(QStringLiteral("after.txt"))).ok());
}

// What a quit stopped is kept for the next start, once.
TEST_F(FileImporterTest, FilesStoppedAtQuitAreToldOnceAtTheNextStart)
{
    EXPECT_EQ(FileImporter::takeNotImportedAtQuit(), QStringList());
    FileImporter::rememberNotImportedAtQuit({QStringLiteral("/a/1.pdf")});
    FileImporter::rememberNotImportedAtQuit({QStringLiteral("/a/2.pdf")});
    EXPECT_EQ(FileImporter::takeNotImportedAtQuit(), (QStringList{QStringLiteral("/a/1.pdf"), QStringLiteral("/a/2.pdf")}));
    EXPECT_EQ(FileImporter::takeNotImportedAtQuit(), QStringList());
}

// A notice posted before a test began belongs to an earlier test: the fixture does not hand it
// to the new one. An import's "sourceSaved" queued just as the test before stopped turning the
// event loop reached the quit test on a loaded machine and failed its check that nothing was
// posted.
TEST(CaptureFixtureTest, ANoticeLeftByAnEarlierTestIsNotSeen)
{
    struct Later : CaptureFixture {
        using CaptureFixture::eventNames;
        using CaptureFixture::SetUp;
        using CaptureFixture::TearDown;
        void TestBody() override {}
    };
    platform::EventBus::instance().post(events::sourceSaved, {{events::keys::id, QStringLiteral("EARLIER")}});
    Later later;
    later.SetUp();
    QCoreApplication::processEvents();
    EXPECT_EQ(later.eventNames(), QStringList());
    // What is posted once it listens is its own.
    platform::EventBus::instance().post(events::sourceSaved, {{events::keys::id, QStringLiteral("LATER")}});
    QCoreApplication::processEvents();
    EXPECT_EQ(later.eventNames(), QStringList{events::sourceSaved});
    later.TearDown();
}

class FileScanTest : public CaptureFixture {};

TEST_F(FileScanTest, FolderIsWalkedInNaturalOrder)
{
    for (const QString name : {"b.pdf", "a.txt", "img10.png", "img2.png", ".hidden.md",
                               "sheet.xlsx", "old.ppt"})
        writeInbox(QStringLiteral("drop/") + name, "x");
    const ImportableScan scan = FileImporter::collectImportable({inbox(QStringLiteral("drop"))}, 500);
    EXPECT_EQ(scan.files, QStringList({inbox(QStringLiteral("drop/a.txt")),
                                       inbox(QStringLiteral("drop/b.pdf")),
                                       inbox(QStringLiteral("drop/img2.png")),
                                       inbox(QStringLiteral("drop/img10.png"))}));
    EXPECT_EQ(scan.skippedCount, 2);
    EXPECT_EQ(scan.spreadsheetCount, 1);
    EXPECT_EQ(scan.legacyPresentationCount, 1);
    EXPECT_FALSE(scan.reachedLimit);
}

// Names that are not UTF-8 used to vanish from a scan: QDir does not list them, and a path
// decoded from them names nothing, so they were neither imported nor counted.
TEST_F(FileScanTest, NamesThatAreNotUtf8AreCountedAndToldApart)
{
    // Made by their bytes: a QString cannot name them.
    const auto makeRaw = [&](const QByteArray &relative) {
        const QByteArray path = QFile::encodeName(inbox()) + relative;
        const int made = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(made, 0) << path.toStdString();
        ASSERT_EQ(::write(made, "x", 1), 1);
        ::close(made);
    };
    writeInbox(QStringLiteral("plain/ok.txt"), "ok");
    makeRaw("plain/bad\xff\xfename.txt");
    makeRaw("plain/\xc3(.md");
    writeInbox(QStringLiteral("deep/inner/keep.md"), "ok");
    makeRaw("deep/inner/x\xff.pdf");
    makeRaw("deep/.hid\xff" "den.txt"); // hidden: neither returned nor counted
    ASSERT_TRUE(QDir().mkpath(inbox(QStringLiteral("deep"))));
    ASSERT_EQ(::mkdir((QFile::encodeName(inbox()) + "deep/dir\xfe").constData(), 0700), 0);
    makeRaw("deep/dir\xfe/y.txt");

    const struct {
        const char *name;
        QStringList given;
        QStringList files;
        int skipped;
    } cases[] = {
        {"a folder", {inbox(QStringLiteral("plain"))}, {inbox(QStringLiteral("plain/ok.txt"))}, 2},
        // A folder that cannot be named cannot be walked: it counts once.
        {"nested, hidden, and a folder", {inbox(QStringLiteral("deep"))}, {inbox(QStringLiteral("deep/inner/keep.md"))}, 2},
        {"given as a path", {QFile::decodeName(QFile::encodeName(inbox()) + "plain/bad\xff\xfename.txt")}, {}, 1},
        {"a missing path", {inbox(QStringLiteral("plain/gone.txt"))}, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ImportableScan scan = FileImporter::collectImportable(c.given, 500);
        EXPECT_EQ(scan.files, c.files);
        EXPECT_EQ(scan.skippedCount, c.skipped);
        EXPECT_EQ(scan.undecodableNameCount, c.skipped);
    }
}

TEST_F(FileScanTest, NestedHiddenAndLinkedEntries)
{
    writeInbox(QStringLiteral("tree/a.md"), "x");
    writeInbox(QStringLiteral("tree/B/c.txt"), "x");
    writeInbox(QStringLiteral("tree/b2.txt"), "x");
    writeInbox(QStringLiteral("tree/z.TXT"), "x");
    writeInbox(QStringLiteral("tree/.git/config.txt"), "x");
    writeInbox(QStringLiteral("tree/Doc.rtfd/TXT.rtf"), "x");
    writeInbox(QStringLiteral("elsewhere/linked.txt"), "x");
    ASSERT_TRUE(QFile::link(inbox(QStringLiteral("elsewhere/linked.txt")),
                            inbox(QStringLiteral("tree/link.txt"))));
    ASSERT_TRUE(QFile::link(inbox(QStringLiteral("elsewhere")), inbox(QStringLiteral("tree/dir"))));

    const ImportableScan scan = FileImporter::collectImportable({inbox(QStringLiteral("tree"))}, 500);
    // Subfolder files interleave with the folder's own by full path; hidden folders, links and
    // the RTFD package's insides are neither returned nor counted.
    EXPECT_EQ(scan.files, QStringList({inbox(QStringLiteral("tree/a.md")),
                                       inbox(QStringLiteral("tree/B/c.txt")),
                                       inbox(QStringLiteral("tree/b2.txt")),
                                       inbox(QStringLiteral("tree/z.TXT"))}));
    EXPECT_EQ(scan.skippedCount, 0);
}

TEST_F(FileScanTest, GivenOrderLimitAndMissingPaths)
{
    writeInbox(QStringLiteral("z.txt"), "x");
    writeInbox(QStringLiteral("a.pdf"), "x");
    writeInbox(QStringLiteral("m.png"), "x");
    writeInbox(QStringLiteral("late.csv"), "x");
    writeInbox(QStringLiteral("late.pps"), "x");
    const ImportableScan scan = FileImporter::collectImportable(
        {inbox(QStringLiteral("z.txt")), inbox(QStringLiteral("gone.txt")),
         inbox(QStringLiteral("a.pdf")), inbox(QStringLiteral("m.png")),
         inbox(QStringLiteral("late.csv")), inbox(QStringLiteral("late.pps"))},
        2);
    EXPECT_EQ(scan.files, QStringList({inbox(QStringLiteral("z.txt")), inbox(QStringLiteral("a.pdf"))}));
    EXPECT_TRUE(scan.reachedLimit);
    // Files past the limit are still judged and counted.
    EXPECT_EQ(scan.skippedCount, 2);
    EXPECT_EQ(scan.spreadsheetCount, 1);
    EXPECT_EQ(scan.legacyPresentationCount, 1);

    EXPECT_EQ(FileImporter::collectImportable({inbox(QStringLiteral("gone"))}, 10), ImportableScan());
    EXPECT_EQ(FileImporter::collectImportable({}, 10), ImportableScan());
}

TEST_F(FileScanTest, FolderThatCannotBeListedIsJudgedAsItself)
{
    if (getuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    writeInbox(QStringLiteral("locked/inside.txt"), "x");
    QFile::setPermissions(inbox(QStringLiteral("locked")), QFileDevice::WriteOwner);
    const ImportableScan scan = FileImporter::collectImportable({inbox(QStringLiteral("locked"))}, 10);
    QFile::setPermissions(inbox(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(scan.files, QStringList());
    EXPECT_EQ(scan.skippedCount, 1);
}

} // namespace
