// RerankerService::rerank of 48 candidates on a model of the production reranker's shape
// (24 layers, width 1024, 16 heads, feed-forward 4096, 256 positions; a small vocabulary) with
// random weights, built here. Candidate pairs are 40 to 256 ids long, a fixed-seed mix.
//
// RerankPadded/<threads>: every batch of 8 run at the full 256 columns, as first designed.
// RerankTrimmed/<threads>: the service, each batch as wide as its longest pair.
// GemmRate/<threads>: a 2048 x 1024 by 1024 x 4096 float product, for the compute floor.
// Threads: 2 and every core. Runs are long (seconds each): one iteration, three repetitions.

#include "benchcorpus.h"
#include "search/modelrunner.h"
#include "search/rerankerservice.h"
#include "search/tokenizer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <torch/script.h>

#include <cstdio>
#include <random>

namespace {

using namespace quorlin;

constexpr int layers = 24;
constexpr int hidden = 1024;
constexpr int feedForward = 4096;
constexpr int vocabulary = 2048;
constexpr int candidateCount = 48;

void writeProductionShapedPackage(const QString &path)
{
    torch::manual_seed(2);
    torch::jit::Module module("RerankerShape");
    auto weight = [](std::vector<std::int64_t> shape) {
        return (torch::randn(shape) * 0.02).to(torch::kHalf);
    };
    auto stacked = [](std::int64_t size, float value) {
        return torch::full({layers, size}, value).to(torch::kHalf);
    };
    module.register_parameter("word", weight({vocabulary, hidden}), false);
    module.register_parameter("position", weight({258, hidden}), false);
    module.register_parameter("norm_w", torch::ones({hidden}).to(torch::kHalf), false);
    module.register_parameter("norm_b", torch::zeros({hidden}).to(torch::kHalf), false);
    module.register_parameter("qkv_w", weight({layers, 3 * hidden, hidden}), false);
    module.register_parameter("qkv_b", stacked(3 * hidden, 0), false);
    module.register_parameter("out_w", weight({layers, hidden, hidden}), false);
    module.register_parameter("out_b", stacked(hidden, 0), false);
    module.register_parameter("up_w", weight({layers, feedForward, hidden}), false);
    module.register_parameter("up_b", stacked(feedForward, 0), false);
    module.register_parameter("down_w", weight({layers, hidden, feedForward}), false);
    module.register_parameter("down_b", stacked(hidden, 0), false);
    module.register_parameter("ln1_w", stacked(hidden, 1), false);
    module.register_parameter("ln1_b", stacked(hidden, 0), false);
    module.register_parameter("ln2_w", stacked(hidden, 1), false);
    module.register_parameter("ln2_b", stacked(hidden, 0), false);
    module.register_parameter("head_w", weight({1, hidden}), false);
    module.define(R"(
def forward(self, ids: Tensor, mask: Tensor) -> Dict[str, Tensor]:
    rows = ids.size(0)
    length = ids.size(1)
    positions = torch.arange(length).unsqueeze(0) + 2
    x = torch.embedding(self.word, ids.long()) + torch.embedding(self.position, positions)
    x = torch.layer_norm(x, [1024], self.norm_w, self.norm_b, 1e-5)
    bias = (1.0 - mask.to(x.dtype)).unsqueeze(1).unsqueeze(2) * -10000.0
    for i in range(24):
        qkv = torch.linear(x, self.qkv_w[i], self.qkv_b[i]).view(rows, length, 3, 16, 64).permute(2, 0, 3, 1, 4)
        scores = torch.matmul(qkv[0], qkv[1].transpose(-1, -2)) * 0.125 + bias
        context = torch.matmul(torch.softmax(scores, -1), qkv[2]).transpose(1, 2).reshape(rows, length, 1024)
        x = torch.layer_norm(x + torch.linear(context, self.out_w[i], self.out_b[i]), [1024], self.ln1_w[i], self.ln1_b[i], 1e-5)
        h = torch.gelu(torch.linear(x, self.up_w[i], self.up_b[i]))
        x = torch.layer_norm(x + torch.linear(h, self.down_w[i], self.down_b[i]), [1024], self.ln2_w[i], self.ln2_b[i], 1e-5)
    return {"score": torch.matmul(x[:, 0], self.head_w.t())}
)");
    module.save(QFile::encodeName(path).toStdString());
}

// Multiply-adds count twice: the projections and feed-forward per token, attention per pair of
// positions in a row.
double batchFlops(int width)
{
    const double tokens = double(search::RerankerService::batchSize) * width;
    const double perToken = 2.0 * (4.0 * hidden * hidden + 2.0 * hidden * feedForward);
    const double attention = 2.0 * 2.0 * double(width) * hidden;
    return layers * tokens * (perToken + attention);
}

struct Fixture {
    Fixture()
    {
        const QString corpus = bench::koreanText(200 * 1024);
        const QString error = bench::writeTokenizer(folder.path(), corpus, 2000);
        if (!error.isEmpty())
            qFatal("tokenizer training failed: %s", qPrintable(error));
        writeProductionShapedPackage(service.packagePath());
        QElapsedTimer timer;
        timer.start();
        service.load();
        if (!service.isLoaded())
            qFatal("the reranker did not load");
        std::fprintf(stderr, "compile and load: %lld ms\n", static_cast<long long>(timer.elapsed()));
        runner = std::move(search::ModelRunner::load(service.compiledPath())).value();

        auto tokenizer = std::move(search::Tokenizer::load(folder.path())).value();
        const QStringList words = corpus.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        question = words.mid(0, 8).join(QLatin1Char(' '));
        const auto questionIds = tokenizer->encode(question);
        // Pair lengths: mostly short and middling notes, a quarter cut at 256.
        std::mt19937 random(48);
        std::uniform_int_distribution<int> pick(0, 99);
        qsizetype at = 8;
        for (int i = 0; i < candidateCount; ++i) {
            const int roll = pick(random);
            const int target = roll < 25 ? 40 + roll * 2 : roll < 75 ? 100 + (roll - 25) * 2 : 256;
            QString text;
            while (true) {
                const QString longer = text.isEmpty() ? words.at(at % words.size())
                                                      : text + QLatin1Char(' ') + words.at(at % words.size());
                ++at;
                if (search::rerankPair(questionIds, tokenizer->encode(longer)).size() > std::size_t(target) ||
                    longer.size() > 4000)
                    break;
                text = longer;
            }
            candidates.append({QString::number(i), text});
            pairs.push_back(search::rerankPair(questionIds, tokenizer->encode(text)));
        }
        double flops = 0;
        for (std::size_t first = 0; first < pairs.size(); first += 8) {
            std::size_t width = 1;
            for (std::size_t r = first; r < std::min(pairs.size(), first + 8); ++r)
                width = std::max(width, pairs[r].size());
            std::fprintf(stderr, "batch %zu: width %zu\n", first / 8, width);
            flops += batchFlops(static_cast<int>(width));
        }
        trimmedFlops = flops;
        std::fprintf(stderr, "trimmed FLOPs: %.3g, padded FLOPs: %.3g\n", trimmedFlops,
                     batchFlops(256) * double((pairs.size() + 7) / 8));
    }

    QTemporaryDir folder;
    search::RerankerService service{folder.path()};
    std::unique_ptr<search::ModelRunner> runner;
    QString question;
    QList<search::RerankCandidate> candidates;
    std::vector<std::vector<std::int32_t>> pairs;
    double trimmedFlops = 0;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void rerankPadded(benchmark::State &state)
{
    Fixture &f = fixture();
    search::ModelRunner::setThreadCount(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (std::size_t first = 0; first < f.pairs.size(); first += 8) {
            const std::vector<std::vector<std::int32_t>> batch(
                f.pairs.begin() + first, f.pairs.begin() + std::min(f.pairs.size(), first + 8));
            auto output = f.runner->run(search::rerankBatchInputs(batch, 256), QStringLiteral("score"));
            if (!output.ok())
                state.SkipWithError("a padded batch failed");
            benchmark::DoNotOptimize(output);
        }
    }
}

void rerankTrimmed(benchmark::State &state)
{
    Fixture &f = fixture();
    search::ModelRunner::setThreadCount(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto scores = f.service.rerank(f.question, f.candidates);
        if (!scores || scores->size() != static_cast<std::size_t>(f.candidates.size()))
            state.SkipWithError("the rerank failed");
        benchmark::DoNotOptimize(scores);
    }
    state.counters["GFLOP"] = f.trimmedFlops / 1e9;
}

void gemmRate(benchmark::State &state)
{
    search::ModelRunner::setThreadCount(static_cast<int>(state.range(0)));
    torch::NoGradGuard noGrad;
    const auto a = torch::randn({2048, hidden});
    const auto b = torch::randn({hidden, feedForward});
    for (auto _ : state) {
        auto c = torch::matmul(a, b);
        benchmark::DoNotOptimize(c.data_ptr<float>());
    }
    state.counters["GFLOPS"] = benchmark::Counter(2.0 * 2048 * hidden * feedForward * double(state.iterations()) / 1e9,
                                                  benchmark::Counter::kIsRate);
}

void threads(benchmark::internal::Benchmark *b)
{
    for (const int count : {2, QThread::idealThreadCount()})
        b->Arg(count);
    b->ArgName("threads");
}

BENCHMARK(gemmRate)->Name("GemmRate")->Apply(threads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(rerankPadded)->Name("RerankPadded")->Apply(threads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(rerankTrimmed)->Name("RerankTrimmed")->Apply(threads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
