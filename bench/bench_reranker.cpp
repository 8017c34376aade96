// RerankerService::rerank of 48 candidates on a model of the production reranker's shape
// (24 layers, width 1024, 16 heads, feed-forward 4096, 256 positions; a small vocabulary) with
// random weights, built here. Candidate pairs are 40 to 256 ids long, a fixed-seed mix.
//
// RerankPadded/<threads>: every batch of 8 run at the full 256 columns, as first designed.
// RerankTrimmed/<threads>: the service, each batch as wide as its longest pair.
// GemmRate/<threads>: a 2048 x 1024 by 1024 x 4096 float product, for the compute floor.
// Threads: 2 and every core. Runs are long (seconds each): one iteration, three repetitions.

#include "benchcorpus.h"
#include "productionshape.h"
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

constexpr int layers = bench::encoderLayers;
constexpr int hidden = bench::encoderWidth;
constexpr int feedForward = bench::encoderFeedForward;
constexpr int candidateCount = 48;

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
        bench::writeProductionShapedReranker(service.packagePath());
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
