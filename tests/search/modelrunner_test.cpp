#include "search/modelrunner.h"
#include "search/packedlinear.h"

#include "support/datarootfixture.h"
#include "testmodels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <torch/csrc/jit/runtime/graph_executor.h>
#include <torch/script.h>
#include <torch/torch.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <thread>

namespace quorlin::search {
namespace {

class ModelRunnerTest : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        QDir().mkpath(modelsPath());
    }

    QString path(const QString &name) const { return QDir(modelsPath()).filePath(name); }

    // Writes a package, compiles it in float32 (the exact path, whatever this processor
    // prefers) and loads the result.
    std::unique_ptr<ModelRunner> compiled(const QString &stem, const test::TestModelOptions &options)
    {
        test::writeTestModel(path(stem + QStringLiteral(".pt")), options);
        auto result = ModelRunner::compile(path(stem + QStringLiteral(".pt")),
                                           path(stem + QStringLiteral(".compiled.pt")),
                                           ModelPrecision::float32);
        EXPECT_TRUE(result.ok()) << result.error().message.toStdString();
        auto runner = ModelRunner::load(path(stem + QStringLiteral(".compiled.pt")));
        EXPECT_TRUE(runner.ok()) << runner.error().message.toStdString();
        return runner.ok() ? std::move(runner).value() : nullptr;
    }

    static std::vector<ModelInput> inputs(std::vector<std::int32_t> ids, std::vector<std::int32_t> mask)
    {
        return {{QStringLiteral("input_ids"), std::move(ids)},
                {QStringLiteral("attention_mask"), std::move(mask)}};
    }

    static std::vector<float> embedding(const ModelRunner &runner, const std::vector<ModelInput> &in)
    {
        auto output = runner.run(in, QStringLiteral("embedding"));
        EXPECT_TRUE(output.ok()) << output.error().message.toStdString();
        return output.ok() ? output->values : std::vector<float>{};
    }
};

const std::vector<std::int32_t> someIds{0, 17, 230, 41, 5, 99, 2};

// The texts the packed models are checked on: a short one, a single id and a long one.
const std::vector<std::vector<std::int32_t>> probeTexts{someIds, {5}, std::vector<std::int32_t>(300, 77)};

// One batch of rows equal rows of ids, all unmasked.
std::vector<ModelInput> repeatedRows(const std::vector<std::int32_t> &ids, std::int64_t rows)
{
    std::vector<std::int32_t> batch;
    for (std::int64_t r = 0; r < rows; ++r)
        batch.insert(batch.end(), ids.begin(), ids.end());
    return {{QStringLiteral("input_ids"), batch, rows},
            {QStringLiteral("attention_mask"), std::vector<std::int32_t>(batch.size(), 1), rows}};
}

TEST_F(ModelRunnerTest, UnpaddedRunEqualsPaddedMaskedRun)
{
    auto runner = compiled(QStringLiteral("m"), {});
    ASSERT_TRUE(runner);
    std::vector<std::int32_t> paddedIds = someIds, paddedMask(someIds.size(), 1);
    paddedIds.resize(512, 0);
    paddedMask.resize(512, 0);

    const auto unpadded = embedding(*runner, inputs(someIds, std::vector<std::int32_t>(someIds.size(), 1)));
    const auto padded = embedding(*runner, inputs(paddedIds, paddedMask));
    ASSERT_EQ(unpadded.size(), 1024u);
    ASSERT_EQ(padded.size(), 1024u);
    for (std::size_t i = 0; i < unpadded.size(); ++i)
        ASSERT_NEAR(unpadded[i], padded[i], 1e-4) << i;
}

TEST_F(ModelRunnerTest, CompilingHalfPrecisionPackageGivesTheFloatModel)
{
    auto full = compiled(QStringLiteral("full"), {});
    auto half = compiled(QStringLiteral("half"), {.halfWeights = true});
    ASSERT_TRUE(full && half);
    const auto in = inputs(someIds, std::vector<std::int32_t>(someIds.size(), 1));
    const auto expected = embedding(*full, in);
    const auto actual = embedding(*half, in);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(actual[i], expected[i], 1e-6) << i;
}

TEST_F(ModelRunnerTest, CompilingKeepsIntegerBuffersIntegers)
{
    // Transformer packages carry index tables (position or token-type ids) as integer buffers
    // beside their half-precision weights; only the weights may become float32.
    torch::manual_seed(3);
    const auto table = torch::randn({16, 4}).to(torch::kHalf);
    torch::jit::Module module("WithIndexBuffer");
    module.register_parameter("table", table.clone().set_requires_grad(true), false);
    module.register_buffer("positions", torch::arange(8, torch::kLong).unsqueeze(0));
    module.define(R"(
def forward(self, input_ids: Tensor, attention_mask: Tensor) -> Dict[str, Tensor]:
    n = input_ids.size(1)
    h = torch.embedding(self.table, input_ids.long()) + torch.embedding(self.table, self.positions[:, :n])
    return {"embedding": h.sum(1)}
)");
    module.save(QFile::encodeName(path(QStringLiteral("idx.pt"))).toStdString());

    auto compiledResult = ModelRunner::compile(path(QStringLiteral("idx.pt")), path(QStringLiteral("idx.compiled.pt")),
                                               ModelPrecision::float32);
    ASSERT_TRUE(compiledResult.ok()) << compiledResult.error().message.toStdString();
    auto runner = ModelRunner::load(path(QStringLiteral("idx.compiled.pt")));
    ASSERT_TRUE(runner.ok()) << runner.error().message.toStdString();

    const std::vector<std::int32_t> ids{3, 9, 1};
    const auto values = embedding(**runner, inputs(ids, {1, 1, 1}));
    const auto floats = table.to(torch::kFloat);
    const auto expected = (floats.index_select(0, torch::tensor({3, 9, 1})) + floats.slice(0, 0, 3)).sum(0);
    ASSERT_EQ(values.size(), 4u);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_FLOAT_EQ(values[i], expected[static_cast<std::int64_t>(i)].item<float>()) << i;
}

TEST_F(ModelRunnerTest, ReportsElementTypeAndConvertsHalfOutputExactly)
{
    auto full = compiled(QStringLiteral("full"), {});
    auto half = compiled(QStringLiteral("half"), {.halfOutput = true});
    ASSERT_TRUE(full && half);
    const auto in = inputs(someIds, std::vector<std::int32_t>(someIds.size(), 1));
    auto fullOutput = full->run(in, QStringLiteral("embedding"));
    auto halfOutput = half->run(in, QStringLiteral("embedding"));
    ASSERT_TRUE(fullOutput.ok() && halfOutput.ok());
    EXPECT_EQ(fullOutput->elementType, ModelOutput::ElementType::float32);
    EXPECT_EQ(halfOutput->elementType, ModelOutput::ElementType::float16);
    EXPECT_EQ(halfOutput->shape, (std::vector<std::int64_t>{1, 1024}));

    std::vector<float> values = fullOutput->values;
    const auto rounded = torch::from_blob(values.data(), {1024}).to(torch::kHalf).to(torch::kFloat);
    const std::vector<float> expected(rounded.data_ptr<float>(), rounded.data_ptr<float>() + 1024);
    EXPECT_EQ(halfOutput->values, expected);
}

TEST_F(ModelRunnerTest, RunFailures)
{
    auto runner = compiled(QStringLiteral("m"), {});
    ASSERT_TRUE(runner);
    const std::vector<std::int32_t> ones(someIds.size(), 1);

    auto wrongOutput = runner->run(inputs(someIds, ones), QStringLiteral("vector"));
    ASSERT_FALSE(wrongOutput.ok());
    EXPECT_EQ(wrongOutput.error().kind, ModelRunnerError::Kind::outputMissing);

    auto wrongInput = runner->run({{QStringLiteral("ids"), someIds}}, QStringLiteral("embedding"));
    ASSERT_FALSE(wrongInput.ok());
    EXPECT_EQ(wrongInput.error().kind, ModelRunnerError::Kind::failed);

    // An id outside the embedding table is the model's failure, not a crash.
    auto outOfRange = runner->run(inputs({0, test::testVocabularySize + 5, 2}, {1, 1, 1}),
                                  QStringLiteral("embedding"));
    ASSERT_FALSE(outOfRange.ok());
    EXPECT_EQ(outOfRange.error().kind, ModelRunnerError::Kind::failed);
}

TEST_F(ModelRunnerTest, CorruptPackageLeavesNothingBehind)
{
    QFile package(path(QStringLiteral("bad.pt")));
    ASSERT_TRUE(package.open(QIODevice::WriteOnly));
    package.write(QByteArray(4096, 'x'));
    package.close();

    auto result = ModelRunner::compile(package.fileName(), path(QStringLiteral("bad.compiled.pt")));
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(result.error().message.isEmpty());
    EXPECT_EQ(QDir(modelsPath()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("bad.pt")});

    EXPECT_FALSE(ModelRunner::load(package.fileName()).ok());
    EXPECT_FALSE(ModelRunner::load(path(QStringLiteral("missing.compiled.pt"))).ok());
}

TEST_F(ModelRunnerTest, CompileReplacesAnOlderCompiledFileAndLeftovers)
{
    auto first = compiled(QStringLiteral("m"), {.seed = 1});
    // What a compile killed half-way leaves behind.
    QFile leftover(path(QStringLiteral(".m.compiled.pt.a1B2c3")));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("half a model");
    leftover.close();
    auto second = compiled(QStringLiteral("m"), {.seed = 2});
    ASSERT_TRUE(first && second);
    const auto in = inputs(someIds, std::vector<std::int32_t>(someIds.size(), 1));
    EXPECT_NE(embedding(*first, in), embedding(*second, in));
    EXPECT_EQ(QDir(modelsPath()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("m.compiled.pt"), QStringLiteral("m.pt")}));
}

double cosine(const std::vector<float> &a, const std::vector<float> &b)
{
    double dot = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return dot / std::sqrt(aa * bb);
}

TEST_F(ModelRunnerTest, BfloatModelStaysCloseToTheFloatOneAndHandsOutFloats)
{
    for (const bool halfWeights : {false, true}) {
        SCOPED_TRACE(halfWeights ? "half package" : "float package");
        const QString package = path(QStringLiteral("p.pt"));
        test::writeTestModel(package, {.seed = 5, .halfWeights = halfWeights});
        ASSERT_TRUE(ModelRunner::compile(package, path(QStringLiteral("f.compiled.pt")), ModelPrecision::float32).ok());
        ASSERT_TRUE(ModelRunner::compile(package, path(QStringLiteral("b.compiled.pt")), ModelPrecision::bfloat16).ok());
        EXPECT_EQ(ModelRunner::compiledPrecision(path(QStringLiteral("f.compiled.pt"))), ModelPrecision::float32);
        EXPECT_EQ(ModelRunner::compiledPrecision(path(QStringLiteral("b.compiled.pt"))), ModelPrecision::bfloat16);
        auto full = ModelRunner::load(path(QStringLiteral("f.compiled.pt")));
        auto brain = ModelRunner::load(path(QStringLiteral("b.compiled.pt")));
        ASSERT_TRUE(full.ok() && brain.ok());

        const std::vector<std::vector<std::int32_t>> texts{
            someIds, {0, 5, 2}, {0, 900, 901, 902, 903, 2}, std::vector<std::int32_t>(300, 77)};
        for (const auto &ids : texts) {
            const auto in = inputs(ids, std::vector<std::int32_t>(ids.size(), 1));
            auto output = (*brain)->run(in, QStringLiteral("embedding"));
            ASSERT_TRUE(output.ok()) << output.error().message.toStdString();
            EXPECT_EQ(output->elementType, ModelOutput::ElementType::bfloat16);
            EXPECT_EQ(output->shape, (std::vector<std::int64_t>{1, 1024}));
            EXPECT_GE(cosine(output->values, embedding(**full, in)), 0.999) << ids.size() << " ids";
        }
    }
}

TEST_F(ModelRunnerTest, FloatCompileGivesExactlyTheUncompiledModelsVector)
{
    // The float32 path must not change a vector already stored: it equals the package's own run.
    const QString package = path(QStringLiteral("p.pt"));
    test::writeTestModel(package, {.seed = 9});
    ASSERT_TRUE(ModelRunner::compile(package, path(QStringLiteral("f.compiled.pt")), ModelPrecision::float32).ok());
    auto runner = ModelRunner::load(path(QStringLiteral("f.compiled.pt")));
    ASSERT_TRUE(runner.ok());
    const auto in = inputs(someIds, std::vector<std::int32_t>(someIds.size(), 1));

    torch::jit::Module original = torch::jit::load(QFile::encodeName(package).toStdString());
    original.eval();
    torch::jit::Kwargs kwargs{
        {"input_ids", torch::tensor(c10::ArrayRef<std::int32_t>(someIds), torch::kInt32).unsqueeze(0)},
        {"attention_mask", torch::ones({1, static_cast<std::int64_t>(someIds.size())}, torch::kInt32)}};
    c10::InferenceMode inference;
    const auto expected = original.forward({}, kwargs).toGenericDict().at("embedding").toTensor().contiguous();
    EXPECT_EQ(embedding(**runner, in),
              std::vector<float>(expected.data_ptr<float>(), expected.data_ptr<float>() + expected.numel()));
}

// A tiny model made of linear layers: with and without a bias, over a three-dimensional input,
// a strided one and a two-dimensional one.
void writeLinearModel(const QString &path)
{
    torch::manual_seed(21);
    torch::jit::Module module("TestLinear");
    module.register_parameter("table", torch::randn({test::testVocabularySize, 64}), false);
    module.register_parameter("w1", torch::randn({96, 64}) / 8.0, false);
    module.register_parameter("b1", torch::randn({96}) * 0.1, false);
    module.register_parameter("w2", torch::randn({80, 48}) / 7.0, false);
    module.register_parameter("w3", torch::randn({1024, 80}) / 9.0, false);
    module.register_parameter("b3", torch::randn({1024}) * 0.1, false);
    module.define(R"(
def forward(self, input_ids: Tensor, attention_mask: Tensor) -> Dict[str, Tensor]:
    h = torch.gelu(torch.linear(torch.embedding(self.table, input_ids.long()), self.w1, self.b1))
    h = torch.gelu(torch.linear(h[:, :, ::2], self.w2), approximate="tanh")
    m = attention_mask.to(h.dtype).unsqueeze(-1)
    pooled = (h * m).sum(1) / m.sum(1).clamp(min=1.0)
    return {"embedding": torch.linear(pooled, self.w3, self.b3)}
)");
    module.save(QFile::encodeName(path).toStdString());
}

bool processorHasBfloat16()
{
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (!cpuinfo.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = cpuinfo.readAll();
    return text.contains(" avx512_bf16") || text.contains(" amx_bf16");
}

// The embedding of rows equal rows of ids, run by the module itself. On one thread: LibTorch's
// own count may exceed OMP_THREAD_LIMIT (the test script sets it), and its bfloat16 kernels then
// leave parts uncomputed; the runner caps its count for that reason.
std::vector<float> moduleEmbedding(torch::jit::Module &module, const std::vector<std::int32_t> &ids, std::int64_t rows)
{
    at::set_num_threads(1);
    const auto row = torch::tensor(c10::ArrayRef<std::int32_t>(ids), torch::kInt32).unsqueeze(0);
    torch::jit::Kwargs kwargs{{"input_ids", row.repeat({rows, 1})},
                              {"attention_mask", torch::ones_like(row).repeat({rows, 1})}};
    c10::InferenceMode inference;
    const auto out = module.forward({}, kwargs).toGenericDict().at("embedding").toTensor().to(torch::kFloat).contiguous();
    return {out.data_ptr<float>(), out.data_ptr<float>() + out.numel()};
}

TEST_F(ModelRunnerTest, PackedLinearLayersGiveLibTorchsProducts)
{
    const QString package = path(QStringLiteral("linear.pt"));
    writeLinearModel(package);
    ASSERT_TRUE(ModelRunner::compile(package, path(QStringLiteral("f.compiled.pt")), ModelPrecision::float32).ok());
    ASSERT_TRUE(ModelRunner::compile(package, path(QStringLiteral("b.compiled.pt")), ModelPrecision::bfloat16).ok());
    const std::string compiledFile = QFile::encodeName(path(QStringLiteral("b.compiled.pt"))).toStdString();
    torch::jit::Module plain = torch::jit::load(compiledFile);
    torch::jit::Module packed = torch::jit::load(compiledFile);
    const int count = packBfloat16Linears(packed.get_method("forward").graph());
    if (processorHasBfloat16()) {
        EXPECT_EQ(count, 3);
    }
    auto full = ModelRunner::load(path(QStringLiteral("f.compiled.pt")));
    auto brain = ModelRunner::load(path(QStringLiteral("b.compiled.pt")));
    ASSERT_TRUE(full.ok() && brain.ok());

    for (const auto &ids : probeTexts) {
        for (const std::int64_t rows : {1, 3}) {
            SCOPED_TRACE(std::to_string(ids.size()) + " ids, " + std::to_string(rows) + " rows");
            const auto ours = moduleEmbedding(packed, ids, rows);
            ASSERT_EQ(ours.size(), std::size_t(rows) * 1024);
            EXPECT_GE(cosine(ours, moduleEmbedding(plain, ids, rows)), 0.9999);
            const std::vector<ModelInput> in = repeatedRows(ids, rows);
            const auto fromRunner = embedding(**brain, in);
            if (processorHasBfloat16()) {
                // The runner packs its layers itself: what it ran has no plain linear layer left.
                const std::string ran = torch::jit::lastExecutedOptimizedGraph()->toString();
                EXPECT_NE(ran.find("quorlin::packed_linear"), std::string::npos);
                EXPECT_EQ(ran.find("aten::linear"), std::string::npos);
                // The exact GELU runs inside its product; the tanh one stays LibTorch's.
                const auto gelu = ran.find("aten::gelu");
                ASSERT_NE(gelu, std::string::npos);
                EXPECT_EQ(ran.find("aten::gelu", gelu + 1), std::string::npos);
            }
            EXPECT_GE(cosine(fromRunner, embedding(**full, in)), 0.999);
            EXPECT_GE(cosine(fromRunner, ours), 0.9999);
        }
    }
}

// A tiny model of a transformer layer's tail: products whose output is summed with the layer's
// input (either side of the sum, with and without a bias), each sum layer-normalised (with and
// without scale and shift), and a product plus a vector, a sum that is not of the output's shape.
void writeResidualModel(const QString &path)
{
    torch::manual_seed(23);
    torch::jit::Module module("TestResidual");
    module.register_parameter("table", torch::randn({test::testVocabularySize, 64}), false);
    module.register_parameter("w1", torch::randn({64, 64}) / 8.0, false);
    module.register_parameter("b1", torch::randn({64}) * 0.1, false);
    module.register_parameter("g1", 1.0 + torch::randn({64}) * 0.1, false);
    module.register_parameter("s1", torch::randn({64}) * 0.1, false);
    module.register_parameter("w2", torch::randn({64, 64}) / 8.0, false);
    module.register_parameter("w3", torch::randn({64, 64}) / 8.0, false);
    module.register_parameter("b3", torch::randn({64}) * 0.1, false);
    module.register_parameter("v", torch::randn({64}), false);
    module.register_parameter("w4", torch::randn({1024, 64}) / 8.0, false);
    module.define(R"(
def forward(self, input_ids: Tensor, attention_mask: Tensor) -> Dict[str, Tensor]:
    x = torch.embedding(self.table, input_ids.long())
    x = torch.layer_norm(x + torch.linear(x, self.w1, self.b1), [64], self.g1, self.s1, 1e-5)
    x = torch.layer_norm(torch.linear(x, self.w2) + x, [64], None, None, 1e-6)
    h = torch.linear(x, self.w3, self.b3) + self.v
    m = attention_mask.to(h.dtype).unsqueeze(-1)
    pooled = (h * m).sum(1) / m.sum(1).clamp(min=1.0)
    return {"embedding": torch.linear(pooled, self.w4)}
)");
    module.save(QFile::encodeName(path).toStdString());
}

TEST_F(ModelRunnerTest, FusedSumsAndLayerNormsGiveLibTorchsResults)
{
    const QString package = path(QStringLiteral("residual.pt"));
    writeResidualModel(package);
    ASSERT_TRUE(ModelRunner::compile(package, path(QStringLiteral("f.compiled.pt")), ModelPrecision::float32).ok());
    ASSERT_TRUE(ModelRunner::compile(package, path(QStringLiteral("b.compiled.pt")), ModelPrecision::bfloat16).ok());
    const std::string compiledFile = QFile::encodeName(path(QStringLiteral("b.compiled.pt"))).toStdString();
    torch::jit::Module plain = torch::jit::load(compiledFile);
    torch::jit::Module unfused = torch::jit::load(compiledFile);
    torch::jit::Module packed = torch::jit::load(compiledFile);
    EXPECT_EQ(packBfloat16Linears(unfused.get_method("forward").graph(), PackedFusions::geluOnly),
              processorHasBfloat16() ? 4 : 0);
    const int count = packBfloat16Linears(packed.get_method("forward").graph());
    const std::string graph = packed.get_method("forward").graph()->toString();
    if (processorHasBfloat16()) {
        EXPECT_EQ(count, 4);
        const std::string unfusedGraph = unfused.get_method("forward").graph()->toString();
        EXPECT_NE(unfusedGraph.find("aten::layer_norm"), std::string::npos);
        EXPECT_EQ(unfusedGraph.find("quorlin::packed_linear_add"), std::string::npos);
        // Every sum follows a product and goes into it; both normalisations are oneDNN's.
        EXPECT_EQ(graph.find("aten::add"), std::string::npos);
        EXPECT_EQ(graph.find("aten::layer_norm"), std::string::npos);
        const auto first = graph.find("quorlin::layer_norm");
        ASSERT_NE(first, std::string::npos);
        EXPECT_NE(graph.find("quorlin::layer_norm", first + 1), std::string::npos);
    }
    auto full = ModelRunner::load(path(QStringLiteral("f.compiled.pt")));
    auto brain = ModelRunner::load(path(QStringLiteral("b.compiled.pt")));
    ASSERT_TRUE(full.ok() && brain.ok());

    for (const auto &ids : probeTexts) {
        for (const std::int64_t rows : {1, 3}) {
            SCOPED_TRACE(std::to_string(ids.size()) + " ids, " + std::to_string(rows) + " rows");
            const auto ours = moduleEmbedding(packed, ids, rows);
            ASSERT_EQ(ours.size(), std::size_t(rows) * 1024);
            EXPECT_GE(cosine(ours, moduleEmbedding(plain, ids, rows)), 0.9999);
            EXPECT_GE(cosine(ours, moduleEmbedding(unfused, ids, rows)), 0.9999);
            const std::vector<ModelInput> in = repeatedRows(ids, rows);
            const auto fromRunner = embedding(**brain, in);
            EXPECT_GE(cosine(fromRunner, embedding(**full, in)), 0.999);
            EXPECT_GE(cosine(fromRunner, ours), 0.9999);
        }
    }
}

TEST_F(ModelRunnerTest, PackedModelRunsOnSeveralThreadsAtOnce)
{
    const QString package = path(QStringLiteral("linear.pt"));
    writeLinearModel(package);
    ASSERT_TRUE(ModelRunner::compile(package, path(QStringLiteral("b.compiled.pt")), ModelPrecision::bfloat16).ok());
    auto runner = ModelRunner::load(path(QStringLiteral("b.compiled.pt")));
    ASSERT_TRUE(runner.ok());
    const std::vector<std::vector<std::int32_t>> texts{
        someIds, {0, 5, 2}, std::vector<std::int32_t>(200, 31), std::vector<std::int32_t>(90, 400)};
    std::vector<std::vector<float>> expected;
    for (const auto &ids : texts)
        expected.push_back(embedding(**runner, inputs(ids, std::vector<std::int32_t>(ids.size(), 1))));

    std::vector<int> mismatches(texts.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < texts.size(); ++t) {
        threads.emplace_back([&, t] {
            const auto in = inputs(texts[t], std::vector<std::int32_t>(texts[t].size(), 1));
            for (int i = 0; i < 20; ++i) {
                auto output = (*runner)->run(in, QStringLiteral("embedding"));
                if (!output.ok() || output->values != expected[t])
                    ++mismatches[t];
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(texts.size(), 0));
}

// runEach under both policies: each run's output as run() gives it, in order, and a batch split
// into runs of one row each gives the rows of the whole batch's run; the first failed run in
// order is the one reported.
TEST_F(ModelRunnerTest, RunEachGivesEveryRunsOutputInOrder)
{
    const QString package = path(QStringLiteral("linear.pt"));
    writeLinearModel(package);
    auto prepared = ModelRunner::prepare(package);
    ASSERT_TRUE(prepared.ok()) << prepared.error().message.toStdString();
    const ModelRunner &runner = **prepared;
    const QString name = QStringLiteral("embedding");

    // Six rows of one width, the whole batch in one run and each row in a run of its own.
    const std::int64_t width = 40;
    std::vector<std::int32_t> allIds;
    std::vector<std::vector<ModelInput>> rows;
    for (std::int32_t r = 0; r < 6; ++r) {
        std::vector<std::int32_t> ids(width);
        for (std::int64_t c = 0; c < width; ++c)
            ids[std::size_t(c)] = std::int32_t((r * 37 + c * 11) % test::testVocabularySize);
        allIds.insert(allIds.end(), ids.begin(), ids.end());
        rows.push_back(inputs(ids, std::vector<std::int32_t>(ids.size(), 1)));
    }
    const std::vector<std::int32_t> allMask(allIds.size(), 1);
    const auto whole = runner.run({{QStringLiteral("input_ids"), allIds, 6}, {QStringLiteral("attention_mask"), allMask, 6}}, name);
    ASSERT_TRUE(whole.ok()) << whole.error().message.toStdString();
    ASSERT_EQ(whole->values.size(), 6u * 1024u);

    // Runs of other lengths and shapes too, against run() of each.
    std::vector<std::vector<ModelInput>> mixed = rows;
    for (const auto &ids : probeTexts)
        mixed.push_back(repeatedRows(ids, 3));
    std::vector<std::vector<float>> expected;
    for (const auto &run : mixed)
        expected.push_back(embedding(runner, run));

    for (const bool shares : {true, false}) {
        SCOPED_TRACE(shares ? "sharing the machine" : "the former policy");
        ModelRunner::setSharesMachine(shares);
        const auto split = runner.runEach(rows, name);
        ASSERT_TRUE(split.ok()) << split.error().message.toStdString();
        ASSERT_EQ(split->size(), rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(split->at(r).values.size(), 1024u);
            for (std::size_t i = 0; i < 1024; ++i)
                ASSERT_NEAR(split->at(r).values[i], whole->values[r * 1024 + i], 1e-4) << "row " << r << ", value " << i;
        }
        const auto all = runner.runEach(mixed, name);
        ASSERT_TRUE(all.ok()) << all.error().message.toStdString();
        ASSERT_EQ(all->size(), mixed.size());
        for (std::size_t r = 0; r < mixed.size(); ++r) {
            ASSERT_EQ(all->at(r).values.size(), expected[r].size()) << "run " << r;
            for (std::size_t i = 0; i < expected[r].size(); ++i)
                ASSERT_NEAR(all->at(r).values[i], expected[r][i], 1e-4) << "run " << r << ", value " << i;
        }

        // A run with a wrong input name, then one with an id outside the table: the first is
        // reported, whichever worker finishes first.
        std::vector<std::vector<ModelInput>> failing = mixed;
        failing[2] = {{QStringLiteral("ids"), someIds}};
        failing[5] = inputs({0, test::testVocabularySize + 5, 2}, {1, 1, 1});
        const auto wrongName = runner.run(failing[2], name);
        ASSERT_FALSE(wrongName.ok());
        const auto failed = runner.runEach(failing, name);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error().kind, ModelRunnerError::Kind::failed);
        EXPECT_EQ(failed.error().message, wrongName.error().message);
        EXPECT_TRUE(runner.runEach({}, name).ok() && runner.runEach({}, name)->empty());
    }
    ModelRunner::setSharesMachine(true);
}

// The embeddings of the probe texts, each run alone and as a batch of three equal rows.
std::vector<std::vector<float>> embeddingsOf(const ModelRunner &runner)
{
    std::vector<std::vector<float>> all;
    for (const auto &ids : probeTexts) {
        for (const std::int64_t rows : {1, 3}) {
            auto output = runner.run(repeatedRows(ids, rows), QStringLiteral("embedding"));
            EXPECT_TRUE(output.ok()) << output.error().message.toStdString();
            all.push_back(output.ok() ? output->values : std::vector<float>{});
        }
    }
    return all;
}

TEST_F(ModelRunnerTest, APreparedCopyGivesExactlyThePreparedModel)
{
    // Products with a GELU inside and a tanh one after; sums and layer normalisations inside.
    for (const auto &[stem, write] : {std::pair{QStringLiteral("linear"), &writeLinearModel},
                                      std::pair{QStringLiteral("residual"), &writeResidualModel}}) {
        SCOPED_TRACE(stem.toStdString());
        const QString package = path(stem + QStringLiteral(".pt"));
        const QString copy = path(stem + QStringLiteral(".compiled.pt"));
        write(package);
        auto prepared = ModelRunner::prepare(package, ModelPrecision::bfloat16, copy);
        ASSERT_TRUE(prepared.ok()) << prepared.error().message.toStdString();
        const auto expected = embeddingsOf(**prepared);
        ModelRunner::waitForPreparedCopies();
        // Renamed into place: no temporary file is left.
        EXPECT_EQ(QDir(modelsPath()).entryList(QDir::Files | QDir::Hidden).filter(stem),
                  (QStringList{stem + QStringLiteral(".compiled.pt"), stem + QStringLiteral(".pt")}));
        EXPECT_EQ(ModelRunner::compiledPrecision(copy), ModelPrecision::bfloat16);

        auto read = ModelRunner::loadPreparedCopy(copy, package);
        ASSERT_TRUE(read.ok()) << read.error().message.toStdString();
        EXPECT_EQ(embeddingsOf(**read), expected);
        // Without its package, as a compiled file standing alone.
        auto alone = ModelRunner::load(copy);
        ASSERT_TRUE(alone.ok()) << alone.error().message.toStdString();
        EXPECT_EQ(embeddingsOf(**alone), expected);
        // The runner outlives the runner it was read with and the file's removal: it holds the
        // mapping, not the file name.
        read = fail(ModelRunnerError{});
        QFile::remove(copy);
        EXPECT_EQ(embeddingsOf(**alone), expected);
    }
}

TEST_F(ModelRunnerTest, OnlyBfloatPreparationsKeepACopyAndAFailedWriteKeepsTheRunner)
{
    const QString package = path(QStringLiteral("linear.pt"));
    writeLinearModel(package);
    auto full = ModelRunner::prepare(package, ModelPrecision::float32, path(QStringLiteral("f.compiled.pt")));
    ASSERT_TRUE(full.ok());
    test::LogCapture log;
    const QString unwritable = path(QStringLiteral("no such folder/b.compiled.pt"));
    auto brain = ModelRunner::prepare(package, ModelPrecision::bfloat16, unwritable);
    ASSERT_TRUE(brain.ok());
    ModelRunner::waitForPreparedCopies();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("f.compiled.pt"))));
    EXPECT_FALSE(QFileInfo::exists(unwritable));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("[ModelRunner] Could not write the prepared copy ") + unwritable))
        << log.lines().front().toStdString();
    EXPECT_EQ(embeddingsOf(**brain).size(), 6u);
}

TEST_F(ModelRunnerTest, APreparedCopyIsReadOnlyForItsPackageAndWhole)
{
    const QString package = path(QStringLiteral("linear.pt"));
    const QString copy = path(QStringLiteral("linear.compiled.pt"));
    const auto rewrite = [&](const std::function<void(QByteArray &)> &change) {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        change(bytes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    struct Case {
        const char *name;
        std::function<void()> spoil;
        QString reason; // in the error's message
        bool readAlone; // load() without the package still reads it
        // Only a processor with bfloat16 kernels records a packed layout in the copy.
        bool packedLayersOnly = false;
    };
    const Case cases[] = {
        {"a package changed in place", [&] {
             QFile file(package);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("\n");
         }, QStringLiteral("made from another package"), true},
        {"a package replaced by an equal one", [&] {
             ASSERT_TRUE(QFile::copy(package, package + QStringLiteral(".new")));
             ASSERT_TRUE(QFile::remove(package));
             ASSERT_TRUE(QFile::rename(package + QStringLiteral(".new"), package));
         }, QStringLiteral("made from another package"), true},
        {"cut short in the archive", [&] { rewrite([](QByteArray &bytes) { bytes.chop(100); }); },
         QStringLiteral("damaged or cut short"), false},
        {"cut short in the weights", [&] { rewrite([](QByteArray &bytes) { bytes.truncate(6000); }); },
         QStringLiteral("damaged or cut short"), false},
        {"made by another runtime", [&] {
             rewrite([](QByteArray &bytes) {
                 const qsizetype at = bytes.indexOf("LibTorch ");
                 ASSERT_GT(at, 0);
                 ASSERT_LT(at, 4096);
                 bytes[at + 9] = '0';
             });
         }, QStringLiteral("made by another version"), false},
        {"laid out for another processor", [&] {
             // The layout recorded with the first layer's weights, as text in the archive.
             rewrite([](QByteArray &bytes) {
                 static const QRegularExpression layout(QStringLiteral("[0-9a-f]{512,}"));
                 const auto match = layout.match(QString::fromLatin1(bytes));
                 ASSERT_TRUE(match.hasMatch());
                 const qsizetype at = match.capturedStart() + 40;
                 bytes[at] = bytes[at] == '7' ? '6' : '7';
             });
         }, QStringLiteral("made for another processor"), false, true},
        {"an older compiled file", [&] {
             ASSERT_TRUE(QFile::remove(copy));
             ASSERT_TRUE(ModelRunner::compile(package, copy, ModelPrecision::bfloat16).ok());
         }, QStringLiteral("not a prepared copy"), true},
        {"garbage", [&] { rewrite([](QByteArray &bytes) { bytes.fill('q'); }); },
         QStringLiteral("not a prepared copy"), false},
        {"empty", [&] { rewrite([](QByteArray &bytes) { bytes.clear(); }); },
         QStringLiteral("not a prepared copy"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.packedLayersOnly && !processorHasBfloat16()) {
            continue;
        }
        writeLinearModel(package);
        ASSERT_TRUE(ModelRunner::prepare(package, ModelPrecision::bfloat16, copy).ok());
        ModelRunner::waitForPreparedCopies();
        ASSERT_TRUE(ModelRunner::loadPreparedCopy(copy, package).ok());
        c.spoil();
        auto read = ModelRunner::loadPreparedCopy(copy, package);
        ASSERT_FALSE(read.ok());
        EXPECT_NE(read.error().message.indexOf(c.reason), -1) << read.error().message.toStdString();
        EXPECT_EQ(ModelRunner::load(copy).ok(), c.readAlone);
    }
    // A missing copy is no copy.
    QFile::remove(copy);
    EXPECT_FALSE(ModelRunner::loadPreparedCopy(copy, package).ok());
}

TEST_F(ModelRunnerTest, CompiledPrecisionOfFilesWithoutARecord)
{
    // A file compiled by the earlier runner: a frozen model saved without the record.
    test::writeTestModel(path(QStringLiteral("old.compiled.pt")), {});
    EXPECT_EQ(ModelRunner::compiledPrecision(path(QStringLiteral("old.compiled.pt"))), std::nullopt);
    EXPECT_EQ(ModelRunner::compiledPrecision(path(QStringLiteral("missing.pt"))), std::nullopt);
    QFile garbage(path(QStringLiteral("garbage.pt")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(1000, 'q'));
    garbage.close();
    EXPECT_EQ(ModelRunner::compiledPrecision(garbage.fileName()), std::nullopt);

    ASSERT_TRUE(ModelRunner::compile(path(QStringLiteral("old.compiled.pt")), path(QStringLiteral("new.compiled.pt"))).ok());
    EXPECT_EQ(ModelRunner::compiledPrecision(path(QStringLiteral("new.compiled.pt"))),
              ModelRunner::preferredPrecision());
}

TEST(ModelThreadPolicy, ThreadsForAnInput)
{
    struct Case {
        std::int64_t tokens;
        int cores;
        QString override;
        int threads;
    };
    const Case cases[] = {
        {16, 8, {}, 2},     {63, 8, {}, 2},        {64, 8, {}, 4},      {512, 8, {}, 4},
        {512, 32, {}, 4},   {512, 6, {}, 3},       {512, 2, {}, 1},     {16, 1, {}, 1},
        {512, 1, {}, 1},    {512, 0, {}, 1},       {16, 8, "6", 6},     {512, 8, " 3 ", 3},
        {512, 8, "64", 8},  {512, 8, "0", 4},      {512, 8, "-2", 4},   {16, 8, "many", 2},
        {512, 8, "2.5", 4}, {16, 8, "", 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ModelRunner::threadsFor(c.tokens, c.cores, c.override), c.threads)
            << c.tokens << " tokens, " << c.cores << " cores, override \"" << c.override.toStdString() << '"';
}

TEST(ModelPrecisionChoice, OverrideAndProcessor)
{
    using P = ModelPrecision;
    struct Case {
        QString override;
        bool hasBfloat16;
        P precision;
        bool logged;
    };
    const Case cases[] = {
        {{}, true, P::bfloat16, false},     {{}, false, P::float32, false},
        {"fp32", true, P::float32, false},  {"BF16", true, P::bfloat16, false},
        {"bf16", false, P::float32, true},  {"fp16", true, P::bfloat16, true},
        {"fast", false, P::float32, true},
    };
    for (const Case &c : cases) {
        test::LogCapture log;
        EXPECT_EQ(ModelRunner::precisionFor(c.override, c.hasBfloat16), c.precision) << c.override.toStdString();
        EXPECT_EQ(log.lines().size(), c.logged ? 1 : 0) << c.override.toStdString();
    }
}

} // namespace
} // namespace quorlin::search
