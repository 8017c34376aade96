#include "search/embeddingservice.h"

#include "search/modelrunner.h"
#include "platform/unwaitedwork.h"
#include "search/tokenizer.h"
#include "support/datarootfixture.h"
#include "support/eventpolls.h"
#include "testmodels.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace quorlin::search {
namespace {

const QString embeddingLoadedLine = QStringLiteral("[EmbeddingService] Model loaded successfully");
const QString stillDownloading =
    QStringLiteral("검색 모델을 아직 받는 중이에요. 다 받으면 뜻으로도 찾을 수 있어요.");

class EmbeddingServiceTest : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        test::writeTokenizerFiles(modelsPath());
        // The vectors are compared exactly with a direct run, and a run's thread count follows
        // the machine's load as it starts: another count sums in another order.
        ModelRunner::setThreadCount(2);
    }

    void TearDown() override
    {
        ModelRunner::setThreadCount(0);
        DataRootFixture::TearDown();
    }

    std::unique_ptr<EmbeddingService> service() const
    {
        return std::make_unique<EmbeddingService>(modelsPath());
    }

    void writePackage(const test::TestModelOptions &options = {}) const
    {
        test::writeTestModel(service()->packagePath(), options);
    }

    static void writeGarbage(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(2048, 'z'));
    }

    static void setModified(const QString &path, const QDateTime &time)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }

    QStringList folderEntries() const
    {
        return QDir(modelsPath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // The vector the package's model gives for exactly these ids, all unmasked.
    std::vector<float> directRun(const std::vector<std::int32_t> &ids) const
    {
        auto runner = ModelRunner::prepare(service()->packagePath());
        EXPECT_TRUE(runner.ok());
        auto output = (*runner)->run({{QStringLiteral("input_ids"), ids},
                                      {QStringLiteral("attention_mask"), std::vector<std::int32_t>(ids.size(), 1)}},
                                     QStringLiteral("embedding"));
        EXPECT_TRUE(output.ok());
        return output.ok() ? std::vector<float>(output->values.begin(), output->values.begin() + 1024)
                           : std::vector<float>{};
    }

    std::vector<std::int32_t> ids(const QString &text) const
    {
        auto tokenizer = Tokenizer::load(modelsPath());
        EXPECT_TRUE(tokenizer.ok());
        return (*tokenizer)->encode(text);
    }

    // A text of at least 600 token ids.
    QString longText() const
    {
        QString text;
        for (const QString &line : test::trainingLines()) {
            text += line + QLatin1Char(' ');
            if (ids(text).size() >= 600)
                break;
        }
        return text;
    }
};

TEST_F(EmbeddingServiceTest, NothingWorksBeforeLoad)
{
    auto embeddings = service();
    EXPECT_FALSE(embeddings->isLoaded());
    for (const QString &text : {QString(), QStringLiteral("오늘 회의")}) {
        auto chunks = embeddings->chunks(text);
        ASSERT_FALSE(chunks.ok());
        EXPECT_EQ(chunks.error().kind(), EmbeddingError::Kind::notLoaded);
        EXPECT_EQ(chunks.error().description(), stillDownloading);
        auto vector = embeddings->embed(text);
        ASSERT_FALSE(vector.ok());
        EXPECT_EQ(vector.error().kind(), EmbeddingError::Kind::notLoaded);
    }
}

TEST_F(EmbeddingServiceTest, MissingModelFailsAndWritesNothing)
{
    const QStringList before = folderEntries();
    auto embeddings = service();
    auto loaded = embeddings->load();
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().kind(), EmbeddingError::Kind::modelNotFound);
    EXPECT_EQ(loaded.error().path(), QDir(modelsPath()).filePath(QStringLiteral("bge-m3-seq512-fp16.pt")));
    EXPECT_EQ(loaded.error().description(), stillDownloading);
    EXPECT_EQ(folderEntries(), before);
    EXPECT_FALSE(embeddings->isLoaded());
}

// In bfloat16 the package's preparation is kept in a prepared copy at the compiled file's name;
// float32 keeps none.
bool keepsACopy()
{
    return ModelRunner::preferredPrecision() == ModelPrecision::bfloat16;
}

TEST_F(EmbeddingServiceTest, TheFirstStartKeepsAPreparedCopyThatLaterStartsRead)
{
    // A projection that bfloat16 packs, so that later starts read packed weights in place.
    writePackage({.linearProjection = true});
    const QStringList files = folderEntries();
    QStringList withCopy = files;
    if (keepsACopy())
        withCopy = QStringList(files) << QStringLiteral("bge-m3-seq512-fp16.compiled.pt");
    withCopy.sort();
    std::optional<QDateTime> written;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        test::LogCapture log;
        auto embeddings = service();
        ASSERT_TRUE(embeddings->load().ok());
        EXPECT_TRUE(embeddings->isLoaded());
        // Only a start that prepares the package says so; one that reads the copy does not.
        QStringList lines{embeddingLoadedLine};
        if (start == 0 || !keepsACopy())
            lines.prepend(QStringLiteral("[Quorlin] Preparing the model package ") + embeddings->packagePath());
        EXPECT_EQ(log.lines(), lines);
        EXPECT_EQ(embeddings->embed(QStringLiteral("오늘")).value(), directRun(ids(QStringLiteral("오늘"))));
        ModelRunner::waitForPreparedCopies();
        EXPECT_EQ(folderEntries(), withCopy);
        if (keepsACopy()) {
            // The later start reads the copy and writes none.
            const QDateTime modified = QFileInfo(embeddings->compiledPath()).lastModified();
            if (written) {
                EXPECT_EQ(modified, *written);
            }
            written = modified;
        }
    }
}

TEST_F(EmbeddingServiceTest, CompiledFormsBesideThePackageAreReplacedAndOneAloneIsLoaded)
{
    const ModelPrecision other = ModelRunner::preferredPrecision() == ModelPrecision::float32
                                     ? ModelPrecision::bfloat16
                                     : ModelPrecision::float32;
    struct Case {
        const char *name;
        std::optional<ModelPrecision> compiled; // a compiled form of this precision, else garbage
        bool package;                           // the package stays beside it
    };
    const Case cases[] = {
        {"this machine's precision, beside the package", ModelRunner::preferredPrecision(), true},
        {"the other precision, beside the package", other, true},
        {"damaged, beside the package", std::nullopt, true},
        {"this machine's precision, alone", ModelRunner::preferredPrecision(), false},
        {"the other precision, alone", other, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : folderEntries())
            QFile::remove(QDir(modelsPath()).filePath(name));
        test::writeTokenizerFiles(modelsPath());
        writePackage();
        const std::vector<float> expected = directRun(ids(QStringLiteral("오늘")));
        auto embeddings = service();
        if (c.compiled)
            ASSERT_TRUE(ModelRunner::compile(embeddings->packagePath(), embeddings->compiledPath(), *c.compiled).ok());
        else
            writeGarbage(embeddings->compiledPath());
        // An earlier write cut short left its temporary file.
        writeGarbage(QDir(modelsPath()).filePath(QStringLiteral(".bge-m3-seq512-fp16.compiled.pt.Ab12Cd")));
        if (!c.package)
            QFile::remove(embeddings->packagePath());

        test::LogCapture log;
        ASSERT_TRUE(embeddings->load().ok());
        const std::vector<float> vector = embeddings->embed(QStringLiteral("오늘")).value();
        ASSERT_EQ(vector.size(), 1024u);
        ModelRunner::waitForPreparedCopies();
        if (!c.package) {
            EXPECT_TRUE(QFile::exists(embeddings->compiledPath()));
            continue;
        }
        EXPECT_EQ(vector, expected);
        QStringList files{QStringLiteral("bge-m3-seq512-fp16.pt"), QStringLiteral("sentencepiece.bpe.model"),
                          QStringLiteral("tokenizer.json")};
        if (keepsACopy()) {
            // Replaced by a prepared copy of this package; the leftover is gone with the write.
            files.append(QStringLiteral("bge-m3-seq512-fp16.compiled.pt"));
            EXPECT_TRUE(ModelRunner::loadPreparedCopy(embeddings->compiledPath(), embeddings->packagePath()).ok());
            EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Preparing the package again: the prepared copy %1 is "
                                               "not a prepared copy")
                                    .arg(embeddings->compiledPath())),
                      1);
        } else {
            EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Removed the compiled copy %1: the package is prepared "
                                               "at each start")
                                    .arg(embeddings->compiledPath())),
                      1);
        }
        files.sort();
        EXPECT_EQ(folderEntries(), files);
    }
}

TEST_F(EmbeddingServiceTest, LoadedServiceDoesNotLookAtTheFolderAgain)
{
    writePackage();
    auto embeddings = service();
    ASSERT_TRUE(embeddings->load().ok());
    for (const QString &name : folderEntries())
        QFile::remove(QDir(modelsPath()).filePath(name));
    test::LogCapture log;
    EXPECT_TRUE(embeddings->load().ok());
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(embeddings->embed(QStringLiteral("질문")).ok());
}

TEST_F(EmbeddingServiceTest, ReplacedPackageServesTheNextStart)
{
    writePackage({.seed = 1});
    ASSERT_TRUE(service()->load().ok());
    const auto before = directRun(ids(QStringLiteral("오늘 날씨가 좋다")));

    writePackage({.seed = 2});
    auto updated = service();
    ASSERT_TRUE(updated->load().ok());
    auto vector = updated->embed(QStringLiteral("오늘 날씨가 좋다"));
    ASSERT_TRUE(vector.ok());
    EXPECT_EQ(vector.value(), directRun(ids(QStringLiteral("오늘 날씨가 좋다"))));
    EXPECT_NE(vector.value(), before);
}

TEST_F(EmbeddingServiceTest, DamagedFiles)
{
    struct Case {
        const char *name;
        bool package;         // a valid package is present
        bool damagedPackage;  // the package is garbage
        bool damagedCompiled; // the compiled form is garbage
        bool loads;
    };
    const Case cases[] = {
        {"damaged compiled form beside the package is replaced", true, false, true, true},
        {"damaged compiled form without a package", false, false, true, false},
        {"damaged package", false, true, false, false},
    };
    for (const Case &c : cases) {
        for (const QString &name : folderEntries())
            QFile::remove(QDir(modelsPath()).filePath(name));
        test::writeTokenizerFiles(modelsPath());
        auto embeddings = service();
        if (c.package)
            writePackage();
        if (c.damagedPackage)
            writeGarbage(embeddings->packagePath());
        if (c.damagedCompiled)
            writeGarbage(embeddings->compiledPath());

        test::LogCapture log;
        auto loaded = embeddings->load();
        EXPECT_EQ(loaded.ok(), c.loads) << c.name;
        EXPECT_EQ(embeddings->isLoaded(), c.loads) << c.name;
        ModelRunner::waitForPreparedCopies();
        if (c.loads) {
            EXPECT_EQ(ModelRunner::loadPreparedCopy(embeddings->compiledPath(), embeddings->packagePath()).ok(),
                      keepsACopy())
                << c.name;
            EXPECT_EQ(QFile::exists(embeddings->compiledPath()), keepsACopy()) << c.name;
            EXPECT_TRUE(embeddings->embed(QStringLiteral("메모")).ok()) << c.name;
        } else {
            EXPECT_EQ(loaded.error().kind(), EmbeddingError::Kind::modelFailed) << c.name;
            EXPECT_FALSE(loaded.error().description().isEmpty()) << c.name;
        }
        if (c.damagedPackage) {
            // No compiled form, whole or partial, is left behind.
            EXPECT_EQ(folderEntries(), (QStringList{QStringLiteral("bge-m3-seq512-fp16.pt"),
                                                    QStringLiteral("sentencepiece.bpe.model"),
                                                    QStringLiteral("tokenizer.json")}));
        }
    }
}

TEST_F(EmbeddingServiceTest, TokenizerFailureKeepsTheServiceUnloaded)
{
    writePackage();
    QFile json(QDir(modelsPath()).filePath(QStringLiteral("tokenizer.json")));
    ASSERT_TRUE(json.open(QIODevice::WriteOnly | QIODevice::Truncate));
    json.write("{ not json");
    json.close();

    auto embeddings = service();
    auto loaded = embeddings->load();
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().kind(), EmbeddingError::Kind::tokenizerFailed);
    EXPECT_TRUE(loaded.error().description().contains(QLatin1String("tokenizer.json")));
    EXPECT_FALSE(embeddings->isLoaded());
    EXPECT_EQ(embeddings->embed(QStringLiteral("오늘")).error().kind(), EmbeddingError::Kind::notLoaded);
    EXPECT_EQ(embeddings->chunks(QStringLiteral("오늘")).error().kind(), EmbeddingError::Kind::notLoaded);

    // The next load starts over.
    test::writeTokenizerFiles(modelsPath());
    ASSERT_TRUE(embeddings->load().ok());
    EXPECT_TRUE(embeddings->embed(QStringLiteral("오늘")).ok());
}

TEST_F(EmbeddingServiceTest, EmbedRunsTheTextsFirst512Ids)
{
    writePackage();
    auto embeddings = service();
    ASSERT_TRUE(embeddings->load().ok());

    const QString text600 = longText();
    struct Case {
        const char *name;
        QString text;
        std::vector<std::int32_t> expectedIds;
    };
    std::vector<std::int32_t> first512 = ids(text600);
    ASSERT_GE(first512.size(), 600u);
    first512.resize(512);
    const Case cases[] = {
        {"empty text runs its special tokens", QString(), {0, 2}},
        {"short question", QStringLiteral("오늘 회의 요약은?"), ids(QStringLiteral("오늘 회의 요약은?"))},
        {"600 ids are cut to 512", text600, first512},
    };
    for (const Case &c : cases) {
        auto vector = embeddings->embed(c.text);
        ASSERT_TRUE(vector.ok()) << c.name;
        ASSERT_EQ(vector->size(), 1024u) << c.name;
        EXPECT_EQ(vector.value(), directRun(c.expectedIds)) << c.name;
    }
}

TEST_F(EmbeddingServiceTest, HalfPrecisionOutputAndPackage)
{
    writePackage();
    auto reference = service();
    ASSERT_TRUE(reference->load().ok());
    const QString text = QStringLiteral("프로젝트 일정을 확인했다");
    const std::vector<float> full = reference->embed(text).value();

    struct Case {
        const char *name;
        test::TestModelOptions options;
    };
    for (const Case &c : {Case{"float16 output", {.halfOutput = true}}, Case{"float16 package", {.halfWeights = true}}}) {
        writePackage(c.options);
        auto embeddings = service();
        ASSERT_TRUE(embeddings->load().ok()) << c.name;
        const std::vector<float> vector = embeddings->embed(text).value();
        ASSERT_EQ(vector.size(), 1024u);
        for (std::size_t i = 0; i < vector.size(); ++i) {
            // Converting a float16 output is exact, so only its own rounding differs.
            const float tolerance = c.options.halfOutput ? std::abs(full[i]) / 1024.0f + 1e-7f : 1e-6f;
            ASSERT_NEAR(vector[i], full[i], tolerance) << c.name << " at " << i;
        }
    }
}

TEST_F(EmbeddingServiceTest, UnusableEmbeddingOutput)
{
    struct Case {
        const char *name;
        test::TestModelOptions options;
    };
    for (const Case &c : {Case{"no embedding output", {.outputName = QStringLiteral("vector")}},
                          Case{"fewer than 1024 values", {.outputSize = 16}}}) {
        writePackage(c.options);
        auto embeddings = service();
        ASSERT_TRUE(embeddings->load().ok()) << c.name;
        auto vector = embeddings->embed(QStringLiteral("오늘"));
        ASSERT_FALSE(vector.ok()) << c.name;
        EXPECT_EQ(vector.error().kind(), EmbeddingError::Kind::outputMissing) << c.name;
        EXPECT_EQ(vector.error().description(), QStringLiteral("검색 모델이 결과를 내지 못했어요.")) << c.name;
    }
}

TEST_F(EmbeddingServiceTest, ChunksCountTokensWithTheLoadedTokenizer)
{
    writePackage();
    auto embeddings = service();
    ASSERT_TRUE(embeddings->load().ok());
    auto tokenizer = Tokenizer::load(modelsPath());
    ASSERT_TRUE(tokenizer.ok());

    const QStringList lines = test::trainingLines();
    const QString text = lines.join(QLatin1Char('\n'));
    auto chunks = embeddings->chunks(text);
    ASSERT_TRUE(chunks.ok());
    ASSERT_GT(chunks->size(), 1);
    QStringList covered;
    for (const QString &chunk : chunks.value()) {
        int tokens = 0;
        for (const QString &line : chunk.split(QLatin1Char('\n'))) {
            tokens += (*tokenizer)->tokenCount(line);
            EXPECT_TRUE(lines.contains(line)) << line.toStdString();
            if (!covered.contains(line))
                covered.append(line);
        }
        EXPECT_LE(tokens, 400);
    }
    QStringList distinct = lines;
    distinct.removeDuplicates();
    EXPECT_EQ(covered, distinct);

    auto shortText = embeddings->chunks(QStringLiteral("  오늘\n\n 회의  "));
    ASSERT_TRUE(shortText.ok());
    EXPECT_EQ(shortText.value(), QStringList{QStringLiteral("오늘\n\n 회의")});
}

TEST_F(EmbeddingServiceTest, ConcurrentFirstLoadsAndEmbedsAgree)
{
    writePackage();
    const QStringList texts = test::trainingLines().mid(0, 8);
    std::vector<std::vector<float>> expected;
    {
        auto reference = service();
        ASSERT_TRUE(reference->load().ok());
        for (const QString &text : texts)
            expected.push_back(reference->embed(text).value());
    }

    test::LogCapture log;
    auto embeddings = service();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            if (!embeddings->load().ok())
                ++failures;
            for (int round = 0; round < 20; ++round) {
                const int i = (t + round) % static_cast<int>(texts.size());
                auto vector = embeddings->embed(texts.at(i));
                if (!vector.ok() || vector.value() != expected[static_cast<std::size_t>(i)])
                    ++failures;
                if (!embeddings->chunks(texts.at(i)).ok())
                    ++failures;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(log.count(embeddingLoadedLine), 1);
}

// Preparing a package cannot be stopped part-way (freezing and packing run inside LibTorch, a
// minute and more for the real model on a busy machine), and a quit waited for it in every engine
// that had asked for the model. Abandoned, the loads waiting return at once and later ones fail at
// once; the preparation runs on unwaited, even past the service, and the prepared copy it writes
// is whole or absent.
TEST_F(EmbeddingServiceTest, AbandonedLoadsReturnAtOnceWhileThePreparationRunsOn)
{
    test::TestModelOptions slow;
    slow.identityLayers = 8000;
    writePackage(slow);
    test::LogCapture log;
    auto embeddings = service();
    std::vector<std::optional<Result<void, EmbeddingError>>> outcomes(3);
    std::atomic<int> returned{0};
    std::vector<std::thread> loads;
    // Joined however the test ends; abandoned, the loads return at once.
    auto joinLoads = qScopeGuard([&embeddings, &loads] {
        embeddings->abandonLoads();
        for (std::thread &load : loads)
            load.join();
    });
    for (std::optional<Result<void, EmbeddingError>> &outcome : outcomes)
        loads.emplace_back([&embeddings, &outcome, &returned] {
            outcome = embeddings->load();
            ++returned;
        });
    ASSERT_TRUE(quorlin::test::processEventsUntil([&log] {
        return log.countStartingWith(QStringLiteral("[Quorlin] Preparing the model package")) == 1;
    })) << log.lines().join(u'\n').toStdString();
    // Else the model prepared too fast to show anything.
    ASSERT_EQ(returned.load(), 0);

    embeddings->abandonLoads();
    ASSERT_TRUE(quorlin::test::processEventsUntil([&returned] { return returned == 3; }));
    for (const std::optional<Result<void, EmbeddingError>> &outcome : outcomes) {
        ASSERT_FALSE(outcome->ok());
        EXPECT_EQ(outcome->error().kind(), EmbeddingError::Kind::notLoaded);
    }
    const auto later = embeddings->load();
    ASSERT_FALSE(later.ok());
    EXPECT_EQ(later.error().kind(), EmbeddingError::Kind::notLoaded);
    EXPECT_FALSE(embeddings->isLoaded());
    EXPECT_FALSE(embeddings->embed(QStringLiteral("오늘 회의")).ok());

    const QString package = embeddings->packagePath();
    const QString copy = embeddings->compiledPath();
    joinLoads.dismiss();
    for (std::thread &load : loads)
        load.join();
    embeddings.reset();
    // The test program may end only once the preparation has.
    platform::UnwaitedWork::waitForAll();
    EXPECT_EQ(log.count(embeddingLoadedLine), 0);
    if (QFileInfo::exists(copy)) {
        const auto read = ModelRunner::loadPreparedCopy(copy, package);
        EXPECT_TRUE(read.ok()) << read.error().message.toStdString();
    }
}

} // namespace
} // namespace quorlin::search
