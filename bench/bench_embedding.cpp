// The embedding model's runs on a model of the production shape (24 layers, hidden size 1024, 16
// heads, feed-forward 4096, masked attention; a small vocabulary) with random weights, built
// here, compiled once in float32 and once in the precision this machine prefers ("auto":
// bfloat16 where the processor has it). Each run uses the runner's thread policy.
//   Chunk512/fp32, Chunk512/auto        one 512-token chunk
//   Question16/fp32, Question16/auto    one 16-token question
//   QuestionLengthsInTurn/auto         eleven questions of 17 to 47 tokens never run before, then
//                                       the same again (firstPassMs, repeatPassMs)
//   IndexChunks32/auto                  32 different chunks one after another, as the processing
//                                       queue embeds a note: ms per chunk and resident memory
// The auto runs also report their floor: the model's matrix-product work over the rate the
// same products reach on their own (a chain of the encoder's feed-forward layers compiled the
// same way, run with as many rows and threads), and that rate.
// The start-up's heap setting (retainModelSizedHeapBlocks) is made before anything is loaded.

#include "benchcorpus.h"
#include "productionshape.h"
#include "platform/heapretention.h"
#include "search/modelrunner.h"
#include "search/tokenizer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <torch/script.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using namespace quorlin;

// Kilobytes of a "VmRSS" or "VmHWM" line of /proc/self/status.
double statusKilobytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key)) + 1).simplified().split(' ').value(0).toDouble();
    }
    return 0;
}

struct Fixture {
    Fixture()
    {
        const QString corpus = bench::koreanText(200 * 1024);
        const QString error = bench::writeTokenizer(folder.path(), corpus, 2000);
        if (!error.isEmpty())
            qFatal("tokenizer training failed: %s", qPrintable(error));
        const QString package = QDir(folder.path()).filePath(QStringLiteral("model.pt"));
        bench::writeProductionShapedEmbeddingModel(package);

        // 33 different windows of 512 ids over the corpus: the first is the chunk, the others
        // the indexing run's chunks; the question is the first 16.
        auto tokenizer = search::Tokenizer::load(folder.path());
        if (!tokenizer.ok())
            qFatal("%s", qPrintable(tokenizer.error().message));
        const std::vector<std::int32_t> ids = (*tokenizer)->encode(corpus);
        if (ids.size() < 33 * 512)
            qFatal("the corpus gives only %zu ids", ids.size());
        for (std::size_t i = 0; i < 33; ++i)
            chunks.emplace_back(ids.begin() + static_cast<std::ptrdiff_t>(i * 512),
                                ids.begin() + static_cast<std::ptrdiff_t>((i + 1) * 512));
        question.assign(ids.begin(), ids.begin() + 16);

        // The chain runs before the models load and is gone before they do, so the memory it
        // held is what they reuse rather than a second peak.
        {
            const QString chainPackage = QDir(folder.path()).filePath(QStringLiteral("chain.pt"));
            bench::writeGemmChain(chainPackage);
            const auto chain =
                compiledRunner(chainPackage, QStringLiteral("chain"), search::ModelRunner::preferredPrecision());
            chunkGemmRate = productRate(*chain, chunks.front());
            questionGemmRate = productRate(*chain, question);
            std::fprintf(stderr, "matrix-product rate: %.0f GFLOPS over 512 rows, %.0f GFLOPS over 16 rows\n",
                         chunkGemmRate / 1e9, questionGemmRate / 1e9);
        }
        fp32 = compiledRunner(package, QStringLiteral("fp32"), search::ModelPrecision::float32);
        automatic = compiledRunner(package, QStringLiteral("auto"), search::ModelRunner::preferredPrecision());
        std::fprintf(stderr, "auto precision: %s\n",
                     search::ModelRunner::preferredPrecision() == search::ModelPrecision::bfloat16 ? "bf16" : "fp32");

        // The first runs let the TorchScript executor profile and optimise both shapes.
        for (int i = 0; i < 2; ++i) {
            for (const auto *runner : {fp32.get(), automatic.get()}) {
                (void)embed(*runner, chunks.front());
                (void)embed(*runner, question);
            }
        }
    }

    // FLOPs per second of the chain over rows of ids, from the median of five runs.
    static double productRate(const search::ModelRunner &chain, const std::vector<std::int32_t> &ids)
    {
        std::vector<double> seconds;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer timer;
            timer.start();
            if (!embed(chain, ids).ok())
                qFatal("the matrix-product chain failed");
            if (i >= 2)
                seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        }
        std::sort(seconds.begin(), seconds.end());
        return bench::gemmChainFlops(static_cast<std::int64_t>(ids.size())) / seconds[seconds.size() / 2];
    }

    std::unique_ptr<search::ModelRunner> compiledRunner(const QString &package, const QString &name,
                                                       search::ModelPrecision precision)
    {
        const QString compiled = QDir(folder.path()).filePath(name + QStringLiteral(".compiled.pt"));
        QElapsedTimer timer;
        timer.start();
        auto result = search::ModelRunner::compile(package, compiled, precision);
        if (!result.ok())
            qFatal("%s", qPrintable(result.error().message));
        auto runner = search::ModelRunner::load(compiled);
        if (!runner.ok())
            qFatal("%s", qPrintable(runner.error().message));
        std::fprintf(stderr, "compile and load %s: %lld ms\n", qPrintable(name),
                     static_cast<long long>(timer.elapsed()));
        return std::move(runner).value();
    }

    static Result<search::ModelOutput, search::ModelRunnerError> embed(const search::ModelRunner &runner,
                                                                       const std::vector<std::int32_t> &ids)
    {
        return runner.run({{QStringLiteral("input_ids"), ids},
                           {QStringLiteral("attention_mask"), std::vector<std::int32_t>(ids.size(), 1)}},
                          QStringLiteral("embedding"));
    }

    QTemporaryDir folder;
    std::unique_ptr<search::ModelRunner> fp32;
    std::unique_ptr<search::ModelRunner> automatic;
    std::vector<std::vector<std::int32_t>> chunks;
    std::vector<std::int32_t> question;
    double chunkGemmRate = 0;
    double questionGemmRate = 0;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void runOne(benchmark::State &state, bool automatic, bool chunk)
{
    Fixture &f = fixture();
    const search::ModelRunner &runner = automatic ? *f.automatic : *f.fp32;
    const std::vector<std::int32_t> &ids = chunk ? f.chunks.front() : f.question;
    for (auto _ : state) {
        auto vector = Fixture::embed(runner, ids);
        if (!vector.ok())
            state.SkipWithError(qPrintable(vector.error().message));
        benchmark::DoNotOptimize(vector);
    }
    state.counters["tokens/s"] = benchmark::Counter(
        static_cast<double>(ids.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (automatic) {
        const double rate = chunk ? f.chunkGemmRate : f.questionGemmRate;
        state.counters["gemmGFLOPS"] = rate / 1e9;
        state.counters["floorMs"] = bench::encoderFlops(static_cast<std::int64_t>(ids.size())) / rate * 1e3;
    }
}

void indexChunks(benchmark::State &state)
{
    Fixture &f = fixture();
    const double residentBefore = statusKilobytes("VmRSS:");
    double cosineToFloat = 1;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        for (std::size_t i = 1; i < f.chunks.size(); ++i) {
            auto vector = Fixture::embed(*f.automatic, f.chunks[i]);
            if (!vector.ok())
                state.SkipWithError(qPrintable(vector.error().message));
            benchmark::DoNotOptimize(vector);
        }
    }
    state.counters["ms/chunk"] =
        static_cast<double>(timer.elapsed()) / (32.0 * static_cast<double>(state.iterations()));
    // The automatic vector against the float32 one, over the same chunks (outside the timing).
    for (std::size_t i = 1; i < f.chunks.size(); i += 8) {
        const auto a = Fixture::embed(*f.automatic, f.chunks[i]);
        const auto b = Fixture::embed(*f.fp32, f.chunks[i]);
        if (!a.ok() || !b.ok())
            continue;
        double dot = 0, aa = 0, bb = 0;
        for (std::size_t k = 0; k < a->values.size(); ++k) {
            dot += double(a->values[k]) * b->values[k];
            aa += double(a->values[k]) * a->values[k];
            bb += double(b->values[k]) * b->values[k];
        }
        cosineToFloat = std::min(cosineToFloat, dot / std::sqrt(aa * bb));
    }
    state.counters["minCosineToFp32"] = cosineToFloat;
    state.counters["rssBeforeMB"] = residentBefore / 1024.0;
    state.counters["rssAfterMB"] = statusKilobytes("VmRSS:") / 1024.0;
    state.counters["peakRssMB"] = statusKilobytes("VmHWM:") / 1024.0;
}

// Questions of lengths the runner has not seen, one after another, then the same lengths again:
// a first pass no slower than the repeat shows a new length costs no re-optimisation.
void questionLengthsInTurn(benchmark::State &state)
{
    Fixture &f = fixture();
    double first = 0;
    double repeat = 0;
    const auto pass = [&f](double &total) {
        for (std::size_t length = 17; length <= 47; length += 3) {
            const std::vector<std::int32_t> ids(f.chunks[1].begin(),
                                                f.chunks[1].begin() + static_cast<std::ptrdiff_t>(length));
            QElapsedTimer timer;
            timer.start();
            if (!Fixture::embed(*f.automatic, ids).ok())
                qFatal("a question failed");
            total += double(timer.nsecsElapsed()) / 1e6;
        }
    };
    for (auto _ : state) {
        pass(first);
        pass(repeat);
    }
    state.counters["firstPassMs"] = first / double(state.iterations());
    state.counters["repeatPassMs"] = repeat / double(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    quorlin::retainModelSizedHeapBlocks();
    benchmark::Initialize(&argc, argv);
    // Few iterations: one float32 chunk takes about a second, and the machine is shared.
    const auto registerRun = [](const char *name, bool automatic, bool chunk, int iterations) {
        benchmark::RegisterBenchmark(name, runOne, automatic, chunk)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(iterations);
    };
    registerRun("Chunk512/fp32", false, true, 5);
    registerRun("Chunk512/auto", true, true, 5);
    registerRun("Question16/fp32", false, false, 20);
    registerRun("Question16/auto", true, false, 20);
    benchmark::RegisterBenchmark("QuestionLengthsInTurn/auto", questionLengthsInTurn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("IndexChunks32/auto", indexChunks)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
