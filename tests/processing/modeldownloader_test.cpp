/*
 * Checks how model archives are installed. A manifest gives version, address, digest and size; the
 * downloader fetches the archive into ".incoming", compares size and digest, unpacks into
 * ".staging", moves the entries into the models folder and writes a version marker. The fixture
 * owns that folder and a fake server: a test scripts the server's answers or plants files, runs an
 * install, then looks at the files, the markers and the Range headers the server recorded. The
 * archive tests call installArchive directly on a file they wrote. Markers decide whether a later
 * run has work to do, so a failed install must not write one.
 */
#include "processing/modeldownloader.h"

#include "support/fakemodelserver.h"
#include "support/testfiles.h"
#include "support/zipwriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace quorlin::processing;
using quorlin::test::FakeModelServer;
using quorlin::test::readFile;
using quorlin::test::writeFile;
using quorlin::test::ZipWriter;
using quorlin::Result;
using Behaviour = FakeModelServer::Behaviour;

namespace {

// 1024 * 1024 * 1024 bytes, the unit behind the "GB" in the message about free space.
constexpr qint64 gib = 1073741824;

// Hashes the bytes in memory, apart from the downloader's own reading of a file. toHex gives
// lower-case letters, and the mismatch test compares actual() with exactly that form.
QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// An embedding archive: the package, the tokenizer files and a folder; big enough to arrive in
// several chunks.
QByteArray embeddingArchive(const QByteArray &packageText = "package v1")
{
    // packageText comes first in the package, so a test can recognise the installed file by its
    // opening bytes. The large entries are stored uncompressed, which keeps the archive above
    // 250000 bytes. The last two entries are what macOS leaves in archives, and they must not
    // reach the models folder.
    ZipWriter zip;
    zip.addStored("bge-m3-seq512-fp16.pt", packageText + QByteArray(200000, 'p'));
    zip.addDeflated("tokenizer.json", R"({"added_tokens": []})");
    zip.addStored("sentencepiece.bpe.model", QByteArray(50000, 's'));
    zip.addStored("assets/vocab.txt", "a\nb\n");
    zip.addStored("__MACOSX/._bge-m3-seq512-fp16.pt", "resource fork");
    zip.addStored(".DS_Store", "finder");
    return zip.bytes();
}

// Smaller than the embedding archive, so a mix-up of the two sizes shows in the progress and space
// checks.
QByteArray rerankerArchive()
{
    ZipWriter zip;
    zip.addStored("bge-reranker-seq256-fp16.pt", QByteArray(100000, 'r'));
    return zip.bytes();
}

// Holds the models folder, the server and the exact bytes it serves, so that a test can compute
// sizes, digests and partial archives from the same source.
class ModelDownloaderTest : public ::testing::Test {
protected:
    // m_models is only a name at this point. The folder does not exist until a test or an install
    // creates it. A failed assertion here keeps the test's body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        ASSERT_TRUE(m_server.start());
        m_models = m_temp.filePath("Models");
        m_model = embeddingArchive();
        m_reranker = rerankerArchive();
        m_server.setArchive("m1.zip", m_model);
        m_server.setArchive("r1.zip", m_reranker);
    }

    // Digest and size are computed from the served bytes, so this manifest is right by
    // construction. A test that needs a wrong one changes its own copy.
    ModelManifest manifest(bool withReranker = true) const
    {
        ModelManifest manifest;
        manifest.model = {"m1", m_server.url("/m1.zip"), sha256Of(m_model), m_model.size()};
        if (withReranker)
            manifest.reranker =
                ModelBundle{"r1", m_server.url("/r1.zip"), sha256Of(m_reranker), m_reranker.size()};
        return manifest;
    }

    QString path(const QString &name) const { return QDir(m_models).filePath(name); }
    // Must agree with the downloader's naming, since tests plant partial archives here for it to
    // find. The version is part of the name, so bytes of one version are not continued with those
    // of another.
    QString incoming(const QString &version) const { return path(".incoming/" + version + ".zip"); }
    // Gives an empty optional for a missing marker and for one that is not readable text.
    std::optional<QString> marker(const QString &name) const
    {
        return ModelDownloader::readVersionMarker(m_models, name);
    }

    // Installs the embedding model alone, with the server scripted as given.
    Result<void, ModelInstallError> installModel(ModelDownloader &downloader)
    {
        // Goes straight to the embedding step, past installAll and its readiness callback. The
        // empty second argument means that no progress is reported.
        return downloader.installEmbeddingModel(manifest(false), {}, m_model.size(), m_model.size());
    }

    // Declared before the server, so the folder is removed only after the server is gone.
    QTemporaryDir m_temp;
    FakeModelServer m_server;
    QString m_models;
    QByteArray m_model;
    QByteArray m_reranker;
};

} // namespace

TEST_F(ModelDownloaderTest, InstallsBothModelsInOrderWithProgressAndReadiness)
{
    ModelDownloader downloader(m_models);
    QList<double> fractions;
    int readyCalls = 0;
    QList<QByteArray> rerankerRequestsAtReady;
    // Outside the range 0 to 1, so it cannot be mistaken for a reported fraction.
    double fractionAtReady = -1;
    const auto result = downloader.installAll(
        manifest(),
        [&] {
            // Runs in the middle of installAll. The server's record is copied at this moment,
            // because afterwards it also holds the reranker's request and would prove nothing
            // about the order.
            ++readyCalls;
            rerankerRequestsAtReady = m_server.rangeHeaders("r1.zip");
            fractionAtReady = fractions.isEmpty() ? -1 : fractions.last();
            // The model's files and marker are in place when search is activated.
            EXPECT_EQ(marker(".model-version"), QString("m1"));
        },
        [&](double fraction) { fractions.append(fraction); });
    ASSERT_TRUE(result.ok()) << result.error().detail().toStdString();

    EXPECT_EQ(readyCalls, 1);
    EXPECT_TRUE(rerankerRequestsAtReady.isEmpty());
    const double total = double(m_model.size() + m_reranker.size());
    // Both archives share one scale, weighted by their bytes: with about 250000 and 100000 bytes,
    // search becomes usable near 250000 / 350000, or 0.71.
    EXPECT_DOUBLE_EQ(fractionAtReady, double(m_model.size()) / total);
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_DOUBLE_EQ(fractions.first(), 0.0);
    EXPECT_DOUBLE_EQ(fractions.last(), 1.0);
    // Progress may stand still but not go back, not even where the second archive begins.
    for (qsizetype i = 1; i < fractions.size(); ++i)
        EXPECT_LE(fractions[i - 1], fractions[i]);

    EXPECT_EQ(marker(".model-version"), QString("m1"));
    EXPECT_EQ(marker(".reranker-version"), QString("r1"));
    EXPECT_TRUE(readFile(path("bge-m3-seq512-fp16.pt")).startsWith("package v1"));
    EXPECT_EQ(readFile(path("assets/vocab.txt")), "a\nb\n");
    EXPECT_TRUE(QFile::exists(path("bge-reranker-seq256-fp16.pt")));
    // Both working folders are gone after a successful install, and the macOS leftovers were never
    // moved in.
    for (const char *gone : {".incoming", ".staging", "__MACOSX", ".DS_Store"})
        EXPECT_FALSE(QFileInfo::exists(path(gone))) << gone;
    // Fresh downloads ask for everything.
    EXPECT_EQ(m_server.rangeHeaders("m1.zip"), QList<QByteArray>{""});
}

TEST_F(ModelDownloaderTest, CurrentMarkersSendNothingAndReportNothing)
{
    // The line break at the end is trimmed before the comparison, so this marker counts as
    // current.
    writeFile(path(".model-version"), "m1\n");
    writeFile(path(".reranker-version"), "r1");
    ModelDownloader downloader(m_models);
    int readyCalls = 0;
    int progressCalls = 0;
    ASSERT_TRUE(downloader.installAll(manifest(), [&] { ++readyCalls; },
                                      [&](double) { ++progressCalls; }).ok());
    // Readiness is reported even when there is nothing to install; a caller that waits for it to
    // switch search on would otherwise wait for ever.
    EXPECT_EQ(readyCalls, 1);
    EXPECT_EQ(progressCalls, 0);
    EXPECT_TRUE(m_server.rangeHeaders("m1.zip").isEmpty());
    EXPECT_TRUE(m_server.rangeHeaders("r1.zip").isEmpty());
}

TEST_F(ModelDownloaderTest, CurrentModelRunsReadinessBeforeTheRerankerOnItsOwnScale)
{
    writeFile(path(".model-version"), "m1");
    writeFile(path(".reranker-version"), "R1"); // letter case differs: out of date
    ModelDownloader downloader(m_models);
    QList<double> fractions;
    bool readyBeforeRequest = false;
    ASSERT_TRUE(downloader.installAll(
        manifest(), [&] { readyBeforeRequest = m_server.rangeHeaders("r1.zip").isEmpty(); },
        [&](double fraction) { fractions.append(fraction); }).ok());
    EXPECT_TRUE(readyBeforeRequest);
    EXPECT_TRUE(m_server.rangeHeaders("m1.zip").isEmpty());
    ASSERT_FALSE(fractions.isEmpty());
    // The model is skipped, so the scale covers the reranker alone and starts at 0 instead of at
    // the model's share.
    EXPECT_DOUBLE_EQ(fractions.first(), 0.0);
    EXPECT_DOUBLE_EQ(fractions.last(), 1.0);
    EXPECT_EQ(marker(".reranker-version"), QString("r1"));
}

TEST_F(ModelDownloaderTest, ResumesAPartialArchiveWithARange)
{
    const qint64 half = m_model.size() / 2;
    writeFile(incoming("m1"), m_model.left(half));
    ModelDownloader downloader(m_models);
    QList<double> fractions;
    ASSERT_TRUE(downloader.installEmbeddingModel(manifest(false),
                                                 [&](double f) { fractions.append(f); },
                                                 m_model.size(), m_model.size()).ok());
    // "bytes=N-" asks for everything from offset N on. Offsets start at 0, so N is exactly the
    // number of bytes already on disk.
    EXPECT_EQ(m_server.rangeHeaders("m1.zip"), QList<QByteArray>{"bytes=" + QByteArray::number(half) + "-"});
    // The bytes from the earlier attempt count as progress, so the first report is about one half
    // and not 0.
    EXPECT_DOUBLE_EQ(fractions.first(), double(half) / double(m_model.size()));
    EXPECT_EQ(marker(".model-version"), QString("m1"));
}

TEST_F(ModelDownloaderTest, OnlyContinuingAnswersAreWrittenToThePartialArchive)
{
    // One scripted answer to a request that continues a partial archive, and what must come of it.
    // The kind and the status are read only where installs is false.
    struct Case {
        const char *name;
        Behaviour behaviour;
        bool installs;          // the archive is complete after this one answer
        ModelInstallError::Kind kind; // otherwise
        int status;             // of serverStatus
    };
    const Case cases[] = {
        // The whole archive again: the part on disk is dropped, not repeated.
        {"200 to a range", Behaviour::ignoreRange, true, {}, 0},
        {"206 from elsewhere", Behaviour::wrongRange, false, ModelInstallError::Kind::serverStatus, 206},
        {"404 page", Behaviour::notFound, false, ModelInstallError::Kind::serverStatus, 404},
        {"416 page", Behaviour::unsatisfiable, false, ModelInstallError::Kind::serverStatus, 416},
        {"500 page", Behaviour::serverError, false, ModelInstallError::Kind::serverStatus, 500},
    };
    const qint64 part = m_model.size() / 3;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves an installed model behind. Every case must start with nothing but
        // the partial archive.
        QDir(m_models).removeRecursively();
        writeFile(incoming("m1"), m_model.left(part));
        m_server.setBehaviours({c.behaviour});
        ModelDownloader downloader(m_models);
        const auto result = installModel(downloader);
        if (c.installs) {
            ASSERT_TRUE(result.ok()) << result.error().detail().toStdString();
            EXPECT_EQ(marker(".model-version"), QString("m1"));
            continue;
        }
        ASSERT_FALSE(result.ok());
        // The 206 from elsewhere counts as an error although its status means success: appending
        // bytes from another offset would damage the archive.
        EXPECT_EQ(result.error().kind(), c.kind);
        EXPECT_EQ(result.error().httpStatus(), c.status);
        // The part is unchanged to the byte. Nothing of an error page was added, so a later
        // attempt can still continue from it.
        EXPECT_EQ(readFile(incoming("m1")), m_model.left(part));
        EXPECT_FALSE(marker(".model-version").has_value());
    }
}

TEST_F(ModelDownloaderTest, AnErrorAnswerToAFreshDownloadWritesNothing)
{
    m_server.setBehaviours({Behaviour::serverError});
    ModelDownloader downloader(m_models);
    const auto result = installModel(downloader);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), ModelInstallError::Kind::serverStatus);
    // fileSize also gives 0 for a missing file, so this allows an empty file as well as none.
    EXPECT_EQ(ModelDownloader::fileSize(incoming("m1")), 0);
}

TEST_F(ModelDownloaderTest, ADroppedTransferKeepsItsBytesAndTheNextAttemptResumes)
{
    m_server.setBehaviours({Behaviour::dropHalfway});
    ModelDownloader downloader(m_models);
    const auto first = installModel(downloader);
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error().kind(), ModelInstallError::Kind::network);
    // The kept size depends on how much arrived before the drop, so the test takes it from the
    // disk and asks only that it lies strictly between nothing and everything.
    const qint64 kept = ModelDownloader::fileSize(incoming("m1"));
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, m_model.size());
    // What is kept must be an exact beginning of the archive; a resumed download appends to it
    // without fetching it again.
    EXPECT_EQ(readFile(incoming("m1")), m_model.left(kept));

    ASSERT_TRUE(installModel(downloader).ok());
    // The record also holds the first attempt's request, so only the last entry belongs to the
    // resumed one.
    EXPECT_EQ(m_server.rangeHeaders("m1.zip").last(), "bytes=" + QByteArray::number(kept) + "-");
    EXPECT_EQ(marker(".model-version"), QString("m1"));
}

TEST_F(ModelDownloaderTest, AStalledTransferEndsWhenCancelledAndKeepsItsBytes)
{
    m_server.setBehaviours({Behaviour::stallHalfway});
    quorlin::services::CancellationToken token;
    ModelDownloader downloader(m_models, &quorlin::platform::availableBytes, token);
    // installModel blocks this thread, so the cancel has to come from another one. The delay gives
    // the transfer time to receive its first half and stall.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        token.cancel();
    });
    const auto result = installModel(downloader);
    canceller.join();
    // Released only after the install has returned. Doing it earlier would let the transfer end
    // because the server moved on, not because of the cancel.
    m_server.releaseStalls();
    ASSERT_FALSE(result.ok());
    // A cancelled transfer has no kind of its own and is reported like a lost connection.
    EXPECT_EQ(result.error().kind(), ModelInstallError::Kind::network);
    EXPECT_GT(ModelDownloader::fileSize(incoming("m1")), 0);
}

TEST_F(ModelDownloaderTest, AFailedDiskWriteAbortsTheTransfer)
{
    // Linux provides this device, on which every write fails as on a full disk.
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The folder must exist before the link can be made in it. Through the link the downloader
    // opens its usual partial file, and its writes end up at the device.
    QDir().mkpath(path(".incoming"));
    ASSERT_TRUE(QFile::link("/dev/full", incoming("m1")));
    ModelDownloader downloader(m_models);
    const auto result = installModel(downloader);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), ModelInstallError::Kind::fileSystem);
    EXPECT_FALSE(marker(".model-version").has_value());
}

TEST_F(ModelDownloaderTest, DigestIsComparedWithoutLetterCaseAndAMismatchDeletesTheArchive)
{
    ModelManifest upper = manifest(false);
    // Only the manifest's digest is in upper case, while the computed one is in lower case, so a
    // plain comparison of the strings would fail.
    upper.model.sha256 = upper.model.sha256.toUpper();
    ModelDownloader downloader(m_models);
    ASSERT_TRUE(downloader.installAll(upper, {}, {}).ok());
    EXPECT_EQ(marker(".model-version"), QString("m1"));

    ModelManifest wrong = manifest(false);
    // The version has to change too: the marker from the first install says "m1", and installAll
    // would otherwise skip the download. The address still leads to the m1 archive, which is why
    // actual() is that archive's digest.
    wrong.model.version = "m2";
    wrong.model.sha256 = QString(64, 'A');
    const auto result = downloader.installAll(wrong, {}, {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), ModelInstallError::Kind::checksumMismatch);
    // The manifest said 64 capital letters. The error carries the digest in lower case, the form
    // in which it was compared.
    EXPECT_EQ(result.error().expected(), QString(64, 'a'));
    EXPECT_EQ(result.error().actual(), sha256Of(m_model));
    EXPECT_EQ(result.error().description(), "받은 모델이 손상됐어요. 다시 시도해 주세요.");
    // A complete archive on disk is installed without a request, so keeping the damaged one would
    // make each further attempt fail on the same bytes.
    EXPECT_FALSE(QFileInfo::exists(incoming("m2")));
    // The earlier install stays valid when the newer version fails.
    EXPECT_EQ(marker(".model-version"), QString("m1"));
}

TEST_F(ModelDownloaderTest, ACompleteArchiveOnDiskIsInstalledWithoutARequest)
{
    writeFile(incoming("m1"), m_model);
    ModelDownloader downloader(m_models);
    QList<double> fractions;
    ASSERT_TRUE(downloader.installAll(manifest(false), {}, [&](double f) { fractions.append(f); }).ok());
    EXPECT_TRUE(m_server.rangeHeaders("m1.zip").isEmpty());
    // The whole archive counts as received from the start, so the first report is already 1.0, and
    // the end reports 1.0 again.
    EXPECT_EQ(fractions, (QList<double>{1.0, 1.0}));
    EXPECT_EQ(marker(".model-version"), QString("m1"));
}

TEST_F(ModelDownloaderTest, ATooShortArchiveIsIncomplete)
{
    ModelManifest longer = manifest(false);
    // The server has 10 bytes fewer than the manifest promises. The digest still matches, so the
    // size alone makes this fail.
    longer.model.bytes = m_model.size() + 10;
    ModelDownloader downloader(m_models);
    const auto result = downloader.installAll(longer, {}, {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), ModelInstallError::Kind::incomplete);
    EXPECT_EQ(result.error().got(), m_model.size());
    EXPECT_EQ(result.error().want(), m_model.size() + 10);
    EXPECT_EQ(result.error().description(), "모델을 끝까지 받지 못했어요.");
}

TEST_F(ModelDownloaderTest, FreeSpaceRuleStopsBeforeAnyByteAndAnUnknownValueDoesNot)
{
    const qint64 a = m_model.size();
    const qint64 b = m_reranker.size();
    QList<QString> probed;
    // Says that one byte less is free than needed: room for both archives, for the unpacked copy
    // of the larger one, and for the margin. Each call is recorded to show which folder was asked
    // about.
    ModelDownloader tight(m_models, [&](const QString &folder) -> std::optional<qint64> {
        probed.append(folder);
        return a + b + std::max(a, b) + ModelDownloader::spaceMargin - 1;
    });
    int readyCalls = 0;
    const auto result = tight.installAll(manifest(), [&] { ++readyCalls; }, {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), ModelInstallError::Kind::notEnoughSpace);
    EXPECT_EQ(result.error().need(), a + b + std::max(a, b) + ModelDownloader::spaceMargin);
    EXPECT_EQ(readyCalls, 0);
    // The space is asked for once, for the models folder, and covers both archives before the
    // first request goes out.
    EXPECT_EQ(probed, QList<QString>{m_models});
    EXPECT_TRUE(m_server.rangeHeaders("m1.zip").isEmpty());

    // An empty optional means that the free space could not be found out. That must not block an
    // install, which goes on and succeeds here.
    ModelDownloader unknown(m_models, [](const QString &) { return std::optional<qint64>(); });
    ASSERT_TRUE(unknown.installAll(manifest(), {}, {}).ok());
    EXPECT_EQ(marker(".reranker-version"), QString("r1"));
}

// Bytes already in ".incoming" need no room again: only the rest of the archive, the unpacked
// copy and the margin.
TEST_F(ModelDownloaderTest, FreeSpaceRuleCountsOnlyWhatRemainsToBeWritten)
{
    const qint64 a = m_model.size();
    struct Case {
        const char *name;
        qint64 onDisk;
        qint64 available;
        bool installs;
    };
    const qint64 half = a / 2;
    // With an archive of 1000 bytes, a complete one on disk needs 0 + 1000 plus the margin, and
    // half of one needs 500 + 1000 plus the margin. The last row offers one byte less than the
    // second and must fail, which pins the limit exactly.
    const Case cases[] = {
        {"complete archive", a, a + ModelDownloader::spaceMargin, true},
        {"half an archive", half, (a - half) + a + ModelDownloader::spaceMargin, true},
        {"half an archive, one byte short", half, (a - half) + a + ModelDownloader::spaceMargin - 1,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_models).removeRecursively();
        writeFile(incoming("m1"), m_model.left(c.onDisk));
        ModelDownloader downloader(m_models, [&](const QString &) { return std::optional<qint64>(c.available); });
        const auto result = downloader.installAll(manifest(false), {}, {});
        EXPECT_EQ(result.ok(), c.installs);
        if (c.installs) {
            EXPECT_EQ(marker(".model-version"), QString("m1"));
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().kind(), ModelInstallError::Kind::notEnoughSpace);
            // The failing row was given one byte less than the need, so the reported need is what
            // was available plus one.
            EXPECT_EQ(result.error().need(), c.available + 1);
        }
    }
}

TEST_F(ModelDownloaderTest, NotEnoughSpaceTextShowsGigabytesWithOneDecimal)
{
    // 3 * gib is shown as 3.0 and one and a half gib as 1.5, so the message divides by 1024 three
    // times, not by 1000.
    const auto error = ModelInstallError::notEnoughSpace(3 * gib, gib + gib / 2);
    EXPECT_EQ(error.description(),
              "저장 공간이 3.0GB 필요한데 1.5GB 남았어요. 공간을 비운 뒤 다시 시도해 주세요.");
}

TEST_F(ModelDownloaderTest, SizesBelowOneAreAnErrorNeverASilentSuccess)
{
    ModelManifest empty = manifest();
    // Both sizes are wrong, one zero and one negative. Taken at face value, nothing would be left
    // to fetch, and the install could end as a success without any files.
    empty.model.bytes = 0;
    empty.reranker->bytes = -4;
    ModelDownloader downloader(m_models);
    int readyCalls = 0;
    const auto result = downloader.installAll(empty, [&] { ++readyCalls; }, {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), ModelInstallError::Kind::invalidManifest);
    EXPECT_EQ(readyCalls, 0);
}

TEST_F(ModelDownloaderTest, MarkerReadingTrimsButKeepsLetterCase)
{
    writeFile(path(".model-version"), "  m1\r\n");
    EXPECT_EQ(marker(".model-version"), QString("m1"));
    // Neither byte can occur in UTF-8. A marker that cannot be decoded counts as absent.
    writeFile(path(".reranker-version"), QByteArray("\xff\xfe"));
    EXPECT_FALSE(marker(".reranker-version").has_value());
    EXPECT_FALSE(marker(".missing").has_value());
}

// Takes over the folders and the helpers of the base fixture, but hands archives to installArchive
// without a download.
class ModelArchiveTest : public ModelDownloaderTest {
protected:
    // Written beside the models folder, not in it, so that the tests find only installed or
    // planted files there. Each call in a test replaces the previous archive.
    QString writeArchive(const ZipWriter &zip)
    {
        const QString archive = m_temp.filePath("archive.zip");
        writeFile(archive, zip.bytes());
        return archive;
    }
};

TEST_F(ModelArchiveTest, ReplacesSameNamedEntriesWholeAndKeepsTheRest)
{
    // Stands in a folder that the archive also brings. Folders are replaced whole and not merged,
    // so this file must go.
    writeFile(path("assets/old-only.txt"), "old");
    writeFile(path("tokenizer.json"), "old tokenizer");
    writeFile(path("notes.txt"), "someone else's");
    // If the staging folder were not emptied before unpacking, this file would be moved into the
    // models folder along with the new ones.
    writeFile(path(".staging/leftover"), "from a crash");
    ZipWriter zip;
    zip.addStored("assets/vocab.txt", "new");
    zip.addStored("tokenizer.json", "new tokenizer");
    ModelDownloader downloader(m_models);
    ASSERT_TRUE(downloader.installArchive(writeArchive(zip), "v9", ".model-version").ok());
    EXPECT_FALSE(QFile::exists(path("assets/old-only.txt")));
    EXPECT_EQ(readFile(path("assets/vocab.txt")), "new");
    EXPECT_EQ(readFile(path("tokenizer.json")), "new tokenizer");
    // No entry of the archive has this name, so the file is left alone.
    EXPECT_EQ(readFile(path("notes.txt")), "someone else's");
    EXPECT_EQ(readFile(path(".model-version")), "v9");
    EXPECT_FALSE(QFileInfo::exists(path(".staging")));
}

TEST_F(ModelArchiveTest, ANewPackageRemovesTheOldCompiledForm)
{
    writeFile(path("bge-m3-seq512-fp16.pt"), "old package");
    // Belongs to the old package. Left in place, it would stand beside a new package it was not
    // made from.
    writeFile(path("bge-m3-seq512-fp16.compiled.pt"), "compiled from the old package");
    writeFile(path("bge-reranker-seq256-fp16.compiled.pt"), "the other model's");
    ZipWriter zip;
    zip.addStored("bge-m3-seq512-fp16.pt", "new package");
    ModelDownloader downloader(m_models);
    ASSERT_TRUE(downloader.installArchive(writeArchive(zip), "v2", ".model-version").ok());
    EXPECT_FALSE(QFile::exists(path("bge-m3-seq512-fp16.compiled.pt")));
    // Only the compiled file that goes with the replaced package is removed, not every compiled
    // file.
    EXPECT_TRUE(QFile::exists(path("bge-reranker-seq256-fp16.compiled.pt")));
    EXPECT_EQ(readFile(path("bge-m3-seq512-fp16.pt")), "new package");
}

TEST_F(ModelArchiveTest, UnsafeEntriesFailTheInstallAndNothingIsMoved)
{
    // The function adds the one entry that must be refused to an archive that is otherwise in
    // order.
    struct Case {
        const char *name;
        std::function<void(ZipWriter &)> add;
    };
    const Case cases[] = {
        {"symbolic link", [](ZipWriter &zip) { zip.addSymlink("link", "/etc/passwd"); }},
        {"nested symbolic link", [](ZipWriter &zip) { zip.addSymlink("assets/link", "../../x"); }},
        {"parent folder", [](ZipWriter &zip) { zip.addStored("../escaped.txt", "out"); }},
        {"absolute path", [](ZipWriter &zip) { zip.addStored("/tmp/quorlin-escaped.txt", "out"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_models).removeRecursively();
        writeFile(path("tokenizer.json"), "old");
        ZipWriter zip;
        // An ordinary entry placed before the bad one. If entries were moved as they came,
        // tokenizer.json would already be "new" when the bad one was met.
        zip.addStored("tokenizer.json", "new");
        c.add(zip);
        ModelDownloader downloader(m_models);
        const auto result = downloader.installArchive(writeArchive(zip), "v1", ".model-version");
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind(), ModelInstallError::Kind::unsafeArchive);
        EXPECT_EQ(readFile(path("tokenizer.json")), "old");
        EXPECT_FALSE(QFileInfo::exists(path(".model-version")));
        EXPECT_FALSE(QFileInfo::exists(path(".staging")));
        // The place where "../escaped.txt" would land if it were resolved from the models folder.
        EXPECT_FALSE(QFileInfo::exists(m_temp.filePath("escaped.txt")));
    }
    // This path lies outside the temporary folder, so the checks inside the loop would not notice
    // it.
    EXPECT_FALSE(QFileInfo::exists("/tmp/quorlin-escaped.txt"));
}

TEST_F(ModelArchiveTest, ANonZeroExitOfTheToolIsUnpackFailedAndLeavesNoStaging)
{
    const QString archive = m_temp.filePath("broken.zip");
    writeFile(archive, "this is not a zip archive");
    ModelDownloader downloader(m_models);
    // Nothing was planted in the models folder here, so it has to be made by hand.
    QDir().mkpath(m_models);
    const auto result = downloader.installArchive(archive, "v1", ".model-version");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), ModelInstallError::Kind::unpackFailed);
    // The error carries the tool's own exit status, whose exact value is left open.
    EXPECT_NE(result.error().exitStatus(), 0);
    EXPECT_EQ(result.error().description(), "모델 압축을 풀지 못했어요.");
    EXPECT_FALSE(QFileInfo::exists(path(".staging")));
    EXPECT_FALSE(QFileInfo::exists(path(".model-version")));
}

TEST_F(ModelArchiveTest, AStagingFolderThatCannotBeListedWritesNoMarker)
{
    // An unpacking tool that reports success but leaves nothing to list.
    const QString tool = m_temp.filePath("unzip-vanishing");
    // A call with -Z1, which lists the entries, goes to the real unzip so that the check of the
    // names works. For any other call the loop leaves the last argument in "last", which is the
    // folder to unpack into; the script deletes it and reports success.
    writeFile(tool, "#!/bin/sh\n"
                    "if [ \"$1\" = \"-Z1\" ]; then exec unzip \"$@\"; fi\n"
                    "for last; do :; done\n"
                    "rm -rf \"$last\"\n"
                    "exit 0\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ZipWriter zip;
    zip.addStored("tokenizer.json", "new");
    ModelDownloader downloader(m_models);
    downloader.setUnzipProgram(tool);
    QDir().mkpath(m_models);
    const auto result = downloader.installArchive(writeArchive(zip), "v1", ".model-version");
    ASSERT_FALSE(result.ok());
    // The tool's exit status of 0 is not taken as proof: a folder that cannot be listed must be an
    // error, or a marker would be written for files that are not there.
    EXPECT_EQ(result.error().kind(), ModelInstallError::Kind::fileSystem);
    EXPECT_FALSE(QFileInfo::exists(path(".model-version")));
}

// Top-level entries named like the installer's own files and folders would plant a marker, or
// delete the staging folder or the archive being installed.
TEST_F(ModelArchiveTest, EntriesNamedLikeTheInstallersOwnAreRefusedBeforeAnythingMoves)
{
    struct Case {
        const char *name;
        const char *entry;
    };
    const Case cases[] = {
        {"staging folder", ".staging/x"},
        {"incoming folder", ".incoming/r9.zip"},
        {"model marker", ".model-version"},
        {"reranker marker", ".reranker-version"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_models).removeRecursively();
        writeFile(path("tokenizer.json"), "old");
        writeFile(path(".reranker-version"), "r0");
        // Entries replace whole top-level folders, so ".incoming/r9.zip" would take all of
        // ".incoming" with it, this archive included.
        writeFile(path(".incoming/m1.zip"), "being installed");
        ZipWriter zip;
        zip.addStored("tokenizer.json", "new");
        zip.addStored(c.entry, "planted");
        ModelDownloader downloader(m_models);
        const auto result = downloader.installArchive(writeArchive(zip), "v1", ".model-version");
        // The three planted files and the missing marker together show that the names were looked
        // at before the first move.
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind(), ModelInstallError::Kind::unsafeArchive);
        EXPECT_EQ(readFile(path("tokenizer.json")), "old");
        EXPECT_EQ(readFile(path(".reranker-version")), "r0");
        EXPECT_EQ(readFile(path(".incoming/m1.zip")), "being installed");
        EXPECT_FALSE(QFileInfo::exists(path(".model-version")));
        EXPECT_FALSE(QFileInfo::exists(path(".staging")));
    }
}

// A full disk while unpacking: unzip asks whether to go on and reads the answer from its input.
// The stand-in for the full disk is a file-size limit of 10 KiB on the real unzip.
TEST_F(ModelArchiveTest, AFullDiskWhileUnpackingFailsAtOnceAndLeavesNoStaging)
{
    const QString tool = m_temp.filePath("unzip-small-disk");
    // Listing is left unlimited and the limit applies to unpacking alone. The empty trap makes the
    // process ignore the signal for crossing the limit, and that survives exec, so unzip sees a
    // failed write, as on a full disk, instead of being killed. The script needs bash, whose
    // ulimit -f counts in units of 1024 bytes.
    writeFile(tool, "#!/bin/bash\n"
                    "if [ \"$1\" = \"-Z1\" ]; then exec unzip \"$@\"; fi\n"
                    "ulimit -f 10\n"
                    "trap '' XFSZ\n"
                    "exec unzip \"$@\"\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(path("tokenizer.json"), "old");
    ZipWriter zip;
    zip.addStored("tokenizer.json", "new");
    // Far above the limit of 10240 bytes, while tokenizer.json before it fits. The failure comes
    // after a first file was unpacked.
    zip.addStored("bge-m3-seq512-fp16.pt", QByteArray(200000, 'p'));
    ModelDownloader downloader(m_models);
    downloader.setUnzipProgram(tool);
    const auto result = downloader.installArchive(writeArchive(zip), "v1", ".model-version");
    ASSERT_FALSE(result.ok());
    // The archive itself is in order, so the error is about storing the files and not of the kind
    // unpackFailed.
    EXPECT_EQ(result.error().kind(), ModelInstallError::Kind::fileSystem);
    EXPECT_EQ(result.error().description(), "모델 파일을 저장하지 못했어요.");
    EXPECT_EQ(readFile(path("tokenizer.json")), "old");
    EXPECT_FALSE(QFileInfo::exists(path(".model-version")));
    EXPECT_FALSE(QFileInfo::exists(path(".staging")));
}

// An unpacking that does not end (here a tool that waits for ever) stops when the installer's
// token is cancelled, such as at quit.
TEST_F(ModelArchiveTest, ACancelledTokenStopsTheUnpackingAndLeavesNoStaging)
{
    // The tool creates this file when it begins to unpack. It is the sign that the canceller waits
    // for.
    const QString started = m_temp.filePath("unzip-started");
    const QString tool = m_temp.filePath("unzip-stuck");
    // exec replaces the shell by sleep, so the process that the installer started is the very one
    // that has to be stopped, with no child left behind.
    writeFile(tool, "#!/bin/sh\n"
                    "if [ \"$1\" = \"-Z1\" ]; then exec unzip \"$@\"; fi\n"
                    "touch \"" + started.toUtf8() + "\"\n"
                    "exec sleep 600\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ZipWriter zip;
    zip.addStored("tokenizer.json", "new");
    quorlin::services::CancellationToken token;
    ModelDownloader downloader(m_models, {}, token);
    downloader.setUnzipProgram(tool);
    QDir().mkpath(m_models);
    std::thread canceller([&] {
        // Cancelling before the tool runs would test a cancelled start, not the end of an
        // unpacking under way.
        while (!QFileInfo::exists(started))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        token.cancel();
    });
    const auto result = downloader.installArchive(writeArchive(zip), "v1", ".model-version");
    canceller.join();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), ModelInstallError::Kind::fileSystem);
    // The listing succeeded and the unpacking had started, yet nothing has reached the models
    // folder.
    EXPECT_FALSE(QFileInfo::exists(path("tokenizer.json")));
    EXPECT_FALSE(QFileInfo::exists(path(".model-version")));
    EXPECT_FALSE(QFileInfo::exists(path(".staging")));
}

TEST(ModelDigestTest, HashesEmptyAndChunkSizedFiles)
{
    QTemporaryDir temp;
    const QString empty = temp.filePath("empty");
    writeFile(empty, QByteArray());
    // The well-known SHA-256 of no bytes at all: an empty file is hashed, not reported as an
    // error.
    EXPECT_EQ(ModelDownloader::sha256Hex(empty).value(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // 4194304 bytes is 4 MiB, and the second size is twice that plus 7, or 8388615. The first ends
    // exactly on a boundary and the second leaves a short rest, the two places where reading in
    // pieces can lose or repeat bytes.
    for (const qint64 size : {qint64(4194304), qint64(4194304 * 2 + 7)}) {
        const QByteArray bytes(size, 'q');
        const QString file = temp.filePath("big");
        writeFile(file, bytes);
        EXPECT_EQ(ModelDownloader::sha256Hex(file).value(), sha256Of(bytes));
    }
    const auto missing = ModelDownloader::sha256Hex(temp.filePath("missing"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind(), ModelInstallError::Kind::fileSystem);
    // A missing file has size 0 here but is an error for the digest above.
    EXPECT_EQ(ModelDownloader::fileSize(temp.filePath("missing")), 0);
}
